// Subtotal and tax rows: their amounts, and their ranges under deletes, inserts and copies.
#include <gtest/gtest.h>

#include "platform/Msg.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class EngineSyoukei : public DataModuleTest {};

// The tax row at 8 sums 1000 + 200 + 30 = 1230 and takes 123 as its tax. The row of kind 7, the
// earlier tax row and the subtotal lie inside 1..12 but add nothing, so tax is neither taxed again
// nor counted twice.
TEST_F(EngineSyoukei, TaxRowTaxesOnlyTheOrdinaryRowsAboveItInItsRange) {
    EstimateFixture est(dbm());
    est.header({{u"fZRitsu"_s, 10}, {u"fZHasu"_s, u"1"_s}});
    est.amountLine(1, u"1000"_s);                            // 1
    est.line(1, {{u"fGyoKu"_s, 2}, {u"fKin"_s, u"200"_s}});  // 2 formula
    est.line(1, {{u"fGyoKu"_s, 7}, {u"fKin"_s, u"50"_s}});   // 3 unit-price text
    est.tax(1, 1, 3, {{u"fKin"_s, u"120"_s}});               // 4 another tax row
    est.subtotal(1, 1, 4);                                   // 5
    est.amountLine(1, u"30"_s);                              // 6
    est.comment(1);                                          // 7
    // The range runs past the last line and over the tax row itself. Row 9 falls inside 1..12 too,
    // but its 5000 must stay out because it stands below the tax row.
    est.tax(1, 1, 12);                                       // 8
    est.amountLine(1, u"5000"_s);                            // 9 below the tax row
    dbm().SyoukeiPageCalc(est.misNo(), 1, 0, false);
    EXPECT_EQ(est.lineFloat(1, 8, u"fMasTan"_s), 1230);
    EXPECT_EQ(est.lineText(1, 8, u"fKin"_s), u"123"_s);
    EXPECT_EQ(est.lineText(1, 4, u"fKin"_s), u"120"_s);  // 10 % of 1200
    EXPECT_EQ(est.lineText(1, 8, u"fMei"_s), u"消 費 税"_s);
}

struct TaxRoundingCase {
    const char* rate;
    const char* mode;
    const char* tax;
};
// The taxed amount is 12345 in each case: 10 % gives 1234.5, which mode 2 cuts to 1234 while modes
// 1 and 3 give 1235, and 8 % gives 987.6, cut to 987. A half does not tell modes 1 and 3 apart.
const TaxRoundingCase kTaxRounding[] = {
    {"10", "2", "1234"}, {"10", "1", "1235"}, {"10", "3", "1235"},
    {"8", "2", "987"},   {nullptr, "1", "0"},  // an empty rate
};

TEST_F(EngineSyoukei, TaxIsRoundedByTheEstimatesTaxRounding) {
    for (const auto& c : kTaxRounding) {
        // Mode and rate go into the key, such as FrmMis_210 for mode 2 at 10 %, so that each case
        // has an estimate of its own.
        EstimateFixture est(dbm(), u"FrmMis_"_s + QString::fromUtf8(c.mode) +
                                       QString::fromUtf8(c.rate ? c.rate : "x"));
        est.header({{u"fZRitsu"_s, c.rate ? QVariant(QString::fromUtf8(c.rate)) : QVariant()},
                    {u"fZHasu"_s, QString::fromUtf8(c.mode)}});
        est.amountLine(1, u"12345"_s);
        est.tax(1, 1, 1);
        // With the last argument true the row's name carries the rate in brackets. The test above
        // passes false and gets the bare name.
        dbm().SyoukeiPageCalc(est.misNo(), 1, 0, true);
        EXPECT_EQ(est.lineText(1, 2, u"fKin"_s), QString::fromUtf8(c.tax)) << c.mode << c.rate;
        EXPECT_EQ(est.lineFloat(1, 2, u"fMasTan"_s), 12345) << c.mode << c.rate;
        EXPECT_EQ(est.lineText(1, 2, u"fMei"_s),
                  u"消 費 税 ("_s + QString::fromUtf8(c.rate ? c.rate : "") + u"%)"_s);
    }
}

// The header in the window is in edit and never posted, so the stored rate is still 10 while the
// cursor holds 8. Handing that cursor to the calculation must give 80 from 1000, where the stored
// row would give 100.
TEST_F(EngineSyoukei, TaxFollowsWhatTheUserTypedInTheWindowsHeader) {
    EstimateFixture est(dbm());
    est.header({{u"fZRitsu"_s, 10}});
    est.amountLine(1, u"1000"_s);
    est.tax(1, 1, 1);
    est.window().TblKen().Edit();
    est.window().TblKen().FieldByName(u"fZRitsu"_s).SetAsInteger(8);
    dbm().SyoukeiPageCalc(est.misNo(), 1, 0, false, &est.window().TblKen());
    EXPECT_EQ(est.lineText(1, 2, u"fKin"_s), u"80"_s);
}

