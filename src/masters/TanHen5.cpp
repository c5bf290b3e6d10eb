/*
 * Collects the settings for a bulk change of the chosen items and hands them to HinRowTools; no
 * arithmetic is done here. TFrmTan5 builds the shared widgets in build() and then fills the lists
 * for prices, while TFrmKake1 takes the same form, adds a target list and fills it for labour
 * factors. The list positions, not the texts, travel in PriceChange and FactorChange, so the order
 * of the entries must stay in step with what HinRowTools expects.
 */
#include "masters/TanHen5.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Msg.h"
#include "widgets/ButtonRow.h"
#include "widgets/NumberEntry.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmTan5::TFrmTan5(QWidget* owner, HinRowTools& tools, std::vector<int> codes)
    : QDialog(owner), mTools(tools), mCodes(std::move(codes)) {
    build();
}

// The delegated constructor runs build() first, so Label2 and the two lists exist when they are
// filled here. A target other than Genka and Teika gets the "単価" texts.
TFrmTan5::TFrmTan5(QWidget* owner, HinRowTools& tools, std::vector<int> codes, PriceTarget target)
    : TFrmTan5(owner, tools, std::move(codes)) {
    mTarget = target;
    const bool cost = target == PriceTarget::Genka, list = target == PriceTarget::Teika;
    setWindowTitle(cost ? u"原価一括変更"_s : list ? u"定価一括変更"_s : u"単価一括変更"_s);
    Label2->setText(cost ? u"原価＝"_s : list ? u"定価＝"_s : u"単価＝"_s);
    cTan->addItems({u"単価"_s, u"原価"_s, u"定価"_s});
    cKeta->addItems({u"小数点第一位"_s, u"整数値"_s, u"10"_s, u"100"_s, u"1,000"_s, u"10,000"_s,
                     u"100,000"_s, u"1,000,000"_s, u"10,000,000"_s});
    cTan->setCurrentIndex(0);
    cKeta->setCurrentIndex(0);
}

void TFrmTan5::build() {
    auto* column = new QVBoxLayout(this);
    auto* change = new QGroupBox(u"変更内容"_s, this);
    mChange = new QVBoxLayout(change);
    auto* row = new QHBoxLayout;
    Label2 = new QLabel(change);
    cTan = new QComboBox(change);
    Edit1 = new QLineEdit(change);
    // Three characters leave room for percentages from -99 to 999.
    Edit1->setMaxLength(3);
    // Digits and the minus sign; anything else is refused as it is typed.
    TakeNumbers(Edit1, u"[0-9-]*"_s);
    row->addWidget(Label2);
    row->addWidget(cTan);
    row->addWidget(new QLabel(u"×"_s, change));
    row->addWidget(Edit1);
    row->addWidget(new QLabel(u"％"_s, change));
    mChange->addLayout(row);
    auto* keta = new QHBoxLayout;
    keta->addWidget(new QLabel(u"有効桁"_s, change));
    cKeta = new QComboBox(change);
    keta->addWidget(cKeta);
    mChange->addLayout(keta);
    column->addWidget(change);
    auto* rounding = new QGroupBox(u"端数処理"_s, this);
    auto* radios = new QHBoxLayout(rounding);
    auto* group = new QButtonGroup(this);
    for (const QString& caption : {u"四捨五入"_s, u"切り捨て"_s, u"切り上げ"_s}) {
        auto* r = new QRadioButton(caption, rounding);
        group->addButton(r);
        radios->addWidget(r);
        rGrp1.push_back(r);
    }
    rGrp1.front()->setChecked(true);
    column->addWidget(rounding);
    Button1 = new QPushButton(u"OK"_s, this);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button1->setDefault(true);
    column->addLayout(ButtonRow(Button1, Button2));
    // The lambda calls Button1Click through the virtual, so in a TFrmKake1 the same button ends in
    // ChangeFactors.
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

int TFrmTan5::RoundMode() const {
    // rGrp1 keeps the buttons in caption order, so position plus one is the mode: "切り捨て" at index
    // 1 gives 2. build() checks the first button, which leaves the last return as a fallback.
    for (size_t i = 0; i < rGrp1.size(); ++i)
        if (rGrp1[i]->isChecked()) return int(i) + 1;
    return 1;
}

void TFrmTan5::Button1Click() {
    PriceChange change;
    change.source = cTan->currentIndex();
    change.target = mTarget;
    change.percent = Edit1->text();
    change.digits = cKeta->currentIndex();
    change.mode = RoundMode();
    // When ChangePrices throws, accept() is not reached and the dialog keeps its entries.
    mTools.ChangePrices(mCodes, change);
    accept();
}

TFrmKake1::TFrmKake1(QWidget* owner, HinRowTools& tools, std::vector<int> codes)
    : TFrmTan5(owner, tools, std::move(codes)) {
    setWindowTitle(u"歩掛１一括変更"_s);
    Label2->setText(u"＝"_s);
    // Starts as a child of the dialog; insertWidget moves it into the group box that owns the row.
    // itemAt(0) finds that row because build() adds it to mChange before the "有効桁" row.
    CKake0 = new QComboBox(this);
    for (QComboBox* c : {cTan, CKake0})
        c->addItems({u"歩掛１"_s, u"歩掛２"_s, u"歩掛３"_s, u"歩掛４"_s, u"歩掛５"_s});
    CKake0->setCurrentIndex(0);
    cTan->setCurrentIndex(0);
    // The target stands before the "＝".
    if (auto* row = qobject_cast<QHBoxLayout*>(mChange->itemAt(0)->layout())) row->insertWidget(0, CKake0);
    // The same position means another step than in the price form: 0 is 0.0001 here and the first
    // decimal place there.
    cKeta->addItems({u"0.0001"_s, u"0.001"_s, u"0.01"_s, u"0.1"_s, u"整数値"_s});
    cKeta->setCurrentIndex(0);
}

void TFrmKake1::Button1Click() {
    FactorChange change;
    change.source = cTan->currentIndex();
    change.target = CKake0->currentIndex();
    change.percent = Edit1->text();
    change.digits = cKeta->currentIndex();
    change.mode = RoundMode();
    mTools.ChangeFactors(mCodes, change);
    accept();
}

}  // namespace qe::masters
