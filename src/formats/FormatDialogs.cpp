/*
 * Routes the file, folder and modal choices of the format dialogs through one shared set of
 * replaceable functions. The default set opens Qt's own dialogs and is built on first use. A
 * caller fetches the set by reference and calls the hook it needs, so a hook replaced there holds
 * for later calls until the reset. QtFilter makes the filter form that the file hooks expect from
 * a Delphi filter string.
 */
#include "formats/FormatDialogs.h"

#include <QFileDialog>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

namespace {

FormatDialogHooks defaultHooks() {
    FormatDialogHooks h;
    h.chooseOpenFile = [](QWidget* parent, const QString& folder, const QString& filter,
                          const QString& defaultSuffix) {
        QFileDialog dialog(parent, QString(), folder, filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(defaultSuffix);
        // A null string stands for a cancelled choice, as in the save hook below.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    h.chooseSaveFile = [](QWidget* parent, const QString& folder, const QString& proposed,
                          const QString& filter, const QString& defaultSuffix) {
        QFileDialog dialog(parent, QString(), folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setDefaultSuffix(defaultSuffix);
        dialog.selectFile(proposed);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    h.chooseFolder = [](QWidget* parent, const QString& prompt, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, prompt, start);
    };
    h.runModal = [](QDialog& dialog) { return dialog.exec(); };
    return h;
}

}  // namespace

FormatDialogHooks& formatDialogHooks() {
    static FormatDialogHooks hooks = defaultHooks();
    return hooks;
}

void resetFormatDialogHooks() {
    // Assigns into the same object, so references obtained earlier stay valid and see the
    // defaults.
    formatDialogHooks() = defaultHooks();
}

QString QtFilter(const QString& delphiFilter) {
    const QStringList parts = delphiFilter.split(u'|');
    QStringList out;
    // Parts are taken in pairs, so a last part without a partner is dropped: "Text|*.txt;*.csv|"
    // gives "Text (*.txt *.csv)", and an empty filter gives an empty result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        // A description that shows its patterns in brackets is taken as it is; Qt separates
        // the patterns there by blanks.
        out << (parts[i].contains(u'(') ? QString(parts[i]).replace(u';', u' ')
                                        : parts[i] + u" ("_s + patterns + u')');
    }
    return out.join(u";;"_s);
}

}  // namespace qe::formats
