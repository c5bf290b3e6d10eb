/*
 * Changes name, price, cost, kind and supplier of all estimate lines behind one row of the
 * material summary, and on request registers the values in the item master. SetRow fills the
 * dialog from the summary's cells and keeps the row's original kind and code, which later identify
 * its lines. Button1Click validates the input and checks the master first, then calls
 * ChangeZaiRowLines and finally RegMaster. The grid on the right is one pick list that switches
 * between kinds and suppliers as the focus enters the matching code field. mShownHin remembers the
 * master record as last shown, so that a change made elsewhere is noticed before writing.
 */
#include "editor/ZaiTanHen.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "data/CalcFields.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "db/TableScope.h"
#include "editor/BulkChange.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "platform/Choosers.h"
#include "platform/DateTime.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "widgets/Cp932Entry.h"
#include "widgets/ImeMode.h"
#include "widgets/Teardown.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace qe {

// Works in two passes: the line numbers are first collected from the print copy, then each line is
// looked up in the estimate and changed. Returns how many lines were changed, which can be fewer
// than were collected, and 0 when the print copy names none.
int ChangeZaiRowLines(TFrmMis& window, const ZaiRowChange& c) {
    const QString misNo = window.misNo();
    const QString code = c.code.trimmed();
    // The print copy names the lines; the estimate is walked only for those. A row's lines
    // share its kind and code, so the index narrows the copy to them before the row decides.
    std::vector<std::pair<int, int>> lines;
    {
        db::Table pmei(FrmDbm->DbPrv, u"M10PrtMei.DB"_s);
        pmei.SetIndexName(u"ix2"_s);
        pmei.Open();
        // Lower and upper bound are the same, so the range holds exactly one kind and code. It
        // uses the row's kind from before the change, and the code as handed in rather than the
        // trimmed one.
        pmei.SetRange({misNo + u'z', c.rowKind, c.code}, {misNo + u'z', c.rowKind, c.code});
        const db::Field &over = pmei.FieldByName(u"fOverP1"_s),
                        &hinCD = pmei.FieldByName(u"fHinCD"_s),
                        &kouNo = pmei.FieldByName(u"fKouNo"_s),
                        &gyoNo = pmei.FieldByName(u"fGyoNo"_s);
        // The same kind and code can fill several summary rows, for example at different prices,
        // so the row number makes the final choice.
        for (pmei.First(); !pmei.Eof(); pmei.Next())
            if (over.AsInteger() == c.row && hinCD.AsString().trimmed() == code)
                lines.emplace_back(kouNo.AsInteger(), gyoNo.AsInteger());
    }
    if (lines.empty()) return 0;

    // The lines of every item are reached through the window's cursor without its range, not
    // by showing each item in turn.
    BulkChange change(window, BulkChange::WholeEstimate);
    int changed = 0;
    {
        // All lines or none: a price that overflows a line's amount stops the whole change.
        db::Transaction tx(FrmDbm->DbPrv);
        db::Table& mei = window.TblMei();
        db::Field &hinCD = mei.FieldByName(u"fHinCD"_s), &gyoKu = mei.FieldByName(u"fGyoKu"_s),
                  &mTan = mei.FieldByName(u"fMTan"_s), &mGen = mei.FieldByName(u"fMGen"_s),
                  &meiName = mei.FieldByName(u"fMei"_s), &hinsyu = mei.FieldByName(u"fHinsyu"_s),
                  &hatCD = mei.FieldByName(u"fHatCD"_s);
        try {
            for (const auto& [kouNo, gyoNo] : lines) {
                // A line deleted since the summary is passed over and does not stop the others.
                if (!mei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {misNo, kouNo, gyoNo})) continue;
                // Edited since the summary into another item: its line is not this row's.
                if (hinCD.AsString().trimmed() != code) continue;
                mei.Edit();
                // A line of this type keeps its own price and cost, but name, kind and supplier
                // below are still written to it.
                if (gyoKu.AsInteger() != kGyoTanStr) {
                    SetFieldCurrency(mTan, c.price);
                    SetFieldCurrency(mGen, c.cost);
                }
                // Name and supplier are optional: without a value each line keeps the one it has,
                // even where the lines of the row differ.
                if (c.name) meiName.SetAsString(*c.name);
                hinsyu.SetAsInteger(c.kind);
                if (c.supplier) hatCD.SetAsInteger(*c.supplier);
                mei.Post();
                // Called once per changed line, so an item with three changed lines is reported
                // three times.
                change.Touch(kouNo);
                ++changed;
            }
        } catch (...) {
            // Takes the line out of edit state before the exception leaves the block, where the
            // transaction ends without its Commit.
            if (mei.Editing()) mei.Cancel();
            throw;
        }
        tx.Commit();
    }
    // Reached after a successful commit; when a line fails, the exception passes this call by.
    change.Finish();
    return changed;
}

}  // namespace qe

