// The full recalculation of an estimate from its lines, depth first through the construction
// items: each line from its inputs, then each item in the one order of RecomputeItem, with
// its totals written to its own row (the walk visits children first).
//
// An item's lines are read through a projection of the columns the line calculation uses and
// computed in memory; only values that differ from what the line holds are written, keyed by
// row inside one bulk write. A line the in-memory calculation does not cover (a compound price
// recalculated from its formula, an expense code, a value that is no number) goes through the
// cursor as before, so its results and its errors are the cursor's own.
// The same scan adds the lines up for the item's totals, from the values just computed.
#include <QSet>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/LineFields.h"
#include "data/MeisaiCalc.h"
#include "data/QETbl.h"
#include "data/QETbl_Share.h"
#include "data/TableLayouts.h"
#include "data/myLib50.h"
#include "db/BulkWrite.h"
#include "db/Projection.h"
#include "db/TableScope.h"
#include "platform/CurrencyAscii.h"
#include "platform/NumberText.h"

namespace qe {

namespace {

// The window as the engine sees it while the walk recomputes a line: the walk's own cursor is
// the current line (the compound-price formula reads the line it recomputes).
class WalkContext : public IEstimateContext {
  public:
    WalkContext(IEstimateContext& window, db::Table& line) : mWindow(window), mLine(line) {}
    QString misNo() const override { return mWindow.misNo(); }
    db::Table& TblKen() override { return mWindow.TblKen(); }
    db::Table& TblMei() override { return mLine; }
    db::Table& TblKbn() override { return mWindow.TblKbn(); }
    db::Table& TblMLog() override { return mWindow.TblMLog(); }
    QStringList ZaiKNos() const override { return mWindow.ZaiKNos(); }
    EstimateEditorState editorState() const override { return mWindow.editorState(); }
    std::vector<GridColumnState> gridColumns() const override { return mWindow.gridColumns(); }
    QString BackUpFName() const override { return mWindow.BackUpFName(); }

  private:
    IEstimateContext& mWindow;
    db::Table& mLine;
};

int truncatedOf(const db::Field& f) {
    return int(GetFieldFloat(f));
}

// The columns of a line the in-memory calculation reads. The first kWritable are those it
// may write: the amount run (fKin, fGen, then the cost classes), then the rest (a link line
// also takes its item's totals).
enum LineColumn : int {
    cRun = 0,  // .. cRun + kAmountFieldCount - 1
    cMTan = kAmountFieldCount,
    cSouTan,
    cSouKin,
    cTeiKin,
    cBuKin,
    cBuGen,
    cMGen,
    cTeiTan,
    cKake,
    cMasTan,
    cMasGen,
    cMKake1,
    cTanStr,
    cMKake4,
    cMKake5,
    kWritable,
    cHinCD = kWritable,
    cGyoNo,
    cGyoKu,
    cHinsyu,
    cMSu,
    cGSu,
    cTani,
    cRouTan,
    cRouGen,
    kLineColumns
};
constexpr int cKin = cRun, cGen = cRun + 1;
static_assert(kLineColumns <= 64, "one bit per column");
using ColumnMask = uint64_t;

struct LineLayout {
    QStringList names;
    bool alpha[kWritable] = {};
    int size[kWritable] = {};
};

const LineLayout& lineLayout() {
    static const LineLayout layout = [] {
        const db::TableDef& def = *Layout(u"M9MEISAI.DB");
        LineLayout l;
        const int start = AmountRunStart(def);
        for (int i = 0; i < kAmountFieldCount; ++i) l.names << def.fields[size_t(start + i)].name;
        l.names << u"fMTan"_s << u"fSouTan"_s << u"fSouKin"_s << u"fTeiKin"_s << u"fBuKin"_s
                << u"fBuGen"_s << u"fMGen"_s << u"fTeiTan"_s << u"fKake"_s << u"fMasTan"_s
                << u"fMasGen"_s << u"fMKake1"_s << u"fTanStr"_s << u"fMKake4"_s << u"fMKake5"_s
                << u"fHinCD"_s << u"fGyoNo"_s << u"fGyoKu"_s << u"fHinsyu"_s << u"fMSu"_s
                << u"fGSu"_s << u"fTani"_s << u"fRouTan"_s << u"fRouGen"_s;
        Q_ASSERT(l.names.size() == kLineColumns);
        for (int i = 0; i < kWritable; ++i) {
            const db::FieldDef& f = def.fields[size_t(def.fieldIndex(l.names[i]))];
            l.alpha[i] = f.type == db::FieldType::Alpha;
            l.size[i] = f.size;
        }
        return l;
    }();
    return layout;
}

// The line calls for the cursor: the in-memory calculation does not cover it.
struct NeedsCursor {};

// A value the calculation wrote into a line, held as the field would hold it: a text field
// gets the plain decimal text, a number field the double.
struct Written {
    bool text = false;
    double d = 0;
    QByteArray bytes;
};

using StoredType = db::Projection::StoredType;

// A stored value as Projection::Value gives it, for a test of its number: none for a value that
// is no number there (null, a flag, a text).
std::optional<double> valueNumber(const db::Projection& p, int col,
                                  const db::Projection::Stored& s) {
    if (s.type == StoredType::Real) return s.number;
    if (s.type != StoredType::Whole || p.ColumnType(col) == db::FieldType::Logical)
        return std::nullopt;
    return s.number;
}

// One line computed in memory from the row the projection stands on. Reads and writes follow
// the field rules of the cursor (GetFieldCurrency, GetFieldFloat, SetFieldCurrency), so that a
// value written and read again reads as the cursor would read it. Each column is taken from the
// row once, and converted here as the projection converts it; what only the projection's
// general conversions read (a number as text, a text that is no plain number) is left to them.
class LineInMemory {
  public:
    explicit LineInMemory(const db::Projection& p) : mP(p) {}

