// The one line-range type of the range dialogs, and the range sort with its folding of equal
// lines: order, sums, lump sums, renumbering and the subtotal ranges after the range.
#include <gtest/gtest.h>

#include "data/LineRange.h"
#include "data/LineSort.h"
#include "platform/Msg.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

struct RangeCase {
    const char16_t* first;
    const char16_t* last;
    int count;
    const char16_t* message;  // empty: accepted
};
// The zero check comes before the order check: 1-0 is also reversed, yet reports the zero. A last
// line of 999 passes as the end of the item although there are 12 lines, while 40 does not; 13-999
// still fails because its first line is beyond the 12.
const RangeCase kRanges[] = {
    {u"1", u"0", 12, u"行に 0 は指定できません。"},
    {u"0", u"5", 12, u"行に 0 は指定できません。"},
    {u"5", u"3", 12, u"開始行が終了行より大きい。"},
    {u"1", u"40", 12, u"指定範囲が明細の最大行を超えています。"},
    {u"13", u"999", 12, u"指定範囲が明細の最大行を超えています。"},
    {u"1", u"999", 12, u""},
    {u"", u"", 12, u""},  // 1 to the count
    {u" 3 ", u"12", 12, u""},
};

TEST(LineRange, TheRangeCheckGivesItsMessageInOrder) {
    for (const RangeCase& c : kRanges) {
        const LineRange r = LineRange::Read(QStringView(c.first), QStringView(c.last), c.count);
        EXPECT_EQ(RangeProblemText(r.Check(c.count)), QString::fromUtf16(c.message))
            << QString::fromUtf16(c.first).toStdString() << "-"
            << QString::fromUtf16(c.last).toStdString();
    }
}

// Read replaces empty edits by 1 and the count, and Clamped brings a last line of 999 down to 7.
// Text that is not a whole number throws while it is read, before there is a range to check.
TEST(LineRange, EmptyEditsAreTheWholeItemAndALastLineAboveTheCountIsCut) {
    const LineRange r = LineRange::Read(u"", u"", 7);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.last, 7);
    const LineRange c = LineRange::Read(u"2", u"999", 7).Clamped(7);
    EXPECT_EQ(c.first, 2);
    EXPECT_EQ(c.last, 7);
    EXPECT_THROW(LineRange::Read(u"1", u"1.5", 7), AppError);
    EXPECT_THROW(LineRange::Read(u"a", u"3", 7), AppError);
}

class LineSort : public DataModuleTest {
  protected:
    // An item line of kind 100, code n, at the price, quantity q, amount price x q.
    int itemLine(EstimateFixture& est, int code, const QString& price, const QString& q,
                 const FieldValues& extra = {}) {
        // The amount is derived from price and quantity, and other fields follow from it: 100 x 2
        // gives 200 in fKin, fZai and fSouKin and 400 in fTeiKin. The doubled field shows whether
        // it is summed on its own when lines fold.
        const QString kin = QString::number(price.toDouble() * q.toDouble());
        FieldValues v{{u"fHinCD"_s, QString::number(code)},
                      {u"fSHin"_s, code},
                      {u"fHinsyu"_s, 100},
                      {u"fGyoKu"_s, 0},
                      {u"fMSu"_s, q},
                      {u"fGSu"_s, q},
                      {u"fMTan"_s, price},
                      {u"fMGen"_s, u"0"_s},
                      {u"fKin"_s, kin},
                      {u"fZai"_s, kin.toDouble()},
                      {u"fSouKin"_s, kin.toDouble()},
                      {u"fTeiKin"_s, kin.toDouble() * 2},
                      {u"fBuKin"_s, q.toDouble()}};
        v.insert(v.end(), extra.begin(), extra.end());
        return est.line(1, v);
    }
    // Reads the lines by number from 1 to the count, so a gap left in the numbering after a fold
    // shows up as a difference.
    std::vector<QString> column(EstimateFixture& est, const QString& field) {
        std::vector<QString> out;
        for (int g = 1; g <= est.lineCount(1); ++g) out.push_back(est.lineText(1, g, field));
        return out;
    }
};

