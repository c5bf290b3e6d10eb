#include "editor/EditQuestions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

#include "editor/KinSetDialog.h"
#include "editor/MisHost.h"
#include "editor/QEEdHat.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

IEditQuestions*& installed() {
    static IEditQuestions* questions = nullptr;
    return questions;
}

QPushButton* addButton(QDialogButtonBox* box, const QString& text, QDialog& dialog, int result) {
    QPushButton* b = box->addButton(text, QDialogButtonBox::ActionRole);
    QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, result] { dialog.done(result); });
    return b;
}

}  // namespace

RecalcOptions IEditQuestions::AskRecalcOptions() {
    QApplication::beep();
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(u"再計算"_s);
    auto* v = new QVBoxLayout(&dialog);
    v->addWidget(
        new QLabel(u"見積書の明細金額を初期設定（端数処理など）に従い、全て再計算します。"_s));
    auto* group = new QGroupBox(u"複合単価ｵﾌﾟｼｮﾝ"_s);
    auto* g = new QVBoxLayout(group);
    auto* fuku = new QCheckBox(u"複合単価を再計算する"_s);
    g->addWidget(fuku);
    g->addWidget(new QLabel(u"複合値計算で使用する単価、原価、歩掛"_s));
    QRadioButton* radios[3] = {new QRadioButton(u"ﾏｽﾀ値"_s),
                               new QRadioButton(u"ﾏｽﾀ値または入力値（ﾏｽﾀ値が0なら入力値を使用）"_s),
                               new QRadioButton(u"入力値（見積書の入力値を使用）"_s)};
    radios[0]->setChecked(true);
    for (QRadioButton* r : radios) {
        r->setEnabled(false);
        g->addWidget(r);
    }
    QObject::connect(fuku, &QCheckBox::toggled, &dialog, [&radios](bool on) {
        for (QRadioButton* r : radios) r->setEnabled(on);
    });
    v->addWidget(group);
    auto* box = new QDialogButtonBox;
    addButton(box, u"OK"_s, dialog, QDialog::Accepted)->setDefault(true);
    addButton(box, u"ｷｬﾝｾﾙ"_s, dialog, QDialog::Rejected);
    v->addWidget(box);
    RecalcOptions o;
    o.accepted = misHost().RunModal(dialog) == QDialog::Accepted;
    if (o.accepted && fuku->isChecked())
        for (int i = 0; i < 3; ++i)
            if (radios[i]->isChecked()) o.myFukuSW = int16_t(i + 1);
    return o;
}

ZeroLineOptions IEditQuestions::AskZeroLineOptions() {
    TFrDelMei dialog(QApplication::activeWindow());
    ZeroLineOptions o;
    o.accepted = misHost().RunModal(dialog) == QDialog::Accepted;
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
