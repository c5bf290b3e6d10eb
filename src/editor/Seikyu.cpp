/*
 * Edits the billing figures of an estimate's header row and shows the totals derived from them.
 * The two data-bound edits write to the header table, and CalcSeikyu recomputes the totals from
 * there together with the net and tax amounts taken once in the constructor. While the dialog is
 * open, the two fields carry a display hook with thousands separators, which must be taken off
 * again exactly once. Changes reach the header row at once, so cancelling has to put the
 * remembered values back; done handles both endings. The caller must run InitMod to select the
 * payment mode.
 */
#include "editor/Seikyu.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "data/TaxAmounts.h"
#include "db/TableScope.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

QString money(Currency v) {
    return FormatFloat(u"#,##0", v.toDouble());
}

// Takes no focus, so the Tab key moves past the calculated fields.
QLineEdit* readOnlyNumber(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// The header's billing fields show with thousands separators while the dialog is open.
void moneyText(db::Field& f, QString& text, bool display) {
    if (f.IsNull()) {
        text.clear();
        return;
    }
    // Separators are for display; the text for editing stays the plain field value.
    text = display ? FormatFloat(u"#,##0", f.AsFloat()) : f.AsString();
}

}  // namespace

TFrSeikyu::TFrSeikyu(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setWindowTitle(u"請求書　詳細"_s);
    db::Table& ken = window.TblKen();
    db::Field& zenSei = ken.FieldByName(u"fZenSei"_s);
    db::Field& nyukin = ken.FieldByName(u"fNyukin"_s);
    // The values at opening, kept for the restore on cancel.
    myZenSei = zenSei.Value();
    myNyukin = nyukin.Value();
    // Swaps in the formatter and keeps the previous hook for restoreFormats.
    mOldZenSeiText = std::exchange(zenSei.OnGetText, moneyText);
    mOldNyukinText = std::exchange(nyukin.OnGetText, moneyText);

    auto* v = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    DbZenSei = new TDBEdit(&window.DsrKen, u"fZenSei"_s, this);
    DbZenSei->setObjectName(u"DbZenSei"_s);
    DbNyukin = new TDBEdit(&window.DsrKen, u"fNyukin"_s, this);
    DbNyukin->setObjectName(u"DbNyukin"_s);
    for (TDBEdit* e : {DbZenSei, DbNyukin}) {
        e->setAlignment(Qt::AlignRight);
        e->OnExit = [this] { CalcSeikyu(); };
    }
    EdNyukin = readOnlyNumber(this, u"EdNyukin"_s);
    EdKin = readOnlyNumber(this, u"EdKin"_s);
    EdZei = readOnlyNumber(this, u"EdZei"_s);
    EdSei = readOnlyNumber(this, u"EdSei"_s);
    EdKuri = readOnlyNumber(this, u"EdKuri"_s);

    int row = 0;
    auto add = [&](const QString& caption, QWidget* w, QWidget* alt = nullptr) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(w, row, 1);
        // Places the alternative in the same grid cell; showNyukin makes one of the two visible.
        if (alt) grid->addWidget(alt, row, 1);
        ++row;
    };
    add(u"前月請求額"_s, DbZenSei);
    add(u"当月入金額"_s, DbNyukin, EdNyukin);
    add(u"当月売上額"_s, EdKin);
    add(u"消費税"_s, EdZei);
    add(u"当月請求額"_s, EdSei);
    add(u"前月繰越額"_s, EdKuri);

    RbKubun = new QGroupBox(u"入金入力区分"_s, this);
    RbKubun->setObjectName(u"RbKubun"_s);
    auto* rb = new QVBoxLayout(RbKubun);
    const QString items[2] = {u"明細行に入金行を入力する"_s, u"当月入金額を入力する"_s};
    for (int i = 0; i < 2; ++i) {
        RbKubunItems[i] = new QRadioButton(items[i], RbKubun);
        rb->addWidget(RbKubunItems[i]);
        connect(RbKubunItems[i], &QRadioButton::clicked, this,
                [this, i] { runGuarded([this, i] { RbKubunClick(i); }); });
    }
    v->addWidget(RbKubun);

    auto* buttons = new QHBoxLayout;
    Button2 = new QPushButton(u"OK"_s, this);
    Button2->setDefault(true);
    Button1 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    // A click cancels without taking the keyboard, which would hand a refused text over first.
    Button1->setFocusPolicy(Qt::TabFocus);
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    v->addLayout(buttons);
    connect(Button2, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    const TaxAmounts tax = HeaderTaxOf(ken);
    myUri = tax.net;
    myZei = tax.tax;
    EdKin->setText(money(myUri));
    EdZei->setText(money(myZei));
    EdNyukin->setText(money(GetFieldCurrency(nyukin)));
    // Called after the hooks are in place, so the edits show the formatted text.
    DbZenSei->Refresh();
    DbNyukin->Refresh();
    CalcSeikyu();
}

