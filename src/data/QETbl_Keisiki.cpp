// Formula lines: lines whose unit price and unit cost come from a formula of the automatic-
// calculation master over letters for the line's own values, the estimate header and the
// range sums of the lines above it in the same construction item.
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "data/CalcFields.h"
#include "data/FlatFormula.h"
#include "data/FukuPrice.h"
#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/KakeChooser.h"
#include "data/QETbl.h"
#include "data/QETbl_Delta.h"
#include "data/QETbl_Rows.h"
#include "data/myLib50.h"
#include "db/Projection.h"

namespace qe {

using namespace rows;

namespace {

using Sums = std::array<double, 6>;  // K, L, M, N, O, P

constexpr int kChildRows = 9999;  // a child item's sums take all of its lines
constexpr int kMaxSlots = 10;     // a slot is named by one digit

// The master row's rule of which lines a range sum takes.
struct RangeRule {
    qint64 cd1 = 0, cd2 = 0;  // the master row, for the cache
    int syuTai = 0;
    int hsyuS = 0, hsyuE = 0;
    bool pair1 = false, pair2 = false;
    qint64 s1 = 0, e1 = 0, s2 = 0, e2 = 0;
    bool withLinks = false;  // fKeiKu2 2: a link line brings its item's sums
    bool bun1 = false, bun2 = false;
    qint64 bs1 = 0, be1 = 0, bs2 = 0, be2 = 0;  // the settings' first two expense ranges
};

qint64 intOr0(db::Table& t, const QString& field) {
    const db::Field* f = t.FindField(field);
    return f && !f->IsNull() ? qint64(GetFieldFloat(*f)) : 0;
}
bool hasValue(db::Table& t, const QString& field) {
    const db::Field* f = t.FindField(field);
    return f && !f->IsNull();
}

RangeRule readRule(TFrmDbm& dbm) {
    db::Table& kis = dbm.TblKis;
    RangeRule r;
    r.cd1 = intOr0(kis, u"fCD1"_s);
    r.cd2 = intOr0(kis, u"fCD2"_s);
    r.syuTai = int(intOr0(kis, u"fSyuTai"_s));
    r.hsyuS = int(intOr0(kis, u"fHSyuS"_s));
    r.hsyuE = int(intOr0(kis, u"fHSyuE"_s));
    r.pair1 = hasValue(kis, u"fHinE1"_s);
    r.pair2 = hasValue(kis, u"fHinE2"_s);
    r.s1 = intOr0(kis, u"fHinS1"_s);
    r.e1 = intOr0(kis, u"fHinE1"_s);
    r.s2 = intOr0(kis, u"fHinS2"_s);
    r.e2 = intOr0(kis, u"fHinE2"_s);
    r.withLinks = intOr0(kis, u"fKeiKu2"_s) == 2;
    if (r.syuTai == 4) {
        db::Table& drv = dbm.TblDrv;
        const db::TableScope held(drv);
        if (!drv.IsEmpty()) {
            r.bun1 = hasValue(drv, u"fBunE1"_s);
            r.bun2 = hasValue(drv, u"fBunE2"_s);
            r.bs1 = intOr0(drv, u"fBunS1"_s);
            r.be1 = intOr0(drv, u"fBunE1"_s);
            r.bs2 = intOr0(drv, u"fBunS2"_s);
            r.be2 = intOr0(drv, u"fBunE2"_s);
        }
    }
    return r;
}

bool readCode(const QString& hinCD, qint64& code) {
    bool ok = false;
    code = hinCD.trimmed().toLongLong(&ok);
    return ok;
}

bool selected(const RangeRule& r, int hinsyu, const QString& hinCD) {
    qint64 code = 0;
    switch (r.syuTai) {
        case 1:
            return hinsyu >= r.hsyuS && hinsyu <= r.hsyuE && readCode(hinCD, code) &&
                   ((r.pair1 && code >= r.s1 && code <= r.e1) ||
                    (r.pair2 && code >= r.s2 && code <= r.e2));
        case 2:
            return hinsyu < 9900;
        case 3:
            return hinsyu >= 9900;
        case 4:
            return hinsyu >= 9900 && readCode(hinCD, code) &&
                   ((r.bun1 && code >= r.bs1 && code <= r.be1) ||
                    (r.bun2 && code >= r.bs2 && code <= r.be2));
        default:
            return false;
    }
}

// One line's part of the range sums: its own values when the rule selects it, and the link
// it makes to a child item.
struct LinePart {
    int gyo = 0;
    int link = 0;  // the child item, 0 for none
    double q = 0, g = 0;
    Sums sums{};
};

// The columns a line's part reads, from a cursor's row or from a projection.
enum PartColumn { pHinCD, pHinsyu, pGyoKu, pMSu, pGSu, pKake, pKin, pGen, pGyoNo };
const QStringList kPartColumns = {u"fHinCD"_s, u"fHinsyu"_s, u"fGyoKu"_s, u"fMSu"_s,  u"fGSu"_s,
                                  u"fKake"_s,  u"fKin"_s,    u"fGen"_s,   u"fGyoNo"_s};

struct TableRow {
    db::Table& t;
    db::Field& f(PartColumn c) const { return t.FieldByName(kPartColumns[c]); }
    QString text(PartColumn c) const { return f(c).AsString(); }
    int integer(PartColumn c) const { return f(c).AsInteger(); }
    double number(PartColumn c) const { return GetFieldFloat(f(c)); }
};
struct ProjectedRow {
    const db::Projection& p;
    QString text(PartColumn c) const { return p.Text(c); }
    int integer(PartColumn c) const { return p.Integer(c); }
    double number(PartColumn c) const { return p.IsBlank(c) ? 0 : p.Float(c); }
};

template <class Row>
LinePart linePart(const RangeRule& rule, const Row& row) {
    LinePart p;
    p.gyo = row.integer(pGyoNo);
    const QString hinCD = row.text(pHinCD);
    if (const int code = LinkCode(hinCD)) {
        if (!rule.withLinks) return p;
        p.link = code;
        p.q = row.number(pMSu);
        p.g = row.number(pGSu);
    }
    const int hinsyu = row.integer(pHinsyu);
    const int kind = row.integer(pGyoKu);
    if (hinsyu < 1 || !IsFactorKind(kind)) return p;
    if (!selected(rule, hinsyu, hinCD)) return p;
    const double q = row.number(pMSu);
    const double g = row.number(pGSu);
    const double kake = row.number(pKake);
    if (IsPricedKind(kind)) {
        p.sums[0] = row.number(pKin);
        p.sums[1] = row.number(pGen);
    }
    p.sums[2] = q * kake;
    p.sums[3] = g * kake;
    p.sums[4] = q;
    p.sums[5] = g;
    return p;
}

// While one item's formula lines are recalculated: the sums of whole child items, so that
// several formula lines over the same links read each child once, and the parts of the
// item's own lines, so that each formula line does not read every line above it again. A
// formula line that is written puts its new part in (UpdateCachedPart).
using ChildCache = std::map<std::tuple<qint64, qint64, int>, Sums>;
struct ItemParts {
    RangeRule rule;
    std::vector<LinePart> parts;  // in row order
    std::vector<size_t> links;    // the parts that link to a child item
    // prefix[i]: the sums of parts[0..i), current up to prefix[valid]; a part that is
    // rewritten makes the sums after it stale.
    std::vector<Sums> prefix{Sums{}};
    size_t valid = 0;
    // Rows numbered below readTo are in parts (every row by default).
    int readTo = std::numeric_limits<int>::max();
    void relink() {
        links.clear();
        for (size_t i = 0; i < parts.size(); ++i)
            if (parts[i].link) links.push_back(i);
    }
    const Sums& sumBefore(size_t n) {
        prefix.resize(parts.size() + 1);
        for (; valid < n; ++valid)
            for (size_t k = 0; k < Sums().size(); ++k)
                prefix[valid + 1][k] = prefix[valid][k] + parts[valid].sums[k];
        return prefix[n];
    }
};
using ItemCache = std::map<std::tuple<qint64, qint64, int>, ItemParts>;
ChildCache* gChildCache = nullptr;
ItemCache* gItemCache = nullptr;
// The item whose every line is known to hold a whole row number, so that the lines in row
// order are the lines in the index's order: its parts are read only as far as a formula line
// needs them. -1: none.
int gNumberedItem = -1;

class ChildCacheScope {
  public:
    explicit ChildCacheScope(int numberedItem)
        : mPrevious(gChildCache), mPreviousItems(gItemCache), mPreviousNumbered(gNumberedItem) {
        gChildCache = &mCache;
        gItemCache = &mItems;
        gNumberedItem = numberedItem;
    }
    ~ChildCacheScope() {
        gChildCache = mPrevious;
        gItemCache = mPreviousItems;
        gNumberedItem = mPreviousNumbered;
    }
    ChildCacheScope(const ChildCacheScope&) = delete;
    ChildCacheScope& operator=(const ChildCacheScope&) = delete;

