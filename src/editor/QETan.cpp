/*
 * Applies one percentage to prices, costs, quantities or labour factors over a range of lines. The
 * base form TFrmTan reads and checks the input, then walks the range in one transaction and hands
 * each item line to the virtual ChangeLine of the derived dialog. The order on OK is CheckBase,
 * OwnCheck, run, AfterRun, accept; the checks fill strGyo, endGyo, wRitsu and wKeta, which
 * ChangeLine relies on. Derived constructors add their controls above the button row. The Run
 * functions at the end post pending edits before opening a dialog.
 */
#include "editor/QETan.h"
#include "widgets/WaitCursor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "data/BulkValue.h"
#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/LineRange.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/TableScope.h"
#include "editor/BulkChange.h"
#include "editor/QE50Mis.h"
#include "editor/QEHani.h"
#include "platform/Msg.h"
#include "platform/RegistryStore.h"
#include "widgets/Choosers.h"
#include "widgets/ImeMode.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// Surrounding blanks are accepted, so " 12 " gives 12. Empty text, a fraction or a number outside
// int throws AppError, which CheckBase turns into a message; callers therefore test for empty text
// first.
int wholeNumber(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok) throw AppError(InvalidIntegerText(text.trimmed()));
    return n;
}

// The conversion to int drops a fraction, so a field of 1.9 counts as 1.
int headerNumber(TFrmMis& window, const QString& field) {
    return int(GetFieldFloat(window.TblKen().FindField(field)));
}

// Item lines: normal and compound prices of a code above 999.
bool itemLine(db::Table& mei) {
    // Both conditions must hold: the line kind is normal or compound, and the code counts as an
    // item number. Other lines in the range, such as payment lines, are passed over by run and
    // keep their values.
    const int kind = mei.FieldByName(u"fGyoKu"_s).AsInteger();
    if (kind != kGyoNormal && kind != kGyoFuku) return false;
    return IsItemLineNumber(LineCodeNumber(mei.FieldByName(u"fHinCD"_s)));
}

}  // namespace

// ---- the base form ----

