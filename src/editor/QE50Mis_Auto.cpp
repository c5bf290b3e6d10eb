// Lines back into the item master: the switch of the automatic master (the post writes the
// line, data/AutoMaster.h), and the commands of the estimate window that open the registration
// and overflow dialogs.
#include <QAction>

#include "data/QETbl.h"
#include "editor/PrtOver.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "editor/QEHen1.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

void TFrmMis::MnAutoClick() {
    misHost().SetAutoMaster(!misHost().AutoMasterOn());
    mMenuItems.at(u"MnAuto"_s)->setChecked(misHost().AutoMasterOn());
}

void TFrmMis::MnTouClick() {
    // The dialog reads and moves the line cursor: a line being typed is posted first.
    if (mTblMei.Editing()) mTblMei.Post();
    TFrmHen1 dialog(*this);
    qe::RunModal(dialog);
}

void TFrmMis::MnPrtOverClick() {
    if (mTblMei.Editing()) mTblMei.Post();
    TFrPrtOver dialog(*this);
    dialog.SetEditKoumoku();
    qe::RunModal(dialog);
}

void TFrmMis::connectCoverButtons() {
    auto wire = [this](QAbstractButton* button, void (TFrmMis::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    };
    wire(BtTis, &TFrmMis::BtTisClick);
    wire(BtTnt, &TFrmMis::BtTntClick);
    wire(BtSei, &TFrmMis::BtSeiClick);
    wire(BtMisDrv, &TFrmMis::BtMisDrvClick);
    wire(BtMLog, &TFrmMis::BtMLogClick);

    auto item = [this](const QString& name, void (TFrmMis::*handler)()) {
        QAction* a = mMenuItems.at(name);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this,
                [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    };
    item(u"MnAuto"_s, &TFrmMis::MnAutoClick);
    item(u"MnTou"_s, &TFrmMis::MnTouClick);
    item(u"MnPrtOver"_s, &TFrmMis::MnPrtOverClick);
}