    bool isNull(int col) const { return !isSet(col) && stored(col).type == StoredType::Null; }
    bool isBlank(int col) const { return !isSet(col) && mP.IsBlank(col); }

    // Kept once read: the line's calculation, its share and its range part read the same
    // amounts.
    Currency amount(int col) const {
        const ColumnMask bit = ColumnMask(1) << col;
        if (mRead & bit) return mAmount[size_t(col)];
        const Currency v = readAmount(col);
        mAmount[size_t(col)] = v;
        mRead |= bit;
        return v;
    }
    // A column as its text; of those the calculation writes, only text fields.
    QString text(int col) const {
        if (isSet(col)) {
            const Written& w = mOut[size_t(col)];
            if (!w.text) throw NeedsCursor{};
            return QString::fromLatin1(w.bytes);
        }
        // The columns it only reads are read as text more than once (the line's code).
        if (col < kWritable) return storedText(col);
        const ColumnMask bit = ColumnMask(1) << col;
        QString& t = mText[size_t(col - kWritable)];
        if (!(mTextRead & bit)) {
            t = storedText(col);
            mTextRead |= bit;
        }
        return t;
    }
    // Number fields only (a text field's reading differs).
    double number(int col) const {
        if (isSet(col)) return mOut[size_t(col)].d;
        const db::Projection::Stored& s = stored(col);
        switch (s.type) {
            case StoredType::Null:
                return 0;
            case StoredType::Whole:
            case StoredType::Real:
                return s.number;
            default:
                return mP.Float(col);
        }
    }
    std::optional<double> storedNumber(int col) const {
        return valueNumber(mP, col, stored(col));
    }
    // The stored value when Projection::Value gives it as a whole number.
    std::optional<int64_t> storedWhole(int col) const {
        const db::Projection::Stored& s = stored(col);
        if (s.type != StoredType::Whole) return std::nullopt;
        const db::FieldType t = mP.ColumnType(col);
        if (t == db::FieldType::Logical || db::isDateType(t)) return std::nullopt;
        return s.whole;
    }

    void setAmount(int col, Currency v) {
        const LineLayout& l = lineLayout();
        Written& w = mOut[size_t(col)];
        w.text = l.alpha[col];
        if (w.text) {
            // Whole digits that do not fit: the cursor raises the range message.
            const std::optional<QString> fitted = FitNumberText(v.toString(), l.size[col]);
            if (!fitted) throw NeedsCursor{};
            w.bytes = fitted->toLatin1();
        } else {
            w.d = v.toDouble();
        }
        mSet |= ColumnMask(1) << col;
        mRead &= ~(ColumnMask(1) << col);
    }
    void setNumber(int col, double v) {
        // A text field, or a value a field's range could refuse: the cursor's own rules.
        if (lineLayout().alpha[col] || !std::isfinite(v)) throw NeedsCursor{};
        mOut[size_t(col)] = {false, v, {}};
        mSet |= ColumnMask(1) << col;
        mRead &= ~(ColumnMask(1) << col);
    }

