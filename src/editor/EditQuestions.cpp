/*
 * Asks the edit commands' questions in modal dialogs over the active window and turns each outcome
 * into a plain value. EditQuestions() picks who answers, reading the seam's pointer on each call,
 * so a replacement takes effect from the next question.
 */
#include "editor/EditQuestions.h"

#include <QApplication>
#include <QDialog>
#include <utility>

#include "editor/EditorSeam.h"
#include "editor/KinSetDialog.h"
#include "editor/MisHost.h"
#include "editor/QEEdHat.h"
#include "editor/Saikeisan.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

RecalcOptions IEditQuestions::AskRecalcOptions() {
    QApplication::beep();
    TFrSai1 dialog(QApplication::activeWindow());
    RecalcOptions o;
    o.accepted = qe::RunModal(dialog) == QDialog::Accepted;
    // After a cancel myFukuSW keeps its default 0, which is also a valid choice, so callers must
    // test accepted first.
    if (o.accepted) o.myFukuSW = dialog.myFukuSW;
    return o;
}

ZeroLineOptions IEditQuestions::AskZeroLineOptions() {
    TFrDelMei dialog(QApplication::activeWindow());
    ZeroLineOptions o;
    o.accepted = qe::RunModal(dialog) == QDialog::Accepted;
    // The boxes are read after a cancel too; only accepted tells whether they count.
    o.zeroQuantity = dialog.CbSu->isChecked();
    o.zeroPrice = dialog.CbTan->isChecked();
    return o;
}

PastePlace IEditQuestions::AskPastePlace() {
    return AskPasteAfterLastLine(QApplication::activeWindow()) ? PastePlace::AfterLast
                                                               : PastePlace::BeforeCurrent;
}

IEditQuestions& EditQuestions() {
    static IEditQuestions builtIn;
    IEditQuestions* asked = editorWiring().edit;
    return asked ? *asked : builtIn;
}

IEditQuestions* SetEditQuestions(IEditQuestions* questions) {
    // The seam holds a bare pointer and never deletes it: the installed object must outlive its
    // use here.
    return std::exchange(editorWiring().edit, questions);
}

}  // namespace qe