// Sorted by code, 1001 comes first and the three lines of 1002 become one: quantity 2 + 3 + 5 =
// 10, amount 200 + 300 + 500 = 1000, with the price left at 100. Two lines disappear, so six
// become four.
TEST_F(LineSort, EqualLinesFoldIntoOneAndASubtotalAfterTheRangeFollows) {
    EstimateFixture est(dbm());
    est.item(1, 0);
    itemLine(est, 1002, u"100"_s, u"2"_s);  // 1
    itemLine(est, 1001, u"50"_s, u"1"_s);   // 2
    itemLine(est, 1002, u"100"_s, u"3"_s);  // 3
    itemLine(est, 1002, u"100"_s, u"5"_s);  // 4
    est.subtotal(1, 1, 4);                  // 5
    est.amountLine(1, u"7"_s);              // 6
    ASSERT_FALSE(RangeHasRangeRows(dbm(), est.misNo(), 1, {1, 4}));
    const SortResult r = SortLineRange(dbm(), est.misNo(), 1, {1, 4}, true);
    EXPECT_EQ(r.folded, 2);
    EXPECT_EQ(est.lineCount(1), 4);
    EXPECT_EQ(column(est, u"fHinCD"_s),
              (std::vector<QString>{u"1001"_s, u"1002"_s, u"91001"_s, u"1001"_s}));
    EXPECT_EQ(est.lineText(1, 2, u"fMSu"_s), u"10"_s);
    EXPECT_EQ(est.lineText(1, 2, u"fGSu"_s), u"10"_s);
    EXPECT_EQ(est.lineText(1, 2, u"fKin"_s), u"1000"_s);
    EXPECT_EQ(est.lineFloat(1, 2, u"fZai"_s), 1000);
    EXPECT_EQ(est.lineFloat(1, 2, u"fSouKin"_s), 1000);
    EXPECT_EQ(est.lineFloat(1, 2, u"fTeiKin"_s), 2000);
    EXPECT_EQ(est.lineFloat(1, 2, u"fBuKin"_s), 10);
    EXPECT_EQ(est.lineText(1, 2, u"fMTan"_s), u"100"_s);
    // The subtotal row moved up by two and covers the two lines left.
    EXPECT_EQ(est.lineValue(1, 3, u"fGyoKu"_s).toInt(), 5);
    // A subtotal row keeps the first and last line of its range in fMSu and fGSu: 1 and 4 before
    // the sort, 1 and 2 after it.
    EXPECT_EQ(est.lineText(1, 3, u"fMSu"_s), u"1"_s);
    EXPECT_EQ(est.lineText(1, 3, u"fGSu"_s), u"2"_s);
}

// The lines share code and price, so the one that comes first decides. The second and third case
// hold the same kinds of line in opposite order and expect different results, which means the sort
// has to keep equal lines in their original order.
TEST_F(LineSort, LumpSumsFoldOnlyIntoLumpSumsAndAnOrdinaryLineAbsorbsALumpSum) {
    struct Case {
        std::vector<std::pair<const char16_t*, const char16_t*>> lines;  // quantity, unit
        std::vector<QString> quantities;
        std::vector<QString> prices;
    };
    const Case cases[] = {
        // Two lump sums: one line whose unit price is the summed amount.
        {{{u"1", u"式"}, {u"1", u"式"}}, {u"1"_s}, {u"200"_s}},
        // A lump sum, then an ordinary line: a new group.
        {{{u"1", u"式"}, {u"2", u"m"}}, {u"1"_s, u"2"_s}, {u"100"_s, u"100"_s}},
        // An ordinary line, then a lump sum: absorbed.
        {{{u"2", u"m"}, {u"1", u"式"}}, {u"3"_s}, {u"100"_s}},
    };
    int n = 0;
    for (const Case& c : cases) {
        EstimateFixture est(dbm(), u"Lump"_s + QString::number(++n));
        est.item(1, 0);
        for (const auto& [q, unit] : c.lines)
            itemLine(est, 1001, u"100"_s, QString::fromUtf16(q),
                     {{u"fTani"_s, QString::fromUtf16(unit)}});
        SortLineRange(dbm(), est.misNo(), 1, {1, int(c.lines.size())}, true);
        EXPECT_EQ(column(est, u"fMSu"_s), c.quantities) << n;
        EXPECT_EQ(column(est, u"fMTan"_s), c.prices) << n;
    }
}

TEST_F(LineSort, PricesSortAsTextAndRowsOutsideTheRangeStay) {
    EstimateFixture est(dbm());
    est.item(1, 0);
    itemLine(est, 1009, u"5"_s, u"1"_s);     // 1 outside
    itemLine(est, 1001, u"200"_s, u"1"_s);   // 2
    est.comment(1, u"見出し"_s);             // 3 kind 6, code empty
    itemLine(est, 1001, u"1000"_s, u"1"_s);  // 4
    itemLine(est, 1001, u"200"_s, u"2"_s);   // 5
    itemLine(est, 1000, u"9"_s, u"1"_s);     // 6 outside
    SortLineRange(dbm(), est.misNo(), 1, {2, 5}, false);
    EXPECT_EQ(column(est, u"fMTan"_s),
              (std::vector<QString>{u"5"_s, u""_s, u"1000"_s, u"200"_s, u"200"_s, u"9"_s}));
    EXPECT_EQ(column(est, u"fMSu"_s),
              (std::vector<QString>{u"1"_s, u""_s, u"1"_s, u"1"_s, u"2"_s, u"1"_s}));
}

TEST_F(LineSort, ARangeWithASubtotalOrTaxRowIsRecognised) {
    EstimateFixture est(dbm());
    est.item(1, 0);
    itemLine(est, 1001, u"1"_s, u"1"_s);
    est.tax(1, 1, 1);
    itemLine(est, 1001, u"1"_s, u"1"_s);
    EXPECT_TRUE(RangeHasRangeRows(dbm(), est.misNo(), 1, {1, 3}));
    EXPECT_FALSE(RangeHasRangeRows(dbm(), est.misNo(), 1, {3, 3}));
}

}  // namespace