    // The written columns whose value differs from what the row holds.
    ColumnMask changed() const {
        ColumnMask mask = 0;
        for (int col = 0; col < kWritable; ++col) {
            if (!isSet(col)) continue;
            const Written& w = mOut[size_t(col)];
            const db::Projection::Stored& s = stored(col);
            bool same = false;
            if (s.type == StoredType::Null) {
            } else if (w.text) {
                const std::string_view b = s.type == StoredType::Text ? s.bytes : mP.Bytes(col);
                same = b == std::string_view(w.bytes.constData(), size_t(w.bytes.size()));
            } else {
                try {
                    const double d = s.type == StoredType::Whole || s.type == StoredType::Real
                                         ? s.number
                                         : mP.Float(col);
                    same = std::bit_cast<uint64_t>(d) == std::bit_cast<uint64_t>(w.d);
                } catch (const AppError&) {
                }
            }
            if (!same) mask |= ColumnMask(1) << col;
        }
        return mask;
    }
    // The value written to the column, given up: the line reads it no more.
    Written take(int col) { return std::move(mOut[size_t(col)]); }

  private:
    bool isSet(int col) const { return col < kWritable && (mSet >> col) & 1u; }
    const db::Projection::Stored& stored(int col) const {
        db::Projection::Stored& s = mIn[size_t(col)];
        const ColumnMask bit = ColumnMask(1) << col;
        if (!(mLoaded & bit)) {
            mP.Read(col, s);
            mLoaded |= bit;
        }
        return s;
    }
    // Projection::Text of the stored value.
    QString storedText(int col) const {
        const db::Projection::Stored& s = stored(col);
        if (s.type == StoredType::Null) return {};
        if (s.type == StoredType::Text)
            return QString::fromUtf8(s.bytes.data(), qsizetype(s.bytes.size()));
        return mP.Text(col);
    }
    Currency readAmount(int col) const {
        if (!isSet(col)) {
            // Projection::Amount of the stored value.
            const db::Projection::Stored& s = stored(col);
            switch (s.type) {
                case StoredType::Null:
                    return {};
                case StoredType::Whole:
                case StoredType::Real:
                    return Currency::fromDouble(s.number);
                case StoredType::Text: {
                    bool ok = false;
                    const Currency v = ParseAsciiCurrency(s.bytes, &ok);
                    if (ok) return v;
                    break;
                }
                default:
                    break;
            }
            return mP.Amount(col);
        }
        const Written& w = mOut[size_t(col)];
        if (!w.text) return Currency::fromDouble(w.d);
        bool ok = false;
        const Currency v = ParseAsciiCurrency({w.bytes.constData(), size_t(w.bytes.size())}, &ok);
        if (!ok) throw NeedsCursor{};
        return v;
    }

    const db::Projection& mP;
    std::array<Written, kWritable> mOut{};
    ColumnMask mSet = 0;
    mutable std::array<Currency, kLineColumns> mAmount;
    mutable ColumnMask mRead = 0;
    mutable std::array<db::Projection::Stored, kLineColumns> mIn;  // as read, by mLoaded
    mutable ColumnMask mLoaded = 0;
    mutable std::array<QString, kLineColumns - kWritable> mText;  // as read, by mTextRead
    mutable ColumnMask mTextRead = 0;
};

// A line computed in memory as its share of the item's totals reads it (share::AddLine).
class ShareView {
  public:
    explicit ShareView(const LineInMemory& line) : mLine(line) {}
    bool IsNull(int c) const { return mLine.isNull(col(c)); }
    bool IsBlank(int c) const { return mLine.isBlank(col(c)); }
    double Float(int c) const { return mLine.number(col(c)); }
    Currency Amount(int c) const { return mLine.amount(col(c)); }
    QString Text(int c) const { return mLine.text(col(c)); }

  private:
    static int col(int c) {
        if (c < kAmountFieldCount) return cRun + c;
        switch (c) {
            case share::cGyoKu:
                return cGyoKu;
            case share::cHinCD:
                return cHinCD;
            case share::cSouKin:
                return cSouKin;
            case share::cTeiKin:
                return cTeiKin;
            case share::cBuKin:
                return cBuKin;
            case share::cBuGen:
                return cBuGen;
            case share::cRouTan:
                return cRouTan;
            case share::cRouGen:
                return cRouGen;
            case share::cMKake1:
                return cMKake1;
            case share::cMasTan:
                return cMasTan;
            case share::cMasGen:
                return cMasGen;
            case share::cTanStr:
                return cTanStr;
            case share::cMKake4:
                return cMKake4;
            case share::cMKake5:
                return cMKake5;
            default:
                throw NeedsCursor{};
        }
    }
    const LineInMemory& mLine;
};

// The sums of an item's lines as the walk computes them; none once a line's share could not
// be formed (an amount that is no number): the item's lines are then added up again.
struct ItemTotals {
    TFrmDbm::LineSums sums;
    bool ok = true;
    // What each numbered line adds to the ranges over it, in row order; given up once a line
    // cannot be placed or read (a line without a whole number for its row, an amount that is
    // no number): the ranges then read the lines themselves.
    std::vector<std::pair<int, TFrmDbm::RangeSums>> ranges;
    bool rangesOk = true;

