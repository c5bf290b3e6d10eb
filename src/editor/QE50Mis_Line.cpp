// Line entry: the code column's text and validation, the field rules that keep a line's
// amounts current, and what posting, inserting and cancelling a line do to the item, its
// totals, the tree and the grid.
#include <QAction>
#include <QApplication>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>
#include <utility>

#include "data/CalcFields.h"
#include "data/EstimateRows.h"
#include "data/Globals.h"
#include "data/LineFill.h"
#include "data/QETbl.h"
#include "data/QETbl_Rows.h"
#include "data/myLib50.h"
#include "db/TableScope.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

LineCalcRules TFrmMis::LineRules() const {
    return {misNo(), mKinha, mTaniPer, gGSyori};
}

void TFrmMis::attachLineRules() {
    AttachLineCalc(
        mTblMei, mTblKbn, [this] { return LineRules(); }, *FrmDbm);
    mTblMei.FieldByName(u"fTani"_s).OnValidate = [this](db::Field&) { TblMeifTaniValidate(); };
    db::Field& hinCD = mTblMei.FieldByName(u"fHinCD"_s);
    hinCD.OnSetText = [this](db::Field& f, const QString& text) { TblMeifHinCDSetText(f, text); };
    hinCD.OnValidate = [this](db::Field&) { TblMeifHinCDValidate(); };
    // What is typed is looked up (an item number, an item's code, the start of a part number).
    hinCD.SetStoredAsTyped(false);
    mTblMei.BeforePost = [this](db::Table&) { TblMeiBeforePost(); };
    mTblMei.AfterPost = [this](db::Table&) { TblMeiAfterPost(); };
    mTblMei.OnPostError = [this](db::Table&) { mPosting.reset(); };
    mTblMei.AfterInsert = [this](db::Table&) { TblMeiAfterInsert(); };
    mTblMei.AfterCancel = [this](db::Table&) { TblMeiAfterCancel(); };
    mTblKbn.BeforePost = [this](db::Table&) { TblKbnBeforePost(); };
}

void TFrmMis::MeisaiKinCalc() {
    qe::MeisaiKinCalc(mTblMei, mTblKbn, LineRules(), *FrmDbm);
}

void TFrmMis::MeisaiBuKakeCalc() {
    qe::MeisaiBuKakeCalc(mTblMei);
}

void TFrmMis::TblMeifTaniValidate() {
    if (mTaniPer == 1 && IsPercentUnit(mTblMei.FieldByName(u"fTani"_s).AsString()) &&
        IsLinkNumber(lineCode()))
        Msg::warning(u"工事項目行の単位に％を指定しても金額はパーセント計算されません。"_s);
    MeisaiKinCalc();
}

void TFrmMis::TblMeifHinCDSetText(db::Field& field, const QString& text) {
    HinCDTag = 0;
    errIX = 999;
    mPendingSetCount.reset();
    mSetEntry = SetEntry::None;
    const int8_t mode = KouFLG, prevIX = PrevIX;
    const TakeOverState takeOver = TakeOver;
    try {
        const QScopedValueRollback typing(mInCodeText, true);
        const CodeEntryOutcome out =
            HinCDSetText(field, text, {KouFLG, TakeOver, misNo()}, mTblKen, *FrmDbm);
        applyCodeEntry(field, out);
        // A refused code stays typed in its cell, so that no command takes the line without it.
        if (out.refused) throw SilentAbort{};
    } catch (...) {
        // Given up at the set's question: the line (its validation put it back), the code
        // column's mode and its cell are as before the code was typed.
        if (mSetEntry == SetEntry::GivenUp) {
            KouFLG = mode;
            PrevIX = prevIX;
            TakeOver = takeOver;
            showCodeGivenUp();
        }
        throw;
    }
    if (runPendingSetExpansion()) throw SilentAbort{};  // the set's children replaced the line
}

void TFrmMis::applyCodeEntry(db::Field& field, const CodeEntryOutcome& out) {
    KouFLG = out.mode;
    TakeOver = out.takeOver;
    const int column = DBGrd1 ? DBGrd1->SelectedIndex() : 0;
    if (out.refused) errIX = column;
    if (out.returnColumn == CodeEntryOutcome::Return::None) PrevIX = 0;
    if (out.returnColumn == CodeEntryOutcome::Return::Here) PrevIX = int8_t(column);
    if (MaterialGuide) {
        if (!out.guideSearch.isEmpty()) MaterialGuide->SearchHinban(out.guideSearch);
        if (out.guideShows != 0 && MaterialGuide->Visible())
            MaterialGuide->DisplayMod(out.guideShows);
    }
    if (out.help >= 0) showFieldHelp(out.help);
    if (out.abandoned) throw SilentAbort{};
    if (out.code) field.SetAsInteger(*out.code);
}

