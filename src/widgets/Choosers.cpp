#include "widgets/Choosers.h"

#include "widgets/Cp932Entry.h"
#include "widgets/FocusReturn.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

namespace qe {

namespace {

QWidget* ownerOf(QWidget* parent) {
    return parent ? parent : QApplication::activeWindow();
}

// Every dialog of the seam hands the keyboard back where it was: without a window manager
// nothing activates the program's window again, and its shortcuts (Ctrl+S) would stay dead.
QString askFile(const FileQuestion& q, bool save) {
    const FocusReturn back;
    QFileDialog dialog(ownerOf(q.parent), q.title, q.folder, q.filter);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (!q.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(q.defaultSuffix);
    if (!q.proposed.isEmpty()) dialog.selectFile(q.proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

// The texts asked for are names and titles the files keep in CP932, and search texts, which
// find nothing CP932 cannot hold: the box takes what CP932 holds, and what its field holds.
bool askText(QWidget* parent, const QString& title, const QString& prompt, QString& text,
             int room) {
    const FocusReturn back;
    QInputDialog dialog(ownerOf(parent));
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    if (auto* edit = dialog.findChild<QLineEdit*>()) GuardCp932(edit, room);
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.textValue();
    return true;
}

Choosers programChoosers() {
    Choosers c;
    c.openFile = [](const FileQuestion& q) { return askFile(q, false); };
    c.saveFile = [](const FileQuestion& q) { return askFile(q, true); };
    c.folder = [](QWidget* parent, const QString& title, const QString& start) {
        const FocusReturn back;
        return QFileDialog::getExistingDirectory(ownerOf(parent), title, start);
    };
    c.inputText = [](QWidget* parent, const QString& title, const QString& prompt, QString& text) {
        return askText(parent, title, prompt, text, 0);
    };
    c.runModal = [](QDialog& dialog) { return dialog.exec(); };
    c.color = [](const QColor& current) {
        return QColorDialog::getColor(current, QApplication::activeWindow());
    };
    return c;
}

}  // namespace

QString ChooseOpenFile(const FileQuestion& q) {
    auto& f = choosers().openFile;
    return f ? f(q) : programChoosers().openFile(q);
}

QString ChooseSaveFile(const FileQuestion& q) {
    auto& f = choosers().saveFile;
    return f ? f(q) : programChoosers().saveFile(q);
}

QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) {
    auto& f = choosers().folder;
    return f ? f(parent, title, start) : programChoosers().folder(parent, title, start);
}

bool InputText(QWidget* parent, const QString& title, const QString& prompt, QString& text,
               int room) {
    auto& f = choosers().inputText;
    return f ? f(parent, title, prompt, text) : askText(parent, title, prompt, text, room);
}

// The keyboard goes back where it was however the dialog is answered, a test's script included.
int RunModal(QDialog& dialog) {
    const FocusReturn back;
    auto& f = choosers().runModal;
    if (f) return f(dialog);
    return programChoosers().runModal(dialog);
}

QColor ChooseColor(const QColor& current) {
    auto& f = choosers().color;
    return f ? f(current) : programChoosers().color(current);
}

}  // namespace qe
