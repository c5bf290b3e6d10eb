// The totals and products behind the percentage and labour-cost tools.
#include <gtest/gtest.h>

#include "data/LineTools.h"

using namespace qe;

namespace {

// gen is half of kin and teiKin is twice kin, so a total taken from the wrong field gives a
// different number.
ToolLine Line(int gyoNo, int kind, int code, double kin, double mSu = 0,
              std::optional<double> kake = {}) {
    ToolLine l;
    l.gyoNo = gyoNo;
    l.kind = kind;
    l.code = code;
    l.kin = kin;
    l.gen = kin / 2;
    l.teiKin = kin * 2;
    l.mSu = mSu;
    l.gSu = mSu;
    l.kake = kake;
    return l;
}

TEST(LineTools, PercentOfAmountRoundsDownAtTheUnitPriceDecimals) {
    // 10 percent of 123456.78 is 12345.678; one decimal is kept and the rest cut, where rounding
    // to the nearest would give 12345.7. Without the percent flag the two numbers are simply
    // multiplied.
    const ToolRounding down{2, 1};
    EXPECT_DOUBLE_EQ(ToolProduct(123456, 10, true, down), 12345.6);
    EXPECT_DOUBLE_EQ(ToolProduct(123456.78, 10, true, down), 12345.6);
    EXPECT_DOUBLE_EQ(ToolProduct(2.5, 4, false, ToolRounding{0, 1}), 10);
}

TEST(LineTools, RangeTotalsSkipHighKindsAndCountKindSevenOnlyInQuantities) {
    const std::vector<ToolLine> lines = {Line(1, 0, 1001, 100, 1, 2), Line(2, 0, 1002, 200, 3, 0.5),
                                         Line(3, 5, 1003, 1000, 10, 1), Line(4, 7, 1004, 400, 2, 1),
                                         Line(5, 0, 1005, 800, 4)};
    const RangeTotals t = RangeTotalsOf(lines, LineRange{2, 4});
    EXPECT_DOUBLE_EQ(t[0], 200);
    EXPECT_DOUBLE_EQ(t[1], 5);
    EXPECT_DOUBLE_EQ(t[2], 1.5 + 2);
    EXPECT_DOUBLE_EQ(t[3], 100);
    EXPECT_DOUBLE_EQ(t[6], 400);
    // A range whose first line does not exist gives zeros.
    const RangeTotals none = RangeTotalsOf(lines, LineRange{9, 12});
    for (double v : none) EXPECT_EQ(v, 0);
    EXPECT_TRUE(RangeTotalIsQuantity(2));
    EXPECT_FALSE(RangeTotalIsQuantity(6));
}

TEST(LineTools, ItemTotalsLeaveOutTheEditedLineAndTakeALinkLineLessItsFactorAmount) {
    ToolLine link = Line(2, 0, 500, 3000);
    link.mKake1 = 1000;
    const std::vector<ToolLine> lines = {Line(1, 0, 1001, 100), link, Line(3, 0, 1002, 50),
                                         Line(4, 4, 1003, 70)};
    const ItemTotals t = ItemTotalsOf(lines, 3);
    EXPECT_DOUBLE_EQ(t[0], 100 + 2000);
    EXPECT_DOUBLE_EQ(t[8], 50 + 1500);
    EXPECT_DOUBLE_EQ(t[16], 200 + 6000);
}

TEST(LineTools, LabourTotalsSeparateCompoundLinesAndReadLinkLines) {
    ToolLine link = Line(3, 0, 10, 0);
    link.mKake4 = 1.5;
    link.masTan = 2;
    link.mKake5 = 3;
    link.masGen = 4;
    const std::vector<ToolLine> lines = {Line(1, 1, 1001, 0, 2, 1.25), Line(2, 0, 1002, 0, 4, 0.5),
                                         link, Line(4, 0, 1003, 0, 9), Line(5, 5, 1004, 0, 9, 9)};
    const LabourTotals t = LabourTotalsOf(lines);
    EXPECT_DOUBLE_EQ(t[0], 2.5 + 2 + 1.5);
    EXPECT_DOUBLE_EQ(t[1], 2 + 2);
    EXPECT_DOUBLE_EQ(t[2], 2.5 + 2 + 3);
    EXPECT_DOUBLE_EQ(t[3], 2 + 4);
    // Only compound lines: the totals with them equal, the ones without them zero.
    const LabourTotals fuku = LabourTotalsOf({Line(1, 1, 1001, 0, 2, 3)});
    EXPECT_EQ(fuku[0], 6);
    EXPECT_EQ(fuku[1], 0);
}

TEST(LineTools, OkRecomputesFromTheTextsShown) {
    const ToolRounding r{0, 1};
    // An empty text counts as 0, but a text that is not a number gives no result at all, hence
    // nullopt for the last two.
    struct Case {
        const char *value, *factor;
        bool percent;
        std::optional<double> expected;
    } cases[] = {{"123456", "10", true, 12345.6},
                 {"2.5", "4", false, 10.0},
                 {"", "10", true, 0.0},
                 {"100", "-", true, std::nullopt},
                 {"1x", "2", false, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.factor);
        EXPECT_EQ(ToolResultOnOk(c.value, c.factor, c.percent, r), c.expected);
    }
}

}  // namespace
