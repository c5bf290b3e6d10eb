// Set items: a code whose item is a set is replaced by one line per child item, each filled
// from the item master like a typed code and scaled by the number of sets (data/SetExpand);
// the window asks for the count and follows the rows.
#include <QAction>
#include <QApplication>

#include "data/QETbl.h"
#include "data/SetExpand.h"
#include "db/TableScope.h"
#include "editor/BulkChange.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "editor/SetSu.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

void TFrmMis::askSetCount() {
    if (mExpanding) return;  // a child that is a set itself is taken as a plain item
    const int code = lineCode();
    {
        const db::TableScope held(FrmDbm->TblSet, {});
        if (!FrmDbm->TblSet.FindKey({code, 1})) {
            Msg::warning(u"このｾｯﾄ品番には子品番が１件も登録されていません。"_s);
            throw SilentAbort{};
        }
    }
    double count = 0;
    if (!AskSetCount(count)) throw SilentAbort{};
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
    return true;
}

void TFrmMis::ExpandSetItem(double setCount) {
    TFrmDbm& dbm = *FrmDbm;
    db::Table& t = mTblMei;
    const int kouNo = CurrentKouNo();
    const bool editState = t.State() == db::DataSetState::Edit;
    const auto label = [this](const QString& field) { return FieldLabel(field); };

    // The children that exist, with their quantity per set, read before anything moves.
    const std::vector<SetChild> children = ReadSetChildren(dbm, lineCode(), setCount, label);

    SetExpansion e;
    e.misNo = Name();
    e.kouNo = kouNo;
    e.replace = editState;
    e.count = Currency::fromDouble(setCount);
    e.hasu = mis::TextToInt(mTblKen.FieldByName(u"fHasu"_s).AsString());
    e.label = label;
    e.beforeChild = [this](int row) { InsGyoNo = int16_t(row); };
    const int n = int(children.size());
    if (editState) {
        e.row = t.FieldByName(u"fGyoNo"_s).AsInteger();
        e.from = e.row + 1;
        e.shift = n - 1;
    } else {
        int ins = InsGyoNo;
        if (ins <= 0) {
            const db::TableScope lines(dbm.TblMei, {});
            dbm.TblMei.SetRange({Name(), kouNo}, {Name(), kouNo});
            ins = dbm.TblMei.RecordCount() + 1;
        }
        e.row = e.from = ins;
        e.shift = n;
    }
    // The line that received the set's code is given up: the children take its place.
    db::HandlerGuard<db::Table::Event> afterInsert(t.AfterInsert), afterCancel(t.AfterCancel);
    t.Cancel();

    const WaitCursor wait;
    const ScopeExit restore([this, mode = KouFLG] {
        mExpanding = false;
        KouFLG = mode;
    });
    mExpanding = true;
    KouFLG = 2;

    BulkChange change(*this, BulkChange::KeepView);
    change.Touch(kouNo);
    int row = 0;
    try {
        row = WriteSetChildren(dbm, t, e, children);
    } catch (...) {
        // The rows are back as they were (the transaction); the window follows them.
        if (t.Editing()) t.Cancel();
        InsGyoNo = 0;
        try {
            SetMeisai(kouNo);
        } catch (...) {
        }
        throw;
    }
    change.Finish();

    SetMeisai(kouNo);
    mTblMei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {Name(), kouNo, row - 1});
    showFieldHelp(38);
    InsGyoNo = 0;
    if (!tableForm()) {
        wEditFLG = 0;
        if (DBGrd1) DBGrd1->SetEditing(false);
    }
}