    void add(const TFrmDbm::LineShare& s) {
        for (size_t i = 0; i < sums.kin.size(); ++i) sums.kin[i] += s.kin[i];
        share::TakeLabour(s.rouTan, sums.rouTan);
        share::TakeLabour(s.rouGen, sums.rouGen);
    }
};

// Lines computed before their values are written: memory stays bounded on a first
// recalculation of a long item, which changes every line.
constexpr size_t kPendingLimit = 2000;

// The values of one line that differ, to be written by row.
struct PendingWrite {
    int64_t rowId;
    int kouNo;  // the item of the line
    ColumnMask mask;
    size_t first;  // where its values (one a column of the mask) begin in the walk's list
};

// The totals of an item as a link line to it takes them, in the order of itemColumns().
enum ItemColumn : int {
    iRun = 0,  // .. iRun + kAmountFieldCount - 1: fTKin, fTGen, then the cost classes
    iSouKin = kAmountFieldCount,
    iTeiKin,
    iKakeF1,
    iKakeF2,
    iKake1,
    iKake2,
    iZei,
    iNyukin,
    kItemColumns
};

const QStringList& itemColumns() {
    static const QStringList names = [] {
        const db::TableDef& def = *Layout(u"M10KBN.DB"_s);
        const int start = AmountRunStart(def);
        QStringList n;
        for (int i = 0; i < kAmountFieldCount; ++i) n << def.fields[size_t(start + i)].name;
        n << u"fTSouKin"_s << u"fTTeiKin"_s << u"fTKakeF1"_s << u"fTKakeF2"_s << u"fTKake1"_s
          << u"fTKake2"_s << u"fTZei"_s << u"fTNyukin"_s;
        Q_ASSERT(n.size() == kItemColumns);
        return n;
    }();
    return names;
}

// One walk over an item and everything below it. Each item is visited once; a link back into
// the items being walked is treated as a link to a missing item, so a damaged file that chains
// items in a circle ends.
class RecalcWalk {
  public:
    RecalcWalk(TFrmDbm& dbm, IEstimateContext& window, const LineCalcRules& rules, int taxMode,
               int fukuOption, bool relabel)
        : mDbm(dbm),
          mMisNo(window.misNo()),
          mMei(dbm.DbPrv, u"M9MEISAI.DB"_s),
          mKbn(dbm.DbPrv, u"M10KBN.DB"_s),
          mNoItems(dbm.DbPrv, u"M10KBN.DB"_s),
          mShares(dbm.DbPrv),
          mItems(dbm.DbPrv, u"M10KBN.DB"_s, {}, itemColumns()),
          mContext(window, mMei),
          mTaxMode(taxMode),
          mFuku(fukuOption),
          mRelabel(relabel),
          mRules(rules) {
        mMei.Open();
        db::Table& ken = window.TblKen();
        mZHasu = truncatedOf(ken.FieldByName(u"fZHasu"_s));
        mZRitsu = truncatedOf(ken.FieldByName(u"fZRitsu"_s));
        f.hinCD = &mMei.FieldByName(u"fHinCD"_s);
        f.gyoKu = &mMei.FieldByName(u"fGyoKu"_s);
        f.mTan = &mMei.FieldByName(u"fMTan"_s);
        f.mGen = &mMei.FieldByName(u"fMGen"_s);
        f.souTan = &mMei.FieldByName(u"fSouTan"_s);
        f.souKin = &mMei.FieldByName(u"fSouKin"_s);
        f.teiTan = &mMei.FieldByName(u"fTeiTan"_s);
        f.kake = &mMei.FieldByName(u"fKake"_s);
    }