LineFillContext TFrmMis::lineFillContext() {
    LineFillContext ctx;
    ctx.misNo = misNo();
    ctx.kouNo = CurrentKouNo();
    const db::Field& gyo = mTblMei.FieldByName(u"fGyoNo"_s);
    ctx.row = mTblMei.State() == db::DataSetState::Insert || gyo.IsNull() || gyo.AsInteger() == 0
                  ? InsGyoNo
                  : gyo.AsInteger();
    ctx.mode = KouFLG;
    ctx.takeOverAccepted = TakeOver.ans == 1;
    ctx.editState = mTblMei.State() == db::DataSetState::Edit;
    ctx.protectOn = mMenuItems.at(u"MnInHin"_s)->isChecked();
    ctx.protectedFields = misHost().OffHin();
    ctx.fukuMode = mMenuItems.at(u"MnFuk"_s)->isChecked();
    ctx.fukuBulk = mMenuItems.at(u"MnFuEdit"_s)->isChecked();
    return ctx;
}

bool TFrmMis::autoMasterOn() const {
    return misHost().AutoMasterOn() || mMenuItems.at(u"MnAuto"_s)->isChecked();
}

void TFrmMis::TblMeifHinCDValidate() {
    HinCDTag = 0;
    LineFillContext ctx = lineFillContext();
    // A labour factor made the default shows in the main window's status bar.
    const ScopeExit kakeKuShown([kakeKu = gKakeKu] {
        if (gKakeKu != kakeKu) misHost().DisplayKakeKu();
    });
    // All or nothing: a fill given up on the way (a set's question cancelled, a refusal)
    // leaves nothing of the code behind, and the line shows what its post stores.
    const db::Table::EditedRow before = mTblMei.SaveEditedRow();
    try {
        FillLineFromCode(mTblMei, mTblKbn, mTblKen, ctx, *FrmDbm);
        if (ctx.setItem) askSetCount();
    } catch (...) {
        mTblMei.RestoreEditedRow(before);
        throw;
    }
    KouFLG = int8_t(ctx.mode);
    if (DBGrd1) DBGrd1->viewport()->update();
}

bool TFrmMis::CodeColumnKey(int key) {
    if (key == Qt::Key_F1) {
        if (MaterialGuide) MaterialGuide->ShowList();
        return true;
    }
    if (key == Qt::Key_F5) {
        if (KouFLG != 2) return false;
        if (MaterialGuide) MaterialGuide->SpChgClick();
        return true;
    }
    if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // An item code typed over is checked and the line filled before the key moves on.
        const QLineEdit* editor = DBGrd1 ? DBGrd1->InplaceEditor() : nullptr;
        // A refused code keeps its editor, and the key goes no further.
        if (editor && mTblMei.State() == db::DataSetState::Edit && HinCDTag == 1 &&
            IsItemLineNumber(myOldHinCD) && editor->text().trimmed() != QString::number(myOldHinCD))
            return !DBGrd1->CommitEditor();
        return false;
    }
    if (key != Qt::Key_Home && key != Qt::Key_F8) return false;
    errIX = 999;
    if (mTblMei.Editing()) {
        db::HandlerGuard<std::function<void(db::Field&)>> guard(
            mTblMei.FieldByName(u"fHinCD"_s).OnValidate);
        mTblMei.FieldByName(u"fHinCD"_s).Clear();
    }
    if (KouFLG == 1) {
        KouFLG = 0;
        showFieldHelp(24);
    } else {
        KouFLG = 1;
        if (MaterialGuide) MaterialGuide->DisplayMod(0);
        showFieldHelp(26);
    }
    if (DBGrd1) DBGrd1->viewport()->update();
    return true;
}

void TFrmMis::TblKbnBeforePost() {
    ZeroNumericNulls(mTblKbn);
}

void TFrmMis::TblMeiBeforePost() {
    db::Table& t = mTblMei;
    if (errIX != 999) throw SilentAbort{};
    const QString codeText = t.FieldByName(u"fHinCD"_s).AsString().trimmed();
    if (IsTypedItemCode(LineCodeNumber(codeText))) TakeOver.clear();
    if (t.State() == db::DataSetState::Insert && codeText.isEmpty()) {
        if (!t.Modified()) {
            t.Cancel();
            throw SilentAbort{};
        }
        // A line that holds what the user typed is never dropped without a word: it stays
        // in edit and the cursor goes to the code.
        Msg::warning(u"\r\nコードが入力されていません。明細行を登録するには「コード」を入力してください。"_s);
        if (DBGrd1) {
            const int column = DBGrd1->FindColumn(u"fHinCD"_s);
            if (column >= 0) {
                errIX = column;
                DBGrd1->SetSelectedIndex(column);
            }
        }
        throw SilentAbort{};
    }
    TFrmDbm::LinePostInput in;
    in.misNo = misNo();
    in.kouNo = CurrentKouNo();
    in.insGyoNo = InsGyoNo;
    if (TakeOver.misNo == misNo() && TakeOver.ans != -1) {
        in.takeOver = TakeOver.ans == 1;
        in.takeOverFrom = TakeOver.fromKouNo;
        in.takeOverTo = TakeOver.toKouNo;
    }
    in.autoMaster = autoMasterOn();
    mPosting.reset();
    mPosting = std::make_unique<TFrmDbm::LinePosting>(*FrmDbm, t, mTblKen, std::move(in));
    if (mPosting->treeChanged()) TreeSetFlg = true;
    if (mPosting->masterChanged() && MaterialGuide) MaterialGuide->RefreshItems();
}

