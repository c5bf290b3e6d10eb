// Subtotal and tax rows: their amounts over the ranges they cover, the incremental change when a
// link line moves, and the ranges kept right when rows are deleted, inserted or copied.
#include <vector>

#include "data/CalcFields.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "data/myLib50.h"
#include "db/TableScope.h"

namespace qe {

namespace {

constexpr int kTax = TFrmDbm::kTax, kSouKin = TFrmDbm::kSouKin, kBuKinF = TFrmDbm::kBuKinF,
              kBuGenF = TFrmDbm::kBuGenF, kTeiKin = TFrmDbm::kTeiKin;

Currency roundTax(int mode, Currency v) {
    return Currency::fromDouble(RoundAmount(mode, 0, v));
}

// A range row of an item: where it is and what it covers.
struct RangeRow {
    db::Bookmark at;
    int gyoNo = 0;
    int first = 0;
    int last = 0;
};

// The range rows of one kind of an item, read through TblMei4 on MeiIX4.
std::vector<RangeRow> rangeRows(db::Table& t, const QString& misNo, int kouNo, int kind) {
    std::vector<RangeRow> rows;
    t.SetRange({misNo, kouNo, kind}, {misNo, kouNo, kind});
    db::Field& gyo = t.FieldByName(u"fGyoNo"_s);
    db::Field& mSu = t.FieldByName(u"fMSu"_s);
    db::Field& gSu = t.FieldByName(u"fGSu"_s);
    for (; !t.Eof(); t.Next())
        rows.push_back(
            {t.GetBookmark(), gyo.AsInteger(), RequireInteger(mSu), RequireInteger(gSu)});
    return rows;
}

}  // namespace

TFrmDbm::ZeiSettings TFrmDbm::zeiSettings(const QString& tMisNo) {
    ZeiSettings z;
    const auto read = [&z](db::Table& ken) {
        db::Field& rate = ken.FieldByName(u"fZRitsu"_s);
        z.rateText = rate.AsString();
        z.rate = int(GetFieldFloat(rate));
        z.mode = int(GetFieldFloat(ken.FieldByName(u"fZHasu"_s)));
    };
    const auto onRow = [&tMisNo](db::Table& ken) {
        return ken.Active() && ken.FieldByName(u"fMisNo"_s).AsString() == tMisNo;
    };
    // The open window's header, with what the user may just have typed on the cover page;
    // the estimate's own row when the window shows another estimate or there is none.
    if (IEstimateContext* ctx = CurrentEstimate(); ctx && onRow(ctx->TblKen())) {
        read(ctx->TblKen());
        return z;
    }
    if (onRow(TblKen)) {
        read(TblKen);
        return z;
    }
    const db::TableScope held(TblKen, {});
    if (TblKen.FindKey({tMisNo})) read(TblKen);
    return z;
}

void TFrmDbm::ZeiMod(const QString& tMisNo, int tKouNo, int tGyo, int strGyo, int endGyo,
                     db::Table& tTbl) {
    Currency base;
    {
        const db::TableScope held(TblMei, {});
        if (TblMei.FindKey({tMisNo, tKouNo, strGyo})) {
            db::Field& kou = TblMei.FieldByName(u"fKouNo"_s);
            db::Field& gyo = TblMei.FieldByName(u"fGyoNo"_s);
            db::Field& kind = TblMei.FieldByName(u"fGyoKu"_s);
            db::Field& kin = TblMei.FieldByName(u"fKin"_s);
            db::Field& mis = TblMei.Fields(0);
            for (; !TblMei.Eof(); TblMei.Next()) {
                const int g = gyo.AsInteger();
                if (kou.AsInteger() != tKouNo || mis.AsString() != tMisNo || g > endGyo ||
                    g == tGyo)
                    break;
                if (int(GetFieldFloat(kind)) < kGyoZei && !kin.AsString().trimmed().isEmpty())
                    base += GetFieldCurrency(kin);
            }
        }
    }
    const ZeiSettings z = zeiSettings(tMisNo);
    SetFieldCurrency(tTbl.FieldByName(u"fMasTan"_s), base);
    SetFieldCurrency(tTbl.FieldByName(u"fKin"_s),
                     roundTax(z.mode, MulDivCurrency(base, z.rate, 100)));
}

void TFrmDbm::SyoukeiMod(const QString& tMisNo, int tKouNo, int tGyo, int strGyo, int endGyo,
                         db::Table& tTbl) {
    // 0..17 the amount run, 18 fSouKin, 19 fTeiKin, 20 fBuKin, 21 fBuGen
    Currency sums[22] = {};
    {
        const db::TableScope held(TblMei, {});
        if (TblMei.FindKey({tMisNo, tKouNo, strGyo})) {
            const int start = AmountRunStart(TblMei.Def());
            db::Field* f[22];
            for (int i = 0; i < kAmountFieldCount; ++i) f[i] = &TblMei.Fields(start + i);
            f[18] = &TblMei.FieldByName(u"fSouKin"_s);
            f[19] = &TblMei.FieldByName(u"fTeiKin"_s);
            f[20] = &TblMei.FieldByName(u"fBuKin"_s);
            f[21] = &TblMei.FieldByName(u"fBuGen"_s);
            db::Field& kou = TblMei.FieldByName(u"fKouNo"_s);
            db::Field& gyo = TblMei.FieldByName(u"fGyoNo"_s);
            db::Field& kind = TblMei.FieldByName(u"fGyoKu"_s);
            db::Field& mis = TblMei.Fields(0);
            for (; !TblMei.Eof(); TblMei.Next()) {
                const int g = gyo.AsInteger();
                if (kou.AsInteger() != tKouNo || mis.AsString() != tMisNo || g > endGyo ||
                    g == tGyo)
                    break;
                const int k = int(GetFieldFloat(kind));
                if (k >= 0 && k <= kGyoZei)
                    for (int i = 0; i < 20; ++i) sums[i] += GetFieldCurrency(*f[i]);
                if ((k >= 0 && k <= kGyoZei) || k == kGyoTanStr) {
                    sums[20] += GetFieldCurrency(*f[20]);
                    sums[21] += GetFieldCurrency(*f[21]);
                }
            }
        }
    }
    const int start = AmountRunStart(tTbl.Def());
    for (int i = 0; i < kAmountFieldCount; ++i) SetFieldCurrency(tTbl.Fields(start + i), sums[i]);
    SetFieldCurrency(tTbl.FieldByName(u"fSouKin"_s), sums[18]);
    SetFieldCurrency(tTbl.FieldByName(u"fTeiKin"_s), sums[19]);
    SetFieldCurrency(tTbl.FieldByName(u"fBuKin"_s), sums[20]);
    SetFieldCurrency(tTbl.FieldByName(u"fBuGen"_s), sums[21]);
}

void TFrmDbm::SyoukeiPageCalc(const QString& tMisNo, int tKouNo, int /*cGyoNo*/, bool tZaiMei) {
    db::Transaction tx(DbPrv);
    const db::TableScope mei(TblMei, {});  // kept open over every range row
    const db::TableScope held(TblMei4, u"MeiIX4"_s);
    // Tax rows come first in MeiIX4, so every subtotal sees the current taxes.
    TblMei4.SetRange({tMisNo, tKouNo, kGyoZei}, {tMisNo, tKouNo, kGyoSyoukei});
    db::Field& kind = TblMei4.FieldByName(u"fGyoKu"_s);
    db::Field& gyo = TblMei4.FieldByName(u"fGyoNo"_s);
    db::Field& mSu = TblMei4.FieldByName(u"fMSu"_s);
    db::Field& gSu = TblMei4.FieldByName(u"fGSu"_s);
    for (; !TblMei4.Eof(); TblMei4.Next()) {
        const int first = RequireInteger(mSu);
        const int last = RequireInteger(gSu);
        const int g = gyo.AsInteger();
        TblMei4.Edit();
        if (int(GetFieldFloat(kind)) == kGyoZei) {
            ZeiMod(tMisNo, tKouNo, g, first, last, TblMei4);
            if (tZaiMei)
                TblMei4.FieldByName(u"fMei"_s).SetAsString(u"消 費 税 ("_s +
                                                           zeiSettings(tMisNo).rateText + u"%)"_s);
        } else {
            SyoukeiMod(tMisNo, tKouNo, g, first, last, TblMei4);
        }
        TblMei4.Post();
    }
    tx.Commit();
}

void TFrmDbm::Syoukei1Mod(const QString& tMisNo, int tKouNo, int tGyoNo, KinArray& OldKin,
                          KinArray& NewKin) {
    const db::TableScope held(TblMei4, u"MeiIX4"_s);
    const std::vector<RangeRow> subtotals = rangeRows(TblMei4, tMisNo, tKouNo, kGyoSyoukei);
    const std::vector<RangeRow> taxes = rangeRows(TblMei4, tMisNo, tKouNo, kGyoZei);
    if (subtotals.empty() && taxes.empty()) return;
    const int start = AmountRunStart(TblMei4.Def());
    db::Field& kin = TblMei4.FieldByName(u"fKin"_s);
    // As the full calculation walks it: a range row inside its own range takes only the rows
    // above it.
    const auto covers = [](const RangeRow& r, int g) {
        return r.first <= g && g <= r.last && !(r.first <= r.gyoNo && r.gyoNo <= g);
    };
    const auto add = [&](const char16_t* name, Currency delta) {
        db::Field& f = TblMei4.FieldByName(QString::fromUtf16(name));
        SetFieldCurrency(f, GetFieldCurrency(f) + delta);
    };

    for (const RangeRow& r : subtotals) {
        if (!covers(r, tGyoNo)) continue;
        TblMei4.GotoBookmark(r.at);
        TblMei4.Edit();
        for (int i = 0; i < kAmountFieldCount; ++i) {
            db::Field& f = TblMei4.Fields(start + i);
            SetFieldCurrency(f, GetFieldCurrency(f) + NewKin[size_t(i)] - OldKin[size_t(i)]);
        }
        add(u"fSouKin", NewKin[kSouKin] - OldKin[kSouKin]);
        add(u"fBuKin", NewKin[kBuKinF] - OldKin[kBuKinF]);
        add(u"fBuGen", NewKin[kBuGenF] - OldKin[kBuGenF]);
        add(u"fTeiKin", NewKin[kTeiKin] - OldKin[kTeiKin]);
        TblMei4.Post();
    }

    // Every tax row over the line taxes the line's own change, never another tax row's.
    const Currency lineDelta = NewKin[0] - OldKin[0];
    const ZeiSettings z = zeiSettings(tMisNo);
    for (const RangeRow& t : taxes) {
        if (!covers(t, tGyoNo)) continue;
        TblMei4.GotoBookmark(t.at);
        TblMei4.Edit();
        db::Field& masTan = TblMei4.FieldByName(u"fMasTan"_s);
        const Currency base = GetFieldCurrency(masTan) + lineDelta;
        SetFieldCurrency(masTan, base);
        const Currency oldTax = GetFieldCurrency(kin);
        OldKin[kTax] += oldTax;
        OldKin[0] += oldTax;
        const Currency newTax = roundTax(z.mode, MulDivCurrency(base, z.rate, 100));
        SetFieldCurrency(kin, newTax);
        NewKin[kTax] += newTax;
        NewKin[0] += newTax;
        TblMei4.Post();
        for (const RangeRow& r : subtotals) {
            if (!covers(r, t.gyoNo)) continue;
            TblMei4.GotoBookmark(r.at);
            TblMei4.Edit();
            SetFieldCurrency(kin, GetFieldCurrency(kin) - oldTax + newTax);
            TblMei4.Post();
        }
    }
}

void TFrmDbm::SyouGyoNoDel(const QString& tMisNo, int tKouNo, int tGyoNo) {
    const db::TableScope held(TblMei4, u"MeiIX4"_s);
    TblMei4.SetRange({tMisNo, tKouNo, kGyoZei}, {tMisNo, tKouNo, kGyoSyoukei});
    db::Field& gyo = TblMei4.FieldByName(u"fGyoNo"_s);
    db::Field& mSu = TblMei4.FieldByName(u"fMSu"_s);
    db::Field& gSu = TblMei4.FieldByName(u"fGSu"_s);
    db::Field& shift1 = TblMei4.FieldByName(u"fMKake1"_s);
    db::Field& shift2 = TblMei4.FieldByName(u"fMKake2"_s);
    for (; !TblMei4.Eof(); TblMei4.Next()) {
        if (gyo.AsInteger() == tGyoNo || RequireInteger(gSu) < tGyoNo) continue;
        TblMei4.Edit();
        if (RequireInteger(mSu) > tGyoNo) shift1.SetAsFloat(GetFieldFloat(shift1) - 1);
        shift2.SetAsFloat(GetFieldFloat(shift2) - 1);
        TblMei4.Post();
    }
}

void TFrmDbm::SyouGyoNoSet(const QString& tMisNo, int tKouNo) {
    const db::TableScope held(TblMei4, u"MeiIX4"_s);
    TblMei4.SetRange({tMisNo, tKouNo, kGyoZei}, {tMisNo, tKouNo, kGyoSyoukei});
    db::Field& mSu = TblMei4.FieldByName(u"fMSu"_s);
    db::Field& gSu = TblMei4.FieldByName(u"fGSu"_s);
    db::Field& shift1 = TblMei4.FieldByName(u"fMKake1"_s);
    db::Field& shift2 = TblMei4.FieldByName(u"fMKake2"_s);
    for (; !TblMei4.Eof(); TblMei4.Next()) {
        const int d1 = int(GetFieldFloat(shift1)), d2 = int(GetFieldFloat(shift2));
        if (d1 == 0 && d2 == 0) continue;
        TblMei4.Edit();
        mSu.SetAsString(QString::number(std::max(0, RequireInteger(mSu) + d1)));
        gSu.SetAsString(QString::number(std::max(0, RequireInteger(gSu) + d2)));
        shift1.SetAsFloat(0);
        shift2.SetAsFloat(0);
        TblMei4.Post();
    }
}

void TFrmDbm::SyouGyoNoAdd(const QString& tMisNo, int tKouNo, int tGyoNo, int dGyoNo) {
    const db::TableScope held(TblMei4, u"MeiIX4"_s);
    TblMei4.SetRange({tMisNo, tKouNo, kGyoZei}, {tMisNo, tKouNo, kGyoSyoukei});
    db::Field& gyo = TblMei4.FieldByName(u"fGyoNo"_s);
    db::Field& mSu = TblMei4.FieldByName(u"fMSu"_s);
    db::Field& gSu = TblMei4.FieldByName(u"fGSu"_s);
    for (; !TblMei4.Eof(); TblMei4.Next()) {
        const int g = gyo.AsInteger();
        if (g == 0) continue;
        const int first = RequireInteger(mSu);
        int last = RequireInteger(gSu);
        // A range row right after its range takes rows inserted in front of it.
        if (g == last + 1) ++last;
        if (last < tGyoNo) continue;
        TblMei4.Edit();
        gSu.SetAsString(QString::number(RequireInteger(gSu) + dGyoNo));
        if (first > tGyoNo) mSu.SetAsString(QString::number(first + dGyoNo));
        TblMei4.Post();
    }
}

void TFrmDbm::HaniGyoHenkoMod(const QString& tMisNo, int tKouNo) {
    const db::TableScope held(TblWMei, {});
    TblWMei.SetRange({tMisNo, tKouNo}, {tMisNo, tKouNo});
    db::Field& gyo = TblWMei.FieldByName(u"fGyoNo"_s);
    db::Field& kind = TblWMei.FieldByName(u"fGyoKu"_s);
    db::Field& mSu = TblWMei.FieldByName(u"fMSu"_s);
    db::Field& gSu = TblWMei.FieldByName(u"fGSu"_s);
    int p = 0;
    for (; !TblWMei.Eof(); TblWMei.Next()) {
        ++p;
        const int k = int(GetFieldFloat(kind));
        if (k != kGyoZei && k != kGyoSyoukei) continue;
        const int shift = p - gyo.AsInteger();
        int first = RequireInteger(mSu) + shift;
        int last = RequireInteger(gSu) + shift;
        if (first < 0) first = 1;
        if (last < 0) last = 1;
        if (last < first) last = first;
        TblWMei.Edit();
        mSu.SetAsString(QString::number(first));
        gSu.SetAsString(QString::number(last));
        TblWMei.Post();
    }
}

void TFrmDbm::SyokeiGyoDel(const QString&, int, int, Currency&, Currency&) {}

void TFrmDbm::SyoukeiAdd(const QString&, int, int, int, Currency&, Currency&) {}

}  // namespace qe