namespace {

const QColor kMoneyGreenColor(0xC0, 0xDC, 0xC0);

// The supplier code is money green while it cannot be typed, the window colour when it can.
void followEnabled(TSaNumEdit* e, bool on) {
    e->setEnabled(on);
    QPalette p = e->palette();
    p.setColor(QPalette::All, QPalette::Base,
               on ? QApplication::palette().color(QPalette::Base) : kMoneyGreenColor);
    e->setPalette(p);
}

TSaNumEdit* priceEdit(QWidget* parent, bool readOnly) {
    // Ten integer digits and one decimal, without thousands separators, which keeps the text plain
    // for Currency::parse.
    auto* e = new TSaNumEdit(parent);
    e->SetIntegerLength(10);
    e->SetDecimalLength(1);
    e->SetComma(false);
    e->ReadOnly = readOnly;
    e->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText);
    return e;
}

TSaNumEdit* codeEdit(QWidget* parent) {
    // Up to four digits and no sign, so codes from 0 to 9999 can be typed.
    auto* e = new TSaNumEdit(parent);
    e->SetIntegerLength(4);
    e->SetDecimalLength(0);
    e->SetMinus(false);
    e->SetComma(false);
    return e;
}

QLineEdit* readOnlyEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// The name of a code in a master of fCD and fMei; empty when it is not there.
QString nameOf(db::Table& master, const QString& codeText) {
    // A blank text counts as code 0 and is looked up like any other; text that is not a number
    // becomes -1 and gives an empty name without a search.
    const int code = mis::TextToInt(codeText.trimmed().isEmpty() ? u"0"_s : codeText, -1);
    if (code < 0) return {};
    const db::TableScope held(master, {});
    return held->FindKey({code}) ? held->FieldByName(u"fMei"_s).AsString() : QString();
}

// The item master in use cannot be opened (its folder is missing or holds no table).
bool itemMasterMissing() {
    try {
        // Opening the table is the whole test; nothing is read from it.
        const db::TableScope hin(FrmDbm->TblHin, {});
        return false;
    } catch (const AppError&) {
        return true;
    }
}

}  // namespace

