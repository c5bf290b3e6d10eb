// The material summary. The lines are read once in kind, code, price and name order; the
// link quantities are walked once per construction item, not once per line.
#include "data/ZaiSummary.h"

#include <QHash>
#include <QSet>

#include "data/CalcFields.h"
#include "data/LinkWalk.h"
#include "data/MeisaiCalc.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/Database.h"
#include "db/Projection.h"
#include "db/TableScope.h"
#include "platform/FloatFormat.h"

namespace qe {

namespace {

// Line fields the print copy takes over as they are stored; fMasTan goes to fSouTan.
const char16_t* const kCopied[] = {u"fKouNo",  u"fGyoNo", u"fHinCD", u"fGyoKu", u"fHinsyu",
                                   u"fHinban", u"fMei",   u"fMSu",   u"fGSu",   u"fTani",
                                   u"fMTan",   u"fMGen",  u"fKin",   u"fGen",   u"fKake1",
                                   u"fKake",   u"fHatCD", u"fBikou", u"fBikou2"};
constexpr int kCopiedCount = int(std::size(kCopied));

// One estimate line that passed the filters of readLines. The lines stay in index order, because
// rows, kinds and groups are found as runs of neighbours.
struct Line {
    int kouNo = 0;
    QString hinCD;
    int code = 0;  // fHinCD as a whole number (0 when it is none)
    int gyoKu = 0;
    int hinsyu = 0;
    QString mei, tani, hinban, expCD1, expCD2;
    double msu = 0, gsu = 0;  // the line's own quantities
    Currency mtan, mgen, kin, gen, teiKin;
    double masTan = 0, masGen = 0, kake = 0, teiTan = 0;
    int hatCD = 0;
    std::array<QVariant, kCopiedCount + 1> copy;  // kCopied, then fMasTan
    int gridRow = 0;                              // fOverP1
};

Currency toCurrency(double v) {
    return Currency::fromDouble(v);
}
// The product goes through Currency first, so the rounding mode works on that value and not on the
// raw double.
Currency roundAmount(int mode, double v) {
    return toCurrency(RoundAmount(mode, 0, toCurrency(v)));
}
QString plain(Currency c) {
    return c.toString();
}

// Such lines carry their whole value in the price: rowEnd joins them whatever they cost, and
// itemRow shows their sum as one unit.
bool isLumpSumLine(const Line& l) {
    return l.msu == 1 && l.gsu == 1 && l.tani.trimmed() == u"式"_s;
}

// The rows as a string grid sees them: writing puts a row at the current position (over what
// was there), taking the next row moves on.
class RowCursor {
  public:
    void put(ZaiRow row) {
        if (size_t(mAt) >= mRows.size()) mRows.resize(size_t(mAt) + 1);
        mRows[size_t(mAt)] = std::move(row);
        mLast = std::max(mLast, mAt);
    }
    // Only moves the position. A row comes into being when put() writes it, so a trailing next()
    // adds nothing.
    void next() { ++mAt; }
    int at() const { return mAt; }
    // The row must have been put already. A later put() may move the vector's contents, so
    // buildRows keeps positions and not references.
    ZaiRow& row(int i) { return mRows[size_t(i)]; }
    std::vector<ZaiRow> take() {
        mRows.resize(size_t(mLast + 1));
        return std::move(mRows);
    }

  private:
    std::vector<ZaiRow> mRows;
    int mAt = 0;
    int mLast = -1;
};

ZaiRow totalsRow(ZaiRowKind kind, const QString& name, const ZaiSums& sums) {
    ZaiRow r;
    r.kind = kind;
    r.name = name;
    r.hasSums = true;
    r.sums = sums;
    return r;
}

// Each slot is three texts: amount, cost and their difference. run() sizes classTotals at 24 for
// slot 0 (material) and slots 1 to 7 (expense classes); class 4 fills texts 12 to 14.
void setSlot(QStringList& list, int slot, const ZaiSums& s) {
    list[slot * 3] = plain(s.kin);
    list[slot * 3 + 1] = plain(s.gen);
    list[slot * 3 + 2] = plain(s.kin - s.gen);
}

// One pass over one estimate, in steps that feed each other: items, then the lines that take part,
// then the grid rows, then the print copy and labels. run() moves the result out, so an object
// serves a single call.
class Summary {
  public:
    Summary(TFrmDbm& dbm, const ZaiRequest& req) : mDbm(dbm), mReq(req) {}
    ZaiSummaryResult run();

