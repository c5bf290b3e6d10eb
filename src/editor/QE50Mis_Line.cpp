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
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// Fields that no calculation reads: names, remarks, pictures, links, dates.
bool isTextOnlyField(const QString& name) {
    static const QSet<QString> names = {u"fMei"_s,    u"fBikou"_s, u"fBikou2"_s, u"fURL"_s,
                                        u"fImage"_s,  u"fDate"_s,  u"fKaMei0"_s, u"fKaMei"_s,
                                        u"fHinban"_s, u"fHatCD"_s};
    return names.contains(name);
}

// The line about to be posted differs from its stored row in such fields only.
bool onlyTextsDiffer(db::Table& line, db::Table& stored) {
    if (line.FieldCount() != stored.FieldCount()) return false;
    for (int i = 0; i < line.FieldCount(); ++i) {
        const db::Field& a = line.Fields(i);
        if (isTextOnlyField(a.FieldName())) continue;
        const db::Field& b = stored.Fields(i);
        if (a.IsNull() != b.IsNull() || a.AsString() != b.AsString()) return false;
    }
    return true;
}

}  // namespace

LineCalcRules TFrmMis::LineRules() const {
    return {Name(), mKinha, mTaniPer, gGSyori};
}

void TFrmMis::attachLineRules() {
    AttachLineCalc(
        mTblMei, mTblKbn, [this] { return LineRules(); }, *FrmDbm);
    mTblMei.FieldByName(u"fTani"_s).OnValidate = [this](db::Field&) { TblMeifTaniValidate(); };
    db::Field& hinCD = mTblMei.FieldByName(u"fHinCD"_s);
    hinCD.OnSetText = [this](db::Field& f, const QString& text) { TblMeifHinCDSetText(f, text); };
    hinCD.OnValidate = [this](db::Field&) { TblMeifHinCDValidate(); };
    mTblMei.BeforePost = [this](db::Table&) { TblMeiBeforePost(); };
    mTblMei.AfterPost = [this](db::Table&) { TblMeiAfterPost(); };
    mTblMei.OnPostError = [this](db::Table&) { mPostTx.reset(); };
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
    CodeEntryState st{KouFLG, errIX, PrevIX, HinCDTag, TakeOver, Name(), DBGrd1->SelectedIndex(),
                      mTblKen};
    mPendingSetCount.reset();
    {
        const QScopedValueRollback typing(mInCodeText, true);
        HinCDSetText(field, text, st, *FrmDbm, MaterialGuide);
    }
    if (runPendingSetExpansion()) throw SilentAbort{};  // the set's children replaced the line
}

void TFrmMis::TblMeifHinCDValidate() {
    HinCDTag = 0;
    LineFillContext ctx;
    ctx.misNo = Name();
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
    ctx.expandSetItem = [this] { askSetCount(); };
    ctx.fukuBulk = mMenuItems.at(u"MnFuEdit"_s)->isChecked();
    const uint8_t kakeKu = gKakeKu;
    {
        // The composite formulas read this window's line and header.
        const CurrentEstimateScope current(this);
        FillLineFromCode(mTblMei, mTblKbn, mTblKen, ctx, *FrmDbm);
    }
    KouFLG = int8_t(ctx.mode);
    // A labour factor made the default shows in the main window's status bar.
    if (gKakeKu != kakeKu) misHost().DisplayKakeKu();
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
        ShowFieldHelp(24);
    } else {
        KouFLG = 1;
        if (MaterialGuide) MaterialGuide->DisplayMod(0);
        ShowFieldHelp(26);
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
    const int code = mis::TextToInt(codeText);
    if (code > 1000) TakeOver.clear();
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
    // The price rules stay detached only while the line is completed; the guard puts them
    // back on every way out.
    db::HandlerGuard<std::function<void(db::Field&)>> tanGuard(
        t.FieldByName(u"fMTan"_s).OnValidate);
    db::HandlerGuard<std::function<void(db::Field&)>> genGuard(
        t.FieldByName(u"fMGen"_s).OnValidate);
    mPostTx = std::make_unique<db::Transaction>(FrmDbm->DbPrv);
    try {
        const int kouNo = CurrentKouNo();
        t.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        t.FieldByName(u"fMisNo"_s).SetAsString(Name());
        ZeroNumericNulls(t);
        for (const QString& name :
             {u"fMSu"_s, u"fGSu"_s, u"fMTan"_s, u"fMGen"_s, u"fKin"_s, u"fGen"_s}) {
            db::Field& f = t.FieldByName(name);
            if (f.IsNull()) f.SetAsInteger(0);
        }
        t.FieldByName(u"fSHin"_s).SetAsInteger(code);

        int old = 0;
        mTextOnlyEdit = false;
        // What the line added to its item's totals before: the post moves them by the change.
        mLineBefore.reset();
        if (t.State() == db::DataSetState::Insert) mLineBefore = qe::TFrmDbm::LineShare{};
        if (t.State() == db::DataSetState::Edit) {
            db::Table& stored = FrmDbm->TblMei;
            db::TableScope hold1(stored, {});
            const int gyo = t.FieldByName(u"fGyoNo"_s).AsInteger();
            if (stored.FindKey({Name(), kouNo, gyo})) {
                old = mis::TextToInt(stored.FieldByName(u"fHinCD"_s).AsString());
                mTextOnlyEdit = onlyTextsDiffer(t, stored);
                if (!mTextOnlyEdit) mLineBefore = FrmDbm->LineShareOf(Name(), kouNo, gyo);
            }
        }
        if (old != code) {
            FTakeOverOldHinCD = old;
            FTakeOverNewHinCD = code;
            db::Table& kbn = FrmDbm->TblKbn;
            db::TableScope hold2(kbn, {});
            const bool takeOver = TakeOver.ans == 1 && TakeOver.fromKouNo == old &&
                                  TakeOver.toKouNo == code && TakeOver.misNo == Name() &&
                                  IsLinkNumber(old);
            if (takeOver) {
                if (kbn.FindKey({Name(), code})) kbn.Delete();
                if (kbn.FindKey({Name(), old})) {
                    kbn.Edit();
                    kbn.FieldByName(u"fKouNo"_s).SetAsInteger(code);
                    kbn.Post();
                }
                TreeSetFlg = true;
            } else {
                bool detached = false, existed = false;
                if (IsLinkNumber(old) && kbn.FindKey({Name(), old})) {
                    kbn.Edit();
                    kbn.FieldByName(u"fFLG"_s).SetAsInteger(0);
                    kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(1000);
                    kbn.Post();
                    detached = true;
                    TreeSetFlg = true;
                }
                if (IsLinkNumber(code)) {
                    existed = kbn.FindKey({Name(), code});
                    if (existed) {
                        kbn.Edit();
                    } else {
                        kbn.Append();
                        kbn.FieldByName(u"fMisNo"_s).SetAsString(Name());
                        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(code);
                    }
                    kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
                    kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(kouNo);
                    if (!existed) {
                        for (int i = 0; i < kbn.FieldCount(); ++i) {
                            db::Field& f = kbn.Fields(i);
                            if (f.IsNull() && f.DataType() != db::FieldType::Alpha &&
                                f.DataType() != db::FieldType::Logical)
                                f.SetAsInteger(0);
                        }
                    }
                    kbn.Post();
                }
                if (existed || detached) {
                    kbn.SetIndexName(u"KbnIX2"_s);
                    if (existed)
                        FrmDbm->SetKouFlg(Name(), code, 1);
                    else
                        FrmDbm->SetKouFlg(Name(), old, 0);
                    kbn.SetIndexName({});
                }
            }
        }
        if (misHost().AutoMasterOn() || mMenuItems.at(u"MnAuto"_s)->isChecked())
            misEngine().AutoRegisterMaster(*this);
    } catch (...) {
        mPostTx.reset();
        throw;
    }
}

