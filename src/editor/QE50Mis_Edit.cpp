// The edit commands of the estimate window: cut, copy, paste, delete and select all by what
// has the focus (a cover-page edit, the grid's cell editor, whole lines, the memo), undo of the
// last bulk change, row insertion, the special rows and the compound-price entry mode; and the
// enabled states of the edit menu and the grid's pop-up menu; the line-properties command, and
// the marks of a change.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/TableModel.h"
#include "db/TableScope.h"
#include "editor/BulkChange.h"
#include "editor/EditQuestions.h"
#include "editor/MisEdit.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// The clipboard may have no mime data at all, hence the null test. This decides only whether text
// can be pasted; pasting whole lines depends on misHost().PasteReady() instead.
bool clipboardHasText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Paired by index with kPopupItems: PopMn2Popup copies the state of entry i here to entry i there,
// so both lists must keep the same order and length. The length of six is also fixed in the
// signature of reenable.
const char16_t* const kEditItems[] = {u"Undo1",  u"Cut1",    u"Copy1",
                                      u"Paste1", u"Delete1", u"SelectAll1"};
const char16_t* const kPopupItems[] = {u"Undo2",  u"Cut2",    u"Copy2",
                                       u"Paste2", u"Delete2", u"SelectAll2"};

}  // namespace