TFrmTan::TFrmTan(TFrmMis& window, const QString& caption, const QStringList& items)
    : QDialog(&window), mWindow(window) {
    setWindowTitle(caption);
    // The layout gets three rows in the order range, value, buttons. Keep the buttons last,
    // because derived dialogs insert their controls at count() - 1, directly above them.
    mBody = new QVBoxLayout(this);
    auto* digits = new DigitKeyFilter(this);
    auto edit = [digits](int maxLength) {
        auto* e = new QLineEdit;
        e->setMaxLength(maxLength);
        e->setAlignment(Qt::AlignRight);
        e->setInputMethodHints(Qt::ImhDigitsOnly);
        e->setFixedWidth(56);
        digits->Guard(e);
        return e;
    };
    auto* range = new QHBoxLayout;
    Edit1 = edit(3);
    Edit2 = edit(3);
    for (QLineEdit* e : {Edit1, Edit2}) SetImeMode(e, ImeMode::Off);
    range->addWidget(new QLabel(u"計算範囲"_s));
    range->addWidget(Edit1);
    range->addWidget(new QLabel(u"～"_s));
    range->addWidget(Edit2);
    range->addWidget(new QLabel(u"行"_s));
    CkAll = new QCheckBox(u"全行選択"_s);
    range->addWidget(CkAll);
    range->addStretch();
    mBody->addLayout(range);

    auto* value = new QHBoxLayout;
    Combo1 = new QComboBox;
    Combo1->addItems(items);
    // The percentage starts at 100. It has its own key filter, which also lets a minus sign
    // through, unlike the digit-only filter shared by the other edits.
    Edit3 = new QLineEdit(u"100"_s);
    Edit3->setMaxLength(5);
    Edit3->setAlignment(Qt::AlignRight);
    Edit3->setFixedWidth(56);
    (new DigitKeyFilter(this, u"-"_s, true))->Guard(Edit3);
    Edit4 = edit(1);
    Label4 = new QLabel(u"端数処理桁"_s);
    value->addWidget(Combo1);
    value->addWidget(new QLabel(u"×"_s));
    value->addWidget(Edit3);
    value->addWidget(new QLabel(u"％"_s));
    value->addWidget(Label4);
    value->addWidget(Edit4);
    value->addStretch();
    mBody->addLayout(value);

    auto* buttons = new QHBoxLayout;
    Button2 = new QPushButton(u"OK"_s);
    Button2->setDefault(true);
    Button1 = new QPushButton(u"ｷｬﾝｾﾙ"_s);
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    mBody->addLayout(buttons);

    connect(CkAll, &QCheckBox::clicked, this, [this] { CkAllClick(); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edit1, &QLineEdit::editingFinished, this, [this] {
        if (Edit1->text().trimmed().isEmpty()) Edit1->setText(u"1"_s);
    });
    connect(Edit2, &QLineEdit::editingFinished, this, [this] {
        if (Edit2->text().trimmed().isEmpty())
            Edit2->setText(QString::number(ShownLineCount(mWindow)));
    });

    // A selection in the grid prefills the range; without one both edits start empty, and
    // CheckBase reads an empty first line as 1.
    if (const auto selected = SelectedLineRange(window)) {
        Edit1->setText(QString::number(selected->first));
        Edit2->setText(QString::number(selected->last));
    }
}

void TFrmTan::CkAllClick() {
    Edit1->setText(u"1"_s);
    // Uses the highest possible line number and not the current count; CheckBase cuts it down to
    // the lines that exist.
    Edit2->setText(QString::number(kMaxGyoNo));
}

// Supports one option per dialog, since a second call would replace mOption and mOptionValue and
// writeOption would save just the later box. The caller sets the text. A registry value that was
// never written reads as 1, so the box starts checked.
QCheckBox* TFrmTan::addOption(const QString& registryValue) {
    mOptionValue = registryValue;
    mOption = new QCheckBox;
    mOption->setChecked(RegistryStore().ReadInteger(registryValue, 1) != 0);
    mBody->insertWidget(mBody->count() - 1, mOption);
    return mOption;
}

// Does nothing in dialogs that never called addOption.
void TFrmTan::writeOption() {
    if (mOption) RegistryStore().WriteInteger(mOptionValue, mOption->isChecked() ? 1 : 0);
}

bool TFrmTan::CheckBase() {
    // Set up front so that each early return leaves it true; it is cleared after the last value
    // has been read.
    errFlg = true;
    const int count = ShownLineCount(mWindow);
    if (Edit1->text().trimmed().isEmpty()) Edit1->setText(u"1"_s);
    try {
        LineRange r = LineRange::Read(Edit1->text(), Edit2->text(), count);
        // Writes the corrected end back to the edit so the user sees the range in use. With 12
        // lines, an entry of 3 to 999 shows and runs as 3 to 12.
        if (Edit2->text().trimmed().isEmpty() || r.last > count)
            Edit2->setText(QString::number(count));
        r = r.Clamped(count);
        // A first line of 0 reads as the first line.
        strGyo = std::max(r.first, 1);
        endGyo = r.last;
        // Also catches an estimate without lines: the end becomes 0 while the start is at least 1.
        if (endGyo < strGyo) {
            Msg::warning(u"\r\n行範囲指定の誤り"_s);
            return false;
        }
        // An empty percentage means 100, in other words no scaling.
        wRitsu = Edit3->text().trimmed().isEmpty() ? 100 : wholeNumber(Edit3->text());
        // Cleared first because the dialog stays open after a refused OK; otherwise a digit from
        // the earlier attempt would survive when the edit is now empty.
        wKeta.reset();
        if (!Edit4->text().trimmed().isEmpty()) wKeta = wholeNumber(Edit4->text());
    } catch (const AppError& e) {
        Msg::error(u"\r\n"_s + e.message());
        Edit3->setFocus();
        return false;
    }
    errFlg = false;
    return true;
}

void TFrmTan::Button2Click() {
    // The order matters: OwnCheck looks at wKeta, which CheckBase has just read. A refusal from
    // either leaves the dialog open with no line touched.
    if (!FrmDbm || !CheckBase() || !OwnCheck()) return;
    run();
    if (mWindow.DBGrd1) mWindow.DBGrd1->SelectCursorOnly();
    // Reached after a completed run, so an exception while changing lines leaves the stored option
    // as it was and the dialog open.
    AfterRun();
    accept();
}

void TFrmTan::run() {
    const QString misNo = mWindow.misNo();
    const int kouNo = mWindow.CurrentKouNo();
    WaitCursor wait;
    // Declared outside the transaction block, so the transaction is committed and the line table's
    // scope has ended before Finish is called.
    BulkChange change(mWindow);
    change.Touch(kouNo);
    {
        db::Transaction tx(FrmDbm->DbPrv);
        const db::TableScope mei(mWindow.TblMei());
        // Limits the table to the lines strGyo to endGyo of the current kouNo, both ends included.
        mei->SetRange({misNo, kouNo, strGyo}, {misNo, kouNo, endGyo});
        // The loop itself advances the cursor, so ChangeLine must leave it on the line it was
        // given.
        for (; !mei->Eof(); mei->Next())
            if (itemLine(*mei)) ChangeLine(*mei);
        // Reached when no line threw; an exception leaves the block without a commit.
        tx.Commit();
    }
    change.Finish();
}

// ---- unit prices and costs ----

namespace {

// Indexed by the source combo box, so the order must match both Tan1Source and the item list
// passed by the constructor.
const char16_t* const kTan1Options[] = {
    u"単価＝0の行は処理しない", u"原価＝0の行は処理しない", u"ﾏｽﾀｰ単価＝0の行は処理しない",
    u"計算された複合値＝0の行は処理しない", u"定価＝0の行は処理しない"};
enum Tan1Source { kTan, kGen, kMaster, kFuku, kTei };

}  // namespace

TFrmTan1::TFrmTan1(TFrmMis& window, Target target)
    : TFrmTan(window, target == Target::UnitPrice ? u"単価一括変換"_s : u"原価一括変換"_s,
              {u"単価"_s, u"原価"_s, target == Target::UnitPrice ? u"ﾏｽﾀｰ単価"_s : u"ﾏｽﾀｰ原価"_s,
               u"複合値"_s, u"定価"_s}),
      mTarget(target) {
    setObjectName(u"FrmTan1"_s);
    RgFuku = new QGroupBox(u"複合値計算で使用する単価、原価、歩掛"_s);
    auto* rg = new QVBoxLayout(RgFuku);
    const char16_t* items[] = {u"ﾏｽﾀ値", u"ﾏｽﾀ値または入力値（ﾏｽﾀ値が0なら入力値を使用）",
                               u"入力値（見積書の入力値を使用）"};
    for (size_t i = 0; i < 3; ++i) {
        RgFukuItems[i] = new QRadioButton(QString::fromUtf16(items[i]));
        rg->addWidget(RgFukuItems[i]);
    }
    RgFukuItems[0]->setChecked(true);
    mBody->insertWidget(mBody->count() - 1, RgFuku);
    // Prices and costs keep separate registry values, so the box is remembered for each target on
    // its own.
    CbOption1 = addOption(target == Target::UnitPrice ? u"TanHenOp1Tan"_s : u"TanHenOp1Gen"_s);
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1Change(); });
    // The first item is already selected before the connect, so no signal would set the option
    // text, the group and the edits; this call does.
    Combo1Change();
}

