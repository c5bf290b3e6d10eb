// The master lists of the reports menu: each item opens the list print dialog of its kind,
// the number in the item's name.
#include "data/QETbl.h"
#include "lists/QEPg3.h"
#include "shell/MasterCommands.h"
#include "shell/QEmain.h"

using namespace Qt::Literals::StringLiterals;

void TFrmMain::WireListCommands() {
    for (int kind = 5; kind <= 19; ++kind)
        Wire(u"MnList"_s + QString::number(kind), [this, kind] { MnList9Click(kind); });
}

void TFrmMain::MnList9Click(int repKind) {
    if (!qe::FrmDbm) return;
    qe::TFrmPg3 dialog(*qe::FrmDbm, repKind, this);
    if (qe::masterDialogRunner()) qe::masterDialogRunner()(dialog);
}
