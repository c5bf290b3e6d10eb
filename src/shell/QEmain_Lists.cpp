// The master lists of the reports menu: each item opens the list print dialog of its kind,
// the number in the item's name.
#include "data/QETbl.h"
#include "lists/QEPg2.h"
#include "lists/QEPg3.h"
#include "shell/QEmain.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

void TFrmMain::WireListCommands() {
    for (int kind = 5; kind <= 19; ++kind)
        Wire(u"MnList"_s + QString::number(kind), [this, kind] { MnList9Click(kind); });
    Wire(u"K3"_s, [this] { K3Click(); });
}

void TFrmMain::K3Click() {
    if (!qe::FrmDbm) return;
    qe::TFrmPg2 dialog(*qe::FrmDbm, this);
    dialog.RepKind = 4;
    dialog.FileListSet();
    qe::RunModal(dialog);
}

void TFrmMain::MnList9Click(int repKind) {
    if (!qe::FrmDbm) return;
    qe::TFrmPg3 dialog(*qe::FrmDbm, repKind, this);
    qe::RunModal(dialog);
}
