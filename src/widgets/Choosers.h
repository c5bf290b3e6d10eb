// The questions of the one seam (platform/Choosers.h) asked with the program's own dialogs
// when no member of choosers() answers them.
#pragma once
#include "platform/Choosers.h"

namespace qe {

// The questions, through choosers().
QString ChooseOpenFile(const FileQuestion& q);
QString ChooseSaveFile(const FileQuestion& q);
QString ChooseFolder(QWidget* parent, const QString& title, const QString& start);
// room: the CP932 bytes of the field the text goes to (0: no limit).
bool InputText(QWidget* parent, const QString& title, const QString& prompt, QString& text,
               int room = 0);
int RunModal(QDialog& dialog);
QColor ChooseColor(const QColor& current);

// A modal run for tests: dialogs of type D go to answer, any other is cancelled.
template <class D, class F>
std::function<int(QDialog&)> AnswerDialogs(F answer) {
    return [answer](QDialog& dialog) mutable {
        D* d = dynamic_cast<D*>(&dialog);
        return d ? int(answer(*d)) : 0;
    };
}

}  // namespace qe