    void item(int kouNo) {
        // One scan for each depth of the walk, kept for the items after.
        const size_t depth = size_t(mPath.size());
        if (mScans.size() <= depth)
            mScans.push_back(std::make_unique<db::Projection>(mDbm.DbPrv, u"M9MEISAI.DB"_s,
                                                              QString(), lineLayout().names));
        db::Projection& p = *mScans[depth];
        mPath.insert(kouNo);
        ItemTotals totals;
        bool formulaRows = false, rangeRows = false;
        p.Scan({mMisNo, kouNo}, {mMisNo, kouNo});
        while (p.Next()) {
            LineInMemory line(p);
            if (!formulaRows || !rangeRows) {
                const std::optional<double> kind = line.storedNumber(cGyoKu);
                formulaRows = formulaRows || kindIn(kind, kGyoKeisiki, kGyoJido);
                rangeRows = rangeRows || kindIn(kind, kGyoZei, kGyoSyoukei);
            }
            const int link = LinkCode(line.text(cHinCD));
            // A link back into the items being walked counts as a link to a missing item.
            const bool missing = link && mPath.contains(link);
            // The child is finished before its link line is touched.
            const bool child = link && !missing && !mDone.contains(link);
            const bool done = !child && inMemory(line, p.RowId(), kouNo, totals, link, missing);
            if (done && mPending.size() < kPendingLimit) continue;
            // The scan stops (what waits is written if it is too much), then the child is
            // walked or the cursor takes the line that needs it, and the scan goes on after
            // the line.
            const int64_t rowId = p.RowId();
            // The scan goes on after the line's number: a line without one could hide others
            // from the walk, which then no longer knows every line's kind.
            const bool numbered = !line.isNull(cGyoNo);
            if (!numbered) formulaRows = rangeRows = true;
            const bool wholeRow = line.storedWhole(cGyoNo).has_value();
            const int gyo = p.Integer(cGyoNo);
            p.Close();  // no read pending
            // A child's walk reads and writes its own lines only: this item's lines wait for
            // its end, to be written with the others alike.
            if (mPending.size() >= kPendingLimit) flush();
            if (child) {
                item(link);
                // The link line read again, now that its item holds its totals; a line whose
                // number is no whole number goes through the cursor.
                if (wholeRow) {
                    p.Scan({mMisNo, kouNo, gyo}, {mMisNo, kouNo, INT16_MAX});
                    continue;
                }
            }
            if (!done) {
                flush();  // the cursor reads the file as written
                mMei.SetRange({mMisNo, kouNo}, {mMisNo, kouNo});
                mMei.GotoBookmark({rowId});
                throughCursor(link, missing);
                // The line as the cursor left it.
                const std::optional<TFrmDbm::LineShare> s = mShares.at(mMisNo, kouNo, gyo);
                if (s)
                    totals.add(*s);
                else
                    totals.ok = false;
                if (s && wholeRow)
                    totals.ranges.emplace_back(gyo, s->range);
                else
                    totals.rangesOk = false;
            }
            if (gyo >= INT16_MAX) break;
            p.Scan({mMisNo, kouNo, gyo + 1}, {mMisNo, kouNo, INT16_MAX});
        }
        mPath.remove(kouNo);
        // The recompute reads the lines for its formula and range passes, or to add them up
        // itself; otherwise this item's lines and those below it wait for the item above, to
        // be written with its own.
        if (formulaRows || rangeRows || !totals.ok || mPath.isEmpty()) flush(mPath);
        mDbm.RecomputeItem(mMisNo, kouNo,
                           {.saiSW = 1,
                            .relabel = mRelabel,
                            .propagate = false,
                            .lineSums = totals.ok ? &totals.sums : nullptr,
                            .lineRanges = totals.rangesOk ? &totals.ranges : nullptr,
                            .header = &mContext.TblKen(),
                            .formulaRows = formulaRows,
                            .rangeRows = rangeRows});
        mDone.insert(kouNo);
    }

  private:
    // Whether the line's kind falls in [lo, hi] as the kind's index orders it: a number by its
    // value, a null before and a text after every number.
    static bool kindIn(std::optional<double> v, int lo, int hi) {
        return v && *v >= lo && *v <= hi;
    }

    // A line computed from the projection's row (a link line from its item's totals, its
    // item finished); false when it needs the cursor. What differs is kept for the next flush.
    bool inMemory(LineInMemory& line, int64_t rowId, int kouNo, ItemTotals& totals, int link,
                  bool missing) {
        try {
            if (!(link ? computeLink(line, link, missing) : compute(line))) return false;
            const ColumnMask mask = line.changed();
            addShare(line, totals);
            addRanges(line, totals);
            if (mask) {
                mPending.push_back({rowId, kouNo, mask, mPendingValues.size()});
                for (int col = 0; col < kWritable; ++col)
                    if ((mask >> col) & 1u) mPendingValues.push_back(line.take(col));
            }
            return true;
        } catch (const NeedsCursor&) {
        } catch (const AppError&) {
            // The cursor raises the field's own message for the same value.
        }
        return false;
    }

