/*
 * Holds the dialogs that change many estimate lines at once (supplier, unit-price and amount
 * texts, name replacement) and the question where to paste. A Run function posts the window's
 * pending edits, then opens its dialog; OK reads a line range, walks those rows of FrmDbm->TblMei
 * in the current item and posts each change inside one BulkChange, ended by Finish. Range and
 * input are checked before the BulkChange starts, so a refusal leaves the rows alone. Afterwards
 * the two fill-in dialogs reduce the grid's selection to the cursor.
 */
#include "editor/QEEdHat.h"
#include "widgets/WaitCursor.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <set>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/BulkChange.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "editor/QEHani.h"
#include "platform/Msg.h"
#include "platform/TextMatch.h"
#include "widgets/ButtonRow.h"
#include "widgets/Choosers.h"
#include "widgets/Cp932Entry.h"
#include "widgets/ImeMode.h"
#include "widgets/NumberEntry.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// Three characters limit a row number to 999. The edit has no parent yet; it gets one when its
// layout is set into the dialog. filterOwner is used only with filtered, as the owner of the key
// filter.
QLineEdit* rangeEdit(QObject* filterOwner, bool filtered) {
    auto* e = new QLineEdit;
    e->setMaxLength(3);
    e->setAlignment(Qt::AlignRight);
    SetImeMode(e, ImeMode::Off);
    e->setFixedWidth(48);
    if (filtered)
        (new DigitKeyFilter(filterOwner))->Guard(e);
    else
        TakeNumbers(e);
    return e;
}

// "<caption> [ ] ～ [ ] 行", with the empty-edit rule of leaving them.
QHBoxLayout* rangeRow(const QString& caption, QLineEdit* first, QLineEdit* last, TFrmMis& window) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption));
    row->addWidget(first);
    row->addWidget(new QLabel(u"～"_s));
    row->addWidget(last);
    row->addWidget(new QLabel(u"行"_s));
    row->addStretch();
    // An edit left empty gets its end of the range: 1 for the first, and for the last the number
    // of shown lines, asked at that moment.
    QObject::connect(first, &QLineEdit::editingFinished, first, [first] {
        if (first->text().trimmed().isEmpty()) first->setText(u"1"_s);
    });
    QObject::connect(last, &QLineEdit::editingFinished, last, [last, &window] {
        if (last->text().trimmed().isEmpty())
            last->setText(QString::number(ShownLineCount(window)));
    });
    return row;
}

// Kinds from kGyoZei upwards are left alone, except kGyoTanStr, which lies in that span but may
// take a supplier.
bool passedOver(int kind) {
    return kind >= kGyoZei && kind != kGyoTanStr;
}

// The supplier into the item lines of rows first..last of the item and, with intoItems, of
// every item a link line there carries. Each item is entered once.
void setSupplier(const QString& misNo, int kouNo, int first, int last, const QString& code,
                 bool intoItems, std::set<int>& visited) {
    const db::TableScope mei(FrmDbm->TblMei, QString());
    mei->SetRange({misNo, kouNo, first}, {misNo, kouNo, last});
    db::Field& kind = mei->FieldByName(u"fGyoKu"_s);
    db::Field& hinCD = mei->FieldByName(u"fHinCD"_s);
    db::Field& hatCD = mei->FieldByName(u"fHatCD"_s);
    for (; !mei->Eof(); mei->Next()) {
        if (passedOver(kind.AsInteger())) continue;
        if (IsItemLineNumber(LineCodeNumber(hinCD))) {
            mei->Edit();
            // An empty code clears the field instead of writing 0. Any other text has passed
            // EdHatCDExit, so it is a number from 0 to 32767.
            if (code.isEmpty())
                hatCD.Clear();
            else
                hatCD.SetAsInteger(code.toInt());
            mei->Post();
        } else if (const int child = LinkCode(hinCD.AsString());
                   intoItems && child != 0 && visited.insert(child).second) {
            // The user's range bounds the starting item only; a linked item is taken whole.
            // visited stops repeats and loops: with item 1 linking to 2 and 2 back to 1, the set
            // grows from {1} to {1, 2} and the link back to 1 is refused. The nested call works on
            // the same table in the middle of this loop, so the loop relies on the nested scope to
            // leave its range and row as they were.
            setSupplier(misNo, child, 1, kMaxGyoNo, code, intoItems, visited);
        }
    }
}

}  // namespace

// ---- supplier ----