// Row 4 adds the line and its tax: 1000 + 100 = 1100. Row 5 spans rows 1..5, itself included, and
// still gets 1100, as neither subtotal is added. From the kind 7 row it takes the factors but not
// the 70: 1.5 + 0.25 = 1.75 for fBuKin and 2 for fBuGen.
TEST_F(EngineSyoukei, SubtotalIncludesTaxRowsAndOnlyTheLabourFactorsOfUnitPriceTextRows) {
    EstimateFixture est(dbm());
    est.header();
    est.amountLine(1, u"1000"_s, u"800"_s, {{u"fSouKin"_s, 1100.0}, {u"fBuKin"_s, 1.5}});
    est.tax(1, 1, 1);
    est.line(1, {{u"fGyoKu"_s, 7}, {u"fKin"_s, u"70"_s}, {u"fBuKin"_s, 0.25}, {u"fBuGen"_s, 2.0}});
    est.subtotal(1, 1, 2);
    est.subtotal(1, 1, 5);  // covers the other subtotal: not added
    est.line(1, {{u"fGyoKu"_s, 11}, {u"fKin"_s, u"999"_s}});
    dbm().SyoukeiPageCalc(est.misNo(), 1, 0, false);
    EXPECT_EQ(est.lineText(1, 4, u"fKin"_s), u"1100"_s);
    EXPECT_EQ(est.lineFloat(1, 4, u"fGen"_s), 800);
    EXPECT_EQ(est.lineFloat(1, 4, u"fSouKin"_s), 1100);
    EXPECT_EQ(est.lineText(1, 5, u"fKin"_s), u"1100"_s);
    EXPECT_EQ(est.lineFloat(1, 5, u"fBuKin"_s), 1.75);
    EXPECT_EQ(est.lineFloat(1, 5, u"fBuGen"_s), 2);
}

// A range that starts beyond the last row is valid and sums to 0. An empty fMSu is no range at
// all, and the calculation throws AppError instead of reading it as 0.
TEST_F(EngineSyoukei, ARangeWhoseFirstRowIsMissingSumsToZeroAndABrokenRangeFails) {
    EstimateFixture est(dbm());
    est.header();
    est.amountLine(1, u"1000"_s);
    est.subtotal(1, 7, 9);
    dbm().SyoukeiPageCalc(est.misNo(), 1, 0, false);
    EXPECT_EQ(est.lineText(1, 2, u"fKin"_s), u"0"_s);
    est.setLine(1, 2, {{u"fMSu"_s, u""_s}});
    EXPECT_THROW(dbm().SyoukeiPageCalc(est.misNo(), 1, 0, false), AppError);
}

// Deletes are only collected at first: fMKake1 holds the pending shift of the range's start and
// fMKake2 that of its end. Deleting row 2, above 3..9, moves both by -1; deleting row 5, inside
// it, moves only the end, to -2. SyouGyoNoSet then turns 3..9 into 2..7 and clears both shifts, so
// that applying them again would change nothing.
TEST_F(EngineSyoukei, DeletedRowsShiftTheRangesOnceWhenApplied) {
    EstimateFixture est(dbm());
    est.header();
    for (int i = 1; i <= 9; ++i) est.amountLine(1, u"1"_s);
    const int row = est.subtotal(1, 3, 9);  // row 10
    dbm().SyouGyoNoDel(est.misNo(), 1, 2);
    dbm().SyouGyoNoDel(est.misNo(), 1, 5);
    dbm().SyouGyoNoDel(est.misNo(), 1, row);  // the range row itself keeps its range
    EXPECT_EQ(est.lineFloat(1, row, u"fMKake1"_s), -1);
    EXPECT_EQ(est.lineFloat(1, row, u"fMKake2"_s), -2);
    EXPECT_EQ(est.lineText(1, row, u"fMSu"_s), u"3"_s);
    dbm().SyouGyoNoSet(est.misNo(), 1);
    EXPECT_EQ(est.lineText(1, row, u"fMSu"_s), u"2"_s);
    EXPECT_EQ(est.lineText(1, row, u"fGSu"_s), u"7"_s);
    EXPECT_EQ(est.lineFloat(1, row, u"fMKake1"_s), 0);
    EXPECT_EQ(est.lineFloat(1, row, u"fMKake2"_s), 0);
}