// Connects each command to its menu item through runGuarded. The items must already be in
// mMenuItems, as at() does not create a missing one, and a second call would connect each command
// twice. The edit items ending in 2 belong to the pop-up menu and pass true, which lets lineTarget
// accept the lines page without the grid having the focus.
void TFrmMis::wireTreeAndEditCommands() {
    auto wire = [this](const char16_t* name, std::function<void()> f) {
        QAction* a = mMenuItems.at(QString::fromUtf16(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [f = std::move(f)] { runGuarded(f); });
    };
    wire(u"Undo1", [this] { Undo1Click(); });
    wire(u"Cut1", [this] { Cut1Click(); });
    wire(u"Copy1", [this] { Copy1Click(); });
    wire(u"Paste1", [this] { Paste1Click(); });
    wire(u"Delete1", [this] { Delete1Click(); });
    wire(u"SelectAll1", [this] { SelectAll1Click(); });
    wire(u"Undo2", [this] { Undo1Click(true); });
    wire(u"Cut2", [this] { Cut1Click(true); });
    wire(u"Copy2", [this] { Copy1Click(true); });
    wire(u"Paste2", [this] { Paste1Click(true); });
    wire(u"Delete2", [this] { Delete1Click(true); });
    wire(u"SelectAll2", [this] { SelectAll1Click(true); });
    wire(u"MnGIns2", [this] { MnGIns2Click(); });
    wire(u"MnSyou", [this] { MnSyouClick(); });
    wire(u"MnZei", [this] { MnZeiClick(); });
    wire(u"MnRem", [this] { MnRemClick(); });
    wire(u"MnNyu", [this] { MnNyuClick(); });
    wire(u"MnFuk", [this] {
        // The command turns the mark over itself.
        QAction* fuk = mMenuItems.at(u"MnFuk"_s);
        // Qt flips a checkable action before it emits triggered, so the mark is flipped back here
        // and MnFukClick flips it for good. From off: Qt sets on, this line off, MnFukClick on.
        // Without this line a click would leave the mark as it was.
        fuk->setChecked(!fuk->isChecked());
        MnFukClick();
    });
    wire(u"M1", [this] { M1Click(); });
    wire(u"K11", [this] { K11Click(RecalcSender::Menu); });
    // K2, K3 and K5 share one command and differ only in the number handed over: 0, 1 and 2.
    wire(u"K2", [this] { K2Click(0); });
    wire(u"K3", [this] { K2Click(1); });
    wire(u"K5", [this] { K2Click(2); });
    wire(u"MnUeKai", [this] { MnUeKaiClick(); });
    wire(u"MnSitaKai", [this] { MnSitaKaiClick(); });
    wire(u"MnPrtYes", [this] { MnPrtYesClick(false); });
    wire(u"MnPrtNo", [this] { MnPrtYesClick(true); });
    wire(u"A1", [this] { A1Click(); });
    wire(u"MnPrtYes2", [this] { MnPrtYesClick(false); });
    wire(u"MnPrtNo2", [this] { MnPrtYesClick(true); });
    wire(u"MnHSet", [this] { MnHSetClick(); });
    wire(u"MnLayout", [this] { MnLayoutClick(); });
    mMenuItems.at(u"MnToksyu"_s)->setEnabled(true);
    mMenuItems.at(u"MnPrtFlg"_s)->setEnabled(true);

    // The states are worked out each time a menu is about to show, so they follow the page, focus
    // and selection of that moment.
    connect(Edit1, &QMenu::aboutToShow, this, [this] { runGuarded([this] { Edit1Click(); }); });
    connect(PopMn2, &QMenu::aboutToShow, this, [this] { runGuarded([this] { PopMn2Popup(); }); });
    connect(mMenuItems.at(u"MnPrtFlg"_s)->menu(), &QMenu::aboutToShow, this,
            [this] { runGuarded([this] { MnPrtFlgClick(); }); });
    // The states hold while a menu is open; its shortcuts reach the commands, which check
    // for themselves.
    auto reenable = [this](const char16_t* const(&names)[6]) {
        for (const char16_t* n : names) mMenuItems.at(QString::fromUtf16(n))->setEnabled(true);
    };
    connect(Edit1, &QMenu::aboutToHide, this, [reenable] { reenable(kEditItems); });
    connect(PopMn2, &QMenu::aboutToHide, this, [reenable] { reenable(kPopupItems); });
}

// ---- where a command goes ----

bool TFrmMis::lineTarget(bool popup) const {
    // True when the command is meant for the grid. The focus may sit on the grid itself or on a
    // child such as the open cell editor, so both are tested. A pop-up command also counts as the
    // grid's whenever the lines page (index 1) is shown, wherever the focus is.
    const QWidget* focus = QApplication::focusWidget();
    const bool gridFocus = focus && (focus == DBGrd1 || DBGrd1->isAncestorOf(focus));
    return gridFocus || (popup && PgcMis->currentIndex() == 1);
}

// Gives the line numbers of the marked rows, leaving out rows whose number is not above 0.
// SelMeisaiDelete walks the result backwards and so counts on ascending order.
std::vector<int> TFrmMis::selectedLineNumbers() {
    std::vector<int> rows;
    for (int r : DBGrd1->SelectedRows()) {
        const int g = mMeiModel->Value(r, u"fGyoNo"_s).toInt();
        if (g > 0) rows.push_back(g);
    }
    // With no usable mark the current line stands in, so copy, cut and delete work on a single
    // line without marking it. The list comes back empty only when the table has no lines.
    if (rows.empty() && !mTblMei.IsEmpty())
        rows.push_back(mTblMei.FieldByName(u"fGyoNo"_s).AsInteger());
    return rows;
}

namespace {

enum class TextOp { Cut, Copy, Paste, Delete, SelectAll, Undo };

// The text operation on a cover-page edit or the memo; false when neither has the focus.
bool textOperation(TFrmMis& w, TextOp op) {
    QWidget* focus = QApplication::focusWidget();
    auto* edit = qobject_cast<TDBEdit*>(focus);
    auto* memo = qobject_cast<TDBMemo*>(focus);
    if (!edit && !memo) return false;
    if (op == TextOp::Delete) {
        // Clearing text is an edit of the row the control shows.
        db::Table& t = memo ? w.TblMem() : w.TblKen();
        // Only a browsing table is switched to edit; one that is already being edited or inserted
        // into keeps its state and its pending values.
        if (t.State() == db::DataSetState::Browse) t.Edit();
    }
    if (edit) {
        switch (op) {
            case TextOp::Cut:
                edit->cut();
                break;
            case TextOp::Copy:
                edit->copy();
                break;
            case TextOp::Paste:
                PasteInto(edit);
                break;
            case TextOp::Delete:
                edit->del();
                break;
            case TextOp::SelectAll:
                edit->selectAll();
                break;
            case TextOp::Undo:
                UndoIn(edit);
                break;
        }
    } else {
        memo->FillAll();  // select all and paste at the end mean the whole text
        switch (op) {
            case TextOp::Cut:
                memo->cut();
                break;
            case TextOp::Copy:
                memo->copy();
                break;
            case TextOp::Paste:
                memo->paste();
                break;
            case TextOp::Delete:
                // textCursor() returns a copy, but the removal goes through it to the shared
                // document, so there is no need to set the cursor back. With nothing selected the
                // text stays as it is.
                memo->textCursor().removeSelectedText();
                break;
            case TextOp::SelectAll:
                memo->selectAll();
                break;
            case TextOp::Undo:
                memo->undo();
                break;
        }
    }
    return true;
}

}  // namespace

// ---- the commands ----

void TFrmMis::Copy1Click(bool popup) {
    // An open cell editor takes the command as text; otherwise whole lines are copied to the work
    // tables. Cut, delete, select all and paste split the same way, and what lineTarget turns down
    // goes to textOperation.
    if (lineTarget(popup)) {
        if (DBGrd1->Editing()) {
            DBGrd1->CopyToClipBoard();
            mMenuItems.at(u"Paste2"_s)->setEnabled(true);
        } else {
            SelMeisaiCopy();
            DBGrd1->SelectCursorOnly();
        }
        return;
    }
    textOperation(*this, TextOp::Copy);
}

void TFrmMis::Cut1Click(bool popup) {
    if (lineTarget(popup)) {
        if (DBGrd1->Editing()) {
            DBGrd1->CutToClipBoard();
        } else {
            // The copy must come first: the delete removes the very rows it reads and resets the
            // selection. No question is asked, since the lines can be pasted back from the work
            // tables.
            SelMeisaiCopy();
            SelMeisaiDelete(false);
        }
        return;
    }
    textOperation(*this, TextOp::Cut);
}

void TFrmMis::Delete1Click(bool popup) {
    if (lineTarget(popup)) {
        if (DBGrd1->Editing())
            DBGrd1->ClearSelection();
        else
            SelMeisaiDelete(true);
        return;
    }
    textOperation(*this, TextOp::Delete);
}

void TFrmMis::SelectAll1Click(bool popup) {
    if (lineTarget(popup)) {
        if (DBGrd1->Editing()) {
            DBGrd1->SelectAll();
            return;
        }
        if (mTblMei.IsEmpty()) return;
        const WaitCursor wait;
        DBGrd1->setUpdatesEnabled(false);
        // The grid repaints once, after the cursor is back on its line.
        const auto repaint = qScopeGuard([this] { DBGrd1->setUpdatesEnabled(true); });
        // Declared after the repaint guard and therefore destroyed before it: the table's place is
        // restored while updates are still off. Swapping the two declarations would let the grid
        // paint in between.
        const db::TableScope keep(mTblMei);
        DBGrd1->selectAll();
        return;
    }
    textOperation(*this, TextOp::SelectAll);
}

void TFrmMis::Paste1Click(bool popup) {
    if (!lineTarget(popup)) {
        textOperation(*this, TextOp::Paste);
        return;
    }
    if (DBGrd1->Editing()) {
        DBGrd1->PasteFromClipboard();
        return;
    }
    // Several marked lines give no single place to insert at, so nothing is pasted. Edit1Click
    // greys the item by the same rule, but the command tests it again for calls that do not come
    // through an open menu.
    if (DBGrd1->SelectedRows().size() > 1) return;
    const int kouNo = CurrentKouNo();
    const int count = mTblMei.RecordCount();
    // The place is the current line's number, at least 1, and 1 for an empty table.
    InsGyoNo =
        int16_t(std::max(1, mTblMei.IsEmpty() ? 1 : mTblMei.FieldByName(u"fGyoNo"_s).AsInteger()));
    if (count > 0 && InsGyoNo >= count && EditQuestions().AskPastePlace() == PastePlace::AfterLast)
        InsGyoNo = int16_t(count + 1);
    const WaitCursor wait;
    BulkChange change(*this, BulkChange::KeepView);
    FrmDbm->MeisaiPaste(misNo(), kouNo, InsGyoNo, &mTblKen);
    // The item is reported as touched before Finish closes the bulk change. The tree node and the
    // lines are rebuilt only after that, so that they show the finished state.
    change.Touch(kouNo);
    change.Finish();
    mTblKbn.Refresh();
    RebuildSelectedNode();
    SetMeisai(kouNo);
    // SetMeisai loads the lines afresh, so the cursor is put on the first pasted line by its key.
    // InsGyoNo is still read here and may be reset only afterwards.
    mTblMei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {misNo(), kouNo, int(InsGyoNo)});
    InsGyoNo = 0;
}