TFrSeikyu::~TFrSeikyu() {
    // Covers a dialog destroyed without passing through done; the hooks would otherwise remain on
    // fields that outlive it.
    if (!mClosed) restoreFormats();
}

void TFrSeikyu::restoreFormats() {
    // The saved hooks are moved out below, so a second call would install emptied ones; the flag
    // prevents that.
    mClosed = true;
    db::Table& ken = mWindow.TblKen();
    if (!ken.Active()) return;
    ken.FieldByName(u"fZenSei"_s).OnGetText = std::move(mOldZenSeiText);
    ken.FieldByName(u"fNyukin"_s).OnGetText = std::move(mOldNyukinText);
}

void TFrSeikyu::setKubun(int index) {
    // Programmatic checks do not emit clicked: the handler does not run.
    RbKubunItems[index == 1 ? 1 : 0]->setChecked(true);
}

int TFrSeikyu::RbKubunIndex() const {
    return RbKubunItems[1]->isChecked() ? 1 : 0;
}

void TFrSeikyu::showNyukin() {
    // A typed amount uses the data-bound edit, payment lines the read-only one.
    const bool typed = RbKubunIndex() == 1;
    DbNyukin->setVisible(typed);
    EdNyukin->setVisible(!typed);
}

void TFrSeikyu::InitMod() {
    // Any stored value other than 1 selects the first mode.
    setKubun(mWindow.TblKen().FieldByName(u"fNyuKu"_s).AsInteger());
    showNyukin();
}

void TFrSeikyu::CalcSeikyu() {
    db::Table& ken = mWindow.TblKen();
    const Currency zenSei = GetFieldCurrency(ken.FieldByName(u"fZenSei"_s));
    const Currency nyukin = GetFieldCurrency(ken.FieldByName(u"fNyukin"_s));
    // With 100,000 billed before, 80,000 received, sales of 50,000 and tax of 5,000, the new bill
    // is 75,000 and the carried amount 20,000.
    EdSei->setText(money(zenSei + (myUri + myZei) - nyukin));
    EdKuri->setText(money(zenSei - nyukin));
}

void TFrSeikyu::RbKubunClick(int index) {
    db::Table& ken = mWindow.TblKen();
    // A typed amount and payment lines exclude each other, so this mode is refused while the
    // estimate has a payment line. The button is already checked when the handler runs, which is
    // why setKubun puts it back.
    if (index == 1) {
        bool paymentLines = false;
        {
            const db::TableScope mei(FrmDbm->TblMei, {});
            paymentLines = mei->Locate(u"fMisNo;fGyoKu"_s, {mWindow.misNo(), int(kGyoNyukin)});
        }
        if (paymentLines) {
            Msg::warning(
                u"明細に入金行が存在します。入金行を削除した後、入金区分を変更してください。"_s);
            DbZenSei->setFocus();
            setKubun(0);
        }
    } else {
        if (!ken.Editing()) ken.Edit();
        // Switching to payment lines clears the typed amount in the header row; cancelling the
        // dialog brings the old one back.
        ken.FieldByName(u"fNyukin"_s).SetAsFloat(0);
        EdNyukin->setText(u"0"_s);
        CalcSeikyu();
    }
    showNyukin();
}

void TFrSeikyu::Button2Click() {
    Button2->setFocus();
    // The edit being typed in hands its text over; a refused text keeps the dialog open.
    if (!DbZenSei->UpdateRecord() || !DbNyukin->UpdateRecord()) return;
    CalcSeikyu();
    accept();
}

// Accept and reject, including the Escape key, both end here. The display hooks come off before
// the values are written.
void TFrSeikyu::done(int result) {
    db::Table& ken = mWindow.TblKen();
    db::Field& zenSei = ken.FieldByName(u"fZenSei"_s);
    db::Field& nyukin = ken.FieldByName(u"fNyukin"_s);
    if (!mClosed) restoreFormats();
    runGuarded([&] {
        if (result != QDialog::Accepted) {
            // The comparison keeps an unchanged header row out of edit mode.
            if (zenSei.Value() != myZenSei || nyukin.Value() != myNyukin) {
                if (!ken.Editing()) ken.Edit();
                zenSei.SetValue(myZenSei);
                nyukin.SetValue(myNyukin);
            }
        } else {
            // The payment mode is stored on OK alone. Nothing here posts the row, so it is still
            // in edit mode when the dialog closes.
            if (!ken.Editing()) ken.Edit();
            ken.FieldByName(u"fNyuKu"_s).SetAsInteger(RbKubunIndex());
        }
    });
    QDialog::done(result);
}