// Adapts the form to the chosen source. Master and compound values take the header's fTRitsu as
// percentage, or 100 when it is empty, and lock both number edits. The other sources unlock them
// but keep the percentage currently shown. The rounding digit is cleared on each change, so locked
// sources run with wKeta unset.
void TFrmTan1::Combo1Change() {
    const int source = Combo1->currentIndex();
    // The clamp covers an index of -1, which a combo box without a selection returns.
    CbOption1->setText(QString::fromUtf16(kTan1Options[std::clamp(source, 0, 4)]));
    RgFuku->setEnabled(source == kFuku);
    const bool fixedRate = source == kMaster || source == kFuku;
    if (fixedRate) {
        const QString rate = mWindow.TblKen().FieldByName(u"fTRitsu"_s).AsString().trimmed();
        Edit3->setText(rate.isEmpty() ? u"100"_s : rate);
    }
    for (QLineEdit* e : {Edit3, Edit4}) {
        e->setReadOnly(fixedRate);
        e->setFocusPolicy(fixedRate ? Qt::NoFocus : Qt::StrongFocus);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, fixedRate ? palette().color(QPalette::Window)
                                             : QApplication::palette().color(QPalette::Base));
        e->setPalette(p);
    }
    Edit4->clear();
}

bool TFrmTan1::OwnCheck() {
    // An empty digit is allowed and stays unset; ScaledPrice then receives an empty optional along
    // with the header's fHasu.
    if (wKeta && (*wKeta < 0 || *wKeta > 6)) {
        Msg::warning(u"\r\n端数処理桁は 0 から 6 の範囲が許されます"_s);
        return false;
    }
    return true;
}

