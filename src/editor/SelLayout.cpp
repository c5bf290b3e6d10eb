/*
 * Lets the user pick a print layout number for one construction item and stores it in that item's
 * row. RunSelLayout first puts the window's item table on the row; the dialog then reads fLayout
 * from it on opening and writes it back on OK. Both steps use the table's current row, so the
 * cursor must not move while the dialog is open.
 */
#include "editor/SelLayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

TFrmLay::TFrmLay(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setWindowTitle(u"印刷レイアウト選択"_s);
    auto* g = new QGridLayout(this);
    EdKouMei = new QLineEdit(this);
    EdKouMei->setReadOnly(true);
    EdKouMei->setFocusPolicy(Qt::NoFocus);
    CbLayout = new QComboBox(this);
    CbLayout->addItems({u"使用しない"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s});
    CbLayout->setCurrentIndex(-1);
    g->addWidget(EdKouMei, 0, 0, 1, 2);
    g->addWidget(new QLabel(u"レイアウト番号"_s, this), 1, 0);
    g->addWidget(CbLayout, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtOk = new QPushButton(u"OK"_s, this);
    BtCancel = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    BtOk->setDefault(true);
    buttons->addWidget(BtOk);
    buttons->addWidget(BtCancel);
    g->addLayout(buttons, 2, 0, 1, 2);
    connect(BtOk, &QPushButton::clicked, this, [this] { BtOkClick(); });
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (window.LKouName) EdKouMei->setText(window.LKouName->text());
    // 3 to 7 are the items "3" to "7"; any other stored number leaves nothing chosen.
    const int layout = window.TblKbn().FieldByName(u"fLayout"_s).AsInteger();
    // Index 0 is "使用しない", so a stored 5 selects index 3, the item "5".
    if (layout >= 3 && layout <= 7) CbLayout->setCurrentIndex(layout - 2);
}

void TFrmLay::BtOkClick() {
    const int index = CbLayout->currentIndex();
    db::Table& kbn = mWindow.TblKbn();
    // A row already being edited is not put into edit again; Post then stores its pending values
    // too.
    if (kbn.State() == db::DataSetState::Browse) kbn.Edit();
    // The reverse of the constructor's mapping: index 3 stores 5, while index 0 and no choice (-1)
    // both store 0.
    kbn.FieldByName(u"fLayout"_s).SetAsInteger(index >= 1 ? index + 2 : 0);
    kbn.Post();
    accept();
}

bool RunSelLayout(TFrmMis& window) {
    if (!window.TblKbn().Locate(u"fMisNo;fKouNo"_s, {window.misNo(), window.CurrentKouNo()}))
        return false;
    TFrmLay dialog(window);
    return qe::RunModal(dialog) == QDialog::Accepted;
}

}  // namespace qe
