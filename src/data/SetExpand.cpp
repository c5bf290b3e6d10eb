#include "data/SetExpand.h"

#include <cmath>

#include "data/CalcFields.h"
#include "data/EstimateRows.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/TableScope.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

constexpr double kSetQuantityLimit = 999999.999;
constexpr double kSetPriceLimit = 9999999999.9;

bool lumpUnit(const QString& unit) {
    return unit.trimmed() == u"式"_s;
}

[[noreturn]] void quantityRefused(const std::function<QString(const QString&)>& label) {
    Msg::warning(u"項目 '"_s + label(u"fMSu"_s) + u"'"_s +
                 u" は6桁以内（少数点以下最大3桁）で入力してください"_s);
    throw SilentAbort{};
}

}  // namespace

std::vector<SetChild> ReadSetChildren(TFrmDbm& dbm, int setCode, double setCount,
                                      const std::function<QString(const QString&)>& label) {
    std::vector<SetChild> children;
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
            if (!lumpUnit(dbm.TblHin.FieldByName(u"fTani"_s).AsString())) {
                const double q = setCount * per.AsFloat();
                if (!std::isfinite(q) || std::fabs(q) > kSetQuantityLimit) quantityRefused(label);
            }
        }
    }
    if (children.empty()) {
        Msg::warning(u"このｾｯﾄ品番には子品番が１件も登録されていません。"_s);
        throw SilentAbort{};
    }
    if (!std::isfinite(setCount) || std::fabs(setCount) > kSetQuantityLimit) quantityRefused(label);
    return children;
}

int WriteSetChildren(TFrmDbm& dbm, db::Table& t, const SetExpansion& e,
                     const std::vector<SetChild>& children) {
    const QString& mis = e.misNo;
    const int kouNo = e.kouNo;
    int row = e.row;
    db::Transaction tx(dbm.DbPrv);
    if (e.shift > 0) {
        dbm.SyouGyoNoAdd(mis, kouNo, e.from, e.shift);
        db::Table& lines = dbm.TblMei;
        const db::TableScope held(lines, {});
        lines.SetRange({mis, kouNo}, {mis, kouNo});
        for (lines.Last(); !lines.Bof(); lines.Prior()) {
            const int g = lines.FieldByName(u"fGyoNo"_s).AsInteger();
            if (g < e.from) break;
            lines.Edit();
            lines.FieldByName(u"fGyoNo"_s).SetAsInteger(g + e.shift);
            lines.Post();
        }
    }
    bool first = true;
    for (const SetChild& c : children) {
        if (first && e.replace) {
            if (!t.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {mis, kouNo, row}))
                throw AppError(u"置き換える明細行が見つかりません。"_s);
            t.Edit();
        } else {
            t.Append();
            t.FieldByName(u"fMisNo"_s).SetAsString(mis);
            t.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        }
        first = false;
        if (e.beforeChild) e.beforeChild(row);
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(row);
        t.FieldByName(u"fHinCD"_s).SetAsString(QString::number(c.code));
        const Currency times = MulCurrency(e.count, c.per);
        if (!lumpUnit(t.FieldByName(u"fTani"_s).AsString())) {
            const Currency q = Currency::fromDouble(RoundAmount(gSuHa, gSuSyo, times));
            SetFieldCurrency(t.FieldByName(u"fMSu"_s), q);
            SetFieldCurrency(t.FieldByName(u"fGSu"_s), q);
        } else {
            t.FieldByName(u"fMSu"_s).SetAsString(u"1"_s);
            for (const QString& name : {u"fMTan"_s, u"fMGen"_s}) {
                db::Field& price = t.FieldByName(name);
                const double v = GetFieldFloat(price) * times.toDouble();
                if (!std::isfinite(v) || std::fabs(v) > kSetPriceLimit) {
                    Msg::warning(u"項目 '"_s + e.label(name) + u"'"_s +
                                 u" は10桁以内（少数点以下最大1桁）で入力してください"_s);
                    throw SilentAbort{};
                }
                SetFieldCurrency(
                    price, Currency::fromDouble(RoundAmount(
                               e.hasu, gTanSyo, MulCurrency(GetFieldCurrency(price), times))));
            }
        }
        // What the per-line post rule would complete, which a bulk change detaches.
        ZeroNumericNulls(t);
        for (const QString& name :
             {u"fMSu"_s, u"fGSu"_s, u"fMTan"_s, u"fMGen"_s, u"fKin"_s, u"fGen"_s})
            if (t.FieldByName(name).IsNull()) t.FieldByName(name).SetAsInteger(0);
        t.FieldByName(u"fSHin"_s).SetAsInteger(c.code);
        t.Post();
        ++row;
    }
    tx.Commit();
    return row;
}

}  // namespace qe
