// The cover page's dialog buttons: customer and person details, invoice figures, the
// estimate's calculation settings and its save history.
#include "db/TableScope.h"
#include "editor/MisDrv.h"
#include "editor/MisLog.h"
#include "editor/QE50Mis.h"
#include "editor/Seikyu.h"
#include "editor/TisInfo.h"
#include "editor/TntInfo.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

int TFrmMis::CoverFontSize() const {
    return PaBase1 ? PaBase1->font().pointSize() : font().pointSize();
}

QString TFrmMis::CoverFontName() const {
    return PaBase1 ? PaBase1->font().family() : font().family();
}

void TFrmMis::BtTisClick() {
    {
        TFrTisInfo dialog(*this);
        dialog.LbMei[0]->setText(mTblKen.FieldByName(u"fTei1"_s).AsString());
        dialog.LbMei[1]->setText(mTblKen.FieldByName(u"fTei2"_s).AsString());
        qe::RunModal(dialog);
    }
    showFieldHelp(49);
}

void TFrmMis::BtTntClick() {
    {
        TFrTntInfo dialog(*this);
        dialog.LbMei[0]->setText(mTblKen.FieldByName(u"fTMei"_s).AsString());
        qe::RunModal(dialog);
    }
    showFieldHelp(66);
}

void TFrmMis::BtSeiClick() {
    TFrSeikyu dialog(*this);
    dialog.InitMod();
    qe::RunModal(dialog);
}

void TFrmMis::BtMisDrvClick() {
    TFrMisDrv dialog(this);
    // An estimate without its own rounding reads as half up: no choice would store 0.
    const db::Field& kinHa = mTblKen.FieldByName(u"fKinHa"_s);
    dialog.SetKinHaIndex(kinHa.IsNull() ? 0 : kinHa.AsInteger() - 1);
    dialog.SetTaniPerIndex(mTblKen.FieldByName(u"fTaniPer"_s).AsInteger());
    if (qe::RunModal(dialog) != QDialog::Accepted) return;
    editMode();
    // A group left without a choice keeps the estimate's value.
    if (dialog.KinHaIndex() >= 0)
        mTblKen.FieldByName(u"fKinHa"_s).SetAsInteger(dialog.KinHaIndex() + 1);
    if (dialog.TaniPerIndex() >= 0)
        mTblKen.FieldByName(u"fTaniPer"_s).SetAsInteger(dialog.TaniPerIndex());
    mKinha = int8_t(mTblKen.FieldByName(u"fKinHa"_s).AsInteger());
    mTaniPer = int8_t(mTblKen.FieldByName(u"fTaniPer"_s).AsInteger());
    DisplayKeisanSettei();
    // The recalculation reads the header through cursors of its own: they see posted rows.
    mTblKen.Post();
    if (misEngine().FullRecalc) misEngine().FullRecalc(*this);
}

void TFrmMis::BtMLogClick() {
    const db::TableScope history(mTblMLog, {});
    history->SetRange({misNo()}, {misNo()});
    TFrMisLog dialog(*history, this);
    qe::RunModal(dialog);
}
