/*
 * Lets the user choose which prices feed the compound value, and computes it on OK while the
 * dialog is still open. Only a computed value closes the dialog as accepted; a cancel leaves
 * RetKin untouched.
 */
#include "editor/ChgFuku.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/FukuPrice.h"
#include "data/QETbl.h"
#include "editor/QE50Mis.h"
#include "widgets/ButtonRow.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

TFrChgFuku::TFrChgFuku(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setWindowTitle(u"複合単価に変更"_s);
    auto* v = new QVBoxLayout(this);
    RgTan = new QGroupBox(u"単価"_s, this);
    auto* g = new QVBoxLayout(RgTan);
    // The order is fixed: Button1Click takes index 1 as the input prices and passes 2 for it,
    // otherwise 0.
    RgTanItems = {new QRadioButton(u"マスタ単価で複合値を計算"_s, RgTan),
                  new QRadioButton(u"入力単価で複合値を計算"_s, RgTan)};
    for (QRadioButton* r : RgTanItems) g->addWidget(r);
    RgTanItems[0]->setChecked(true);
    v->addWidget(RgTan);
    Button1 = new QPushButton(u"OK"_s, this);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button1->setDefault(true);
    v->addLayout(ButtonRow(Button1, Button2));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrChgFuku::Button1Click() {
    // With no grid, or any column but fMTan selected, this is false.
    const bool unitPrice = mWindow.DBGrd1 && mWindow.DBGrd1->SelectedField() == u"fMTan";
    const int16_t tankaSW = RgTanItems[1]->isChecked() ? 2 : 0;
    const std::optional<double> value = ChgFukuValue(*FrmDbm, mWindow, unitPrice, tankaSW);
    if (!value) return;
    // Stored before accept(), whose signals may already lead a listener to read it.
    RetKin = *value;
    accept();
}

}  // namespace qe