  private:
    void readItems();
    void readLines();
    bool itemTakesPart(int kouNo);
    void multiplier(int kouNo, double& m, double& g);
    QString kindName(int kind);
    QString supplierName(int code);
    ZaiRow itemRow(size_t first, size_t end);
    size_t rowEnd(size_t first, size_t kindEnd) const;
    void buildRows();
    void writePrintCopy();
    void labels();

    TFrmDbm& mDbm;
    // Held by reference, so the request has to outlive the run.
    const ZaiRequest& mReq;
    ZaiClassRanges mClasses;
    std::vector<Line> mLines;
    QSet<int> mChosen;
    QHash<int, bool> mTakesPart;
    QHash<int, std::pair<double, double>> mMultipliers;
    // Read once: each item's parent, and the quantities of each item's link line.
    QHash<int, int> mParents;
    QHash<int, int> mFlags;  // fFLG: 0 when the item is out of use
    QHash<int, std::pair<double, double>> mLinks;  // the first link line of each item
    QHash<std::pair<int, int>, std::pair<double, double>> mParentLinks;  // by (line's item, code)
    QHash<int, QString> mKindNames, mSupplierNames;
    RowCursor mGrid;
    ZaiSummaryResult mOut;
};

ZaiSummaryResult Summary::run() {
    mOut.classTotals = QStringList(24, QString());
    for (const QString& s : mReq.cond.ZaiKNos) mChosen.insert(s.trimmed().toInt());
    mClasses = ZaiClassRanges::Load(mDbm);
    // Comes before the early return below, so it also happens for an estimate that yields no
    // lines.
    if (!mReq.printKey.isEmpty()) mDbm.DeletePrtMeiFile(mReq.printKey);
    // Has to precede readLines, whose itemTakesPart looks up the flags and parents read here.
    readItems();
    readLines();
    // Without lines there are no rows or labels, and the 24 class texts stay empty.
    if (mLines.empty()) return std::move(mOut);
    buildRows();
    mOut.rows = mGrid.take();
    mOut.lines = int(mLines.size());
    // Only after buildRows, since the grid row stored with each copied line is set while the rows
    // are built.
    if (!mReq.printKey.isEmpty()) writePrintCopy();
    labels();
    return std::move(mOut);
}

// When items were chosen, membership alone decides and neither flags nor ancestors are looked at.
// Otherwise item 0 takes part, and other items are checked once and remembered.
bool Summary::itemTakesPart(int kouNo) {
    if (!mReq.cond.ZaiKNos.isEmpty()) return mChosen.contains(kouNo);
    if (kouNo == 0) return true;
    if (auto it = mTakesPart.constFind(kouNo); it != mTakesPart.cend()) return *it;
    // In use, and no ancestor out of use (as SetKouFlgAllSub walks them), from the items read
    // once.
    const auto inUse = [this](int no) {
        const auto f = mFlags.constFind(no);
        // An item without a record counts as out of use.
        return f != mFlags.cend() && *f != 0;
    };
    bool ok = inUse(kouNo);
    if (ok) {
        QSet<int> visited;
        // The visited set ends the walk if the parents form a circle. An ancestor without a record
        // ends it too, but does not exclude the item. For item 5 under 3 under 0, item 3 is
        // checked and its parent 0 stops the walk.
        for (int p = mParents.value(kouNo); !visited.contains(p);) {
            visited.insert(p);
            if (!mFlags.contains(p)) break;
            if (!inUse(p)) {
                ok = false;
                break;
            }
            const int parent = mParents.value(p);
            if (p == 0 || parent == 0) break;
            p = parent;
        }
    }
    mTakesPart.insert(kouNo, ok);
    return ok;
}

// Gives the two factors by which a line's own quantities are scaled because its item is linked
// into others. They start at 1 and are cached per item. Call it only after readLines has finished,
// as the link quantities come from the lines themselves.
void Summary::multiplier(int kouNo, double& m, double& g) {
    auto it = mMultipliers.constFind(kouNo);
    if (it == mMultipliers.cend()) {
        double mm = 1, gg = 1;
        WalkLinkQuantities(
            kouNo, mReq.cond.ZaiKNos.isEmpty() ? nullptr : &mChosen,
            [this](int item) -> std::optional<int> {
                const auto p = mParents.constFind(item);
                return p == mParents.cend() ? std::nullopt : std::optional<int>(*p);
            },
            [this](int item, int parent) -> std::optional<std::pair<double, double>> {
                // The link line that sits in the parent itself is preferred. If item 7 is linked
                // in item 2 with 3 and in item 4 with 5, parent 4 gets 5; a parent without such a
                // line gets the first one read for item 7.
                if (const auto p = mParentLinks.constFind({parent, item}); p != mParentLinks.cend())
                    return *p;
                if (const auto l = mLinks.constFind(item); l != mLinks.cend()) return *l;
                return std::nullopt;
            },
            mm, gg);
        it = mMultipliers.insert(kouNo, {mm, gg});
    }
    m = it->first;
    g = it->second;
}

// A kind that is not found is remembered with an empty name, so it is not looked up again.
QString Summary::kindName(int kind) {
    if (auto it = mKindNames.constFind(kind); it != mKindNames.cend()) return *it;
    QString name;
    {
        const db::TableScope hsy(mDbm.TblHsy, {});
        if (mDbm.TblHsy.FindKey({kind})) name = mDbm.TblHsy.FieldByName(u"fMei"_s).AsString();
    }
    mKindNames.insert(kind, name);
    return name;
}

QString Summary::supplierName(int code) {
    // Code 0 means no supplier, so the table is not searched.
    if (code == 0) return {};
    if (auto it = mSupplierNames.constFind(code); it != mSupplierNames.cend()) return *it;
    QString name;
    {
        const db::TableScope hat(mDbm.TblHat, {});
        if (mDbm.TblHat.FindKey({code})) name = mDbm.TblHat.FieldByName(u"fMei"_s).AsString();
    }
    mSupplierNames.insert(code, name);
    return name;
}

void Summary::readItems() {
    db::Projection t(mDbm.DbPrv, mDbm.TblKbn.TableName(), {},
                     {u"fKouNo"_s, u"fOKouNo"_s, u"fFLG"_s});
    // The same number as lower and upper bound limits the scan to this estimate.
    t.Scan({mReq.misNo}, {mReq.misNo});
    while (t.Next()) {
        mParents.insert(t.Integer(0), t.Integer(1));
        mFlags.insert(t.Integer(0), t.Integer(2));
    }
}

void Summary::readLines() {
    // The columns read, by position: the summary's own, then the print copy's.
    enum Col {
        cKouNo, cHinCD, cGyoKu, cHinsyu, cMei, cTani, cHinban, cExp1, cExp2, cMSu, cGSu, cMTan,
        cMGen, cKin, cGen, cTeiKin, cMasTan, cMasGen, cKake, cTeiTan, cHatCD, cCopied
    };
    // The names must keep the order of Col, because the cells are read by position. The print
    // copy's fields start at cCopied, so some fields are read twice.
    QStringList columns;
    for (const char16_t* name :
         {u"fKouNo", u"fHinCD", u"fGyoKu", u"fHinsyu", u"fMei", u"fTani", u"fHinban", u"fExpCD1",
          u"fExpCD2", u"fMSu", u"fGSu", u"fMTan", u"fMGen", u"fKin", u"fGen", u"fTeiKin",
          u"fMasTan", u"fMasGen", u"fKake", u"fTeiTan", u"fHatCD"})
        columns << QString::fromUtf16(name);
    const bool printCopy = !mReq.printKey.isEmpty();
    if (printCopy)
        for (const char16_t* name : kCopied) columns << QString::fromUtf16(name);
    // The index order is relied on later: rowEnd and buildRows join only adjacent lines and expect
    // the expense kinds last.
    db::Projection t(mDbm.DbPrv, mDbm.TblMei.TableName(), u"MeiIX5"_s, columns);
    t.Scan({mReq.misNo}, {mReq.misNo});
    const auto text = [&t](int col) { return t.Text(col); };
    // As GetFieldFloat: null and blank texts are 0.
    const auto number = [&t](int col) { return t.IsBlank(col) ? 0.0 : t.Float(col); };
    {
        // Room for every line at once: a line is large, and growing would move them all.
        const db::TableScope mei(mDbm.TblMei, u"MeiIX5"_s);
        mDbm.TblMei.SetRange({mReq.misNo}, {mReq.misNo});
        mLines.reserve(size_t(mDbm.TblMei.RecordCount()));
    }

    while (t.Next()) {
        // Links are noted before any filter, because a link line's quantities are needed even
        // though the line itself is skipped below. Where a link repeats, the first line read is
        // kept.
        if (const int link = LinkCode(text(cHinCD))) {
            const std::pair<double, double> q{number(cMSu), number(cGSu)};
            if (!mLinks.contains(link)) mLinks.insert(link, q);
            const std::pair<int, int> key{t.Integer(cKouNo), link};
            if (!mParentLinks.contains(key)) mParentLinks.insert(key, q);
        }
        const int gyoKu = t.Integer(cGyoKu);
        // Priced lines and unit-price texts; tax, subtotal, comment, name and payment rows
        // are not materials.
        if (!IsPricedKind(gyoKu) && gyoKu != kGyoTanStr) continue;
        const int hinsyu = t.Integer(cHinsyu);
        if (hinsyu < 1 || hinsyu > 9999) continue;
        const QString hinCD = text(cHinCD);
        // A link line stands for the lines of its item, which are summed themselves.
        if (IsLinkCode(hinCD)) continue;
        const int hatCD = t.Integer(cHatCD);
        // A requested supplier of 0 lets lines of every supplier through.
        if (mReq.hatCD != 0 && hatCD != mReq.hatCD) continue;
        const int kouNo = t.Integer(cKouNo);
        if (!itemTakesPart(kouNo)) continue;

        Line& l = mLines.emplace_back();
        l.kouNo = kouNo;
        l.hinCD = hinCD;
        l.code = LineCodeNumber(hinCD);
        l.gyoKu = gyoKu;
        l.hinsyu = hinsyu;
        l.mei = text(cMei);
        l.tani = text(cTani);
        l.hinban = text(cHinban);
        l.expCD1 = text(cExp1);
        l.expCD2 = text(cExp2);
        l.msu = number(cMSu);
        l.gsu = number(cGSu);
        l.mtan = t.Amount(cMTan);
        l.mgen = t.Amount(cMGen);
        l.kin = t.Amount(cKin);
        l.gen = t.Amount(cGen);
        l.teiKin = t.Amount(cTeiKin);
        l.masTan = number(cMasTan);
        l.masGen = number(cMasGen);
        l.kake = number(cKake);
        l.teiTan = number(cTeiTan);
        l.hatCD = hatCD;
        if (printCopy) {
            // Slot i holds field kCopied[i], the order in which writePrintCopy stores the values;
            // the extra last slot is fMasTan.
            for (int i = 0; i < kCopiedCount; ++i) l.copy[size_t(i)] = t.Value(cCopied + i);
            l.copy[kCopiedCount] = t.Value(cMasTan);
        }
    }
}

// One past the last line that joins the row starting at first.
size_t Summary::rowEnd(size_t first, size_t kindEnd) const {
    const Line& a = mLines[first];
    const ZaiConditions& c = mReq.cond;
    // Lines with this one code are never joined: each gets a row of its own.
    if (c.ZaiCD1 != 0 && a.code == c.ZaiCD1) return first + 1;
    const bool lump = isLumpSumLine(a);
    const bool master = c.Zai2FLG == 1;
    // With master prices in force, a line of kind kGyoFuku is compared by its master price and
    // cost, the same pair itemRow calculates with; other lines use their own.
    auto price = [master](const Line& l) {
        return master && l.gyoKu == kGyoFuku ? std::pair{toCurrency(l.masTan), toCurrency(l.masGen)}
                                             : std::pair{l.mtan, l.mgen};
    };
    size_t e = first + 1;
    for (; e < kindEnd; ++e) {
        const Line& b = mLines[e];
        if (b.hinCD != a.hinCD) break;
        // A lump-sum start takes further lump-sum lines at any price, say 1000, 2500 and 500.
        // Otherwise both price and cost must equal those of the first line.
        if (lump ? !isLumpSumLine(b) : price(b) != price(a)) break;
        // Differing names split a row only when the conditions ask for it.
        if (c.ZaiMFlg == 1 && b.mei != a.mei) break;
    }
    return e;
}

// Builds one row from the lines first to end - 1, of which there must be at least one. Names,
// codes and units come from the first line; quantities and amounts run over all of them. It also
// marks the lines with the cursor's position, so call it before the row is put. Modes that show no
// item rows still call it for the sums.
ZaiRow Summary::itemRow(size_t first, size_t end) {
    const Line& a = mLines[first];
    const int kinHa = mReq.kinHa;
    const bool costQty = mReq.gSyori == 1;
    const bool master = mReq.cond.Zai2FLG == 1;
    const bool percent = mReq.taniPer == 1 && IsPercentUnit(a.tani);
    const bool lump = isLumpSumLine(a);

    ZaiRow r;
    r.kind = ZaiRowKind::Item;
    r.code = a.hinCD;
    r.name = a.mei;
    r.tani = a.tani;
    r.masTan = a.masTan;
    r.masGen = a.masGen;
    r.hinban = a.hinban;
    r.expCD1 = a.expCD1;
    r.expCD2 = a.expCD2;
    r.teiTan = a.teiTan;
    r.hatCD = a.hatCD;
    r.hatMei = supplierName(a.hatCD);
    r.hinsyu = a.hinsyu;
    r.lumpSum = lump;
    r.hasSums = true;
    r.lineCount = int(end - first);

    Currency p, c;
    for (size_t i = first; i < end; ++i) {
        Line& l = mLines[i];
        double m = 1, g = 1;
        multiplier(l.kouNo, m, g);
        const double q = l.msu * m, gq = l.gsu * g;
        const bool fuku = master && l.gyoKu == kGyoFuku;
        p = fuku ? toCurrency(l.masTan) : l.mtan;
        c = fuku ? toCurrency(l.masGen) : l.mgen;
        Currency kin, gen;
        // If the links leave both quantities as they were, the line's stored amounts stand, which
        // keeps any that differ from quantity times price. Only lines on master prices are
        // calculated anew here.
        if (q == l.msu && gq == l.gsu) {
            kin = fuku ? roundAmount(kinHa, l.msu * l.masTan) : l.kin;
            // With costQty the cost follows the second quantity, while the amount stays on the
            // first.
            gen = fuku ? roundAmount(kinHa, (costQty ? l.gsu : l.msu) * l.masGen) : l.gen;
        } else {
            // A percent unit makes the quantity hundredths: quantity 10, factor 2 and price 500
            // give 20 * 500 / 100 = 100, against 10000 for another unit.
            kin = roundAmount(kinHa, q * p.toDouble() / (percent ? 100 : 1));
            gen = roundAmount(kinHa, c.toDouble() * (costQty ? gq : q));
            // The cost is rounded before the division and again after it, unlike the amount, which
            // is rounded once.
            if (percent) gen = roundAmount(kinHa, gen.toDouble() / 100);
        }
        r.msu += q;
        r.gsu += gq;
        r.sums.kin += kin;
        r.sums.gen += gen;
        // Each line's hours are rounded before they are added, so the total is a sum of rounded
        // figures.
        r.sums.hours +=
            toCurrency(RoundAmount(1, 4, toCurrency((mReq.cond.Zai1FLG == 1 ? gq : q) * l.kake)));
        r.sums.teiKin += l.teiKin;
        // The cursor counts from 0 and the grid's data rows from 1.
        l.gridRow = mGrid.at() + 1;
    }
    // Shown as one unit priced at the sum: 1000, 2500 and 500 become quantity 1 at 4000.
    if (lump) {
        r.msu = r.gsu = 1;
        r.tan = r.sums.kin;
        r.gen = r.sums.gen;
    } else {
        // p and c are left over from the last line; that is enough, because rowEnd joined only
        // lines with equal prices here.
        r.tan = p;
        r.gen = c;
        // A joined row is priced from its total quantity, so that quantity times price agrees with
        // the amount shown. Two lines of 0.5 at 101 come to 101, where a mode that cuts to whole
        // units would have added 50 and 50. A single line keeps the amounts found above.
        if (r.lineCount > 1) {
            r.sums.kin = roundAmount(kinHa, r.msu * p.toDouble() / (percent ? 100 : 1));
            r.sums.gen = roundAmount(kinHa, c.toDouble() * (costQty ? r.gsu : r.msu));
            if (percent) r.sums.gen = roundAmount(kinHa, r.sums.gen.toDouble() / 100);
        }
    }
    return r;
}

// Walks the lines in nested runs: group (kind / 100), kind, then row. Kind 1203 falls under group
// 12 with heading 1200. Every row's sums go into the kind, group and overall totals in each mode;
// the mode only decides which rows are put and whether the cursor moves on. Where it stays, the
// next put replaces the row.
void Summary::buildRows() {
    const ZaiMode mode = mReq.mode;
    const size_t n = mLines.size();
    auto groupOf = [this](size_t i) { return mLines[i].hinsyu / 100; };
    auto classOf = [this, n](size_t i) {
        // Past the last line the class is 9, which GetBunruiNo never returns, so the last expense
        // class is closed as well.
        return i < n ? GetBunruiNo(mClasses, mLines[i].code) : 9;
    };
    // Expense lines (group 99) come last: the index orders by kind, and kinds stop at 9999.
    ZaiSums all, material, expense;
    bool lastWasExpense = false;

    for (size_t i = 0; i < n;) {
        const int group = groupOf(i);
        const bool isExpense = group == 99;
        size_t groupEnd = i;
        while (groupEnd < n && groupOf(groupEnd) == group) ++groupEnd;

        // Remembered because the modes without group total rows write the group's sums back into
        // the heading once its lines are summed.
        const int headingRow = mGrid.at();
        ZaiRow heading;
        heading.kind = ZaiRowKind::Heading;
        heading.code = QString::number(group * 100);
        heading.name = kindName(group * 100);
        if (mode == ZaiMode::HinDai && isExpense) heading.code.clear();
        mGrid.put(heading);
        // If the group starts with its own round kind, such as 1200, the cursor stays and the
        // kind's row replaces the heading, so 1200 appears once. In HinDai mode it stays as well:
        // material moves on after its sums are in, while the first class subtotal takes the place
        // of the expense heading.
        if (mode != ZaiMode::HinDai && mLines[i].hinsyu % 100 != 0) mGrid.next();

        ZaiSums groupSums, classSums;
        int currentClass = isExpense ? classOf(i) : 0;
        for (size_t k = i; k < groupEnd;) {
            const int kind = mLines[k].hinsyu;
            size_t kindEnd = k;
            while (kindEnd < groupEnd && mLines[kindEnd].hinsyu == kind) ++kindEnd;
            int kindRow = -1;
            if (mode != ZaiMode::HinDai) {
                ZaiRow kr;
                kr.kind = kind % 100 == 0 ? ZaiRowKind::Heading : ZaiRowKind::Kind;
                kr.code = QString::number(kind);
                kr.name = kindName(kind);
                if (mode == ZaiMode::Hinsyu && isExpense) kr.code.clear();
                kindRow = mGrid.at();
                mGrid.put(kr);
                // In Hinsyu mode an expense kind's row stays under the cursor and is overwritten
                // by the next kind or class subtotal.
                if (mode == ZaiMode::Meisai || !isExpense) mGrid.next();
            }
            ZaiSums kindSums;
            for (size_t m = k; m < kindEnd;) {
                const size_t e = rowEnd(m, kindEnd);
                ZaiRow row = itemRow(m, e);
                // Copied first, since the row may be moved into the grid below.
                const ZaiSums s = row.sums;
                if (mode == ZaiMode::Meisai) {
                    mGrid.put(std::move(row));
                    mGrid.next();
                }
                kindSums += s;
                groupSums += s;
                all += s;
                (isExpense ? expense : material) += s;
                if (isExpense) {
                    classSums += s;
                    // Looks at the class of the line after this row. The lines of a row share one
                    // code, so a class can change only between rows.
                    const int nextClass = classOf(e);
                    if (nextClass != currentClass) {
                        mGrid.put(totalsRow(ZaiRowKind::ClassSubtotal,
                                            ZaiClassLabel(mClasses, currentClass), classSums));
                        setSlot(mOut.classTotals, currentClass, classSums);
                        mGrid.next();
                        classSums = {};
                        currentClass = nextClass;
                    }
                }
                m = e;
            }
            // A round kind such as 1200 gets no total of its own; the group's sums stand at the
            // same heading.
            if (!isExpense && kind % 100 != 0) {
                if (mode == ZaiMode::Meisai) {
                    mGrid.put(totalsRow(ZaiRowKind::KindTotal, u"小　分　類  計"_s, kindSums));
                    mGrid.next();
                } else if (mode == ZaiMode::Hinsyu) {
                    mGrid.row(kindRow).hasSums = true;
                    mGrid.row(kindRow).sums = kindSums;
                }
            }
            k = kindEnd;
        }

        if (!isExpense) {
            if (mode == ZaiMode::Meisai) {
                mGrid.put(totalsRow(ZaiRowKind::GroupTotal, u"品  種  小  計"_s, groupSums));
                mGrid.next();
            } else {
                mGrid.row(headingRow).hasSums = true;
                mGrid.row(headingRow).sums = groupSums;
                if (mode == ZaiMode::HinDai) mGrid.next();
            }
            mOut.groupTotals << plain(groupSums.kin) << plain(groupSums.gen)
                             << plain(groupSums.kin - groupSums.gen);
            // True after the last material group, whether expenses follow or the lines end. With
            // expenses alone there is no material total, and slot 0 stays empty.
            if (groupEnd == n || groupOf(groupEnd) == 99) {
                mGrid.put(totalsRow(ZaiRowKind::MaterialTotal, u"材　料　費　小　計"_s, material));
                setSlot(mOut.classTotals, 0, material);
                mGrid.next();
            }
        }
        lastWasExpense = isExpense;
        i = groupEnd;
    }
    // The expense group is the last one, so the final group tells whether there were any expenses.
    if (lastWasExpense) {
        mGrid.put(totalsRow(ZaiRowKind::ExpenseTotal, u"経　費　合　計"_s, expense));
        mGrid.next();
    }
    mGrid.put(totalsRow(ZaiRowKind::GrandTotal, u"合　  　    計"_s, all));
    mOut.totalKin = all.kin;
    mOut.totalGen = all.gen;
}

// Appends one print record per line, not per grid row; fOverP1 tells which grid row the line went
// into. All records are committed together.
void Summary::writePrintCopy() {
    db::Table& t = mDbm.TblPMei;
    const db::TableScope pmei(t, {});
    db::Transaction tx(mDbm.DbPrv);
    // The fields are looked up once, before the loop, in the same order as Line::copy.
    std::array<db::Field*, kCopiedCount + 1> to{};
    for (int i = 0; i < kCopiedCount; ++i)
        to[size_t(i)] = &t.FieldByName(QString::fromUtf16(kCopied[i]));
    to[kCopiedCount] = &t.FieldByName(u"fSouTan"_s);
    db::Field& misNo = t.FieldByName(u"fMisNo"_s);
    db::Field& overP1 = t.FieldByName(u"fOverP1"_s);
    for (const Line& l : mLines) {
        t.Append();
        // The print key takes the place of the estimate number, so the records can be found by it.
        misNo.SetAsString(mReq.printKey);
        for (size_t i = 0; i < to.size(); ++i) to[i]->SetValue(l.copy[i]);
        overP1.SetAsInteger(l.gridRow);
        t.Post();
    }
    tx.Commit();
}

// Without chosen items the labels are "0" and the name from the estimate's own record; otherwise
// they describe the first chosen item, whose name stays empty if it is not found.
void Summary::labels() {
    if (mReq.cond.ZaiKNos.isEmpty()) {
        mOut.kouNoLabel = u"0"_s;
        const db::TableScope ken(mDbm.TblKen, {});
        mOut.kouNameLabel = mDbm.TblKen.FindKey({mReq.misNo})
                                ? mDbm.TblKen.FieldByName(u"fKMei"_s).AsString()
                                : QString();
        return;
    }
    mOut.kouNoLabel = mReq.cond.ZaiKNos.first().trimmed();
    const db::TableScope mei(mDbm.TblMei, u"MeiIX2"_s);
    if (mDbm.TblMei.FindKey({mReq.misNo, mOut.kouNoLabel}))
        mOut.kouNameLabel = mDbm.TblMei.FieldByName(u"fMei"_s).AsString();
}

}  // namespace

// The settings are numbered from 1 and stored under the same numbers, so slot 0 of ranges and
// bunMei is not filled.
ZaiClassRanges ZaiClassRanges::Load(TFrmDbm& dbm) {
    ZaiClassRanges r;
    for (int i = 1; i <= 14; ++i) {
        const QVariant s = dbm.SettingsField(u"fBunS"_s + QString::number(i));
        const QVariant e = dbm.SettingsField(u"fBunE"_s + QString::number(i));
        // A range with an empty bound holds no code, as the cost classes of a line read it.
        if (s.isValid() && e.isValid()) r.ranges[size_t(i)] = {true, s.toDouble(), e.toDouble()};
    }
    for (int i = 1; i <= 4; ++i)
        r.bunMei[size_t(i)] = dbm.SettingsField(u"fBunMei"_s + QString::number(i)).toString();
    return r;
}

// Tries the classes in the order of kOrder, each with two ranges, and the first hit wins. A code
// inside both range 3 and range 9 is therefore class 2, not 7. Both bounds belong to a range.
int GetBunruiNo(const ZaiClassRanges& r, double code) {
    struct Try {
        int bunrui, first, second, named;
    };
    static constexpr Try kOrder[] = {{1, 1, 2, 0},   {2, 3, 4, 0},   {3, 5, 6, 1}, {4, 7, 8, 2},
                                     {5, 11, 12, 3}, {6, 13, 14, 4}, {7, 9, 10, 0}};
    auto holds = [&r, code](int range) {
        const auto& g = r.ranges[size_t(range)];
        return g.set && g.start <= code && code <= g.end;
    };
    for (const Try& t : kOrder) {
        // Classes 3 to 6 count only when they have a name; otherwise their codes go on to the
        // later classes.
        if (t.named != 0 && r.bunMei[size_t(t.named)].isEmpty()) continue;
        if (holds(t.first) || holds(t.second)) return t.bunrui;
    }
    // A code in no usable range goes to class 5, even if that class has no name.
    return 5;
}

// Classes 3 to 6 take names 1 to 4. With an empty name the label is empty too, without the
// subtotal suffix.
QString ZaiClassLabel(const ZaiClassRanges& r, int bunrui) {
    auto named = [&r](int i) {
        return r.bunMei[size_t(i)].isEmpty() ? QString() : r.bunMei[size_t(i)] + u"　小　計"_s;
    };
    switch (bunrui) {
        case 1:
            return u"労　務　費　小　計"_s;
        case 2:
            return u"諸　経　費　小　計"_s;
        case 3:
            return named(1);
        case 4:
            return named(2);
        case 5:
            return named(3);
        case 6:
            return named(4);
        case 7:
            return u"そ　の　他　小　計"_s;
        default:
            return {};
    }
}

ZaiSummaryResult BuildZaiSummary(TFrmDbm& dbm, const ZaiRequest& request) {
    Summary s(dbm, request);
    return s.run();
}

QString ZaiProfitRate(Currency kin, Currency gen) {
    // A zero amount has no rate, and dividing by it is avoided. An amount of 1000 with a cost of
    // 750 gives 25.0.
    if (kin == Currency()) return u"0.0"_s;
    return FormatFloat(u"##0.0", (kin - gen).toDouble() / kin.toDouble() * 100);
}

// Lays a row out over the grid's 22 columns. Sums appear on any row that has them, but quantities,
// unit and prices only on item rows; BuildZaiChartData relies on cells 2 and 5 being empty to
// recognise headings.
QStringList ZaiRowCells(const ZaiRow& row) {
    QStringList c(22, QString());
    c[0] = row.code;
    c[1] = row.name;
    if (row.hasSums) {
        c[6] = FormatFloat(u"#,##0", row.sums.kin.toDouble());
        c[8] = FormatFloat(u"#,##0", row.sums.gen.toDouble());
        c[9] = FormatFloat(u"#,##0", (row.sums.kin - row.sums.gen).toDouble());
        c[10] = ZaiProfitRate(row.sums.kin, row.sums.gen);
        c[11] = FormatFloat(u"#,##0.0000", row.sums.hours.toDouble());
        c[18] = FormatFloat(u"#,##0", row.sums.teiKin.toDouble());
    }
    if (row.kind != ZaiRowKind::Item) return c;
    c[2] = FormatFloat(u"#,##0.###", row.msu);
    c[3] = FormatFloat(u"#,##0.###", row.gsu);
    c[4] = row.tani;
    c[5] = FormatFloat(u"#,##0.###", row.tan.toDouble());
    c[7] = FormatFloat(u"#,##0.###", row.gen.toDouble());
    c[12] = FormatFloat(u"#,##0.#", row.masTan);
    c[13] = FormatFloat(u"#,##0.#", row.masGen);
    c[14] = row.hinban;
    c[15] = row.expCD1;
    c[16] = row.expCD2;
    c[17] = FormatFloat(u"#,##0.#", row.teiTan);
    // Without a supplier both cells stay empty instead of showing 0.
    if (row.hatCD != 0) {
        c[19] = QString::number(row.hatCD);
        c[20] = row.hatMei;
    }
    c[21] = QString::number(row.hinsyu);
    return c;
}

}  // namespace qe
