// The estimate window's export and mail commands.
#include <QTableWidget>

#include "editor/ExpExlDialog.h"
#include "editor/QE50Mis.h"
#include "editor/QEExp.h"
#include "editor/QEExpHat.h"
#include "editor/QEExpZai.h"
#include "editor/QEInpMei.h"
#include "editor/SelMail.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

// TakeTyped comes first so that text still in a control is part of what is posted. The exports
// then find header and line values in the tables.
void TFrmMis::postHeaderAndLine() {
    TakeTyped();
    if (mTblKen.Editing()) mTblKen.Post();
    if (mTblMei.Editing()) mTblMei.Post();
}

qe::CoverTexts TFrmMis::CoverTexts() const {
    // A display field is looked up before an edit of the same name; a name found in neither gives
    // an empty text, not an error.
    auto text = [this](const QString& name) {
        if (QLineEdit* d = Display(name)) return d->text();
        if (QLineEdit* e = Edit(name)) return e->text();
        return QString();
    };
    // The date is joined from four controls: 令和, 6, 4 and 1 give 令和6年4月1日. Empty controls still
    // leave the characters 年, 月 and 日.
    return {
        {u"fNengo2"_s, text(u"EditTeiNengou"_s) + text(u"EditTeiYY"_s) + u"年"_s +
                           text(u"EditTeiMM"_s) + u"月"_s + text(u"EditTeiDD"_s) + u"日"_s},
        {u"fHasu"_s, text(u"EditTanHa"_s)},
        {u"fJyuKu"_s, text(u"EditJMei"_s)},
        {u"fZSyori"_s, text(u"EditZei"_s)},
        {u"fZHasu"_s, text(u"EditHaName"_s)},
        {u"fSyaCD"_s, text(u"DbSyaMei"_s)},
        {u"fTanKu"_s, text(u"EditTankaMei"_s)},
    };
}

void TFrmMis::MnExpClick() {
    postHeaderAndLine();
    // Checked after posting, so that it sees the latest entries; a true answer stops the export.
    if (CheckKoujiGoukei()) return;
    TFrmExp dialog(this, *this, CoverTexts());
    // The old pointer is captured here, before the next line overwrites it, and is put back on
    // every way out. FrmExp therefore never outlives the local dialog it points to.
    const ScopeExit global([saved = FrmExp] { FrmExp = saved; });
    FrmExp = &dialog;
    dialog.OwnerSW = MailOwner::Export;
    dialog.InOutStrGrd(1);
    qe::RunModal(dialog);
}

void TFrmMis::N16Click() {
    postHeaderAndLine();
    TFrExpExl dialog(this, *this, Caption(), CoverTexts().value(u"fNengo2"_s));
    RunModal(dialog);
}

void TFrmMis::Send1Click() {
    TFrmExp exp(this, *this, CoverTexts());
    const ScopeExit g1([saved = FrmExp] { FrmExp = saved; });
    FrmExp = &exp;
    exp.OwnerSW = MailOwner::MailCommand;
    TFrSelMail sel(this);
    const ScopeExit g2([saved = FrSelMail] { FrSelMail = saved; });
    FrSelMail = &sel;
    sel.SetRbMail(1);
    sel.OwnerSW = MailOwner::MailCommand;
    if (qe::RunModal(sel) != QDialog::Accepted) return;
    // Choice 1 runs the mail button of the export dialog without ever showing it. Any other choice
    // posts the open edits and shows that dialog in mail mode.
    if (sel.RbMail() == 1) {
        exp.BtnMailClick();
        return;
    }
    postHeaderAndLine();
    exp.SetMailMode();
    qe::RunModal(exp);
}

ZaiGridView TFrmMis::ZaiGridShown() const {
    ZaiGridView g;
    const int columns = StrGrd1->columnCount();
    for (int c = 0; c < columns; ++c) g.widths.push_back(StrGrd1->columnWidth(c));
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        QStringList cells;
        bool any = false;
        for (int c = 0; c < columns; ++c) {
            // A cell that was never filled has no item; it is kept as an empty text so that each
            // row has as many cells as there are widths.
            const QTableWidgetItem* item = StrGrd1->item(r, c);
            cells << (item ? item->text() : QString());
            any = any || !cells.back().isEmpty();
        }
        // Rows left over from an earlier, longer summary are empty.
        if (any) g.rows.push_back(cells);
    }
    return g;
}

void TFrmMis::MnExp2Click() {
    TFrmExp2 dialog(this, *this, CoverTexts(), ZaiGridShown());
    qe::RunModal(dialog);
}

void TFrmMis::MnExp3Click() {
    // This export adds the current item's number and name as a heading and works only from the
    // page with index 2, unlike MnExp2Click.
    if (PgcMis->currentIndex() != 2) return;
    TFrmExp3 dialog(this, *this, CoverTexts(), ZaiGridShown(),
                    LKouNo->text() + u' ' + LKouName->text());
    qe::RunModal(dialog);
}

void TFrmMis::wireSummaryExports() {
    BtnTxt1->setEnabled(true);
    connect(BtnTxt1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { MnExp3Click(); }); });
}

void TFrmMis::MnInpMeiClick() {
    TFrInpMei dialog(*this);
    const ScopeExit global([saved = FrInpMei] { FrInpMei = saved; });
    FrInpMei = &dialog;
    // The file button's action runs before the dialog is shown. The lines are reloaded only when
    // the dialog is accepted.
    dialog.BtFile1Click();
    if (qe::RunModal(dialog) == QDialog::Accepted) SetMeisai(CurrentKouNo());
}