struct InsertCase {
    int at;
    const char* first;
    const char* last;
};
// Two rows are inserted each time into a range of 3..9. At 2 both ends move, and at 3 or 9 only
// the end does. At 10, directly behind the range, the new rows still join it; at 11, below the
// subtotal, the range stays as it is.
const InsertCase kInserts[] = {
    {3, "3", "11"}, {2, "5", "11"}, {10, "3", "11"}, {11, "3", "9"}, {9, "3", "11"}};

TEST_F(EngineSyoukei, InsertedRowsJoinTheRangeTheyLandIn) {
    for (const auto& c : kInserts) {
        EstimateFixture est(dbm(), u"FrmMis_"_s + QString::number(c.at));
        est.header();
        for (int i = 1; i <= 9; ++i) est.amountLine(1, u"1"_s);
        const int row = est.subtotal(1, 3, 9);  // row 10, right after its range
        dbm().SyouGyoNoAdd(est.misNo(), 1, c.at, 2);
        EXPECT_EQ(est.lineText(1, row, u"fMSu"_s), QString::fromUtf8(c.first)) << c.at;
        EXPECT_EQ(est.lineText(1, row, u"fGSu"_s), QString::fromUtf8(c.last)) << c.at;
    }
}

// Ranges in the buffer are shifted by the difference between a row's number and its position. Row
// 10 is the eighth row, so 3..9 moves by 2 to 1..7.
TEST_F(EngineSyoukei, CopiedRangeRowsAreRebasedToTheirBufferPositions) {
    EstimateFixture est(dbm());
    est.header();
    for (int g = 3; g <= 9; ++g) est.bufferLine(1, g, {{u"fGyoKu"_s, 0}, {u"fMSu"_s, u"1"_s}});
    est.bufferLine(1, 10, {{u"fGyoKu"_s, 5}, {u"fMSu"_s, u"3"_s}, {u"fGSu"_s, u"9"_s}});
    // Row 11 is left out on purpose: the gap raises the shift for this row from 2 to 3.
    est.bufferLine(1, 12, {{u"fGyoKu"_s, 4}, {u"fMSu"_s, u"1"_s}, {u"fGSu"_s, u"2"_s}});
    dbm().HaniGyoHenkoMod(est.misNo(), 1);
    EXPECT_EQ(est.bufferText(1, 10, u"fMSu"_s), u"1"_s);
    EXPECT_EQ(est.bufferText(1, 10, u"fGSu"_s), u"7"_s);
    // position 9, row 12: 1 - 3 and 2 - 3 fall below 0 and become 1
    EXPECT_EQ(est.bufferText(1, 12, u"fMSu"_s), u"1"_s);
    EXPECT_EQ(est.bufferText(1, 12, u"fGSu"_s), u"1"_s);
    EXPECT_EQ(est.bufferText(1, 3, u"fMSu"_s), u"1"_s);  // ordinary rows untouched
}

// One KouKinCalc call for item 1 must carry its 1000 to the link line, then to the tax row (100),
// to the subtotal over both (1100) and to the header. The header's 1100 is link plus tax; the
// subtotals are not added to it.
TEST_F(EngineSyoukei, ALinkLineChangeMovesTheRangeRowsAroundItAndTheTaxUpwards) {
    EstimateFixture est(dbm());
    est.header({{u"fZRitsu"_s, 10}, {u"fZHasu"_s, u"1"_s}});
    est.item(1, 0);
    est.amountLine(1, u"1000"_s, {}, {{u"fBuKin"_s, 2.0}});
    est.linkLine(0, 1);     // 1
    est.tax(0, 1, 1);       // 2
    est.subtotal(0, 1, 2);  // 3
    est.subtotal(0, 2, 2);  // 4: holds only the tax row
    // This range touches neither the link line nor the tax row, so its amount has to read 0
    // afterwards.
    est.subtotal(0, 5, 6);  // 5: elsewhere
    dbm().KouKinCalc(est.misNo(), 1);
    EXPECT_EQ(est.lineFloat(0, 2, u"fMasTan"_s), 1000);
    EXPECT_EQ(est.lineText(0, 2, u"fKin"_s), u"100"_s);
    EXPECT_EQ(est.lineText(0, 3, u"fKin"_s), u"1100"_s);
    EXPECT_EQ(est.lineFloat(0, 3, u"fBuKin"_s), 2);
    EXPECT_EQ(est.lineText(0, 4, u"fKin"_s), u"100"_s);
    EXPECT_EQ(est.lineFloat(0, 5, u"fKin"_s), 0);
    EXPECT_EQ(est.headerFloat(u"fKin"_s), 1100);
    EXPECT_EQ(est.headerFloat(u"fZei"_s), 100);
}

}  // namespace
