// Seams of the format dialogs (the Vantor import, the conversion and the extraction of report
// files): the file and folder choices they show. The program uses Qt's dialogs; tests answer
// without any dialog.
#pragma once
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace qe::formats {

struct FormatDialogHooks {
    // An existing file to open; empty when cancelled. filter in Qt's form.
    std::function<QString(QWidget* parent, const QString& folder, const QString& filter,
                          const QString& defaultSuffix)>
        chooseOpenFile;
    // A file to write (the dialog asks before overwriting); empty when cancelled. proposed is
    // a name or a full path.
    std::function<QString(QWidget* parent, const QString& folder, const QString& proposed,
                          const QString& filter, const QString& defaultSuffix)>
        chooseSaveFile;
    // A folder; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& prompt, const QString& start)>
        chooseFolder;
    // Shows a modal dialog of these commands and returns its result (QDialog::exec).
    std::function<int(QDialog& dialog)> runModal;
};

FormatDialogHooks& formatDialogHooks();
// Puts every hook back to the program's own.
void resetFormatDialogHooks();

// A Delphi filter "description|pattern|..." as Qt's "description (pattern);;...".
QString QtFilter(const QString& delphiFilter);

}  // namespace qe::formats
