// Load repair and the totals check: the services that look at a whole estimate rather than at
// one line. Walks over the item tree keep the items they have been through, so that a cyclic
// tree ends the walk.
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <exception>
#include <vector>

#include "data/CalcFields.h"
#include "data/EstimateRows.h"
#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/LinkWalk.h"
#include "data/QETbl.h"
#include "data/QETbl_Rows.h"
#include "data/TableLayouts.h"
#include "data/myLib50.h"
#include "db/Database.h"
#include "db/Projection.h"

namespace qe {

using namespace rows;

namespace {

const QString kHinCDField = u"fHinCD"_s;
const QString kMSu = u"fMSu"_s;
const QString kGSu = u"fGSu"_s;

// Positions 18 to 22 of the repair's running totals.
enum { kZei = 18, kKake1 = 19, kKake2 = 20, kKakeF1 = 21, kKakeF2 = 22, kTotals = 23 };
using Totals = std::array<double, kTotals>;

// Writes value unless the field already holds it; true when it wrote.
bool writeIfDiffers(db::Field& f, double value) {
    if (!f.IsNull() && GetFieldFloat(f) == value) return false;
    f.SetAsFloat(value);
    return true;
}

double roundKin(int mode, double v) {
    return RoundAmount(mode, 0, Currency::fromDouble(v));
}

// A value as the repair reads it from a field, or the conversion error that reading raised,
// raised again only where the value is used, so that a bad value stops the repair at the
// same line as a walk over the rows would.
template <class T>
struct Lazy {
    T v{};
    std::exception_ptr err;
    T get() const {
        if (err) std::rethrow_exception(err);
        return v;
    }
};
template <class F>
auto lazily(F read) {
    Lazy<decltype(read())> out;
    try {
        out.v = read();
    } catch (...) {
        out.err = std::current_exception();
    }
    return out;
}

struct Num {
    Lazy<double> value;
    bool null = false;
};
Num readNum(const db::Field& f) {
    return {lazily([&] { return GetFieldFloat(f); }), f.IsNull()};
}

// Whether writeIfDiffers would write to a field that holds n, or fail on it (which it must
// then do itself, on the row in edit state).
bool differs(const Num& n, double value) {
    return n.null || n.value.err || n.value.v != value;
}

// The fields a repair reads, by their position in the table; one read of the rows keeps
// these, and a write reads them again from the row it wrote.
class Slots {
  public:
    int add(int field) {
        const auto it = std::find(mFields.begin(), mFields.end(), field);
        if (it != mFields.end()) return int(it - mFields.begin());
        mFields.push_back(field);
        return int(mFields.size()) - 1;
    }
    int add(db::Table& t, const QString& name) { return add(t.FieldByName(name).Index()); }
    std::vector<Num> read(db::Table& t) const {
        std::vector<Num> out;
        out.reserve(mFields.size());
        for (int f : mFields) out.push_back(readNum(t.Fields(f)));
        return out;
    }

  private:
    std::vector<int> mFields;
};

// The load repair over one read of the estimate's lines and construction items. The walk is
// the depth-first walk of the item tree along the link lines in row order; rows are written
// only where a value changes, each through its bookmark, and the kept values follow every
// write, so that later reads see what a walk over the tables would see.
class Repair {
  public:
    Repair(TFrmDbm& dbm, int8_t kinHa, const QString& mis)
        : mDbm(dbm), mMei(dbm.TblMei), mKinHa(kinHa), mMis(mis) {
        mMei.SetIndexName({});
        const int run = AmountRunStart(mMei.Def());
        for (int i = 0; i < kAmountFieldCount; ++i) mAmount[size_t(i)] = mL.add(run + i);
        mKin = mL.add(mMei, u"fKin"_s);
        mMKake1 = mL.add(mMei, u"fMKake1"_s);
        mMasTan = mL.add(mMei, u"fMasTan"_s);
        mMasGen = mL.add(mMei, u"fMasGen"_s);
        mMKake4 = mL.add(mMei, u"fMKake4"_s);
        mMKake5 = mL.add(mMei, u"fMKake5"_s);
        mMTan = mL.add(mMei, u"fMTan"_s);
        mMGen = mL.add(mMei, u"fMGen"_s);
        mMSu = mL.add(mMei, kMSu);
        mGSu = mL.add(mMei, kGSu);
        mKake = mL.add(mMei, u"fKake"_s);
        mZai = mL.add(mMei, u"fZai"_s);
        mZGen = mL.add(mMei, u"fZGen"_s);

        db::Field& hinCD = mMei.FieldByName(kHinCDField);
        db::Field& gyoKu = mMei.FieldByName(u"fGyoKu"_s);
        db::Field& hinsyu = mMei.FieldByName(u"fHinsyu"_s);
        mMei.SetRange({mis}, {mis});
        for (; !mMei.Eof(); mMei.Next()) {
            const QString code = hinCD.AsString();
            const int index = int(mLines.size());
            mLines.push_back({mMei.GetBookmark(), LinkCode(code),
                              lazily([&] { return gyoKu.AsInteger(); }),
                              lazily([&] { return hinsyu.AsInteger(); }), mL.read(mMei)});
            mByItem[kouOf(mMei)].push_back(index);
            // An item's link line is the first line, in key order, with its number as code.
            if (!mLinkLine.contains(code)) mLinkLine.insert(code, index);
        }
        mMei.CancelRange();
    }

