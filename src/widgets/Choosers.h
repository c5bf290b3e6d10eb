// The one seam for the questions every dialog asks the same way: a file to open, a file to
// write, a folder, a line of text, and the modal run of a dialog. The program uses Qt's
// dialogs; a test replaces the functions of choosers() once and every dialog it drives asks
// those. Questions about the estimate's own data (labour factor, take-over, edit options)
// keep their typed choosers.
#pragma once
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace qe {

// A file question. filter is in Qt's form ("説明 (*.csv);;..."); proposed is a name or a
// full path; defaultSuffix has no dot.
struct FileQuestion {
    QWidget* parent = nullptr;  // nullptr: the active window
    QString title{};
    QString folder{};
    QString proposed{};
    QString filter{};
    QString defaultSuffix{};
};

struct Choosers {
    // An existing file; empty when cancelled.
    std::function<QString(const FileQuestion& q)> openFile;
    // A file to write (the dialog asks before overwriting); empty when cancelled.
    std::function<QString(const FileQuestion& q)> saveFile;
    // A folder; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start)> folder;
    // A one-line input box that starts with text; false when cancelled (text unchanged).
    std::function<bool(QWidget* parent, const QString& title, const QString& prompt, QString& text)>
        inputText;
    // Shows a dialog modally and returns its result (QDialog::exec).
    std::function<int(QDialog& dialog)> runModal;
};

// The process's choosers; a member left empty asks with the program's own dialog.
Choosers& choosers();
// Puts every chooser back to the program's own.
void resetChoosers();

// The questions, through choosers().
QString ChooseOpenFile(const FileQuestion& q);
QString ChooseSaveFile(const FileQuestion& q);
QString ChooseFolder(QWidget* parent, const QString& title, const QString& start);
bool InputText(QWidget* parent, const QString& title, const QString& prompt, QString& text);
int RunModal(QDialog& dialog);

// A modal run for tests: dialogs of type D go to answer, any other is cancelled.
template <class D, class F>
std::function<int(QDialog&)> AnswerDialogs(F answer) {
    return [answer](QDialog& dialog) mutable {
        D* d = dynamic_cast<D*>(&dialog);
        return d ? int(answer(*d)) : 0;
    };
}

// Puts the choosers back as they were when a scope ends.
class ChoosersScope {
  public:
    ChoosersScope() : mSaved(choosers()) {}
    ~ChoosersScope() { choosers() = mSaved; }
    ChoosersScope(const ChoosersScope&) = delete;
    ChoosersScope& operator=(const ChoosersScope&) = delete;

  private:
    Choosers mSaved;
};

}  // namespace qe
