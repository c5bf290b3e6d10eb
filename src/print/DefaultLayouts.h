// The program's own report layouts: one small design per report kind, declared in code and
// written by the layout writer, so that a new installation prints without any layout editor.
// They go into the report folder when missing and fill the print slots nobody set.
#pragma once
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

#include "print/ReportFile.h"

namespace qe {

class IniFile;

struct DefaultLayout {
    QString baseName;  // the file is baseName + ".rp8"
    QChar kind;        // the report-kind character of its header
    int slot = 0;      // the print slot (INI [ReportFiles] key) it fills; 0: none (lists)
    std::vector<ReportRecord> records;

    QString fileName() const { return baseName + QStringLiteral(".rp8"); }
    QByteArray bytes() const;
};

// Every default design, in slot order, the list layouts last.
const std::vector<DefaultLayout>& DefaultLayouts();

// True when the folder holds a layout of that base name under any layout extension (in any
// case), as the print dialog would find it.
bool HasLayoutNamed(const QString& folder, const QString& baseName);

// Writes each default layout the folder lacks (a file of the same base name is never touched)
// and fills the INI's [ReportFiles] keys that were never written; a key the user emptied
// stays empty. Returns the file names written. Raises AppError when a file cannot be written.
QStringList InstallDefaultLayouts(const QString& folder, IniFile& ini);

// The same on the program's settings: the folder of [Path] RepDir. Nothing when that is not
// an existing folder of this machine.
QStringList InstallDefaultReports();

// Writes every default layout into the folder again; a file of the same name is replaced
// only after the user said yes to "…を既定のレイアウトで置き換えますか？". Returns the file
// names written.
QStringList RestoreDefaultLayouts(const QString& folder);

}  // namespace qe
