// Set items: a code whose item is a set is replaced by one line per child item, each filled
// from the item master like a typed code and scaled by the number of sets.
#include <QAction>
#include <QApplication>
#include <cmath>

#include "data/CalcFields.h"
#include "data/EstimateRows.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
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

namespace {

constexpr double kQuantityLimit = 999999.999;
constexpr double kPriceLimit = 9999999999.9;

struct Child {
    int code = 0;
    Currency per;  // quantity of the child per set
};

bool isShiki(QString unit) {
    return unit.trimmed() == u"式"_s;
}

}  // namespace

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
    const int setCode = lineCode();
    const int kouNo = CurrentKouNo();
    const bool editState = t.State() == db::DataSetState::Edit;

    // The children that exist, with their quantity per set, read before anything moves.
    std::vector<Child> children;
    {
        const db::TableScope heldSet(dbm.TblSet, {});
        const db::TableScope heldHin(dbm.TblHin, {});
        dbm.TblSet.SetRange({setCode}, {setCode});
        for (dbm.TblSet.First(); !dbm.TblSet.Eof(); dbm.TblSet.Next()) {
            const int child = dbm.TblSet.FieldByName(u"fHinCD"_s).AsInteger();
            if (!dbm.TblHin.FindKey({child})) continue;
            const bool standard = dbm.TblSet.FieldByName(u"fKu1"_s).AsInteger() == 1;
            const db::Field& per =
                standard ? dbm.TblHin.FieldByName(u"fHinSu1"_s) : dbm.TblSet.FieldByName(u"fbai"_s);
            children.push_back({child, GetFieldCurrency(per)});
            // A quantity that no line can hold refuses the whole expansion up front.
            if (!isShiki(dbm.TblHin.FieldByName(u"fTani"_s).AsString())) {
                const double q = setCount * per.AsFloat();
                if (!std::isfinite(q) || std::fabs(q) > kQuantityLimit) {
                    Msg::warning(u"項目 '"_s + FieldLabel(u"fMSu"_s) + u"'"_s +
                                 u" は6桁以内（少数点以下最大3桁）で入力してください"_s);
                    throw SilentAbort{};
                }
            }
        }
    }
    if (children.empty()) {
        Msg::warning(u"このｾｯﾄ品番には子品番が１件も登録されていません。"_s);
        throw SilentAbort{};
    }
    if (!std::isfinite(setCount) || std::fabs(setCount) > kQuantityLimit) {
        Msg::warning(u"項目 '"_s + FieldLabel(u"fMSu"_s) + u"'"_s +
                     u" は6桁以内（少数点以下最大3桁）で入力してください"_s);
        throw SilentAbort{};
    }
    const Currency count = Currency::fromDouble(setCount);

    const int n = int(children.size());
    int from = 0, shift = 0, row = 0;
    if (editState) {
        row = t.FieldByName(u"fGyoNo"_s).AsInteger();
        from = row + 1;
        shift = n - 1;
    } else {
        int ins = InsGyoNo;
        if (ins <= 0) {
            const db::TableScope lines(dbm.TblMei, {});
            dbm.TblMei.SetRange({Name(), kouNo}, {Name(), kouNo});
            ins = dbm.TblMei.RecordCount() + 1;
        }
        row = from = ins;
        shift = n;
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
    try {
        db::Transaction tx(dbm.DbPrv);
        if (shift > 0) {
            dbm.SyouGyoNoAdd(Name(), kouNo, from, shift);
            db::Table& lines = dbm.TblMei;
            const db::TableScope held(lines, {});
            lines.SetRange({Name(), kouNo}, {Name(), kouNo});
            for (lines.Last(); !lines.Bof(); lines.Prior()) {
                const int g = lines.FieldByName(u"fGyoNo"_s).AsInteger();
                if (g < from) break;
                lines.Edit();
                lines.FieldByName(u"fGyoNo"_s).SetAsInteger(g + shift);
                lines.Post();
            }
        }
        const int hasu = mis::TextToInt(mTblKen.FieldByName(u"fHasu"_s).AsString());
        bool first = true;
        for (const Child& c : children) {
            if (first && editState) {
                if (!t.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {Name(), kouNo, row}))
                    throw AppError(u"置き換える明細行が見つかりません。"_s);
                t.Edit();
            } else {
                t.Append();
                t.FieldByName(u"fMisNo"_s).SetAsString(Name());
                t.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
            }
            first = false;
            InsGyoNo = int16_t(row);
            t.FieldByName(u"fGyoNo"_s).SetAsInteger(row);
            t.FieldByName(u"fHinCD"_s).SetAsString(QString::number(c.code));
            const Currency times = MulCurrency(count, c.per);
            if (!isShiki(t.FieldByName(u"fTani"_s).AsString())) {
                const Currency q = Currency::fromDouble(RoundAmount(gSuHa, gSuSyo, times));
                SetFieldCurrency(t.FieldByName(u"fMSu"_s), q);
                SetFieldCurrency(t.FieldByName(u"fGSu"_s), q);
            } else {
                t.FieldByName(u"fMSu"_s).SetAsString(u"1"_s);
                for (const QString& name : {u"fMTan"_s, u"fMGen"_s}) {
                    db::Field& price = t.FieldByName(name);
                    const double v = GetFieldFloat(price) * times.toDouble();
                    if (!std::isfinite(v) || std::fabs(v) > kPriceLimit) {
                        Msg::warning(u"項目 '"_s + FieldLabel(name) + u"'"_s +
                                     u" は10桁以内（少数点以下最大1桁）で入力してください"_s);
                        throw SilentAbort{};
                    }
                    SetFieldCurrency(
                        price, Currency::fromDouble(RoundAmount(
                                   hasu, gTanSyo, MulCurrency(GetFieldCurrency(price), times))));
                }
            }
            // What the per-line post rule would complete, which the bulk change detaches.
            ZeroNumericNulls(t);
            for (const QString& name :
                 {u"fMSu"_s, u"fGSu"_s, u"fMTan"_s, u"fMGen"_s, u"fKin"_s, u"fGen"_s})
                if (t.FieldByName(name).IsNull()) t.FieldByName(name).SetAsInteger(0);
            t.FieldByName(u"fSHin"_s).SetAsInteger(c.code);
            t.Post();
            ++row;
        }
        tx.Commit();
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