void TFrmMis::TblMeiAfterPost() {
    MarkChanged(Changed::Lines);
    myOldHinCD = 0;
    HinCDTag = 0;
    const QString codeText = mTblMei.FieldByName(u"fHinCD"_s).AsString().trimmed();
    const int code = mis::TextToInt(codeText);
    const int kouNo = CurrentKouNo();
    int r = 0;
    bool linkPosted = false;
    try {
        if (codeText.isEmpty()) {
            if (mPostTx) mPostTx->Commit();
            mPostTx.reset();
            return;
        }
        const WaitCursor wait;
        CurrentEstimateScope scope(this);
        TFrmDbm& dbm = *FrmDbm;

        TFrmDbm::LinePost post;
        post.misNo = Name();
        post.kouNo = kouNo;
        post.gyoNo = mTblMei.FieldByName(u"fGyoNo"_s).AsInteger();
        post.insGyoNo = InsGyoNo;
        post.hinCD = codeText;
        post.mei = mTblMei.FieldByName(u"fMei"_s).AsString();
        post.amountsChanged = !mTextOnlyEdit;
        post.before = std::exchange(mLineBefore, std::nullopt);
        if (FTakeOverOldHinCD != FTakeOverNewHinCD && TakeOver.misNo == Name() &&
            TakeOver.fromKouNo == FTakeOverOldHinCD && TakeOver.toKouNo == FTakeOverNewHinCD &&
            TakeOver.ans != -1) {
            post.takeOver = TakeOver.ans == 1;
            post.takeOverFrom = FTakeOverOldHinCD;
            post.takeOverTo = FTakeOverNewHinCD;
            TakeOver.ans = -1;
        }
        FTakeOverOldHinCD = FTakeOverNewHinCD = 0;
        const TFrmDbm::LinePostResult done = dbm.AfterLinePost(post);
        r = done.row;
        if (done.treeChanged) TreeSetFlg = true;
        if (IsLinkNumber(code)) {
            linkPosted = true;
            if (done.headingRow) InsGyoNo = 2;
        }
        if (mPostTx) mPostTx->Commit();
        mPostTx.reset();
    } catch (...) {
        mPostTx.reset();  // the post and every item-row change it made are undone
        try {
            mTblMei.Refresh();
            mTblKbn.Refresh();
        } catch (...) {
        }
        throw;
    }

    if (linkPosted) {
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
        DBGrd1->setFocus();  // the tree's selection moved, the typing goes on in the grid
        return;
    }
    if (TreeSetFlg) {
        BuildTree();
        TreeSetFlg = false;
    }
    SetMeisai(kouNo);
    mTblMei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {Name(), kouNo, r});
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
        misEngine().SaveBackupCopy(Name());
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