// Gives 0 for master values, 1 for master or input values and 2 for input values, following the
// order of the radio buttons. FukuTanCalc and the factor update in ChangeLine both use this
// number.
int TFrmTan1::fukuIndex() const {
    for (int i = 0; i < 3; ++i)
        if (RgFukuItems[size_t(i)]->isChecked()) return i;
    return 0;
}

// Follows two lookups: the line's fHinsyu finds a row in TblHsy, whose fFTanCD finds the formula
// row in TblFuk. A miss in either gives 0, which ChangeLine treats like any other zero source.
// kakeKu is handed on to FukuTanCalc and keeps the caller's value when a lookup fails.
Currency TFrmTan1::compound(db::Table& mei, int16_t& kakeKu) {
    const db::TableScope hsy(FrmDbm->TblHsy, QString());
    if (!hsy->FindKey({mei.FieldByName(u"fHinsyu"_s).AsInteger()})) return {};
    const db::TableScope fuk(FrmDbm->TblFuk, QString());
    if (!fuk->FindKey({hsy->FieldByName(u"fFTanCD"_s).AsInteger()})) return {};
    const bool price = mTarget == Target::UnitPrice;
    // Prices use fSiki1 with the rounding mark fMaru1, costs fSiki2 with fMaru2.
    QString formula = fuk->FieldByName(price ? u"fSiki1"_s : u"fSiki2"_s).AsString().trimmed();
    const QString maru = fuk->FieldByName(price ? u"fMaru1"_s : u"fMaru2"_s).AsString();
    int chosen = mei.FieldByName(u"fKake1"_s).AsInteger();
    // A factor number outside 1 to 5 counts as 1.
    if (chosen < 1 || chosen > 5) chosen = 1;
    // T is a placeholder for the line's chosen factor. With fKake1 = 3 each T becomes Q, the third
    // letter; with fKake1 = 0 it becomes C.
    formula.replace(u'T', QStringView(u"CDQRS")[chosen - 1]);
    const db::TableScope drv(FrmDbm->TblDrv);
    return Currency::fromDouble(FrmDbm->FukuTanCalc({&mei, &mWindow.TblKen()}, formula,
                                                    maru.isEmpty() ? QChar() : maru[0],
                                                    int16_t(fukuIndex()), kakeKu));
}