void TFrmMis::TblMeiAfterPost() {
    MarkChanged(Changed::Lines);
    myOldHinCD = 0;
    HinCDTag = 0;
    const int code = LineCodeNumber(mTblMei.FieldByName(u"fHinCD"_s).AsString());
    const int kouNo = CurrentKouNo();
    TFrmDbm::LinePostOutcome done;
    try {
        const WaitCursor wait;
        std::unique_ptr<TFrmDbm::LinePosting> posting = std::move(mPosting);
        if (posting) done = posting->Finish();
    } catch (...) {
        // The post and every item-row change it made are undone (the posting's transaction).
        try {
            mTblMei.Refresh();
            mTblKbn.Refresh();
        } catch (...) {
        }
        throw;
    }
    if (done.takeOverUsed) TakeOver.ans = -1;
    if (done.treeChanged) TreeSetFlg = true;
    if (done.headerChanged) RefreshHeader();
    const int r = done.row;
    if (done.linkPosted && done.headingRow) InsGyoNo = 2;

    if (done.linkPosted) {
        ScheduleBackupCopy();
        RefreshItemNode(kouNo, code);
        if (mTblMei.IsEmpty()) {
            wEditFLG = 1;  // the grid waits for the sub-item's first line
            DBGrd1->SetEditing(true);
        } else if (!tableForm()) {
            wEditFLG = 0;
            DBGrd1->SetEditing(false);
            showFieldHelp(38);
        }
        DBGrd1->TakeKeyboard();  // the tree's selection moved, the typing goes on in the grid
        return;
    }
    if (mTblMei.FieldByName(u"fHinCD"_s).AsString().trimmed().isEmpty()) return;
    if (TreeSetFlg) {
        BuildTree();
        TreeSetFlg = false;
    }
    SetMeisai(kouNo);
    mTblMei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {misNo(), kouNo, r});
    const int count = lineCount();
    const bool last = r >= count;
    if (last && (LastKey == Qt::Key_Down || (LastKey == Qt::Key_Tab && !ShiftFLG))) {
        InsGyoNo = int16_t(count + 1);
        ScheduleBackupCopy();
        return;
    }
    if (!tableForm()) {
        wEditFLG = 0;
        DBGrd1->SetEditing(false);
    }
    DBGrd1ColEnter();
    ScheduleBackupCopy();
}

void TFrmMis::ScheduleBackupCopy() {
    if (mBackupPending) {
        FlushBackupCopy();  // the copy of the previous post was not written yet
        return;
    }
    if (!mBackupTimer) {
        mBackupTimer = new QTimer(this);
        mBackupTimer->setSingleShot(true);
        mBackupTimer->setInterval(0);
        connect(mBackupTimer, &QTimer::timeout, this,
                [this] { runGuarded([this] { FlushBackupCopy(); }); });
    }
    mBackupPending = true;
    mBackupTimer->start();
}

void TFrmMis::FlushBackupCopy() {
    if (!mBackupPending) return;
    if (mBackupTimer) mBackupTimer->stop();
    mBackupPending = false;
    try {
        misEngine().SaveBackupCopy(*this);
    } catch (...) {
        mBackupPending = true;  // still owed: the next post or flush tries again
        throw;
    }
}

void TFrmMis::TblMeiAfterInsert() {
    if (!DBGrd1) return;
    // The code column's mode is chosen on entering it, also when the cursor already stands
    // there, so that a new line reads a number the same way whichever way it was begun.
    const int code = DBGrd1->FindColumn(u"fHinCD"_s);
    const bool there = code >= 0 && DBGrd1->SelectedIndex() == code;
    DBGrd1->SetSelectedIndex(code);
    if (there) DBGrd1ColEnter();
}

void TFrmMis::TblMeiAfterCancel() {
    errIX = 999;
    PrevIX = 0;
    TakeOver.clear();
    if (!tableForm()) {
        wEditFLG = 0;
        if (DBGrd1) DBGrd1->SetEditing(false);
    }
    DBGrd1ColEnter();
}
