/*
 * Shows the rounding rule and the percent-unit rule of an estimate as two radio groups and lets
 * the user change them. The caller sets both indexes, runs the dialog and reads the indexes back;
 * nothing is stored or recalculated here. An index is a button's position in its group, so
 * setting, reading and loading the start settings share one numbering.
 */
#include "editor/MisDrv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/Globals.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QButtonGroup* radioGroup(QGroupBox* box, const QStringList& items) {
    auto* group = new QButtonGroup(box);
    auto* v = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        // The position becomes the button's id, which checkedId() returns later. Reordering the
        // captions would therefore change the meaning of the indexes; with nothing checked the id
        // is -1.
        group->addButton(b, i);
        v->addWidget(b);
    }
    return group;
}

void check(QButtonGroup* group, int index) {
    if (QAbstractButton* b = group->button(index)) {
        b->setChecked(true);
        return;
    }
    // No button for the index: none is checked.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

}  // namespace

TFrMisDrv::TFrMisDrv(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"計算設定"_s);
    auto* v = new QVBoxLayout(this);
    rKinHa = new QGroupBox(u"金額端数処理"_s, this);
    rKinHa->setObjectName(u"rKinHa"_s);
    mKinHa = radioGroup(rKinHa, {u"四捨五入"_s, u"切り捨て"_s, u"切り上げ"_s});
    rTaniPer = new QGroupBox(u"単位「％」の金額計算"_s, this);
    rTaniPer->setObjectName(u"rTaniPer"_s);
    mTaniPer = radioGroup(rTaniPer, {u"数量×単価"_s, u"数量×単価÷100"_s});
    v->addWidget(rKinHa);
    v->addWidget(rTaniPer);
    auto* note = new QLabel(u"設定を変更した場合、この見積書は自動的に再計算されます。"_s, this);
    note->setWordWrap(true);
    v->addWidget(note);

    auto* buttons = new QHBoxLayout;
    BtIni = new QPushButton(u"初期設定読込"_s, this);
    Button2 = new QPushButton(u"OK"_s, this);
    Button2->setDefault(true);
    Button1 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    buttons->addWidget(BtIni);
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    v->addLayout(buttons);
    connect(BtIni, &QPushButton::clicked, this, &TFrMisDrv::BtIniClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrMisDrv::SetKinHaIndex(int index) {
    check(mKinHa, index);
}

void TFrMisDrv::SetTaniPerIndex(int index) {
    check(mTaniPer, index);
}

void TFrMisDrv::BtIniClick() {
    // gKinHa counts from 1 and the buttons from 0: setting 1 selects index 0, half up. A setting
    // of 0 gives -1, which matches no button and leaves the group unchecked. gTaniPer already
    // counts from 0.
    SetKinHaIndex(int(qe::gKinHa) - 1);
    SetTaniPerIndex(int(qe::gTaniPer));
}