    void item(int kouNo);

  private:
    struct Line {
        db::Bookmark mark;
        int code;  // the child item of a link line, else 0
        Lazy<int> kind, hinsyu;
        std::vector<Num> n;
    };
    struct Item {
        db::Bookmark mark;
        std::vector<Num> n;
        Lazy<double> tkin, tgen;
    };

    void readItems();
    void writeItem(Item& it, const Totals& sum);
    void writeLink(Line& l, double tkin, double tgen, const Totals& sum);
    void zeroExpense(Line& l);

    TFrmDbm& mDbm;
    db::Table& mMei;
    int8_t mKinHa;
    QString mMis;
    Slots mL, mK;
    std::array<int, kAmountFieldCount> mAmount{}, mKAmount{};
    int mKin, mMKake1, mMasTan, mMasGen, mMKake4, mMKake5, mMTan, mMGen, mMSu, mGSu, mKake, mZai,
        mZGen;
    int mTZei = 0, mTKake1 = 0, mTKake2 = 0, mTKakeF1 = 0, mTKakeF2 = 0;
    std::vector<Line> mLines;
    QHash<int, std::vector<int>> mByItem;
    QHash<QString, int> mLinkLine;
    bool mItemsRead = false;
    QHash<int, Item> mItems;
    QSet<int> mVisited;
};

void Repair::item(int kouNo) {
    mVisited.insert(kouNo);
    Totals sum{};
    const auto lines = mByItem.constFind(kouNo);
    for (const int index : lines == mByItem.cend() ? std::vector<int>{} : *lines) {
        Line& l = mLines[size_t(index)];
        if (l.code) {
            if (!mVisited.contains(l.code)) item(l.code);  // rewrites this very line
            sum[kZei] += l.n[size_t(mMKake1)].value.get();
            sum[kKake1] += l.n[size_t(mMasTan)].value.get();
            sum[kKake2] += l.n[size_t(mMasGen)].value.get();
            sum[kKakeF1] += l.n[size_t(mMKake4)].value.get();
            sum[kKakeF2] += l.n[size_t(mMKake5)].value.get();
        } else {
            if (l.hinsyu.get() >= 9900 && l.n[size_t(mZai)].value.get() != 0) zeroExpense(l);
            const double kake = l.n[size_t(mKake)].value.get();
            const double bu = l.n[size_t(mMSu)].value.get() * kake;
            const double buGen = l.n[size_t(mGSu)].value.get() * kake;
            sum[kKake1] += bu;
            sum[kKake2] += buGen;
            sum[kKakeF1] += bu;
            sum[kKakeF2] += buGen;
        }
        const int kind = l.kind.get();
        if (IsAmountKind(kind))
            for (int i = 0; i < kAmountFieldCount; ++i)
                sum[size_t(i)] += l.n[size_t(mAmount[size_t(i)])].value.get();
        if (kind == kGyoZei) sum[kZei] += l.n[size_t(mKin)].value.get();
    }

    if (kouNo == 0) {
        db::Table& ken = mDbm.TblKen;
        const int hrun = AmountRunStart(ken.Def());
        ken.Edit();
        for (int i = 0; i < 21; ++i) writeIfDiffers(ken.Fields(hrun + i), sum[size_t(i)]);
        ken.FieldByName(u"fBuKin2"_s).SetAsFloat(sum[kKakeF1]);
        ken.FieldByName(u"fBuGen2"_s).SetAsFloat(sum[kKakeF2]);
        ken.Post();
        return;
    }

    readItems();
    const auto it = mItems.find(kouNo);
    if (it == mItems.end()) return;
    writeItem(*it, sum);

    // The item's link line in its parent: unit prices are the totals, amounts the totals
    // times its quantities (costs always by the cost quantity here).
    const auto link = mLinkLine.constFind(QString::number(kouNo));
    if (link == mLinkLine.cend()) return;
    Line& l = mLines[size_t(*link)];
    const double tkin = it->tkin.get();
    const double tgen = it->tgen.get();
    const double q = l.n[size_t(mMSu)].value.get();
    const double g = l.n[size_t(mGSu)].value.get();
    for (int k = 0; k < kAmountFieldCount / 2; ++k) {
        sum[size_t(2 * k)] = roundKin(mKinHa, q * sum[size_t(2 * k)]);
        sum[size_t(2 * k + 1)] = roundKin(mKinHa, g * sum[size_t(2 * k + 1)]);
    }
    sum[kZei] = roundKin(mKinHa, q * sum[kZei]);
    sum[kKake1] *= q;
    sum[kKakeF1] *= q;
    sum[kKake2] *= g;
    sum[kKakeF2] *= g;
    writeLink(l, tkin, tgen, sum);
}

void Repair::readItems() {
    if (mItemsRead) return;
    mItemsRead = true;
    db::Table& kbn = mDbm.TblKbn;
    kbn.Open();
    const int krun = AmountRunStart(kbn.Def());
    for (int i = 0; i < kAmountFieldCount; ++i) mKAmount[size_t(i)] = mK.add(krun + i);
    mTZei = mK.add(kbn, u"fTZei"_s);
    mTKake1 = mK.add(kbn, u"fTKake1"_s);
    mTKake2 = mK.add(kbn, u"fTKake2"_s);
    mTKakeF1 = mK.add(kbn, u"fTKakeF1"_s);
    mTKakeF2 = mK.add(kbn, u"fTKakeF2"_s);
    db::Field& tkin = kbn.FieldByName(u"fTKin"_s);
    db::Field& tgen = kbn.FieldByName(u"fTGen"_s);
    auto keep = [&] {
        const int no = kouOf(kbn);
        if (mItems.contains(no)) return;
        mItems.insert(no, {kbn.GetBookmark(), mK.read(kbn), lazily([&] { return tkin.AsFloat(); }),
                           lazily([&] { return tgen.AsFloat(); })});
    };
    // The rows a search on the cursor would find: a range or another index of the caller's
    // stays as it is.
    if (!kbn.HasRange() && kbn.IndexName().isEmpty()) {
        kbn.SetRange({mMis}, {mMis});
        for (; !kbn.Eof(); kbn.Next()) keep();
        kbn.CancelRange();
    } else {
        for (kbn.First(); !kbn.Eof(); kbn.Next())
            if (misOf(kbn) == mMis) keep();
    }
}

void Repair::writeItem(Item& it, const Totals& sum) {
    const std::pair<int, size_t> fields[] = {{mTZei, kZei},
                                             {mTKake1, kKake1},
                                             {mTKake2, kKake2},
                                             {mTKakeF1, kKakeF1},
                                             {mTKakeF2, kKakeF2}};
    bool changes = false;
    for (int i = 0; i < kAmountFieldCount && !changes; ++i)
        changes = differs(it.n[size_t(mKAmount[size_t(i)])], sum[size_t(i)]);
    for (const auto& [slot, pos] : fields)
        changes = changes || differs(it.n[size_t(slot)], sum[pos]);
    if (!changes) return;

    db::Table& kbn = mDbm.TblKbn;
    kbn.GotoBookmark(it.mark);
    const int krun = AmountRunStart(kbn.Def());
    kbn.Edit();
    bool changed = false;
    for (int i = 0; i < kAmountFieldCount; ++i)
        changed |= writeIfDiffers(kbn.Fields(krun + i), sum[size_t(i)]);
    changed |= writeIfDiffers(kbn.FieldByName(u"fTZei"_s), sum[kZei]);
    changed |= writeIfDiffers(kbn.FieldByName(u"fTKake1"_s), sum[kKake1]);
    changed |= writeIfDiffers(kbn.FieldByName(u"fTKake2"_s), sum[kKake2]);
    changed |= writeIfDiffers(kbn.FieldByName(u"fTKakeF1"_s), sum[kKakeF1]);
    changed |= writeIfDiffers(kbn.FieldByName(u"fTKakeF2"_s), sum[kKakeF2]);
    it.n = mK.read(kbn);
    it.tkin = lazily([&] { return kbn.FieldByName(u"fTKin"_s).AsFloat(); });
    it.tgen = lazily([&] { return kbn.FieldByName(u"fTGen"_s).AsFloat(); });
    changed ? kbn.Post() : kbn.Cancel();
}

void Repair::writeLink(Line& l, double tkin, double tgen, const Totals& sum) {
    const std::pair<int, double> extra[] = {{mMKake1, sum[kZei]},
                                            {mMasTan, sum[kKake1]},
                                            {mMasGen, sum[kKake2]},
                                            {mMKake4, sum[kKakeF1]},
                                            {mMKake5, sum[kKakeF2]}};
    bool changes = differs(l.n[size_t(mMTan)], tkin) || differs(l.n[size_t(mMGen)], tgen);
    for (int i = 0; i < kAmountFieldCount && !changes; ++i)
        changes = differs(l.n[size_t(mAmount[size_t(i)])], sum[size_t(i)]);
    for (const auto& [slot, value] : extra) changes = changes || differs(l.n[size_t(slot)], value);
    if (!changes) return;

    mMei.GotoBookmark(l.mark);
    const int run = AmountRunStart(mMei.Def());
    mMei.Edit();
    bool changed = writeIfDiffers(mMei.FieldByName(u"fMTan"_s), tkin);
    changed |= writeIfDiffers(mMei.FieldByName(u"fMGen"_s), tgen);
    for (int i = 0; i < kAmountFieldCount; ++i)
        changed |= writeIfDiffers(mMei.Fields(run + i), sum[size_t(i)]);
    changed |= writeIfDiffers(mMei.FieldByName(u"fMKake1"_s), sum[kZei]);
    changed |= writeIfDiffers(mMei.FieldByName(u"fMasTan"_s), sum[kKake1]);
    changed |= writeIfDiffers(mMei.FieldByName(u"fMasGen"_s), sum[kKake2]);
    changed |= writeIfDiffers(mMei.FieldByName(u"fMKake4"_s), sum[kKakeF1]);
    changed |= writeIfDiffers(mMei.FieldByName(u"fMKake5"_s), sum[kKakeF2]);
    l.n = mL.read(mMei);
    changed ? mMei.Post() : mMei.Cancel();
}

void Repair::zeroExpense(Line& l) {
    // Expense items carry no material amount.
    mMei.GotoBookmark(l.mark);
    mMei.Edit();
    mMei.FieldByName(u"fZai"_s).SetAsFloat(0);
    mMei.FieldByName(u"fZGen"_s).SetAsFloat(0);
    l.n = mL.read(mMei);
    mMei.Post();
}

}  // namespace

void TFrmDbm::RecordChk(int tKouNo) {
    const QString mis = misOf(TblKen);
    const db::TableScope mei(TblMei, {}), kbn(TblKbn);
    // One transaction for the speed of it; rows written before a failure stay written.
    db::Transaction tx(DbPrv);
    try {
        Repair repair(*this, mKinHa, mis);
        repair.item(tKouNo);
    } catch (...) {
        tx.Commit();
        throw;
    }
    tx.Commit();
}

void TFrmDbm::SetZeroToNewField(const QString& tMisNo) {
    TblKen.Edit();
    ZeroNumericNulls(TblKen);
    TblKen.Post();
    const db::TableScope kbn(TblKbn, {});
    for (bool ok = firstOfEstimate(TblKbn, tMisNo); ok && onEstimate(TblKbn, tMisNo);
         TblKbn.Next()) {
        TblKbn.Edit();
        ZeroNumericNulls(TblKbn);
        TblKbn.Post();
    }
}

void TFrmDbm::ZairyoSuCalc(const QString& tMisNo, int tKouNo, const QStringList& chosen,
                           double& tMSu, double& tGSu) {
    QSet<int> chosenNos;
    for (const QString& s : chosen) chosenNos.insert(s.trimmed().toInt());
    // Both looked up on their keys: a search in another order reads the estimate's rows.
    const db::TableScope kbn(TblKbn, {}), mei4(TblMei4, u"MeiIX2"_s);
    WalkLinkQuantities(
        tKouNo, chosen.isEmpty() ? nullptr : &chosenNos,
        [&](int item) -> std::optional<int> {
            if (!TblKbn.FindKey({tMisNo, item})) return std::nullopt;
            return TblKbn.FieldByName(u"fOKouNo"_s).AsInteger();
        },
        [&](int item, int parent) -> std::optional<std::pair<double, double>> {
            const QString code = QString::number(item);
            if (!TblMei4.FindKey({tMisNo, code})) return std::nullopt;
            // The link line in the parent item, where a damaged file has more than one.
            const db::Bookmark first = TblMei4.GetBookmark();
            bool inParent = false;
            for (; !TblMei4.Eof() && TblMei4.FieldByName(kHinCDField).AsString() == code &&
                   TblMei4.FieldByName(u"fMisNo"_s).AsString() == tMisNo;
                 TblMei4.Next())
                if ((inParent = TblMei4.FieldByName(u"fKouNo"_s).AsInteger() == parent)) break;
            if (!inParent) TblMei4.GotoBookmark(first);
            return std::pair{GetFieldFloat(TblMei4.FieldByName(kMSu)),
                             GetFieldFloat(TblMei4.FieldByName(kGSu))};
        },
        tMSu, tGSu);
}

void WalkLinkQuantities(
    int kouNo, const QSet<int>* chosen, const std::function<std::optional<int>(int item)>& parentOf,
    const std::function<std::optional<std::pair<double, double>>(int item, int parent)>& linkOf,
    double& msu, double& gsu) {
    QSet<int> visited;
    for (int cur = kouNo; !visited.contains(cur);) {
        visited.insert(cur);
        const std::optional<int> parent = parentOf(cur);
        if (!parent) return;
        if (chosen && !chosen->contains(*parent)) return;
        if (cur == 0) return;  // the estimate itself has no link line
        if (const auto link = linkOf(cur, *parent)) {
            msu *= link->first;
            gsu *= link->second;
        }
        cur = *parent;
    }
}

int TFrmDbm::CheckGoukei(const QString& myMisNo) {
    const db::TableScope ken(TblKen, {}), mei(TblMei, {}), kbn(TblKbn, {});
    if (!TblKen.FindKey({myMisNo})) return -1;
    const Currency headerKin = GetFieldCurrency(TblKen.FieldByName(u"fKin"_s));
    const Currency headerGen = GetFieldCurrency(TblKen.FieldByName(u"fGenka"_s));

    // One walk over the estimate's lines: the sums of every item and the first link line of
    // each item (its unit price and cost are what the item must come to).
    struct Pair {
        Currency kin, gen;
    };
    QHash<int, Pair> sums;
    QHash<int, std::pair<QString, QString>> links;
    enum { cKou, cKind, cKin, cGen, cCode, cTan, cCost };
    db::Projection lines(DbPrv, u"M9MEISAI.DB"_s, {},
                         {u"fKouNo"_s, u"fGyoKu"_s, u"fKin"_s, u"fGen"_s, kHinCDField, u"fMTan"_s,
                          u"fMGen"_s});
    lines.Scan({myMisNo}, {myMisNo});
    while (lines.Next()) {
        const int kou = lines.Integer(cKou);
        // The same lines as the item totals add: kinds 0 to 4 and the unit-price text rows.
        if (IsSummedKind(lines.Integer(cKind))) {
            Pair& p = sums[kou];
            p.kin += lines.Amount(cKin);
            p.gen += lines.Amount(cGen);
        }
        const int code = LinkCode(lines.Text(cCode));
        if (code && !links.contains(code))
            links.insert(code, {lines.Text(cTan), lines.Text(cCost)});
    }
    auto amount = [](const QString& text) {
        if (text.trimmed().isEmpty()) return Currency();
        bool ok = false;
        const Currency c = Currency::parse(text.trimmed(), &ok);
        if (!ok) throw AppError(InvalidFloatText(text));
        return c;
    };

    TblKbn.SetRange({myMisNo}, {myMisNo});
    for (TblKbn.First(); !TblKbn.Eof(); TblKbn.Next()) {
        if (TblKbn.FieldByName(u"fFLG"_s).AsInteger() == 0) continue;
        const int no = kouOf(TblKbn);
        Currency wantKin = headerKin, wantGen = headerGen;
        if (no != 0) {
            const auto link = links.value(no);
            wantKin = amount(link.first);
            wantGen = amount(link.second);
        }
        const Pair have = sums.value(no);
        if (have.kin != wantKin || have.gen != wantGen) return no;
    }
    return -1;
}

}  // namespace qe