// The pick list gets a table object of its own on the same database. Scrolling it or switching it
// to the suppliers therefore does not move FrmDbm->TblHsy, which nameOf searches.
TFrZaiTan1::TFrZaiTan1(TFrmMis& window)
    : QDialog(&window),
      mWindow(window),
      mTblHsy7(FrmDbm->TblHsy.GetDatabase(), FrmDbm->TblHsy.TableName()) {
    setObjectName(u"FrZaiTan1"_s);
    setWindowTitle(u"材料集計 品名・単価変更"_s);

    auto* root = new QHBoxLayout(this);
    auto* form = new QGridLayout;
    root->addLayout(form, 1);
    int r = 0;
    auto label = [this](const QString& text) { return new QLabel(text, this); };

    EdCD1 = new TSaNumEdit(this);
    EdCD1->SetDecimalLength(0);
    EdCD1->SetComma(false);
    EdCD1->ReadOnly = true;
    EdName1 = readOnlyEdit(this);
    form->addWidget(label(u"コード"_s), r, 0);
    form->addWidget(EdCD1, r, 1);
    form->addWidget(EdName1, r++, 2, 1, 3);

    EdName2 = new QLineEdit(this);
    EdName2->setMaxLength(80);
    // The length limit above counts characters, while a kanji takes two bytes in CP932, so the
    // guard is given the room of the master's name field as well.
    GuardCp932(EdName2, RoomOf(FrmDbm->TblHin, u"fMei"_s));
    SetImeMode(EdName2, ImeMode::Hiragana);
    form->addWidget(label(u"品名"_s), r, 0);
    form->addWidget(EdName2, r++, 1, 1, 4);

    EdOldTan = priceEdit(this, true);
    EdNewTan = priceEdit(this, false);
    SetImeMode(EdNewTan, ImeMode::Off);
    form->addWidget(label(u"単価"_s), r, 0);
    form->addWidget(EdOldTan, r, 1);
    form->addWidget(label(u"→"_s), r, 2);
    form->addWidget(EdNewTan, r++, 3);
    EdOldGen = priceEdit(this, true);
    EdNewGen = priceEdit(this, false);
    form->addWidget(label(u"原価"_s), r, 0);
    form->addWidget(EdOldGen, r, 1);
    form->addWidget(label(u"→"_s), r, 2);
    form->addWidget(EdNewGen, r++, 3);

    EdNewHsy = codeEdit(this);
    EdHsyMei = readOnlyEdit(this);
    form->addWidget(label(u"品種"_s), r, 0);
    form->addWidget(EdNewHsy, r, 1);
    form->addWidget(EdHsyMei, r++, 2, 1, 3);

    CbHatCD = new QCheckBox(u"発注先"_s, this);
    EdHatCD = codeEdit(this);
    followEnabled(EdHatCD, false);
    EdHatMei = readOnlyEdit(this);
    form->addWidget(CbHatCD, r, 0);
    form->addWidget(EdHatCD, r, 1);
    form->addWidget(EdHatMei, r++, 2, 1, 3);

    CbRegMaster = new QCheckBox(
        u"修正した単価・原価を品名マスターに登録する（現在のマスタ情報を表示）"_s, this);
    form->addWidget(CbRegMaster, r++, 0, 1, 5);
    LabelMInfo = label(u"マスタ情報"_s);
    form->addWidget(LabelMInfo, r++, 0, 1, 5);
    LabelMMei = label(u"名称"_s);
    LabelMTan = label(u"単価"_s);
    LabelMGen = label(u"原価"_s);
    LabelMHsy = label(u"品種"_s);
    EdMasMei = readOnlyEdit(this);
    EdMasTan = readOnlyEdit(this);
    EdMasGen = readOnlyEdit(this);
    EdMasHsy = readOnlyEdit(this);
    form->addWidget(LabelMMei, r, 0);
    form->addWidget(EdMasMei, r++, 1, 1, 4);
    form->addWidget(LabelMTan, r, 0);
    form->addWidget(EdMasTan, r, 1);
    form->addWidget(LabelMGen, r, 2);
    form->addWidget(EdMasGen, r++, 3);
    form->addWidget(LabelMHsy, r, 0);
    form->addWidget(EdMasHsy, r++, 1);
    // The master's values stay hidden until the user ticks the box.
    ShowMasInfo(false);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    form->addLayout(buttons, r, 0, 1, 5);

    auto* right = new QVBoxLayout;
    LbTitle1 = label(u"品種"_s);
    right->addWidget(LbTitle1);
    mModel = new db::TableModel(mTblHsy7, this);
    mModel->SetColumns({{u"fCD"_s, u"コード"_s, 39, true, Qt::AlignRight | Qt::AlignVCenter},
                        {u"fMei"_s, u"名称"_s, 198, true}});
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    DBGrid1->setModel(mModel);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->setColumnWidth(0, 39);
    DBGrid1->setColumnWidth(1, 198);
    DBGrid1->setMinimumWidth(270);
    right->addWidget(DBGrid1, 1);
    root->addLayout(right);
    mTblHsy7.Open();

    // Wraps a member handler for connect so that it runs inside runGuarded. A handler that throws
    // stops at that point: Button1Click, for one, does not get to accept().
    auto guarded = [this](auto handler) {
        return [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(DBGrid1, &QTableView::doubleClicked, this, guarded(&TFrZaiTan1::DBGrid1DblClick));
    connect(CbHatCD, &QCheckBox::clicked, this, guarded(&TFrZaiTan1::CbHatCDClick));
    connect(CbRegMaster, &QCheckBox::clicked, this, guarded(&TFrZaiTan1::CbRegMasterClick));
    connect(Button1, &QPushButton::clicked, this, guarded(&TFrZaiTan1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The code fields report focus changes through eventFilter, which switches the list on entry
    // and looks the name up on leaving.
    EdNewHsy->installEventFilter(this);
    EdHatCD->installEventFilter(this);
}

TFrZaiTan1::~TFrZaiTan1() {
    // Comes first, because deleting the widgets below can still move the focus and send events to
    // a dialog that is being taken apart.
    DetachFromEvents(this);
    // View, then model, then table: each one reads from the next, and the table is a member that
    // goes before the base class would delete the other two.
    delete DBGrid1;
    DBGrid1 = nullptr;
    delete mModel;
    mModel = nullptr;
    try {
        mTblHsy7.Close();
    } catch (...) {
        reportCurrentException();
    }
}

bool TFrZaiTan1::eventFilter(QObject* watched, QEvent* event) {
    const bool in = event->type() == QEvent::FocusIn;
    if (in || event->type() == QEvent::FocusOut) {
        if (watched == EdNewHsy)
            runGuarded([this, in] { in ? EdNewHsyEnter() : EdNewHsyExit(); });
        else if (watched == EdHatCD)
            runGuarded([this, in] { in ? EdHatCDEnter() : EdHatCDExit(); });
    }
    // The focus events are only observed; they go on to the field, which needs them itself.
    return QDialog::eventFilter(watched, event);
}

// Takes over one summary row. The old and new fields start with the same values, so pressing OK
// without typing writes the row's own price and cost to its lines.
void TFrZaiTan1::SetRow(const QStringList& cells, int row) {
    // A column beyond the end of the list reads as empty, so a short row leaves fields blank.
    auto cell = [&cells](int c) { return c < cells.size() ? cells[c] : QString(); };
    EdCD1->SetText(cell(0));
    EdName1->setText(cell(1));
    EdName2->setText(cell(1));
    EdOldTan->SetText(cell(5));
    EdNewTan->SetText(cell(5));
    EdOldGen->SetText(cell(7));
    EdNewGen->SetText(cell(7));
    EdHatCD->SetText(cell(19));
    EdHatMei->setText(cell(20));
    EdNewHsy->SetText(cell(21));
    myRow = row;
    // Kept apart from EdNewHsy, which the user may change: with kind 3 changed to 5, the lines are
    // still found under 3.
    myHsyCD = mis::TextToInt(cell(21), 0);
    mRowCode = cell(0);
    EdHsyMei->setText(nameOf(FrmDbm->TblHsy, EdNewHsy->Text()));
}

void TFrZaiTan1::showList(PickList list) {
    // Coming back to the field whose list is already shown keeps the table open and the grid as it
    // is.
    if (mShown == list) return;
    // The table is closed while its name changes, and the model reloads after the new one is open.
    // Both masters have the columns fCD and fMei, so the grid's columns fit either.
    mTblHsy7.Close();
    mTblHsy7.SetTableName(list == PickList::Kinds ? FrmDbm->TblHsy.TableName()
                                                  : FrmDbm->TblHat.TableName());
    LbTitle1->setText(list == PickList::Kinds ? u"品種"_s : u"発注先"_s);
    mTblHsy7.Open();
    mShown = list;
    mModel->Reload();
}

void TFrZaiTan1::EdNewHsyEnter() {
    showList(PickList::Kinds);
}

void TFrZaiTan1::EdHatCDEnter() {
    showList(PickList::Suppliers);
}

void TFrZaiTan1::DBGrid1DblClick() {
    const int row = DBGrid1->currentIndex().row();
    if (row < 0) return;
    const QString code = mModel->Value(row, u"fCD"_s).toString();
    const QString name = mModel->Value(row, u"fMei"_s).toString();
    // mShown tells which field the chosen row belongs to. Setting the focus afterwards calls the
    // field's enter handler, which finds its list already shown.
    if (mShown == PickList::Kinds) {
        EdNewHsy->SetText(code);
        EdHsyMei->setText(name);
        EdNewHsy->setFocus();
    } else if (EdHatCD->isEnabled()) {
        EdHatCD->SetText(code);
        EdHatMei->setText(name);
        EdHatCD->setFocus();
    }
}

void TFrZaiTan1::EdNewHsyExit() {
    EdHsyMei->setText(nameOf(FrmDbm->TblHsy, EdNewHsy->Text()));
}

void TFrZaiTan1::EdHatCDExit() {
    EdHatMei->setText(nameOf(FrmDbm->TblHat, EdHatCD->Text()));
}

void TFrZaiTan1::CbHatCDClick() {
    followEnabled(EdHatCD, CbHatCD->isChecked());
}

// Ticking the box also records the master's present state in mShownHin, the state that OK later
// checks against.
void TFrZaiTan1::CbRegMasterClick() {
    if (CbRegMaster->isChecked()) {
        ShowMasInfo(true);
        LoadMasInfo();
    } else {
        ClearMasInfo();
        ShowMasInfo(false);
    }
    LabelMInfo->setText(u"マスタ情報"_s);
}

void TFrZaiTan1::ShowMasInfo(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{LabelMMei, LabelMTan, LabelMGen, LabelMHsy,
                                                      EdMasMei, EdMasTan, EdMasGen, EdMasHsy})
        w->setVisible(on);
}

void TFrZaiTan1::ClearMasInfo() {
    for (QLineEdit* e : {EdMasMei, EdMasTan, EdMasGen, EdMasHsy}) e->clear();
}

void TFrZaiTan1::LoadMasInfo() {
    ClearMasInfo();
    // Emptied first, so that an early return or a failed open does not leave the record of an
    // earlier load behind.
    mShownHin.Clear();
    const int code = mis::TextToInt(EdCD1->Text(), 0);
    // Code 0, which also stands for unreadable text, has no master record to show.
    if (code == 0) return;
    try {
        const db::TableScope hin(FrmDbm->TblHin, {});
        const bool found = hin->FindKey({code});
        // Told of a missing item as well, since Check is later given the same kind of flag for an
        // item that was absent when shown.
        mShownHin.Take(*hin, found);
        if (!found) return;
        EdMasMei->setText(hin->FieldByName(u"fMei"_s).AsString().trimmed());
        EdMasTan->setText(FloatToStr(GetFieldFloat(hin->FieldByName(u"fTanka"_s))));
        EdMasGen->setText(FloatToStr(GetFieldFloat(hin->FieldByName(u"fGenka"_s))));
        EdMasHsy->setText(hin->FieldByName(u"fHinsyu"_s).AsString());
    } catch (const AppError&) {
        // Only information: without an item master the fields stay empty.
    }
}

// Reads a price field, or warns, puts the focus there and returns nothing. The caller then just
// returns, which leaves the dialog open with the typed text.
std::optional<Currency> TFrZaiTan1::price(TSaNumEdit* edit, const QString& what) {
    bool ok = false;
    const Currency v = Currency::parse(edit->Text().trimmed(), &ok);
    if (ok) return v;
    Msg::warning(u"\r\n"_s + what + u"を数値で入力してください。"_s);
    edit->setFocus();
    return std::nullopt;
}

// The order matters: everything that can be refused is tested before ChangeZaiRowLines touches the
// estimate, and the dialog closes after both the lines and the master are done.
void TFrZaiTan1::Button1Click() {
    const std::optional<Currency> tan = price(EdNewTan, u"単価"_s);
    if (!tan) return;
    const std::optional<Currency> gen = price(EdNewGen, u"原価"_s);
    if (!gen) return;
    // Said before anything changes, so that the user can untick the box or mend the path.
    if (CbRegMaster->isChecked() && mis::TextToInt(EdCD1->Text(), 0) != 0 && itemMasterMissing()) {
        Msg::warning(
            u"品名マスタが見つかりません。品名マスタ管理で品名マスタのパスを確認してください。"_s);
        return;
    }
    // Refused before any line changes; the master information is read again to show what
    // the other program wrote, and the typed values stay for another try.
    if (CbRegMaster->isChecked() && mis::TextToInt(EdCD1->Text(), 0) != 0) {
        try {
            const db::TableScope hin(FrmDbm->TblHin, {});
            mShownHin.Check(*hin, hin->FindKey({mis::TextToInt(EdCD1->Text(), 0)}));
        } catch (const AppError&) {
            // This also records the newly read values in mShownHin, so another OK is checked
            // against what the user now sees.
            LoadMasInfo();
            throw;
        }
    }
    ZaiRowChange c;
    c.row = myRow;
    // The kind the row had in the summary, used to find its lines; c.kind below is the kind
    // written to them.
    c.rowKind = myHsyCD;
    c.code = mRowCode;
    // Left unset when the name was not edited, so lines with differing names under one code keep
    // them.
    if (EdName2->text() != EdName1->text()) c.name = EdName2->text();
    // Price and cost are handed over even when unchanged, unlike the name and the supplier.
    c.price = *tan;
    c.cost = *gen;
    c.kind = mis::TextToInt(EdNewHsy->Text(), 0);
    if (CbHatCD->isChecked()) c.supplier = mis::TextToInt(EdHatCD->Text(), 0);
    // The lines are committed in a transaction of their own before the master is written.
    ChangeZaiRowLines(mWindow, c);
    RegMaster();
    accept();
}

// Writes the typed values to the item master, changing the record of the code or adding one.
// Nothing happens when the box is unticked or the code is 0.
void TFrZaiTan1::RegMaster() {
    if (!CbRegMaster->isChecked()) return;
    const int code = mis::TextToInt(EdCD1->Text(), 0);
    if (code == 0) return;
    const QString name = EdName2->text();
    bool ok = false;
    // Button1Click has already parsed both texts; a text that failed here would give zero.
    Currency tan = Currency::parse(EdNewTan->Text().trimmed(), &ok);
    if (!ok) tan = {};
    Currency gen = Currency::parse(EdNewGen->Text().trimmed(), &ok);
    if (!ok) gen = {};
    const int kind = mis::TextToInt(EdNewHsy->Text(), 0);

    const db::TableScope hin(FrmDbm->TblHin, {});
    const bool found = hin->FindKey({code});
    // Another program's change since the values were shown is not written over.
    mShownHin.Check(*hin, found);
    if (found) {
        hin->Edit();
    } else {
        hin->Append();
        // The code is set on a new record only; an existing one was found by it.
        hin->FieldByName(u"fCD"_s).SetAsInteger(code);
    }
    try {
        hin->FieldByName(u"fMei"_s).SetAsString(name);
        SetFieldCurrency(hin->FieldByName(u"fTanka"_s), tan);
        SetFieldCurrency(hin->FieldByName(u"fGenka"_s), gen);
        hin->FieldByName(u"fHinsyu"_s).SetAsInteger(kind);
        hin->FieldByName(u"fDate1"_s).SetAsDateTime(toTDateTime(CurrentDate()));
        hin->Post();
    } catch (...) {
        // Leaves edit state before the error goes on, so that a half-filled record is not kept
        // pending in the table.
        if (hin->Editing()) hin->Cancel();
        throw;
    }
    // Reads the stored record back, which also makes mShownHin match what was just written.
    LoadMasInfo();
}