void TFrmMis::SelMeisaiCopy() {
    const WaitCursor wait;
    TFrmDbm& dbm = *FrmDbm;
    // The work tables are closed before two of them are emptied, so each copy replaces the
    // previous one instead of adding to it. TblWKen is closed too but not emptied here.
    for (db::Table* t : {&dbm.TblWMei, &dbm.TblWKbn, &dbm.TblWKen}) t->Close();
    dbm.TblWMei.EmptyTable();
    dbm.TblWKbn.EmptyTable();
    const int kouNo = CurrentKouNo();
    for (int gyoNo : selectedLineNumbers()) dbm.MeisaiCopy(misNo(), kouNo, gyoNo);
    dbm.HaniGyoHenkoMod(misNo(), kouNo);
    // This makes PasteReady() the source of the paste item's state for whole lines; it comes last,
    // when the work tables are filled.
    misHost().SetPasteReady();
}

void TFrmMis::SelMeisaiDelete(bool confirm) {
    if (confirm && Msg::confirm(u"明細を削除しますか？"_s, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    const WaitCursor wait;
    // The numbers are collected before anything is deleted, because the selection and the current
    // line move with the deletions. An empty list returns before a BulkChange is opened, so a
    // delete without lines starts none.
    const std::vector<int> rows = selectedLineNumbers();
    if (rows.empty()) return;
    const int kouNo = CurrentKouNo();
    BulkChange change(*this);
    {
        // From the last row up, so that the numbers of the rows still to go hold.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            FrmDbm->MeisaiDelete(misNo(), kouNo, *it);
        FrmDbm->SyouGyoNoSet(misNo(), kouNo);
        FrmDbm->MeiGyoReNum(misNo(), kouNo);
    }
    DBGrd1->SelectCursorOnly();
    change.Touch(kouNo);
    change.Finish();
    RebuildSelectedNode();
}

void TFrmMis::Undo1Click(bool popup) {
    // A bulk change has priority over typed text, even while a text has the focus. Only when there
    // is none does the command fall through to the undo of the focused edit, memo or cell.
    if (UndoAvailable(*this)) {
        const WaitCursor wait;
        const bool linesPage = PgcMis->currentIndex() == 1;
        // The line number is noted before the undo replaces the rows, so the cursor can return to
        // it. Off the lines page, or without lines, 1 is used.
        const int row = linesPage && !mTblMei.IsEmpty()
                            ? std::max(1, mTblMei.FieldByName(u"fGyoNo"_s).AsInteger())
                            : 1;
        // A failed undo leaves the tree and the lines untouched; they are rebuilt only after a
        // successful one.
        if (!UndoBulkChange(*this)) return;
        BuildTree();
        if (!ItemShown()) return;
        // The shown item may be gone with the undo: the estimate level is shown instead.
        QTreeWidgetItem* node = TreeNodeOf(CurrentKouNo());
        const int kouNo = node ? CurrentKouNo() : 0;
        if (linesPage && Tree1->topLevelItemCount() > 0) {
            // The flag is up only while the code itself moves the tree's selection. The lines are
            // loaded by the SetMeisai call below, which also runs when another page is shown and
            // the tree is not moved.
            TreeSetFlg = true;
            Tree1->setCurrentItem(node ? node : Tree1->topLevelItem(0));
            TreeSetFlg = false;
        }
        SetMeisai(kouNo);
        if (linesPage) mTblMei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {misNo(), kouNo, row});
        return;
    }
    // Without a bulk change to undo: the typing of the focused text.
    if (PgcMis->currentIndex() == 0) {
        textOperation(*this, TextOp::Undo);
        return;
    }
    // On the lines page only an open cell editor has typing to undo. On the page with index 2
    // nothing happens here.
    if (lineTarget(popup) && DBGrd1->Editing()) DBGrd1->Undo();
}

// ---- menu states ----

void TFrmMis::Edit1Click() {
    auto set = [this](const char16_t* name, bool on) {
        mMenuItems.at(QString::fromUtf16(name))->setEnabled(on);
    };
    const int page = PgcMis->currentIndex();
    if (page == 1 && !DBGrd1->Editing()) {
        // A line with number 0 does not count as a current line, so the line commands stay grey on
        // it.
        const bool current =
            !mTblMei.IsEmpty() && mTblMei.FieldByName(u"fGyoNo"_s).AsInteger() != 0;
        for (const char16_t* n : {u"Cut1", u"Copy1", u"Delete1", u"SelectAll1"}) set(n, current);
        set(u"Paste1", DBGrd1->SelectedRows().size() <= 1 && misHost().PasteReady());
        set(u"Undo1", UndoAvailable(*this));
        return;
    }
    if (page == 1) {
        // With a cell open the same items mean its text: cut, copy and delete need a selection,
        // and paste looks at the system clipboard rather than at copied lines.
        const bool selected = DBGrd1->SelLength() > 0;
        set(u"Undo1", DBGrd1->CanUndo());
        for (const char16_t* n : {u"Cut1", u"Copy1", u"Delete1"}) set(n, selected);
        set(u"Paste1", clipboardHasText());
        set(u"SelectAll1", true);
        return;
    }
    if (page == 2) {
        for (const char16_t* n : {u"Cut1", u"Copy1", u"Delete1"}) set(n, false);
        set(u"Paste1", clipboardHasText());
        set(u"Undo1", UndoAvailable(*this));
        return;
    }
    const QWidget* focus = QApplication::focusWidget();
    const auto* edit = qobject_cast<const QLineEdit*>(focus);
    const auto* memo = qobject_cast<const TDBMemo*>(focus);
    const bool selected =
        (edit && edit->hasSelectedText()) || (memo && memo->textCursor().hasSelection());
    // Undo is offered for typed text as well as for a bulk change, matching the two stages of
    // Undo1Click.
    const bool canUndo =
        (edit && edit->isUndoAvailable()) || (memo && memo->document()->isUndoAvailable());
    set(u"Undo1", UndoAvailable(*this) || canUndo);
    for (const char16_t* n : {u"Cut1", u"Copy1", u"Delete1"}) set(n, selected);
    set(u"Paste1", clipboardHasText());
    set(u"SelectAll1", edit || memo);
}

void TFrmMis::PopMn2Popup() {
    // Edit1Click works out the states on the edit menu's items first, and the loop then copies
    // them to the pop-up's items. It has to run before the loop, or old states would be copied.
    Edit1Click();
    for (size_t i = 0; i < std::size(kEditItems); ++i)
        mMenuItems.at(QString::fromUtf16(kPopupItems[i]))
            ->setEnabled(mMenuItems.at(QString::fromUtf16(kEditItems[i]))->isEnabled());
    // Passing false asks for real keyboard focus in the grid. MnHani2 and MnHinFnd2 need that,
    // while the edit commands of this menu are content with the lines page being shown.
    const bool gridFocus = lineTarget(false);
    const bool browsing = mTblMei.State() == db::DataSetState::Browse;
    const bool current = !mTblMei.IsEmpty() && mTblMei.FieldByName(u"fGyoNo"_s).AsInteger() != 0;
    mMenuItems.at(u"MnHani2"_s)->setEnabled(gridFocus && !DBGrd1->Editing() && current && browsing);
    mMenuItems.at(u"MnHinFnd2"_s)->setEnabled(gridFocus && browsing);
    mMenuItems.at(u"MnGIns2"_s)->setEnabled(PgcMis->currentIndex() == 1);
    mMenuItems.at(u"MnPEdit2"_s)->setEnabled(linePropsAllowed());
}

// ---- rows ----

void TFrmMis::MnGIns2Click() {
    if (PgcMis->currentIndex() != 1) return;
    // The key goes where the grid takes its keys: an open cell keeps its text, caret and
    // selection (taking the keyboard from it would hand its text over and open it afresh).
    DBGrd1->TakeKeyboard();
    QWidget* keys = DBGrd1->InplaceEditor();
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the event may live on the stack. The open
    // cell editor gets it if there is one, otherwise the grid itself.
    QApplication::sendEvent(keys ? keys : DBGrd1, &insert);
}

// Turns the current line into a special row by writing its code into fHinCD, then moves to the
// fMei column so that typing can go on there. With needsLines the call does nothing on an empty
// table: subtotal and tax rows ask for that, while comment and payment rows can also be the first
// line.
void TFrmMis::specialRow(const QString& code, bool needsLines) {
    if (needsLines && mTblMei.IsEmpty()) return;
    // The table must be in edit or insert state before the field is written. A line already being
    // edited is kept as it is.
    if (!mTblMei.Editing()) startEditMode();
    mTblMei.FieldByName(u"fHinCD"_s).SetText(code);
    DBGrd1->SetSelectedIndex(DBGrd1->FindColumn(u"fMei"_s));
    DBGrd1->TakeKeyboard();
}

void TFrmMis::MnSyouClick() {
    specialRow(QString::number(kSubtotalCode), true);
}
void TFrmMis::MnZeiClick() {
    specialRow(QString::number(kTaxRowCode), true);
}
void TFrmMis::MnRemClick() {
    specialRow(QString::number(kCommentCode), false);
}
void TFrmMis::MnNyuClick() {
    specialRow(QString::number(kPaymentCode), false);
}

// ---- compound-price entry ----

void TFrmMis::MnFukClick() {
    // The menu mark is the one source of the mode: it is flipped first, then passed on to the
    // SpFuku action and read again by SetFukuGridTitle.
    QAction* fuk = mMenuItems.at(u"MnFuk"_s);
    fuk->setChecked(!fuk->isChecked());
    misHost().CheckAction(u"SpFuku"_s, fuk->isChecked());
    SetFukuGridTitle();
}

void TFrmMis::SetFukuGridTitle() {
    const bool on = mMenuItems.at(u"MnFuk"_s)->isChecked();
    std::vector<GridColumn> columns = DBGrd1->Columns();
    bool changed = false;
    for (size_t i = 0; i < columns.size(); ++i) {
        GridColumn& c = columns[i];
        // SetColumns replaces the whole set, so the widths now on screen are stored first, for all
        // columns and not just the two that are renamed. Otherwise widths the user has dragged
        // would be lost.
        c.width = DBGrd1->ColumnWidth(int(i));
        if (c.field != u"fMTan"_s && c.field != u"fMGen"_s) continue;
        // The title is built from the field label each time, not from the present title, so the
        // suffix cannot pile up and switching off restores the plain label.
        c.title = on ? FieldLabel(c.field) + u"（複合）"_s : FieldLabel(c.field);
        changed = true;
    }
    if (changed) DBGrd1->SetColumns(std::move(columns));
}

void TFrmMis::MarkChanged(Changed what) {
    // Any kind of change marks the estimate as unsaved; the header and line marks are set in
    // addition, for their own kinds only.
    mSaveFlg = true;
    if (what == Changed::Header) mEditKenFlg = true;
    if (what == Changed::Lines) mEditMeiFlg = true;
}

void TFrmMis::PostPendingEdits() {
    // Typed text must reach the fields before the tables are posted, or the post would store the
    // old values.
    TakeTyped();
    if (mTblKen.Editing()) mTblKen.Post();
    postPendingRows();
}

// Subtotal and tax rows have no line properties, nor does a table form. PopMn2Popup uses the
// answer for its MnPEdit2 item.
bool TFrmMis::linePropsAllowed() {
    const int code = lineCode();
    return PgcMis->currentIndex() == 1 && mTblMei.Active() && !mTblMei.IsEmpty() && !tableForm() &&
           code != kSubtotalCode && code != kTaxRowCode;
}

bool TFrmMis::MnMEditClick() {
    if (!mTblMei.Active() || mTblMei.IsEmpty()) return false;
    // A text typed into the grid's cell belongs to the line the dialog shows, which the cell
    // would hide.
    TakeTyped();
    if (DBGrd1) DBGrd1->CommitEditor();
    if (errIX != 999) return false;  // a refused entry waits for its correction first
    // Read only after the cell is committed, since the typed text may have changed the code. The
    // value is kept for the return statement, because the line may look different once the dialog
    // has closed.
    const int code = lineCode();
    std::unique_ptr<TLinePropsDialog> dialog;
    // The code decides the dialog: link numbers get TFrMeiEd2, all others TFrMeiEd1, whose mode
    // follows the MnFuEdit mark.
    if (IsLinkNumber(code)) {
        dialog = std::make_unique<TFrMeiEd2>(*this);
    } else {
        const bool fuku = mMenuItems.at(u"MnFuEdit"_s)->isChecked();
        dialog = std::make_unique<TFrMeiEd1>(
            *this, fuku ? TFrMeiEd1::Mode::FukuBulk : TFrMeiEd1::Mode::Normal);
    }
    dialog->EdKomMei->setText(LKouName->text());
    // The line is put into edit state before the dialog runs, so that a dialog that is not
    // accepted can be undone as a whole by Cancel below.
    if (!mTblMei.Editing()) mTblMei.Edit();
    const int result = qe::RunModal(*dialog);
    // However the dialog went, no edit of the line stays pending behind it.
    if (mTblMei.Editing() && result != QDialog::Accepted) mTblMei.Cancel();
    // A link line's properties answer nothing: its callers only ask about item lines.
    return result == QDialog::Accepted && IsItemLineNumber(code);
}