// Reads the source value, scales it, then writes the target field with the fields that depend on
// it. The source may differ from the target, so a price can be derived from a cost and the
// reverse.
void TFrmTan1::ChangeLine(db::Table& mei) {
    const int source = Combo1->currentIndex();
    const bool price = mTarget == Target::UnitPrice;
    // Stays 0 unless the compound calculation reports a factor, and 0 leaves the line's factor
    // fields alone below.
    int16_t kakeKu = 0;
    Currency s;
    switch (source) {
        case kTan:
            s = GetFieldCurrency(mei.FieldByName(u"fMTan"_s));
            break;
        case kGen:
            s = GetFieldCurrency(mei.FieldByName(u"fMGen"_s));
            break;
        case kMaster:
            s = GetFieldCurrency(mei.FieldByName(price ? u"fMasTan"_s : u"fMasGen"_s));
            break;
        case kFuku:
            s = compound(mei, kakeKu);
            break;
        default:
            s = GetFieldCurrency(mei.FieldByName(u"fTeiTan"_s));
    }
    // Tested before Edit, so a skipped line is not touched at all. With the box unchecked, a zero
    // source goes on and is written.
    if (s == Currency() && CbOption1->isChecked()) return;
    const Currency v = ScaledPrice(s, wRitsu, wKeta, headerNumber(mWindow, u"fHasu"_s), gTanSyo);
    mei.Edit();
    // A price taken from the master makes the line a normal one again; a cost taken from there
    // leaves the kind unchanged.
    if (source == kMaster && price) mei.FieldByName(u"fGyoKu"_s).SetAsInteger(kGyoNormal);
    if (source == kFuku) {
        mei.FieldByName(u"fGyoKu"_s).SetAsInteger(kGyoFuku);
        if (kakeKu >= 1 && kakeKu <= 5) {
            const QString n = QString::number(kakeKu);
            // Records the factor the formula used: its number, and its name copied from the
            // matching fKaMei1 to fKaMei5.
            mei.FieldByName(u"fKake1"_s).SetAsInteger(kakeKu);
            mei.FieldByName(u"fKaMei0"_s).SetAsString(mei.FieldByName(u"fKaMei"_s + n).AsString());
            const Currency master = GetFieldCurrency(mei.FieldByName(u"fMKake"_s + n));
            const int use = fukuIndex();
            // Mode 0 takes the master factor even when it is 0, mode 1 takes it when it is not 0,
            // and mode 2 keeps the factor entered on the line.
            if (use == 0 || (use == 1 && master != Currency()))
                SetFieldCurrency(mei.FieldByName(u"fKake"_s), master);
        }
    }
    if (price) {
        // Derived from the new price v, not from the stored one, so fSouTan and fMTan change
        // together in the same Post.
        SetFieldCurrency(
            mei.FieldByName(u"fSouTan"_s),
            Currency::fromDouble(RoundWithRate(headerNumber(mWindow, u"fZHasu"_s), gTanSyo,
                                               headerNumber(mWindow, u"fZRitsu"_s), v)));
        SetFieldCurrency(mei.FieldByName(u"fMTan"_s), v);
    } else {
        SetFieldCurrency(mei.FieldByName(u"fMGen"_s), v);
    }
    mei.Post();
}

// ---- quantities ----

namespace {

// The decimals of a quantity change: the digit typed (0 to 3) or the settings' quantity
// decimals; none after the message.
std::optional<int> quantityDecimals(const std::optional<int>& typed) {
    // No digit typed means the quantity decimals from the settings.
    if (!typed) return int(gSuSyo);
    if (*typed < 0 || *typed > 3) {
        Msg::warning(u"\r\n小数点以下桁は 0 から 3 の範囲が許されます"_s);
        return std::nullopt;
    }
    return *typed;
}

}  // namespace

TFrmTan2::TFrmTan2(TFrmMis& window) : TFrmTan(window, u"数量一括変換"_s, {u"数量"_s}) {
    setObjectName(u"FrmTan2"_s);
    // Reuses the base's digit edit for decimals, so wKeta holds a number of decimals in this
    // dialog and not a rounding digit.
    Label4->setText(u"小数点以下桁"_s);
}

bool TFrmTan2::OwnCheck() {
    const auto d = quantityDecimals(wKeta);
    if (d) mDecimals = *d;
    return d.has_value();
}

void TFrmTan2::ChangeLine(db::Table& mei) {
    db::Field& mSu = mei.FieldByName(u"fMSu"_s);
    db::Field& gSu = mei.FieldByName(u"fGSu"_s);
    const Currency m = GetFieldCurrency(mSu), g = GetFieldCurrency(gSu);
    // Skips the line when both quantities are 0. If one of them is not, both are written.
    if (m == Currency() && g == Currency()) return;
    mei.Edit();
    SetFieldCurrency(mSu, ScaledQuantity(m, wRitsu, gSuHa, mDecimals));
    SetFieldCurrency(gSu, ScaledQuantity(g, wRitsu, gSuHa, mDecimals));
    mei.Post();
}

