// Subtotal and tax rows: their amounts over the ranges they cover, the incremental change when a
// link line moves, and the ranges kept right when rows are deleted, inserted or copied.
#include <QStringList>
#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <string_view>
#include <vector>

#include "data/CalcFields.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "data/QETbl_Delta.h"
#include "data/TableLayouts.h"
#include "data/myLib50.h"
#include "db/Projection.h"
#include "db/TableScope.h"

namespace qe {

namespace {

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

// The sums of one range in a walk over an item: 0..17 the amount run, 18 fSouKin, 19 fTeiKin,
// 20 fBuKin, 21 fBuGen (a subtotal's fields), 22 the tax base; 23 fMasTan written to a tax row.
constexpr int kSubtotalSums = 22, kBase = 22, kJobMasTan = 23, kJobFields = 24;
using JobSums = std::array<Currency, kJobFields>;

// A field value as stored, to tell whether writing a value would change it.
struct Stored {
    bool null = true;
    bool alpha = false;
    QByteArray text;  // alpha fields
    double d = 0;     // number fields
    void read(const db::Projection& p, int col) {
        null = p.IsNull(col);
        alpha = p.ColumnType(col) == db::FieldType::Alpha;
        if (null) return;
        if (alpha) {
            const std::string_view b = p.Bytes(col);
            text = QByteArray(b.data(), qsizetype(b.size()));
        } else {
            d = p.Float(col);
        }
    }
    // What SetFieldCurrency would write is already there.
    bool holds(Currency v) const {
        if (null) return false;
        return alpha ? text == v.toString().toLatin1() : d == v.toDouble();
    }
};

// A subtotal or tax row of an item and the row numbers its range covers.
struct RangeJob {
    int64_t rowId = 0;
    int gyo = 0, kind = 0, first = 0, last = 0;
    int end = 0;        // the last row number summed
    bool seen = false;  // the range's first row exists: the walk starts there
    JobSums open{}, sums{}, result{};
    std::array<Stored, kJobFields> stored{};
    JobSums held{};       // the stored values as amounts
    bool heldOk = false;  // every one of them a number
    QString label;
    bool covers(int row) const { return seen && first <= row && row <= end; }
};

// The fields a subtotal writes, in the order of its sums.
QStringList subtotalColumns() {
    static const QStringList cols = [] {
        const db::TableDef& def = *Layout(u"M9MEISAI.DB");
        const int start = AmountRunStart(def);
        QStringList c;
        for (int i = 0; i < kAmountFieldCount; ++i) c << def.fields[size_t(start + i)].name;
        c << u"fSouKin"_s << u"fTeiKin"_s << u"fBuKin"_s << u"fBuGen"_s;
        return c;
    }();
    return cols;
}

// The range rows of an item, tax rows first (each kind in index order), with what they hold.
std::vector<RangeJob> rangeJobs(db::Database& db, const QString& misNo, int kouNo) {
    QStringList cols = subtotalColumns();  // 0..21
    // Column kBase holds the row number, kJobMasTan fMasTan: stored[] lines up with result[].
    cols << u"fGyoNo"_s << u"fMasTan"_s << u"fGyoKu"_s << u"fMSu"_s << u"fGSu"_s << u"fMei"_s;
    db::Projection p(db, u"M9MEISAI.DB"_s, u"MeiIX4"_s, cols);
    p.Scan({misNo, kouNo, int(kGyoZei)}, {misNo, kouNo, int(kGyoSyoukei)});
    std::vector<RangeJob> jobs;
    while (p.Next()) {
        RangeJob j;
        j.rowId = p.RowId();
        j.gyo = p.Integer(kBase);
        j.kind = int(p.IsBlank(24) ? 0 : p.Float(24));
        // A range bound that is no whole number stops the calculation, as a quantity would.
        const auto bound = [&p](int col) {
            const QString t = p.Text(col).trimmed();
            bool ok = false;
            const int v = t.toInt(&ok);
            if (!ok) throw AppError(InvalidIntegerText(t));
            return v;
        };
        j.first = bound(25);
        j.last = bound(26);
        for (int i = 0; i < kJobFields; ++i) j.stored[size_t(i)].read(p, i);
        try {
            for (int i = 0; i < kJobFields; ++i)
                if (i != kBase) j.held[size_t(i)] = p.Amount(i);
            j.heldOk = true;
        } catch (const AppError&) {
        }
        j.label = p.Text(27);
        // The walk stops before the range row itself when it stands inside its range.
        j.end = j.gyo >= j.first && j.gyo <= j.last ? j.gyo - 1 : j.last;
        jobs.push_back(std::move(j));
    }
    return jobs;
}

// The columns a walk over the lines reads: the sums, then the row number and the kind.
constexpr int cGyo = kSubtotalSums, cKind = kSubtotalSums + 1;
QStringList sweepColumns() {
    QStringList cols = subtotalColumns();
    cols << u"fGyoNo"_s << u"fGyoKu"_s;
    return cols;
}

// What the line the walk stands on adds to the ranges over it.
void addRow(const db::Projection& p, JobSums& run) {
    const int kind = int(p.IsBlank(cKind) ? 0 : p.Float(cKind));
    if (IsAmountKind(kind)) {
        // A tax row's own amount is the tax about to be computed, added afterwards.
        for (int i = kind == kGyoZei ? 1 : 0; i < kSubtotalSums - 2; ++i)
            run[size_t(i)] += p.Amount(i);
        if (IsPricedKind(kind) && !p.IsBlank(0)) run[kBase] += p.Amount(0);
    }
    if (IsSummedKind(kind)) {
        run[kSubtotalSums - 2] += p.Amount(kSubtotalSums - 2);
        run[kSubtotalSums - 1] += p.Amount(kSubtotalSums - 1);
    }
}

// The sums of rows lo..hi, whether or not row lo exists.
JobSums sumRows(db::Projection& p, const QString& misNo, int kouNo, int lo, int hi) {
    JobSums run{};
    if (lo > hi) return run;
    p.Scan({misNo, kouNo, lo}, {misNo, kouNo, hi});
    while (p.Next()) addRow(p, run);
    return run;
}

// One ordered walk over the item's lines with a running sum: each range takes the running
// sum at its end less the one at its start, so the item is read once for all its ranges.
// rows(lo, hi, at, run) goes through the rows lo..hi in order, calling at(row) before it
// adds each to run.
template <class Rows>
void sweep(std::vector<RangeJob>& jobs, Rows&& rows) {
    std::vector<RangeJob*> opens, closes;
    int lo = INT_MAX, hi = INT_MIN;
    for (RangeJob& j : jobs) {
        if (j.end < j.first) continue;  // nothing to sum
        opens.push_back(&j);
        closes.push_back(&j);
        lo = std::min(lo, j.first);
        hi = std::max(hi, j.end);
    }
    std::sort(opens.begin(), opens.end(),
              [](const RangeJob* a, const RangeJob* b) { return a->first < b->first; });
    std::sort(closes.begin(), closes.end(),
              [](const RangeJob* a, const RangeJob* b) { return a->end < b->end; });
    JobSums run{};
    size_t oi = 0, ci = 0;
    if (!opens.empty()) {
        const auto at = [&](int gyo) {
            for (; oi < opens.size() && opens[oi]->first <= gyo; ++oi) {
                opens[oi]->open = run;
                opens[oi]->seen = opens[oi]->first == gyo;
            }
            for (; ci < closes.size() && closes[ci]->end < gyo; ++ci) closes[ci]->sums = run;
        };
        rows(lo, hi, at, run);
    }
    for (; ci < closes.size(); ++ci) closes[ci]->sums = run;
    for (RangeJob& j : jobs) {
        if (!j.seen) {
            j.sums = {};
            continue;
        }
        for (size_t i = 0; i < j.sums.size(); ++i) j.sums[i] -= j.open[i];
    }
}

void sweepRanges(db::Database& db, const QString& misNo, int kouNo, std::vector<RangeJob>& jobs) {
    sweep(jobs, [&](int lo, int hi, const auto& at, JobSums& run) {
        db::Projection p(db, u"M9MEISAI.DB"_s, {}, sweepColumns());
        p.Scan({misNo, kouNo, lo}, {misNo, kouNo, hi});
        while (p.Next()) {
            at(p.Integer(cGyo));
            addRow(p, run);
        }
    });
}

// The same from the full recalculation's lines as its walk left them, each moved by what the
// formula pass changed in it since.
void sweepLines(std::vector<RangeJob>& jobs,
                const std::vector<std::pair<int, TFrmDbm::RangeSums>>& lines,
                const std::vector<std::pair<int, TFrmDbm::RangeSums>>& changes) {
    // The changes by row, each row's in the order they came.
    std::vector<std::pair<int, TFrmDbm::RangeSums>> byRow(changes);
    std::stable_sort(byRow.begin(), byRow.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    sweep(jobs, [&](int lo, int hi, const auto& at, JobSums& run) {
        for (const auto& [gyo, part] : lines) {
            if (gyo < lo) continue;
            if (gyo > hi) break;
            at(gyo);
            for (size_t i = 0; i < part.size(); ++i) run[i] += part[i];
            auto d = std::lower_bound(byRow.begin(), byRow.end(), gyo,
                                      [](const auto& c, int row) { return c.first < row; });
            for (; d != byRow.end() && d->first == gyo; ++d)
                for (size_t i = 0; i < d->second.size(); ++i) run[i] += d->second[i];
        }
    });
}

// The ranges of a post that changed a few rows (each range still covering the rows it did):
// each range that covers a changed row moves by what that row adds to it now less what it
// added before; the others keep what they hold. A range row that was posted itself (resum)
// may cover other rows now: it alone is summed over its lines again. A subtotal's stored
// amount holds the taxes it covers, which are taken out here and put back new by the
// caller. False when a stored value is no number: the ranges are then summed again.
bool rangesByChange(db::Database& db, const QString& misNo, int kouNo,
                    std::vector<RangeJob>& jobs,
                    const std::vector<std::pair<int, TFrmDbm::RangeSums>>& changes,
                    const std::vector<PostedRange>& posted) {
    for (const RangeJob& j : jobs)
        if (!j.heldOk) return false;
    const auto postedAt = [&posted](const RangeJob& j) -> const PostedRange* {
        for (const PostedRange& r : posted)
            if (r.gyo == j.gyo) return &r;
        return nullptr;
    };
    // Range rows whose old range is not known, or whose stored sums are no sums of lines (the
    // range's first row was missing): summed over their lines again.
    std::vector<int64_t> again;
    const auto resummed = [&again](const RangeJob& j) {
        return std::find(again.begin(), again.end(), j.rowId) != again.end();
    };
    // Whether a range's first row exists (the walk starts only there), asked only where
    // it matters.
    db::Projection first(db, u"M9MEISAI.DB"_s, {}, {u"fGyoNo"_s});
    const auto exists = [&](int gyo) {
        first.Scan({misNo, kouNo, gyo}, {misNo, kouNo, gyo});
        const bool found = first.Next();
        while (found && first.Next()) {
        }
        return found;
    };
    const auto inRange = [](const RangeJob& j, int row) { return j.first <= row && row <= j.end; };
    std::unique_ptr<db::Projection> rows;
    const auto sum = [&](int lo, int hi) {
        if (!rows) rows = std::make_unique<db::Projection>(db, u"M9MEISAI.DB"_s, QString(),
                                                           sweepColumns());
        return sumRows(*rows, misNo, kouNo, lo, hi);
    };
    for (RangeJob& j : jobs) {
        const PostedRange* was = postedAt(j);
        if (!was) continue;
        // What it held: the sums over its old range (a walk starts only at an existing row).
        const int a = was->first;
        const int endOld = j.gyo >= a && j.gyo <= was->last ? j.gyo - 1 : was->last;
        if (a < 0 || was->last < 0 || endOld < a || !exists(a)) {
            again.push_back(j.rowId);
            continue;
        }
        const bool tax = j.kind == kGyoZei;
        JobSums s{};
        if (tax) {
            s[kBase] = j.held[kJobMasTan];
        } else {
            for (int i = 0; i < kSubtotalSums; ++i) s[size_t(i)] = j.held[size_t(i)];
            // Its stored amount holds the taxes of the tax rows its old range covered.
            for (const RangeJob& t : jobs)
                if (t.kind == kGyoZei && a <= t.gyo && t.gyo <= endOld) s[0] -= t.held[0];
        }
        // Over the old range as it is now; then the lines gained less the lines lost.
        for (const auto& [row, d] : changes)
            if (a <= row && row <= endOld)
                for (size_t i = 0; i < d.size(); ++i) s[i] += d[i];
        const int first = j.first, end = j.end;
        const JobSums gained1 = sum(first, std::min(end, a - 1));
        const JobSums gained2 = sum(std::max(first, endOld + 1), end);
        const JobSums lost1 = sum(a, std::min(endOld, first - 1));
        const JobSums lost2 = sum(std::max(a, end + 1), endOld);
        for (size_t i = 0; i < s.size(); ++i) s[i] += gained1[i] + gained2[i] - lost1[i] - lost2[i];
        j.seen = end >= first && exists(first);
        j.sums = j.seen ? s : JobSums{};
        if (tax) {
            const Currency base = j.sums[kBase];
            j.sums = {};
            j.sums[kBase] = base;
        }
    }
    for (RangeJob& j : jobs) {
        if (postedAt(j)) continue;
        bool taxInside = false;
        if (j.kind != kGyoZei)
            for (const RangeJob& t : jobs)
                taxInside = taxInside || (t.kind == kGyoZei && inRange(j, t.gyo));
        bool changed = false;
        for (const auto& [row, d] : changes) changed = changed || inRange(j, row);
        j.seen = j.end >= j.first && (taxInside || changed) && exists(j.first);
        if (j.kind == kGyoZei) {
            j.sums[kBase] = j.held[kJobMasTan];
        } else {
            for (int i = 0; i < kSubtotalSums; ++i) j.sums[size_t(i)] = j.held[size_t(i)];
        }
        if (!j.seen) continue;
        for (const auto& [row, d] : changes) {
            if (!inRange(j, row)) continue;
            if (j.kind == kGyoZei) {
                j.sums[kBase] += d[kBase];
            } else {
                for (int i = 0; i < kSubtotalSums; ++i) j.sums[size_t(i)] += d[size_t(i)];
            }
        }
    }
    // A subtotal's amount without the taxes of the tax rows it covers.
    for (RangeJob& j : jobs) {
        if (j.kind == kGyoZei || !j.seen || postedAt(j)) continue;
        for (const RangeJob& t : jobs)
            if (t.kind == kGyoZei && j.covers(t.gyo)) j.sums[0] -= t.held[0];
    }
    if (!again.empty()) {
        // One walk over the lines of those range rows only.
        std::vector<RangeJob> some;
        for (const RangeJob& j : jobs)
            if (resummed(j)) some.push_back(j);
        sweepRanges(db, misNo, kouNo, some);
        for (const RangeJob& s : some)
            for (RangeJob& j : jobs)
                if (j.rowId == s.rowId) j = s;
    }
    return true;
}

}  // namespace

db::Table* TFrmDbm::shownHeader(const QString& tMisNo, db::Table* passed) {
    const auto onRow = [&tMisNo](db::Table& ken) {
        return ken.Active() && ken.FieldByName(u"fMisNo"_s).AsString() == tMisNo;
    };
    return passed && onRow(*passed) ? passed : nullptr;
}

TFrmDbm::ZeiSettings TFrmDbm::zeiSettings(const QString& tMisNo, db::Table* header) {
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
    if (db::Table* shown = shownHeader(tMisNo, header)) {
        read(*shown);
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
                     db::Table& tTbl, db::Table* header) {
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
                if (IsPricedKind(int(GetFieldFloat(kind))) && !kin.AsString().trimmed().isEmpty())
                    base += GetFieldCurrency(kin);
            }
        }
    }
    const ZeiSettings z = zeiSettings(tMisNo, header);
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
                if (IsAmountKind(k))
                    for (int i = 0; i < 20; ++i) sums[i] += GetFieldCurrency(*f[i]);
                if (IsSummedKind(k)) {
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

void TFrmDbm::SyoukeiPageCalc(const QString& tMisNo, int tKouNo, int /*cGyoNo*/, bool tZaiMei,
                              db::Table* header) {
    // The range rows first: an item without any needs no walk over its lines.
    std::vector<RangeJob> jobs = rangeJobs(DbPrv, tMisNo, tKouNo);
    if (jobs.empty()) return;
    // A post that changed a few rows in place moves the ranges over them; else one walk.
    ItemDelta* const delta = mItemDelta && mItemDelta->isItem(tMisNo, tKouNo) ? mItemDelta : nullptr;
    if (!delta || !delta->rangesByChange() ||
        !rangesByChange(DbPrv, tMisNo, tKouNo, jobs, delta->rangeChanges(),
                        delta->changedRangeRows())) {
        if (delta && delta->lineRanges())
            sweepLines(jobs, *delta->lineRanges(), delta->rangeChanges());
        else
            sweepRanges(DbPrv, tMisNo, tKouNo, jobs);
    }
    const ZeiSettings z = zeiSettings(tMisNo, header);
    const QString label = u"消 費 税 ("_s + z.rateText + u"%)"_s;

    // Each tax from its base; then the subtotals, which hold the new taxes of their range.
    std::vector<std::pair<int, Currency>> taxes;  // row, new tax
    for (RangeJob& j : jobs) {
        if (j.kind != kGyoZei) continue;
        j.result[kJobMasTan] = j.sums[kBase];
        j.result[0] = roundTax(z.mode, MulDivCurrency(j.sums[kBase], z.rate, 100));
        taxes.emplace_back(j.gyo, j.result[0]);
    }
    for (RangeJob& j : jobs) {
        if (j.kind == kGyoZei) continue;
        for (int i = 0; i < kSubtotalSums; ++i) j.result[size_t(i)] = j.sums[size_t(i)];
        for (const auto& [row, tax] : taxes)
            if (j.covers(row)) j.result[0] += tax;
    }

    db::Transaction tx(DbPrv);
    const db::TableScope held(TblMei4, u"MeiIX4"_s);
    const int start = AmountRunStart(TblMei4.Def());
    db::Field* f[kJobFields];
    for (int i = 0; i < kAmountFieldCount; ++i) f[i] = &TblMei4.Fields(start + i);
    f[kAmountFieldCount] = &TblMei4.FieldByName(u"fSouKin"_s);
    f[kAmountFieldCount + 1] = &TblMei4.FieldByName(u"fTeiKin"_s);
    f[kAmountFieldCount + 2] = &TblMei4.FieldByName(u"fBuKin"_s);
    f[kAmountFieldCount + 3] = &TblMei4.FieldByName(u"fBuGen"_s);
    f[kJobMasTan] = &TblMei4.FieldByName(u"fMasTan"_s);
    db::Field& mei = TblMei4.FieldByName(u"fMei"_s);
    for (const RangeJob& j : jobs) {
        const bool tax = j.kind == kGyoZei;
        // Only what changes is written: a post moves the few ranges that hold its line.
        std::vector<int> writes;
        if (tax) {
            for (int i : {kJobMasTan, 0})
                if (!j.stored[size_t(i)].holds(j.result[size_t(i)])) writes.push_back(i);
        } else {
            for (int i = 0; i < kSubtotalSums; ++i)
                if (!j.stored[size_t(i)].holds(j.result[size_t(i)])) writes.push_back(i);
        }
        const bool relabel = tax && tZaiMei && j.label != label;
        if (writes.empty() && !relabel) continue;
        // A post that moves its item's totals by the change notes this row's change too.
        const LineShare before = delta ? delta->shareAt(j.gyo) : LineShare{};
        TblMei4.GotoBookmark({j.rowId});
        TblMei4.Edit();
        for (int i : writes) SetFieldCurrency(*f[i], j.result[size_t(i)]);
        if (relabel) mei.SetAsString(label);
        TblMei4.Post();
        if (delta) delta->note(j.gyo, before, delta->shareAt(j.gyo));
    }
    tx.Commit();
}

void TFrmDbm::Syoukei1Mod(const QString& tMisNo, int tKouNo, int tGyoNo, KinArray& OldKin,
                          KinArray& NewKin, db::Table* header) {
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
    const ZeiSettings z = zeiSettings(tMisNo, header);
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
        mSu.SetAsInteger(std::max(0, RequireInteger(mSu) + d1));
        gSu.SetAsInteger(std::max(0, RequireInteger(gSu) + d2));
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
        gSu.SetAsInteger(RequireInteger(gSu) + dGyoNo);
        if (first > tGyoNo) mSu.SetAsInteger(first + dGyoNo);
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
        mSu.SetAsInteger(first);
        gSu.SetAsInteger(last);
        TblWMei.Post();
    }
}

void TFrmDbm::SyokeiGyoDel(const QString&, int, int, Currency&, Currency&) {}

void TFrmDbm::SyoukeiAdd(const QString&, int, int, int, Currency&, Currency&) {}

}  // namespace qe