TFrEdHat::TFrEdHat(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setObjectName(u"FrEdHat"_s);
    setWindowTitle(u"発注先一括入力"_s);
    auto* v = new QVBoxLayout(this);
    auto* settings = new QGroupBox(u"設定"_s);
    auto* s = new QVBoxLayout(settings);
    Edit1 = rangeEdit(this, false);
    Edit2 = rangeEdit(this, false);
    s->addLayout(rangeRow(u"入力範囲"_s, Edit1, Edit2, window));
    auto* hat = new QHBoxLayout;
    EdHatCD = new QLineEdit;
    EdHatCD->setFixedWidth(64);
    (new DigitKeyFilter(this))->Guard(EdHatCD);
    DbHat5 = new QComboBox;
    hat->addWidget(new QLabel(u"発注先"_s));
    hat->addWidget(EdHatCD);
    hat->addWidget(DbHat5, 1);
    s->addLayout(hat);
    v->addWidget(settings);
    auto* options = new QGroupBox(u"ｵﾌﾟｼｮﾝ"_s);
    auto* o = new QVBoxLayout(options);
    CbOpt1 = new QCheckBox(u"工事項目内も入力する"_s);
    o->addWidget(CbOpt1);
    v->addWidget(options);
    Button2 = new QPushButton(u"OK"_s);
    Button2->setDefault(true);
    Button1 = new QPushButton(u"ｷｬﾝｾﾙ"_s);
    v->addLayout(ButtonRow(Button2, Button1));

    // The scope is a member, so it stays on the supplier table as long as the dialog lives. Each
    // entry carries its code as item data: EdHatCDExit looks codes up there, and DbHat5Click
    // copies them into the edit.
    if (FrmDbm) {
        mHat = std::make_unique<db::TableScope>(FrmDbm->TblHat, QString());
        for ((*mHat)->First(); !(*mHat)->Eof(); (*mHat)->Next())
            DbHat5->addItem((*mHat)->FieldByName(u"fMei"_s).AsString(),
                            (*mHat)->FieldByName(u"fCD"_s).AsInteger());
    }
    // The first addItem makes itself current, so the choice is set back to none after filling.
    DbHat5->setCurrentIndex(-1);
    // activated is sent for a user's choice only, so the setCurrentIndex in EdHatCDExit does not
    // come back here and rewrite the edit.
    connect(DbHat5, &QComboBox::activated, this, [this] { DbHat5Click(); });
    connect(EdHatCD, &QLineEdit::editingFinished, this,
            [this] { runGuarded([this] { EdHatCDExit(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

// The unique_ptr in mHat needs the complete db::TableScope to delete it, and this unit includes
// its header.
TFrEdHat::~TFrEdHat() = default;

void TFrEdHat::DbHat5Click() {
    if (DbHat5->currentIndex() >= 0) EdHatCD->setText(DbHat5->currentData().toString());
}

// True when the code may be used. An empty edit passes, and on OK it means that the supplier is
// cleared. A code like 40000 is turned down without a lookup; an unknown one brings the same
// message and puts the focus back into the edit.
bool TFrEdHat::EdHatCDExit() {
    const QString text = EdHatCD->text().trimmed();
    if (text.isEmpty()) return true;
    bool ok = false;
    const int code = text.toInt(&ok);
    // The line's supplier field holds 16 bits; a larger code can be no supplier of it.
    const int at = ok && code >= 0 && code <= 32767 ? DbHat5->findData(code) : -1;
    if (at < 0) {
        Msg::error(u"\r\n発注先ﾏｽﾀが見つかりません"_s);
        EdHatCD->setFocus();
        return false;
    }
    DbHat5->setCurrentIndex(at);
    return true;
}

void TFrEdHat::Button2Click() {
    // The exit check shows its message but cannot stop OK by itself, so it runs again here and a
    // refused code ends the action before anything is written.
    if (!FrmDbm || !EdHatCDExit()) return;
    // Read reports a bad range by an exception, so it has to come before the BulkChange.
    const LineRange r = LineRange::Read(Edit1->text(), Edit2->text(), ShownLineCount(mWindow));
    const QString misNo = mWindow.misNo();
    const int kouNo = mWindow.CurrentKouNo();
    {
        WaitCursor wait;
        BulkChange change(mWindow);
        // The current item counts as entered from the start, so a link leading back to it is not
        // followed.
        std::set<int> visited{kouNo};
        setSupplier(misNo, kouNo, r.first, r.last, EdHatCD->text().trimmed(), CbOpt1->isChecked(),
                    visited);
        change.Finish();
    }
    if (mWindow.DBGrd1) mWindow.DBGrd1->SelectCursorOnly();
    accept();
}

// ---- unit-price and amount texts ----

TFrEdTanStr::TFrEdTanStr(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setObjectName(u"FrEdTanStr"_s);
    setWindowTitle(u"単価文字・金額文字　一括入力"_s);
    auto* v = new QVBoxLayout(this);
    auto* settings = new QGroupBox(u"設定"_s);
    auto* s = new QVBoxLayout(settings);
    Edit1 = rangeEdit(this, false);
    Edit2 = rangeEdit(this, false);
    s->addLayout(rangeRow(u"入力範囲"_s, Edit1, Edit2, window));
    auto* texts = new QFormLayout;
    // Both edits start with the texts of the settings record and are guarded with the room of the
    // very line fields that Button2Click writes.
    EdTanStr = new QLineEdit(mis::DrvText(u"fTanStr"_s));
    EdKinStr = new QLineEdit(mis::DrvText(u"fKinStr"_s));
    GuardCp932(EdTanStr, FrmDbm ? RoomOf(FrmDbm->TblMei, u"fTanStr"_s) : TextRoom());
    GuardCp932(EdKinStr, FrmDbm ? RoomOf(FrmDbm->TblMei, u"fKinStr"_s) : TextRoom());
    texts->addRow(u"単価文字"_s, EdTanStr);
    texts->addRow(u"金額文字"_s, EdKinStr);
    s->addLayout(texts);
    v->addWidget(settings);
    Button2 = new QPushButton(u"OK"_s);
    Button2->setDefault(true);
    Button1 = new QPushButton(u"ｷｬﾝｾﾙ"_s);
    v->addLayout(ButtonRow(Button2, Button1));
    connect(Button2, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrEdTanStr::Button2Click() {
    if (!FrmDbm) return;
    const LineRange r = LineRange::Read(Edit1->text(), Edit2->text(), ShownLineCount(mWindow));
    const QString misNo = mWindow.misNo();
    const int kouNo = mWindow.CurrentKouNo();
    {
        WaitCursor wait;
        BulkChange change(mWindow);
        const db::TableScope mei(FrmDbm->TblMei, QString());
        // Rows of the current item only; unlike setSupplier, this does not go into linked items.
        mei->SetRange({misNo, kouNo, r.first}, {misNo, kouNo, r.last});
        db::Field& kind = mei->FieldByName(u"fGyoKu"_s);
        for (; !mei->Eof(); mei->Next()) {
            // Both texts are written to each kGyoTanStr line in the range, so an edit left empty
            // wipes that field's old text.
            if (kind.AsInteger() != kGyoTanStr) continue;
            mei->Edit();
            mei->FieldByName(u"fTanStr"_s).SetAsString(EdTanStr->text());
            mei->FieldByName(u"fKinStr"_s).SetAsString(EdKinStr->text());
            mei->Post();
        }
        change.Finish();
    }
    if (mWindow.DBGrd1) mWindow.DBGrd1->SelectCursorOnly();
    accept();
}

// ---- name replace ----

TFrHinHen1::TFrHinHen1(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setObjectName(u"FrHinHen1"_s);
    setWindowTitle(u"品名置換"_s);
    auto* v = new QVBoxLayout(this);
    Edit1 = rangeEdit(this, true);
    Edit2 = rangeEdit(this, true);
    auto* range = rangeRow(u"範囲指定"_s, Edit1, Edit2, window);
    CkAll = new QCheckBox(u"全行選択"_s);
    // The row ends in a stretch, so inserting at count() - 1 puts the box beside the edits and not
    // at the far edge.
    range->insertWidget(range->count() - 1, CkAll);
    v->addLayout(range);
    auto* texts = new QFormLayout;
    EdOldMei = new QLineEdit;
    EdNewMei = new QLineEdit;
    // No room is given here, because whether the new text fits depends on the rest of each name;
    // Button1Click checks the finished names instead.
    GuardCp932(EdNewMei);
    texts->addRow(u"置換前の文字列"_s, EdOldMei);
    texts->addRow(u"置換後の文字列"_s, EdNewMei);
    v->addLayout(texts);
    Cb1 = new QCheckBox(u"大文字と小文字を区別する"_s);
    v->addWidget(Cb1);
    Button1 = new QPushButton(u"OK"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s);
    v->addLayout(ButtonRow(Button1, Button2));
    connect(CkAll, &QCheckBox::clicked, this, [this] { CkAllClick(); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Lines selected in the grid fill in the range; without such a selection both edits start
    // empty.
    if (const auto selected = SelectedLineRange(window)) {
        Edit1->setText(QString::number(selected->first));
        Edit2->setText(QString::number(selected->last));
    }
}

// Ticking fills in the widest range and locks the edits; Button1Click later clamps it to the lines
// shown. Unticking leaves the numbers standing as a start for editing.
void TFrHinHen1::CkAllClick() {
    const bool all = CkAll->isChecked();
    if (all) {
        Edit1->setText(u"1"_s);
        Edit2->setText(QString::number(kMaxGyoNo));
    }
    Edit1->setEnabled(!all);
    Edit2->setEnabled(!all);
    if (!all) Edit1->setFocus();
}

void TFrHinHen1::Button1Click() {
    if (!FrmDbm) return;
    // Stays true on each early return below and turns false once the range and the search text
    // have passed.
    errFlg = true;
    const int count = ShownLineCount(mWindow);
    // The range error is caught here and shown at once, so the dialog stays open and no row has
    // been read.
    try {
        const LineRange r = LineRange::Read(Edit1->text(), Edit2->text(), count).Clamped(count);
        strGyo = std::max(r.first, 1);
        endGyo = r.last;
    } catch (const AppError& e) {
        Msg::error(u"\r\n"_s + e.message());
        return;
    }
    if (endGyo < strGyo) {
        Msg::warning(u"\r\n行範囲指定の誤り"_s);
        return;
    }
    // Taken untrimmed, so that a space can be searched for; an empty search text is refused.
    const QString oldText = EdOldMei->text();
    if (oldText.isEmpty()) {
        Msg::warning(u"\r\n置換する文字を入力してください"_s);
        return;
    }
    errFlg = false;
    const MatchRule rule = Cb1->isChecked() ? MatchRule::Exact : MatchRule::CaseFold;
    const QString newText = EdNewMei->text();
    const QString misNo = mWindow.misNo();
    const int kouNo = mWindow.CurrentKouNo();
    // The names that change, found first: without one nothing is written, so the undo of an
    // earlier change stays.
    std::vector<std::pair<db::Bookmark, QString>> changes;
    int tooLong = 0;  // names the field would cut: left whole
    {
        const db::TableScope mei(FrmDbm->TblMei, QString());
        mei->SetRange({misNo, kouNo, strGyo}, {misNo, kouNo, endGyo});
        const db::Field& name = mei->FieldByName(u"fMei"_s);
        for (; !mei->Eof(); mei->Next()) {
            const QString before = name.AsString();
            QString after = ReplaceText(before, oldText, newText, rule);
            // Passes over names without a match and also those where the replacement gives the
            // same text, so neither is written or counted.
            if (after == before) continue;
            if (name.HoldsWhole(after))
                changes.emplace_back(mei->GetBookmark(), std::move(after));
            else
                ++tooLong;
        }
    }
    if (!changes.empty()) {
        WaitCursor wait;
        BulkChange change(mWindow);
        const db::TableScope mei(FrmDbm->TblMei, QString());
        // The rows are found again by bookmark after the scan's scope has ended, so posting a new
        // name cannot disturb a scan under way.
        for (const auto& [at, name] : changes) {
            mei->GotoBookmark(at);
            mei->Edit();
            mei->FieldByName(u"fMei"_s).SetAsString(name);
            mei->Post();
        }
        change.Finish();
    }
    // The count covers the rows written. With no match it is 0, and the dialog still closes.
    QString done = u"\r\n"_s + QString::number(changes.size()) + u" 件の明細を処理しました"_s;
    if (tooLong > 0)
        done += u"\r\n"_s + QString::number(tooLong) +
                u" 件の明細は置換後の名称が長すぎるため、置換していません"_s;
    Msg::info(done);
    accept();
}

// ---- paste question ----

TFrmPst::TFrmPst(QWidget* owner) : QDialog(owner) {
    setObjectName(u"FrmPst"_s);
    setWindowTitle(u"貼り付けｵﾌﾟｼｮﾝ"_s);
    auto* v = new QVBoxLayout(this);
    Button1 = new QPushButton(u"行末に貼り付ける(&L)"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"選択行の前に貼り付ける(&M)"_s);
    v->addWidget(Button1);
    v->addWidget(Button2);
    // The dialog result carries the answer: accept means after the last line, reject before the
    // selected one. Esc and closing the window reject as well and so count as the second choice,
    // which AskPasteAfterLastLine returns as false.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    QApplication::beep();
}

// ---- commands ----

void qe::RunEdHat(TFrmMis& window) {
    // Has to come before the dialog is built, so that the rows it counts and rewrites through its
    // own scope already hold what was still being edited in the window.
    window.PostPendingEdits();
    TFrEdHat dialog(window);
    qe::RunModal(dialog);
}

void qe::RunEdTanStr(TFrmMis& window) {
    window.PostPendingEdits();
    TFrEdTanStr dialog(window);
    qe::RunModal(dialog);
}

void qe::RunHinHen(TFrmMis& window) {
    // The constructor below already reads the grid's selection for its range, so the pending edits
    // are posted ahead of it.
    window.PostPendingEdits();
    TFrHinHen1 dialog(window);
    qe::RunModal(dialog);
}

bool qe::AskPasteAfterLastLine(QWidget* owner) {
    TFrmPst dialog(owner);
    return qe::RunModal(dialog) == QDialog::Accepted;
}
