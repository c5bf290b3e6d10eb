/*
 * Lets the user choose a kind and a file name, then has ConvertEstimate write the open estimate.
 * The radio buttons follow the table of ConversionKinds, so a button's id is the kind number. The
 * caller sets myVerNo before the dialog is shown and Estimate before OK is pressed. A cancelled
 * file choice, a declined ConfirmTexts or a refused conversion leaves the dialog open for another
 * try.
 */
#include "formatsui/conv1Dlg.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "formats/conv1.h"
#include "formatsui/FormatDialogs.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

TFrmCvt1::TFrmCvt1(QWidget* owner) : QDialog(owner) {
    setWindowTitle(u"見積書変換"_s);
    setFixedSize(265, 266);
    auto* group = new QGroupBox(u"見積書の種類"_s, this);
    group->setGeometry(8, 4, 160, 254);
    auto* column = new QVBoxLayout(group);
    RgFile1 = new QButtonGroup(this);
    for (int k = 0; k < int(mItems.size()); ++k) {
        mItems[size_t(k)] = new QRadioButton(ConversionKinds()[size_t(k)].caption, group);
        column->addWidget(mItems[size_t(k)]);
        RgFile1->addButton(mItems[size_t(k)], k);
    }
    // Kind 0 is a valid default for every version code, since ConversionKindAllowed accepts 0 and
    // 1 regardless of it.
    mItems[0]->setChecked(true);
    auto* Button1 = new QPushButton(u"OK"_s, this);
    Button1->setGeometry(176, 12, 81, 25);
    Button1->setDefault(true);
    auto* Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button2->setGeometry(176, 44, 81, 25);
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

int TFrmCvt1::ItemIndex() const {
    return RgFile1->checkedId();
}

void TFrmCvt1::SetItemIndex(int index) {
    // An index out of range or a disabled kind leaves the present choice as it is.
    if (index >= 0 && index < int(mItems.size()) && mItems[size_t(index)]->isEnabled())
        mItems[size_t(index)]->setChecked(true);
}

bool TFrmCvt1::ItemEnabled(int index) const {
    return index >= 0 && index < int(mItems.size()) && mItems[size_t(index)]->isEnabled();
}

void TFrmCvt1::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TFrmCvt1::FormShow() {
    // Enabling is worked out afresh at each show, so a later change of myVerNo has no effect on
    // the buttons until then. The checked button is not moved.
    for (int k = 0; k < int(mItems.size()); ++k)
        mItems[size_t(k)]->setEnabled(ConversionKindAllowed(k, myVerNo));
}

void TFrmCvt1::Button1Click() {
    // The writers read the report names of the estimate's print slots from it.
    const db::TableScope rep(FrmDbm->TblRep);
    const int kind = ItemIndex();
    if (kind < 0) return;
    const ConversionKind& k = ConversionKinds()[size_t(kind)];
    // With "a.tq8" and kind 1 the proposal becomes "a.tq7". It is stored before the file is
    // chosen, so it survives a cancelled dialog.
    SaveDialog1FileName = WithExtension(SaveDialog1FileName, k.extension);
    QString chosen = ChooseSaveFile({.parent = this,
                                     .proposed = SaveDialog1FileName,
                                     .filter = QtFilter(k.filter),
                                     .defaultSuffix = k.extension.mid(1)});
    if (chosen.isEmpty()) return;
    // The default extension, also where a platform dialog leaves it to the caller.
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += k.extension;
    SaveDialog1FileName = chosen;
    if (!Estimate) throw AppError(u"見積書のウィンドウが開かれていません。"_s);
    if (ConfirmTexts && !ConfirmTexts()) return;
    // The extension of the chosen name decides the format here, not the radio button, and the
    // version restriction is tested again for it.
    if (ConvertEstimate(chosen, myVerNo, *Estimate)) accept();
}

}  // namespace qe::formats
