/*
 * Asks how a full recalculation should treat compound prices and leaves the answer in myFukuSW.
 * The dialog calculates nothing itself: the caller reads the field after the dialog was accepted.
 */
#include "editor/Saikeisan.h"
#include "widgets/ButtonRow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace qe {

TFrSai1::TFrSai1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"再計算"_s);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(
        u"見積書の明細金額を初期設定（端数処理など）に従い、全て再計算します。"_s, this));
    auto* group = new QGroupBox(u"複合単価ｵﾌﾟｼｮﾝ"_s, this);
    auto* g = new QVBoxLayout(group);
    CbFuku1 = new QCheckBox(u"複合単価を再計算する"_s, group);
    g->addWidget(CbFuku1);
    g->addWidget(new QLabel(u"複合値計算で使用する単価、原価、歩掛"_s, group));
    RbFuk1 = new QRadioButton(u"ﾏｽﾀ値"_s, group);
    RbFuk2 = new QRadioButton(u"ﾏｽﾀ値または入力値（ﾏｽﾀ値が0なら入力値を使用）"_s, group);
    RbFuk3 = new QRadioButton(u"入力値（見積書の入力値を使用）"_s, group);
    RbFuk1->setChecked(true);
    for (QRadioButton* r : {RbFuk1, RbFuk2, RbFuk3}) {
        // Matches the unchecked box at the start, since toggled has not been emitted yet.
        r->setEnabled(false);
        g->addWidget(r);
    }
    v->addWidget(group);
    Button1 = new QPushButton(u"OK"_s, this);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button1->setDefault(true);
    v->addLayout(ButtonRow(Button1, Button2));
    // The toggled signal also fires when code changes the check state, so the choices follow in
    // that case too.
    connect(CbFuku1, &QCheckBox::toggled, this, [this] { CbFuku1Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrSai1::CbFuku1Click() {
    for (QRadioButton* r : {RbFuk1, RbFuk2, RbFuk3}) r->setEnabled(CbFuku1->isChecked());
}

void TFrSai1::Button1Click() {
    myFukuSW = 0;
    // A disabled choice keeps its check mark, so the box is tested first. With the box unchecked
    // and the third choice marked the result is 0; with the box checked it is 3.
    if (CbFuku1->isChecked()) myFukuSW = RbFuk3->isChecked() ? 3 : RbFuk2->isChecked() ? 2 : 1;
    accept();
}

}  // namespace qe
