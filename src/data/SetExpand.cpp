/*
 * Replaces or inserts estimate lines so that a set code becomes one line per child item.
 * PlanSetExpansion reads the children and works out, without writing, where the first child goes
 * and how far the later lines must move; WriteSetChildren carries that plan out in one
 * transaction. The plan holds row numbers taken from the tables as they stood, so the lines must
 * not be renumbered between the two calls. Refusals show their message here and then leave by
 * SilentAbort.
 */
#include "data/SetExpand.h"

#include <cmath>
#include <functional>
#include <utility>

#include "data/AutoMaster.h"
#include "data/CalcFields.h"
#include "data/EstimateRows.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/TableScope.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

constexpr double kSetQuantityLimit = 999999.999;
constexpr double kSetPriceLimit = 9999999999.9;

// A line in this unit keeps quantity 1 and has its prices multiplied instead, so it is exempt from
// the quantity limit.
bool lumpUnit(const QString& unit) {
    return unit.trimmed() == u"式"_s;
}

[[noreturn]] void quantityRefused(const SetLabels& labels) {
    Msg::warning(u"項目 '"_s + labels.quantity + u"'"_s +
                 u" は6桁以内（少数点以下最大3桁）で入力してください"_s);
    throw SilentAbort{};
}

[[noreturn]] void noChildren() {
    Msg::warning(u"このｾｯﾄ品番には子品番が１件も登録されていません。"_s);
    throw SilentAbort{};
}

