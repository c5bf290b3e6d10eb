#include "editor/EditQuestions.h"

#include <QApplication>
#include <QDialog>
#include <utility>

#include "editor/KinSetDialog.h"
#include "editor/MisHost.h"
#include "editor/QEEdHat.h"
#include "editor/Saikeisan.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

IEditQuestions*& installed() {
    static IEditQuestions* questions = nullptr;
    return questions;
}

}  // namespace

RecalcOptions IEditQuestions::AskRecalcOptions() {
    QApplication::beep();
    TFrSai1 dialog(QApplication::activeWindow());
    RecalcOptions o;
    o.accepted = qe::RunModal(dialog) == QDialog::Accepted;
    if (o.accepted) o.myFukuSW = dialog.myFukuSW;
    return o;
}

ZeroLineOptions IEditQuestions::AskZeroLineOptions() {
    TFrDelMei dialog(QApplication::activeWindow());
    ZeroLineOptions o;
    o.accepted = qe::RunModal(dialog) == QDialog::Accepted;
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
    return installed() ? *installed() : builtIn;
}

IEditQuestions* SetEditQuestions(IEditQuestions* questions) {
    return std::exchange(installed(), questions);
}

}  // namespace qe
