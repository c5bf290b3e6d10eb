// The layout file a report slot names, as the print and list dialogs show it: the file found
// in the layout folder, its report kind and its paper.
#pragma once
#include <QChar>
#include <QString>

namespace qe {

struct ReportFileEntry {
    QString baseName;
    QString extension;  // ".rp8" ... ".tqp"; empty when no file was found
    bool found = false; // a file was found and its first record read
    QChar kind;         // the report-kind character ('0' is kept as '0')
    QString paperText;  // PaperCodeName of the file's paper

    // The file exists, was read, and is a report of repKind ('0' counts as '1').
    bool fits(QChar repKind) const;
};

// The base name tried with ".rp8", ".rp6", ".rp5", ".rp4", ".rp2", ".tqp" in this order.
// A name that is no plain base name, and a file too short or unreadable, are not found and
// never opened beyond their first record.
ReportFileEntry FindReportFile(const QString& folder, const QString& baseName);
// folder + "/" + base name + extension.
QString ReportFilePath(const QString& folder, const ReportFileEntry& entry);
// The layout folder: key RepDir of section Path of the settings file.
QString ReportFolder();
// "見積書", "材料集計表", "原価明細表", "発注書", "件名一覧表" for 1, 2, 3, 5, 6; empty else.
QString ReportKindName(QChar kind);

}  // namespace qe