// Blank or non-numeric text gives 0.
int codeOf(db::Table& line) {
    bool ok = false;
    const int v = line.FieldByName(u"fHinCD"_s).AsString().trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

// Probes only for the row keyed 1 within the set; ReadSetChildren walks the full range.
void RequireSetRows(TFrmDbm& dbm, int setCode) {
    const db::TableScope held(dbm.TblSet, {});
    if (!dbm.TblSet.FindKey({setCode, 1})) noChildren();
}

std::vector<SetChild> ReadSetChildren(TFrmDbm& dbm, int setCode, double setCount,
                                      const SetLabels& labels) {
    std::vector<SetChild> children;
    {
        const db::TableScope heldSet(dbm.TblSet, {});
        const db::TableScope heldHin(dbm.TblHin, {});
        dbm.TblSet.SetRange({setCode}, {setCode});
        for (dbm.TblSet.First(); !dbm.TblSet.Eof(); dbm.TblSet.Next()) {
            const int child = dbm.TblSet.FieldByName(u"fHinCD"_s).AsInteger();
            // A child without an item record is skipped, so a set whose children all lack one is
            // refused as empty.
            if (!dbm.TblHin.FindKey({child})) continue;
            const bool standard = dbm.TblSet.FieldByName(u"fKu1"_s).AsInteger() == 1;
            // The quantity per set comes from the item's own record when fKu1 is 1, otherwise from
            // the set row.
            const db::Field& per =
                standard ? dbm.TblHin.FieldByName(u"fHinSu1"_s) : dbm.TblSet.FieldByName(u"fbai"_s);
            children.push_back({child, GetFieldCurrency(per)});
            // A quantity that no line can hold refuses the whole expansion up front.
            if (!lumpUnit(dbm.TblHin.FieldByName(u"fTani"_s).AsString())) {
                const double q = setCount * per.AsFloat();
                // NaN compares false with the limit, hence the separate finite test. For example,
                // 500000 sets of 3 give 1500000 and are refused.
                if (!std::isfinite(q) || std::fabs(q) > kSetQuantityLimit) quantityRefused(labels);
            }
        }
    }
    if (children.empty()) noChildren();
    // The loop does not test lump children, so the set count needs its own check.
    if (!std::isfinite(setCount) || std::fabs(setCount) > kSetQuantityLimit)
        quantityRefused(labels);
    return children;
}

SetExpansion PlanSetExpansion(TFrmDbm& dbm, db::Table& line, db::Table& header,
                              const SetRequest& request) {
    SetExpansion e;
    // The children that exist, with their quantity per set, read before anything moves.
    e.children = ReadSetChildren(dbm, codeOf(line), request.count, request.labels);
    e.request = request;
    e.replace = line.State() == db::DataSetState::Edit;
    // Rounding mode for the prices; text that is no number gives 0.
    e.hasu = header.FieldByName(u"fHasu"_s).AsString().trimmed().toInt();
    const int n = int(e.children.size());
    if (e.replace) {
        // A code entered on an existing line: the first child replaces it.
        e.row = line.FieldByName(u"fGyoNo"_s).AsInteger();
        // With the line at row 5 and three children, rows from 6 on move by 2 and the children
        // take 5, 6 and 7. A single child moves nothing.
        e.from = e.row + 1;
        e.shift = n - 1;
    } else {
        int ins = request.insGyoNo;
        if (ins <= 0) {
            const db::TableScope lines(dbm.TblMei, {});
            dbm.TblMei.SetRange({request.misNo, request.kouNo}, {request.misNo, request.kouNo});
            // Appending relies on the lines being numbered from 1 without gaps.
            ins = dbm.TblMei.RecordCount() + 1;
        }
        e.row = e.from = ins;
        // No line is given up here, so three children inserted at row 5 move the old row 5 to 8.
        e.shift = n;
    }
    return e;
}

SetOutcome WriteSetChildren(TFrmDbm& dbm, db::Table& t, db::Table& kbn, db::Table& header,
                            const SetExpansion& e) {
    const QString& mis = e.request.misNo;
    const int kouNo = e.request.kouNo;
    const Currency count = Currency::fromDouble(e.request.count);
    SetOutcome out;
    int row = e.row;
    // Each child is completed and posted here, as a posted line is: the cursor's own rules for
    // a typed line stay off.
    using EventGuard = db::HandlerGuard<db::Table::Event>;
    const EventGuard afterInsert(t.AfterInsert), afterCancel(t.AfterCancel),
        beforePost(t.BeforePost), afterPost(t.AfterPost), postError(t.OnPostError);
    const db::HandlerGuard<std::function<void(db::Field&)>> codeRule(
        t.FieldByName(u"fHinCD"_s).OnValidate);
    // A child left unposted by a failure is dropped while the events are still held.
    const ScopeExit unposted([&t] {
        // An exception escaping during unwinding would end the program.
        try {
            if (t.Editing()) t.Cancel();
        } catch (...) {
        }
    });
    db::Transaction tx(dbm.DbPrv);
    if (e.shift > 0) {
        dbm.SyouGyoNoAdd(mis, kouNo, e.from, e.shift);
        db::Table& lines = dbm.TblMei;
        const db::TableScope held(lines, {});
        lines.SetRange({mis, kouNo}, {mis, kouNo});
        // Walks from the last line back so that each moves onto a free number: for a shift of 2, 7
        // becomes 9, then 6 becomes 8, then 5 becomes 7. Going forward, 5 would land on the 7
        // still in place.
        for (lines.Last(); !lines.Bof(); lines.Prior()) {
            const int g = lines.FieldByName(u"fGyoNo"_s).AsInteger();
            if (g < e.from) break;
            lines.Edit();
            lines.FieldByName(u"fGyoNo"_s).SetAsInteger(g + e.shift);
            lines.Post();
        }
    }
    bool first = true;
    for (const SetChild& c : e.children) {
        int old = 0;  // the code the replaced line had
        if (first && e.replace) {
            // The replaced row lies just before e.from, so the shift has left its number alone.
            if (!t.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {mis, kouNo, row}))
                throw AppError(u"置き換える明細行が見つかりません。"_s);
            // Must be read before the child's code overwrites the field.
            old = codeOf(t);
            t.Edit();
        } else {
            t.Append();
            t.FieldByName(u"fMisNo"_s).SetAsString(mis);
            t.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        }
        // Copied for each child, since the row and edit state differ and the request stays
        // unchanged.
        LineFillContext fill = e.request.fill;
        fill.row = row;
        fill.mode = 2;
        fill.editState = t.State() == db::DataSetState::Edit;
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(row);
        t.FieldByName(u"fHinCD"_s).SetAsString(QString::number(c.code));
        // A child that is a set itself is filled as far as a set is and taken as it is.
        FillLineFromCode(t, kbn, header, fill, dbm);
        first = false;
        // Three sets of 2.5 give 7.5: an ordinary line gets that quantity before rounding, while a
        // lump line priced 1000 keeps quantity 1 and is priced 7500.
        const Currency times = MulCurrency(count, c.per);
        if (!lumpUnit(t.FieldByName(u"fTani"_s).AsString())) {
            const Currency q = Currency::fromDouble(RoundAmount(gSuHa, gSuSyo, times));
            SetFieldCurrency(t.FieldByName(u"fMSu"_s), q);
            SetFieldCurrency(t.FieldByName(u"fGSu"_s), q);
        } else {
            t.FieldByName(u"fMSu"_s).SetAsString(u"1"_s);
            for (const auto& [name, label] :
                 {std::pair{u"fMTan"_s, e.request.labels.price},
                  std::pair{u"fMGen"_s, e.request.labels.cost}}) {
                db::Field& price = t.FieldByName(name);
                const double v = GetFieldFloat(price) * times.toDouble();
                // Tested on the unrounded product before the price is stored; a refusal leaves
                // before the commit.
                if (!std::isfinite(v) || std::fabs(v) > kSetPriceLimit) {
                    Msg::warning(u"項目 '"_s + label + u"'"_s +
                                 u" は10桁以内（少数点以下最大1桁）で入力してください"_s);
                    throw SilentAbort{};
                }
                SetFieldCurrency(
                    price, Currency::fromDouble(RoundAmount(
                               e.hasu, gTanSyo, MulCurrency(GetFieldCurrency(price), times))));
            }
        }
        TFrmDbm::CompleteLineForPost(t, mis, kouNo);
        // A link line given up for the set leaves its item detached, as a recoded line does.
        if (IsLinkNumber(old) && dbm.LinkRowsFollowCode(mis, kouNo, old, c.code, false))
            out.treeChanged = true;
        // Runs after the line is completed but before it is posted, so the values come from the
        // edit buffer.
        if (e.request.autoMaster && RegisterLineInMaster(dbm, t, header)) out.masterChanged = true;
        t.Post();
        ++row;
    }
    tx.Commit();
    // The first row after the children: three starting at row 5 give 8.
    out.nextRow = row;
    return out;
}

}  // namespace qe
