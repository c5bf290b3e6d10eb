/*
 * Lays out the carry-over dialog and translates its two radio buttons to and from an index. OK
 * accepts and cancel rejects, and neither touches the choice, so a caller has to look at the
 * dialog's result before it uses ItemIndex.
 */
#include "shell/Kuri1.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TFrKuri1::TFrKuri1(QWidget* parent) : QDialog(parent) {
    setObjectName(u"FrKuri1"_s);
    setWindowTitle(u"請求繰越処理"_s);
    auto* v = new QVBoxLayout(this);
    auto* text = new QLabel(u"請求金額を繰越し、明細行を削除して新しい見積書を作成します"_s, this);
    v->addWidget(text);
    auto* group = new QGroupBox(u"ｵﾌﾟｼｮﾝ"_s, this);
    group->setObjectName(u"RadioGroup1"_s);
    auto* g = new QVBoxLayout(group);
    RgOption[0] = new QRadioButton(u"工事項目行、内訳明細行を全て削除する"_s, group);
    RgOption[1] = new QRadioButton(u"工事項目行を残し、内訳明細行を削除する"_s, group);
    // Radio buttons with the same parent exclude each other, so checking one clears the other.
    for (QRadioButton* b : RgOption) g->addWidget(b);
    RgOption[0]->setChecked(true);
    v->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOK = new QPushButton(u"OK"_s, this);
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(u"ｷｬﾝｾﾙ(&C)"_s, this);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    v->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TFrKuri1::ItemIndex() const {
    return RgOption[1]->isChecked() ? 1 : 0;
}

void TFrKuri1::SetItemIndex(int index) {
    // An index other than 1, such as -1, selects the first option, so one button is always
    // checked.
    RgOption[index == 1 ? 1 : 0]->setChecked(true);
}