    // What the line adds to the ranges over it, as the ranges' walk adds a stored line
    // (addRangePart), by its row number as that walk orders and reads it: a whole number.
    static void addRanges(const LineInMemory& line, ItemTotals& totals) {
        if (!totals.rangesOk) return;
        const std::optional<int64_t> row = line.storedWhole(cGyoNo);
        if (!row) {
            totals.rangesOk = false;
            return;
        }
        try {
            TFrmDbm::RangeSums r{};
            const int kind = int(line.isBlank(cGyoKu) ? 0 : line.number(cGyoKu));
            share::AddRangePart(ShareView(line), kind, r);
            totals.ranges.emplace_back(int(*row), r);
        } catch (const NeedsCursor&) {
            totals.rangesOk = false;
        } catch (const AppError&) {
            totals.rangesOk = false;
        }
    }

    static void addShare(const LineInMemory& line, ItemTotals& totals) {
        if (!totals.ok) return;
        try {
            share::AddLine(ShareView(line), totals.sums.kin, totals.sums.rouTan,
                           totals.sums.rouGen);
        } catch (const NeedsCursor&) {
            totals.ok = false;
        } catch (const AppError&) {
            totals.ok = false;
        }
    }

    // The cursor path's arithmetic for a line that is no link line: the unit prices by the
    // tax mode, then MeisaiKinCalc (with KeihiSetMod) and MeisaiBuKakeCalc.
    bool compute(LineInMemory& line) const {
        const int kind = int(line.number(cGyoKu));
        const bool priced = kind == kGyoNormal || kind == kGyoFuku;
        const bool souTanNull = line.isNull(cSouTan), souKinNull = line.isNull(cSouKin);
        if (!priced && !souTanNull && !souKinNull) return true;
        if (priced && kind == kGyoFuku && mFuku > 0) return false;  // the formula reads the cursor
        if (souTanNull) line.setNumber(cSouTan, 0);
        if (souKinNull) line.setNumber(cSouKin, 0);
        if (!priced) return true;
        if (mTaxMode == 3) {
            const Currency net = MulDivCurrency(line.amount(cSouTan), 100, int64_t(mZRitsu) + 100);
            line.setAmount(cMTan, Currency::fromDouble(RoundAmount(mZHasu, gTanSyo, net)));
        } else {
            line.setAmount(cSouTan, Currency::fromDouble(RoundWithRate(mZHasu, gTanSyo, mZRitsu,
                                                                       line.amount(cMTan))));
        }

        const int code = LineCodeNumber(line.text(cHinCD));
        LineAmounts a = amountsOf(line);
        if (mRules.taniPer == 1 && IsItemLineNumber(code) && IsPercentUnit(line.text(cTani))) {
            for (Currency* v : {&a.kin, &a.souKin, &a.teiKin, &a.gen})
                *v = Currency::fromDouble(
                    RoundAmount(mRules.kinHa, 0, MulDivCurrency(*v, 1, 100)));
        }
        setAmounts(line, a);
        if (!IsItemLineNumber(code)) return true;

        // The cost classes (KeihiSetMod): the amount goes to materials unless the goods kind
        // is an expense kind, whose class the settings' code ranges decide.
        for (int i = 2; i < kAmountFieldCount; ++i) line.setNumber(cRun + i, 0);
        const int goods = int(line.number(cHinsyu));
        if (goods != 0) {
            if (goods >= 9900) return false;
            const Currency k = line.amount(cKin), g = line.amount(cGen);
            line.setAmount(cRun + 2, k);
            line.setAmount(cRun + 3, g);
        }

        // The labour-factor quantities (MeisaiBuKakeCalc).
        const Currency kake = Currency::fromDouble(line.number(cKake));
        if (!line.isBlank(cMSu)) line.setAmount(cBuKin, MulCurrency(line.amount(cMSu), kake));
        if (!line.isBlank(cGSu)) line.setAmount(cBuGen, MulCurrency(line.amount(cGSu), kake));
        return true;
    }

