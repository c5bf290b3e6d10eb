// Set items: a code whose item is a set is replaced by one line per child item, each filled
// from the item master like a typed code and scaled by the number of sets (data/SetExpand);
// the window asks for the count and follows the rows.
#include <QAction>
#include <QApplication>
#include <QLineEdit>

#include "data/Globals.h"
#include "data/QETbl.h"
#include "data/SetExpand.h"
#include "editor/BulkChange.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "editor/SetSu.h"
#include "platform/ScopeExit.h"
#include "widgets/QEGrid.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

void TFrmMis::askSetCount() {
    const int code = lineCode();
    // A set without rows (said) or its question cancelled gives the code entry up.
    try {
        RequireSetRows(*FrmDbm, code);
    } catch (const SilentAbort&) {
        mSetEntry = SetEntry::GivenUp;
        throw;
    }
    double count = 0;
    if (!AskSetCount(count)) {
        mSetEntry = SetEntry::GivenUp;
        throw SilentAbort{};
    }
    mPendingSetCount = count;
    mPendingSetCode = code;
    // A code written without the column's text handler (a guide) expands once its
    // validation has finished: the line cannot be replaced from inside its own assignment.
    if (!mInCodeText)
        QMetaObject::invokeMethod(
            this, [this] { runGuarded([this] { runPendingSetExpansion(); }); },
            Qt::QueuedConnection);
}

// After the code entry has stored the set's code: the expansion replaces the line and the
// entry itself ends without more.
bool TFrmMis::runPendingSetExpansion() {
    if (!mPendingSetCount) return false;
    const double count = *mPendingSetCount;
    mPendingSetCount.reset();
    // The line must still be the one that took the set's code.
    if (!mTblMei.Editing() || lineCode() != mPendingSetCode) return false;
    ExpandSetItem(count);
    mSetEntry = SetEntry::Expanded;
    return true;
}

void TFrmMis::showCodeGivenUp() {
    QLineEdit* e = DBGrd1 ? DBGrd1->InplaceEditor() : nullptr;
    const QModelIndex at = DBGrd1 ? DBGrd1->EditorIndex() : QModelIndex();
    if (!e || !at.isValid() ||
        DBGrd1->Columns()[size_t(at.column())].field.compare(u"fHinCD"_s, Qt::CaseInsensitive))
        return;
    e->setText(at.data(Qt::EditRole).toString());
}

void TFrmMis::ExpandSetItem(double setCount) {
    TFrmDbm& dbm = *FrmDbm;
    db::Table& t = mTblMei;
    const int kouNo = CurrentKouNo();

    SetRequest request;
    request.misNo = misNo();
    request.kouNo = kouNo;
    request.count = setCount;
    request.insGyoNo = InsGyoNo;
    request.labels = {FieldLabel(u"fMSu"_s), FieldLabel(u"fMTan"_s), FieldLabel(u"fMGen"_s)};
    request.fill = lineFillContext();
    request.autoMaster = autoMasterOn();
    const SetExpansion e = PlanSetExpansion(dbm, t, mTblKen, request);
    {
        // The line that received the set's code is given up: the children take its place.
        db::HandlerGuard<db::Table::Event> afterInsert(t.AfterInsert), afterCancel(t.AfterCancel);
        t.Cancel();
    }

    const WaitCursor wait;
    // A labour factor made the default by a child's question shows in the status bar.
    const ScopeExit kakeKuShown([kakeKu = gKakeKu] {
        if (gKakeKu != kakeKu) misHost().DisplayKakeKu();
    });
    BulkChange change(*this, BulkChange::KeepView);
    change.Touch(kouNo);
    SetOutcome done;
    try {
        done = WriteSetChildren(dbm, t, mTblKbn, mTblKen, e);
    } catch (...) {
        // The rows are back as they were (the transaction); the window follows them.
        InsGyoNo = 0;
        try {
            SetMeisai(kouNo);
        } catch (...) {
        }
        throw;
    }
    if (done.masterChanged && MaterialGuide) MaterialGuide->RefreshItems();
    change.Finish();

    if (done.treeChanged) BuildTree();
    SetMeisai(kouNo);
    mTblMei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {misNo(), kouNo, done.nextRow - 1});
    InsGyoNo = 0;
    if (!tableForm()) {
        wEditFLG = 0;
        if (DBGrd1) DBGrd1->SetEditing(false);
    }
    showGridHelp();
}