TFrmTan3::TFrmTan3(TFrmMis& window, Target target)
    : TFrmTan(window,
              target == Target::EstimateQuantity ? u"見積数量一括変換"_s : u"原価数量一括変換"_s,
              {u"見積数"_s, u"原価数"_s}),
      mTarget(target) {
    setObjectName(u"FrmTan3"_s);
    Label4->setText(u"小数点以下桁"_s);
    CbOption1 =
        addOption(target == Target::EstimateQuantity ? u"TanHenOp1MSu"_s : u"TanHenOp1GSu"_s);
    // Keeps the option text in step with the source, as the zero test in ChangeLine looks at the
    // source quantity and not at the target.
    auto follow = [this] {
        CbOption1->setText(Combo1->currentIndex() == 1 ? u"原価数＝0の行は処理しない"_s
                                                       : u"見積数＝0の行は処理しない"_s);
    };
    connect(Combo1, &QComboBox::currentIndexChanged, this, follow);
    // Starts with the target's own quantity as source, so the default run scales a field in place.
    if (target == Target::CostQuantity) Combo1->setCurrentIndex(1);
    // Needed for the estimate target, where the index stays 0 and no change signal arrives.
    follow();
}

bool TFrmTan3::OwnCheck() {
    const auto d = quantityDecimals(wKeta);
    if (d) mDecimals = *d;
    return d.has_value();
}

void TFrmTan3::ChangeLine(db::Table& mei) {
    // Source and target are chosen independently, so one quantity can be filled from the other.
    const Currency s =
        GetFieldCurrency(mei.FieldByName(Combo1->currentIndex() == 1 ? u"fGSu"_s : u"fMSu"_s));
    if (s == Currency() && CbOption1->isChecked()) return;
    mei.Edit();
    SetFieldCurrency(mei.FieldByName(mTarget == Target::EstimateQuantity ? u"fMSu"_s : u"fGSu"_s),
                     ScaledQuantity(s, wRitsu, gSuHa, mDecimals));
    mei.Post();
}

// ---- labour factors ----

TFrmTan4::TFrmTan4(TFrmMis& window) : TFrmTan(window, u"歩掛一括変更"_s, {u"歩掛"_s}) {
    setObjectName(u"FrmTan4"_s);
    // The hidden edit stays empty, so wKeta stays unset and the inherited OwnCheck has nothing to
    // refuse.
    Edit4->hide();
    Label4->hide();
    // The percentage takes no minus sign here.
    for (QObject* o : children())
        if (auto* f = dynamic_cast<DigitKeyFilter*>(o)) Edit3->removeEventFilter(f);
    (new DigitKeyFilter(this, {}, true))->Guard(Edit3);
    Combo2 = new QComboBox;
    Combo2->addItems({u"四捨五入"_s, u"切り捨て"_s, u"切り上げ"_s});
    mBody->insertWidget(mBody->count() - 1, Combo2);
}

void TFrmTan4::ChangeLine(db::Table& mei) {
    db::Field& kake = mei.FieldByName(u"fKake"_s);
    const Currency k = GetFieldCurrency(kake);
    if (k == Currency()) return;
    mei.Edit();
    // The rounding mode is the list position plus one: 1 rounds half up, 2 cuts off, 3 rounds up.
    SetFieldCurrency(kake, ScaledFactor(k, wRitsu, Combo2->currentIndex() + 1));
    mei.Post();
}

// ---- commands ----

void qe::RunTanHen(TFrmMis& window, TFrmTan1::Target target) {
    // Posting first lets the dialog and the run work on stored lines; the other three commands do
    // the same.
    window.PostPendingEdits();
    TFrmTan1 dialog(window, target);
    qe::RunModal(dialog);
}

void qe::RunSuHen(TFrmMis& window) {
    window.PostPendingEdits();
    TFrmTan2 dialog(window);
    qe::RunModal(dialog);
}

void qe::RunSuHen2(TFrmMis& window, TFrmTan3::Target target) {
    window.PostPendingEdits();
    TFrmTan3 dialog(window, target);
    qe::RunModal(dialog);
}

void qe::RunKakeHen(TFrmMis& window) {
    window.PostPendingEdits();
    TFrmTan4 dialog(window);
    qe::RunModal(dialog);
}