    // The cursor path's arithmetic for a link line (throughCursor, MeisaiKinCalc with its link
    // totals): the item's totals, then the amounts from them. A link line is no item line: no
    // per-cent rule, no cost classes by goods kind, no labour-factor quantities of its own.
    bool computeLink(LineInMemory& line, int link, bool missing) {
        const int kind = int(line.number(cGyoKu));
        const bool priced = kind == kGyoNormal || kind == kGyoFuku;
        const std::optional<std::array<double, kItemColumns>> item =
            missing ? std::nullopt : itemTotals(link);
        const auto amount = [&item](int col) { return Currency::fromDouble((*item)[size_t(col)]); };
        if (item) {
            line.setAmount(cMTan, amount(iRun));
            line.setAmount(cMGen, amount(iRun + 1));
            line.setAmount(cSouTan, amount(iSouKin));
            line.setAmount(cTeiTan, amount(iTeiKin));
            line.setAmount(cKake, amount(iKakeF1));
        }
        if (!priced) return true;
        setAmounts(line, amountsOf(line));
        if (!item) return true;
        LinkItemTotals totals;
        for (int i = 2; i < kAmountFieldCount; ++i) totals.run[size_t(i)] = amount(iRun + i);
        totals.kake1 = (*item)[iKake1];
        totals.kake2 = (*item)[iKake2];
        totals.kakeF1 = (*item)[iKakeF1];
        totals.kakeF2 = (*item)[iKakeF2];
        totals.zei = amount(iZei);
        totals.nyukin = amount(iNyukin);
        const LinkLineParts parts =
            LinkPartsOf(mRules, line.amount(cMSu), line.amount(cGSu), totals);
        for (int i = 2; i < kAmountFieldCount; ++i)
            line.setAmount(cRun + i, parts.run[size_t(i)]);
        line.setNumber(cMasTan, parts.masTan);
        line.setNumber(cMasGen, parts.masGen);
        line.setAmount(cMKake1, parts.zei);
        line.setAmount(cTanStr, parts.tanStr);
        line.setNumber(cMKake4, parts.kake4);
        line.setNumber(cMKake5, parts.kake5);
        line.setNumber(cBuKin, parts.kake4);
        line.setNumber(cBuGen, parts.kake5);
        return true;
    }

    // The line's amounts from its quantities and prices, as MeisaiKinCalc computes them.
    LineAmounts amountsOf(const LineInMemory& line) const {
        return LineAmountsOf(mRules, line.amount(cMSu), line.amount(cGSu), line.amount(cMTan),
                             line.amount(cSouTan), line.amount(cTeiTan), line.amount(cMGen));
    }
    static void setAmounts(LineInMemory& line, const LineAmounts& a) {
        line.setAmount(cKin, a.kin);
        line.setAmount(cSouKin, a.souKin);
        line.setAmount(cTeiKin, a.teiKin);
        line.setAmount(cGen, a.gen);
    }

    // The totals of item kouNo as its row holds them (null reads as 0); none when the
    // estimate has no such item. A value that is no number takes the cursor.
    std::optional<std::array<double, kItemColumns>> itemTotals(int kouNo) {
        mItems.Scan({mMisNo, kouNo}, {mMisNo, kouNo});
        if (!mItems.Next()) return std::nullopt;
        std::array<double, kItemColumns> v{};
        for (int i = 0; i < kItemColumns; ++i) {
            db::Projection::Stored value;
            mItems.Read(i, value);
            if (value.type == StoredType::Null) continue;
            if (const std::optional<double> number = valueNumber(mItems, i, value)) {
                v[size_t(i)] = *number;
                continue;
            }
            mItems.Close();
            throw NeedsCursor{};
        }
        mItems.Close();
        return v;
    }

    // The lines that differ in the same columns go to one statement several at a time: every
    // line computed so far but those of the items kept.
    void flush(const QSet<int>& keep = {}) {
        if (mPending.empty()) return;
        std::vector<bool> written(mPending.size());
        std::vector<size_t> rows;  // the lines that differ in the columns being written
        if (!keep.isEmpty())
            for (size_t i = 0; i < mPending.size(); ++i)
                written[i] = keep.contains(mPending[i].kouNo);
        for (size_t first = 0; first < mPending.size(); ++first) {
            if (written[first]) continue;
            const ColumnMask mask = mPending[first].mask;
            std::unique_ptr<db::BulkUpdate>& update = mUpdates[mask];
            if (!update) {
                QStringList fields;
                for (int col = 0; col < kWritable; ++col)
                    if ((mask >> col) & 1u) fields << lineLayout().names[col];
                update = std::make_unique<db::BulkUpdate>(mMei, fields);
            }
            rows.clear();
            for (size_t at = first; at < mPending.size(); ++at)
                if (!written[at] && mPending[at].mask == mask) {
                    written[at] = true;
                    rows.push_back(at);
                }
            update->Rows(
                rows.size(), [&](size_t r) { return mPending[rows[r]].rowId; },
                [&](size_t r, db::BulkUpdate::Values& v) {
                    const PendingWrite& w = mPending[rows[r]];
                    for (int i = 0, n = std::popcount(w.mask); i < n; ++i) {
                        const Written& value = mPendingValues[w.first + size_t(i)];
                        if (value.text)
                            v.Latin1(i, {value.bytes.constData(), size_t(value.bytes.size())});
                        else
                            v.Double(i, value.d);
                    }
                });
        }
        std::vector<PendingWrite> kept;
        std::vector<Written> keptValues;
        for (const PendingWrite& w : mPending) {
            if (!keep.contains(w.kouNo)) continue;
            kept.push_back({w.rowId, w.kouNo, w.mask, keptValues.size()});
            for (int i = 0, n = std::popcount(w.mask); i < n; ++i)
                keptValues.push_back(std::move(mPendingValues[w.first + size_t(i)]));
        }
        mPending.swap(kept);
        mPendingValues.swap(keptValues);
    }