  private:
    ChildCache mCache;
    ItemCache mItems;
    ChildCache* mPrevious;
    ItemCache* mPreviousItems;
    int mPreviousNumbered;
};

void UpdateCachedPart(int kouNo, db::Table& mei) {
    if (!gItemCache) return;
    const int gyo = gyoOf(mei);
    for (auto& [key, item] : *gItemCache) {
        if (std::get<2>(key) != kouNo) continue;
        const auto at = std::lower_bound(
            item.parts.begin(), item.parts.end(), gyo,
            [](const LinePart& p, int row) { return p.gyo < row; });
        if (at == item.parts.end() || at->gyo != gyo) continue;
        const int link = at->link;
        *at = linePart(item.rule, TableRow{mei});
        item.valid = std::min(item.valid, size_t(at - item.parts.begin()));
        if (at->link != link) item.relink();
    }
}

// path: the items being summed, so that a cyclic tree ends instead of recursing for ever.
void rangeSums(TFrmDbm& dbm, const RangeRule& rule, const QString& mis, int kouNo, int below,
               Sums& sums, QSet<int>& path) {
    path.insert(kouNo);
    std::vector<LinePart> walked;
    // Only the columns a part reads, straight from the table file.
    const auto walk = [&](std::vector<LinePart>& out, int upTo, int from = -1) {
        db::Projection lines(dbm.DbPrv, u"M9MEISAI.DB"_s, {}, kPartColumns);
        if (from < 0)
            lines.Scan({mis, kouNo}, {mis, kouNo});
        else
            lines.Scan({mis, kouNo, from}, {mis, kouNo, std::numeric_limits<int>::max()});
        while (lines.Next()) {
            if (lines.Integer(pGyoNo) >= upTo) break;
            out.push_back(linePart(rule, ProjectedRow{lines}));
        }
    };
    struct Link {
        int code;
        double q, g;
    };
    std::vector<Link> links;
    if (gItemCache) {
        // Each formula line takes the running sum of the parts above it.
        const auto key = std::make_tuple(rule.cd1, rule.cd2, kouNo);
        auto it = gItemCache->find(key);
        if (it == gItemCache->end()) {
            ItemParts item{rule, {}, {}, {Sums{}}, 0};
            if (kouNo == gNumberedItem && below > 0) {
                walk(item.parts, below);
                item.readTo = below;
            } else {
                walk(item.parts, std::numeric_limits<int>::max());
            }
            item.relink();
            it = gItemCache->emplace(key, std::move(item)).first;
        } else if (below > it->second.readTo) {
            // The rows from where the last read stopped up to this formula line, as stored now.
            ItemParts& item = it->second;
            walk(item.parts, below, item.readTo);
            item.readTo = below;
            item.relink();
        }
        ItemParts& item = it->second;
        const size_t n = size_t(
            std::lower_bound(item.parts.begin(), item.parts.end(), below,
                             [](const LinePart& p, int row) { return p.gyo < row; }) -
            item.parts.begin());
        const Sums& above = item.sumBefore(n);
        for (size_t i = 0; i < sums.size(); ++i) sums[i] += above[i];
        for (size_t i : item.links) {
            if (i >= n) break;
            const LinePart& p = item.parts[i];
            links.push_back({p.link, p.q, p.g});
        }
    } else {
        walk(walked, below);
        for (const LinePart& p : walked) {
            if (p.gyo >= below) break;
            if (p.link) links.push_back({p.link, p.q, p.g});
            for (size_t i = 0; i < sums.size(); ++i) sums[i] += p.sums[i];
        }
    }
    const int kinHa = dbm.KinHa();
    for (const Link& link : links) {
        if (path.contains(link.code)) continue;
        Sums child{};
        const auto key = std::make_tuple(rule.cd1, rule.cd2, link.code);
        if (gChildCache && gChildCache->count(key)) {
            child = gChildCache->at(key);
        } else {
            rangeSums(dbm, rule, mis, link.code, kChildRows, child, path);
            if (gChildCache) gChildCache->emplace(key, child);
        }
        auto round = [kinHa](double v) { return RoundAmount(kinHa, 0, Currency::fromDouble(v)); };
        sums[0] += round(link.q * child[0]);
        sums[1] += round((gGSyori == 1 ? link.g : link.q) * child[1]);
        sums[2] += link.q * child[2];
        sums[3] += link.g * child[3];
        sums[4] += link.q * child[4];
        sums[5] += link.g * child[5];
    }
    path.remove(kouNo);
}

// The values the formula letters stand for.
struct Letters {
    db::Table* line = nullptr;
    std::array<double, 5> roumu{};  // E to I
    double rate = 0;                // J
    Sums hani{};                    // K to P
    std::array<double, kMaxSlots> groups{};
    int slotsUsed = 0;
};

[[noreturn]] void notANumber(QStringView text) {
    throw AppError(InvalidFloatText(text.toString()));
}

double lineValue(const Letters& v, const QString& field) {
    return GetFieldFloat(v.line->FieldByName(field));
}

double factorValue(const Letters& v, QStringView factor) {
    const QChar c = factor.front();
    switch (c.unicode()) {
        case u'A':
            return lineValue(v, u"fMasTan"_s);
        case u'B':
            return lineValue(v, u"fMasGen"_s);
        case u'C':
            return lineValue(v, u"fMKake1"_s);
        case u'D':
            return lineValue(v, u"fMKake2"_s);
        case u'E':
        case u'F':
        case u'G':
        case u'H':
        case u'I':
            return v.roumu[size_t(c.unicode() - u'E')];
        case u'J':
            return v.rate;
        case u'K':
        case u'L':
        case u'M':
        case u'N':
        case u'O':
        case u'P':
            return v.hani[size_t(c.unicode() - u'K')];
        case u'Q':
            return lineValue(v, u"fMKake3"_s);
        case u'R':
            return lineValue(v, u"fMKake4"_s);
        case u'S':
            return lineValue(v, u"fMKake5"_s);
        case u'V':
            return lineValue(v, u"fTeiTan"_s);
        case u'Z': {
            const int slot = factor.size() > 1 ? factor[1].digitValue() : -1;
            if (slot < 0 || slot >= v.slotsUsed) notANumber(factor);
            return v.groups[size_t(slot)];
        }
        default:
            break;
    }
    bool ok = false;
    const double d = factor.toDouble(&ok);
    if (!ok || !std::isfinite(d)) notANumber(factor);
    return d;
}

double KeiSikiFlat(const Letters& v, QStringView text) {
    return EvalFlatFormula(
        text, [&v](QStringView factor) { return factorValue(v, factor); }, u"0 による除算."_s);
}

// Parenthesised groups, innermost first, into the slots Z0..Z9; then the whole text.
double evaluate(Letters& v, QString text) {
    v.slotsUsed = 0;
    for (;;) {
        const qsizetype close = text.indexOf(u')');
        if (close < 0) break;
        const qsizetype open = text.lastIndexOf(u'(', close);
        if (open < 0 || v.slotsUsed >= kMaxSlots) notANumber(text);
        v.groups[size_t(v.slotsUsed)] =
            KeiSikiFlat(v, QStringView(text).sliced(open + 1, close - open - 1));
        text.replace(open, close - open + 1, u'Z' + QString::number(v.slotsUsed));
        ++v.slotsUsed;
    }
    if (text.contains(u'(')) notANumber(text);
    if (text.isEmpty()) return 0;
    return KeiSikiFlat(v, text);
}

double headerNumber(db::Table& ken, const QString& field) {
    return GetFieldFloat(ken.FieldByName(field));
}

int roundingPosition(TFrmDbm& dbm, const QString& field, double value) {
    db::Field& f = dbm.TblKis.FieldByName(field);
    if (f.IsNull() || f.AsString().trimmed().isEmpty()) return dbm.GetTankaHasu(value);
    const QChar first = f.AsString().trimmed().front();
    return first.isDigit() ? first.digitValue() : -1;
}

// The labour factor that "T" stands for: 1 to 5; a cancelled question counts as the first.
int chooseFactor(db::Table& line, bool fromTblMei4, const QString& formula) {
    return FukuFactorOf(line, formula, fromTblMei4 ? 4 : 0).value_or(1);
}

}  // namespace

void TFrmDbm::KeiSikiHaniSub(const QString& tMisNo, int tKouNo, int tGyoNo, double (&HaniValue)[6],
                             double tMsu, double tGSu) {
    (void)tMsu;
    (void)tGSu;
    const RangeRule rule = readRule(*this);
    const db::TableScope mei(TblMei, {});
    Sums sums{};
    QSet<int> path;
    rangeSums(*this, rule, tMisNo, tKouNo, tGyoNo, sums, path);
    for (size_t i = 0; i < sums.size(); ++i) HaniValue[i] += sums[i];
}

void TFrmDbm::keiSikiCalc(const QString& tMisNo, int tKouNo, int tGyoNo, db::Table& tTbl,
                          db::Table* header) {
    const db::TableScope ken(TblKen);
    if (!TblKen.Locate(u"fMisNo"_s, {tMisNo})) return;
    const QString siki1 = TblKis.FieldByName(u"fSiki1"_s).AsString().trimmed();
    const QString siki2 = TblKis.FieldByName(u"fSiki2"_s).AsString().trimmed();

    int factor = 0;
    const QString withT = siki1.contains(u'T') ? siki1 : siki2.contains(u'T') ? siki2 : QString();
    if (!withT.isEmpty()) factor = chooseFactor(tTbl, &tTbl == &TblMei4, withT);

    Letters v;
    v.line = &tTbl;
    static const QString kRangeLetters = u"KLMNOP"_s;
    auto usesRanges = [](const QString& s) {
        for (QChar c : s)
            if (kRangeLetters.contains(c)) return true;
        return false;
    };
    if (usesRanges(siki1) || usesRanges(siki2)) {
        double hani[6] = {};
        KeiSikiHaniSub(tMisNo, tKouNo, tGyoNo, hani, 1, 1);
        std::copy(std::begin(hani), std::end(hani), v.hani.begin());
    }

    // Header values come from the header as the window holds it when there is one, the data
    // module's own header row otherwise; tax rate and rounding always from the data module's row.
    db::Table* held = shownHeader(tMisNo, header);
    db::Table& shown = held ? *held : TblKen;
    for (int i = 0; i < 5; ++i)
        v.roumu[size_t(i)] = headerNumber(shown, u"fRoumu"_s + QString::number(i + 1));
    v.rate = headerNumber(shown, u"fTRitsu"_s) / 100;
    const int hasu = int(headerNumber(shown, u"fHasu"_s));
    const int zHasu = int(headerNumber(TblKen, u"fZHasu"_s));
    const double zRitsu = headerNumber(TblKen, u"fZRitsu"_s);

    static const QString kLetterOf = u"CDQRS"_s;
    auto prepared = [&](const QString& siki) {
        QString text = siki.isEmpty() ? u"0"_s : siki;
        if (factor) text.replace(u'T', kLetterOf[factor - 1]);
        return text;
    };

    double price = evaluate(v, prepared(siki1));
    price = RoundUnitPrice(hasu, roundingPosition(*this, u"fMaru1"_s, price), gTanSyo, price);
    SetFieldCurrency(tTbl.FieldByName(u"fSouTan"_s),
                     Currency::fromDouble(RoundAmount(
                         zHasu, gTanSyo, Currency::fromDouble(price * (100 + zRitsu) / 100))));
    SetFieldCurrency(tTbl.FieldByName(u"fMTan"_s), Currency::fromDouble(price));

    double cost = evaluate(v, prepared(siki2));
    cost = RoundUnitPrice(hasu, roundingPosition(*this, u"fMaru2"_s, cost), gTanSyo, cost);
    SetFieldCurrency(tTbl.FieldByName(u"fMGen"_s), Currency::fromDouble(cost));
}

void TFrmDbm::KeiSikiPageCalc(const QString& tMisNo, int tKouNo, int tGyoNo, int SaiSW,
                              db::Table* header) {
    const db::TableScope ken(TblKen);
    SetKingakuHasu(tMisNo);
    const db::TableScope kis(TblKis, {}), mei4(TblMei4, u"MeiIX4"_s);
    const bool full = SaiSW == 1;
    TblMei4.SetRange({tMisNo, tKouNo, full ? kGyoKeisiki : kGyoJido}, {tMisNo, tKouNo, kGyoJido});
    // A post that moves its item's totals by the change notes the rows' changes too.
    ItemDelta* const delta =
        mItemDelta && mItemDelta->isItem(tMisNo, tKouNo) ? mItemDelta : nullptr;
    // The full recalculation's walk saw every line of the item with a whole row number.
    ChildCacheScope cache(delta && delta->lineRanges() ? tKouNo : -1);

    auto round = [this](double v) {
        return Currency::fromDouble(RoundAmount(mKinHa, 0, Currency::fromDouble(v)));
    };
    for (TblMei4.First(); !TblMei4.Eof(); TblMei4.Next()) {
        const int gyo = gyoOf(TblMei4);
        if (gyo <= tGyoNo) continue;
        qint64 code = 0;
        if (!readCode(TblMei4.FieldByName(u"fHinCD"_s).AsString(), code)) continue;
        if (!TblKis.FindKey({TblMei4.FieldByName(u"fHinsyu"_s).AsInteger(), code})) continue;
        const int keiKu = TblKis.FieldByName(u"fKeiKu"_s).AsInteger();
        if (!(keiKu == 3 || (full && keiKu == 2))) continue;

        const LineShare before = delta ? delta->shareAt(gyo) : LineShare{};
        TblMei4.Edit();
        keiSikiCalc(tMisNo, tKouNo, gyo, TblMei4, header);
        db::Field& kin = TblMei4.FieldByName(u"fKin"_s);
        db::Field& souKin = TblMei4.FieldByName(u"fSouKin"_s);
        db::Field& teiKin = TblMei4.FieldByName(u"fTeiKin"_s);
        db::Field& gen = TblMei4.FieldByName(u"fGen"_s);
        std::vector<db::Field*> computed;
        const db::Field& msu = TblMei4.FieldByName(u"fMSu"_s);
        const db::Field& gsu = TblMei4.FieldByName(u"fGSu"_s);
        const bool hasMsu = !msu.AsString().trimmed().isEmpty();
        const bool hasGsu = !gsu.AsString().trimmed().isEmpty();
        if (hasMsu) {
            const double q = GetFieldFloat(msu);
            SetFieldCurrency(kin, round(q * GetFieldFloat(TblMei4.FieldByName(u"fMTan"_s))));
            SetFieldCurrency(souKin, round(q * GetFieldFloat(TblMei4.FieldByName(u"fSouTan"_s))));
            SetFieldCurrency(teiKin, round(q * GetFieldFloat(TblMei4.FieldByName(u"fTeiTan"_s))));
            computed = {&kin, &souKin, &teiKin};
        }
        const double unitCost = GetFieldFloat(TblMei4.FieldByName(u"fMGen"_s));
        if (gGSyori == 1 && hasGsu) {
            SetFieldCurrency(gen, round(GetFieldFloat(gsu) * unitCost));
            computed.push_back(&gen);
        } else if (gGSyori == 2 && hasMsu) {
            SetFieldCurrency(gen, round(GetFieldFloat(msu) * unitCost));
            computed.push_back(&gen);
        }
        const QString unit = TblMei4.FieldByName(u"fTani"_s).AsString().trimmed();
        if (mTaniPer == 1 && (unit == u"%"_s || unit == u"％"_s))
            for (db::Field* f : computed) SetFieldCurrency(*f, round(GetFieldFloat(*f) / 100));
        KeihiSetMod(TblMei4);
        TblMei4.Post();
        if (delta) delta->note(gyo, before, delta->shareAt(gyo));
        UpdateCachedPart(tKouNo, TblMei4);
    }
}

}  // namespace qe