    // The item cursors only lines that take the cursor use, opened for the first of them.
    db::Table& items(bool missing) {
        if (!mKbn.Active()) {
            mKbn.Open();
            // Where a link must read as a link to a missing item: a cursor that finds none.
            mNoItems.Open();
            mNoItems.SetRange({u"\x01"_s}, {u"\x01"_s});
        }
        return missing ? mNoItems : mKbn;
    }

    void throughCursor(int link, bool missing) {
        const int kind = truncatedOf(*f.gyoKu);
        const bool priced = kind == kGyoNormal || kind == kGyoFuku;
        if (!link && !priced && !f.souTan->IsNull() && !f.souKin->IsNull()) return;
        mMei.Edit();
        if (link) {
            if (!missing && items(false).FindKey({mMisNo, link})) {
                SetFieldCurrency(*f.mTan, GetFieldCurrency(mKbn.FieldByName(u"fTKin"_s)));
                SetFieldCurrency(*f.mGen, GetFieldCurrency(mKbn.FieldByName(u"fTGen"_s)));
                SetFieldCurrency(*f.souTan, GetFieldCurrency(mKbn.FieldByName(u"fTSouKin"_s)));
                SetFieldCurrency(*f.teiTan, GetFieldCurrency(mKbn.FieldByName(u"fTTeiKin"_s)));
                SetFieldCurrency(*f.kake, GetFieldCurrency(mKbn.FieldByName(u"fTKakeF1"_s)));
            }
        } else {
            if (f.souTan->IsNull()) f.souTan->SetAsInteger(0);
            if (f.souKin->IsNull()) f.souKin->SetAsInteger(0);
        }
        if (priced) {
            if (!link) {
                if (kind == kGyoFuku && mFuku > 0)
                    RecalcFukuTanka(mContext, int16_t(mFuku - 1), mDbm);
                // A link line keeps its child's totals: only item lines convert their prices.
                if (mTaxMode == 3) {
                    const Currency net =
                        MulDivCurrency(GetFieldCurrency(*f.souTan), 100, int64_t(mZRitsu) + 100);
                    SetFieldCurrency(*f.mTan,
                                     Currency::fromDouble(RoundAmount(mZHasu, gTanSyo, net)));
                } else {
                    SetFieldCurrency(
                        *f.souTan, Currency::fromDouble(RoundWithRate(mZHasu, gTanSyo, mZRitsu,
                                                                      GetFieldCurrency(*f.mTan))));
                }
            }
            MeisaiKinCalc(mMei, items(missing), mRules, mDbm);
            MeisaiBuKakeCalc(mMei);
        }
        if (mMei.Modified())
            mMei.Post();
        else
            mMei.Cancel();
    }

    TFrmDbm& mDbm;
    QString mMisNo;
    db::Table mMei, mKbn, mNoItems;
    share::Reader mShares;
    db::Projection mItems;
    WalkContext mContext;
    int mTaxMode, mFuku;
    bool mRelabel;
    LineCalcRules mRules;
    int mZHasu = 0, mZRitsu = 0;
    QSet<int> mPath, mDone;
    std::vector<std::unique_ptr<db::Projection>> mScans;
    std::vector<PendingWrite> mPending;
    std::vector<Written> mPendingValues;
    std::map<ColumnMask, std::unique_ptr<db::BulkUpdate>> mUpdates;
    struct {
        db::Field *hinCD, *gyoKu, *mTan, *mGen, *souTan, *souKin, *teiTan, *kake;
    } f{};
};

}  // namespace

void TFrmDbm::RecalcKouItem(IEstimateContext& window, const LineCalcRules& rules, int kouNo,
                            int taxMode, int fukuOption, bool relabel) {
    // All or nothing, and the lines' file held for the keyed writes.
    db::BulkWrite bulk(DbPrv, {u"M9MEISAI.DB"_s});
    // The tables every item's recompute holds stay open for the whole walk.
    const db::TableScope ken(TblKen), mei(TblMei), kbn(TblKbn), mei4(TblMei4), kis(TblKis);
    // The rounding the formula rows take is set for the whole walk: an item that skips the
    // formula pass no longer sets it on the way.
    {
        const db::TableScope header(TblKen);
        SetKingakuHasu(window.misNo());
    }
    RecalcWalk(*this, window, rules, taxMode, fukuOption, relabel).item(kouNo);
    bulk.Commit();
}

}  // namespace qe
