// Construction-item totals and the link lines that carry them up to the header.
#include <gtest/gtest.h>

#include "data/Globals.h"
#include "platform/Msg.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

// The cost rule is process-wide; every test leaves it as it found it.
class EngineKin : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // Saved after the base set-up and restored before the base tear-down; the tests set
        // gGSyori freely in between.
        mSavedGSyori = gGSyori;
    }
    void TearDown() override {
        gGSyori = mSavedGSyori;
        DataModuleTest::TearDown();
    }

  private:
    std::uint8_t mSavedGSyori = 0;
};

struct LinkRoundingCase {
    int mode;
    const char* gen;  // fGen of the link line: 3 x 333.3 = 999.9
};
// Mode 2 drops the fraction of 999.9, while modes 1 and 3 both give 1000. The sales amount 2 x
// 1000.5 = 2001 is whole and the same in all modes.
const LinkRoundingCase kLinkRounding[] = {{1, "1000"}, {2, "999"}, {3, "1000"}};

TEST_F(EngineKin, LinkLineTakesTheChildTotalsTimesItsQuantitiesUnderEveryRoundingMode) {
    for (const auto& c : kLinkRounding) {
        // Each mode gets an estimate number of its own, so the rows of the round before cannot
        // enter its sums.
        EstimateFixture est(dbm(), u"FrmMis_"_s + QString::number(c.mode));
        // With rule 1 the cost uses the link line's cost quantity 3; the test after this one sets
        // rule 2, which uses the sales quantity.
        gGSyori = 1;
        est.header({{u"fKinHa"_s, c.mode}});
        est.item(1, 0);
        est.amountLine(1, u"1000.5"_s, u"333.3"_s);
        est.linkLine(0, 1, u"2"_s, u"3"_s);
        dbm().KouKinCalc(est.misNo(), 1);
        EXPECT_EQ(est.lineText(0, 1, u"fMTan"_s), u"1000.5"_s) << c.mode;
        EXPECT_EQ(est.lineText(0, 1, u"fKin"_s), u"2001"_s) << c.mode;
        EXPECT_EQ(est.lineText(0, 1, u"fMGen"_s), u"333.3"_s) << c.mode;
        // QString::number keeps six significant digits, which hides binary noise but would still
        // show an unrounded 999.9.
        EXPECT_EQ(QString::number(est.lineFloat(0, 1, u"fGen"_s)), QString::fromUtf8(c.gen))
            << c.mode;
        EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), 1000.5) << c.mode;
        EXPECT_EQ(est.headerFloat(u"fKin"_s), 2001) << c.mode;
        EXPECT_EQ(QString::number(est.headerFloat(u"fGenka"_s)), QString::fromUtf8(c.gen))
            << c.mode;
    }
}

// The cost rule reaches fGen alone: 80 x 2 = 160. The labour-factor cost stays with the cost
// quantity, 2.0 x 3 = 6, and its sales side is 1.5 x 2 = 3.
TEST_F(EngineKin, CostsFollowTheCostRuleButLabourFactorCostsAlwaysTheCostQuantity) {
    EstimateFixture est(dbm());
    gGSyori = 2;
    est.header();
    est.item(1, 0);
    est.amountLine(1, u"100"_s, u"80"_s, {{u"fBuKin"_s, 1.5}, {u"fBuGen"_s, 2.0}});
    est.linkLine(0, 1, u"2"_s, u"3"_s);
    dbm().KouKinCalc(est.misNo(), 1);
    EXPECT_EQ(est.itemFloat(1, u"fTKake1"_s), 1.5);
    EXPECT_EQ(est.itemFloat(1, u"fTKakeF2"_s), 2);
    EXPECT_EQ(est.lineFloat(0, 1, u"fGen"_s), 160);  // quantity 2, not cost quantity 3
    EXPECT_EQ(est.lineFloat(0, 1, u"fMasTan"_s), 3);
    EXPECT_EQ(est.lineFloat(0, 1, u"fMasGen"_s), 6);
    EXPECT_EQ(est.lineFloat(0, 1, u"fMKake4"_s), 3);
    EXPECT_EQ(est.lineFloat(0, 1, u"fMKake5"_s), 6);
    EXPECT_EQ(est.lineFloat(0, 1, u"fBuKin"_s), 3);
    EXPECT_EQ(est.lineFloat(0, 1, u"fBuGen"_s), 6);
    EXPECT_EQ(est.lineFloat(0, 1, u"fKake"_s), 1.5);
    EXPECT_EQ(est.headerFloat(u"fBuKin"_s), 3);
    EXPECT_EQ(est.headerFloat(u"fBuGen2"_s), 6);
}

TEST_F(EngineKin, ItemOfCommentsAndHeadingsGetsZeroTotalsAndItsLinkKeepsItsQuantity) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    // The comment and the row of kind 8 carry amounts on purpose; neither 500 nor 700 may enter
    // the item's total.
    est.comment(1, u"注記"_s, {{u"fKin"_s, u"500"_s}});
    est.line(1, {{u"fGyoKu"_s, 8}, {u"fKin"_s, u"700"_s}});
    // Starts with old amounts, as if the child once had a total. They have to be cleared along
    // with the header's 40, while the quantity 4 stays.
    est.linkLine(0, 1, u"4"_s, {}, {{u"fMTan"_s, u"10"_s}, {u"fKin"_s, u"40"_s}});
    est.setHeader({{u"fKin"_s, 40}});
    dbm().KouKinCalc(est.misNo(), 1);
    EXPECT_EQ(est.itemAmounts(1), std::vector<double>(18, 0));
    EXPECT_EQ(est.lineAmounts(0, 1), std::vector<double>(18, 0));
    EXPECT_EQ(est.lineText(0, 1, u"fMSu"_s), u"4"_s);
    EXPECT_EQ(est.headerFloat(u"fKin"_s), 0);
}

// With fNyuKu 0 the header moves from 77 to 377; with 1 it keeps 77. The item total and the link
// line's fTanStr take the 300 in both cases, and the payment never reduces the sales total of
// 1000.
TEST_F(EngineKin, PaymentLinesMoveThePaymentsOnlyWhileTheHeaderTakesThem) {
    for (const int nyuKu : {0, 1}) {
        EstimateFixture est(dbm(), u"FrmMis_"_s + QString::number(nyuKu));
        est.header({{u"fNyuKu"_s, nyuKu}, {u"fNyukin"_s, 77}});
        est.item(1, 0);
        est.amountLine(1, u"1000"_s);
        est.payment(1, u"300"_s);
        est.linkLine(0, 1);
        dbm().KouKinCalc(est.misNo(), 1);
        EXPECT_EQ(est.itemFloat(1, u"fTNyukin"_s), 300) << nyuKu;
        EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), 1000) << nyuKu;
        EXPECT_EQ(est.lineText(0, 1, u"fTanStr"_s), u"300"_s) << nyuKu;
        EXPECT_EQ(est.headerFloat(u"fNyukin"_s), nyuKu == 0 ? 377 : 77) << nyuKu;
        EXPECT_EQ(est.headerFloat(u"fKin"_s), 1000) << nyuKu;
    }
}

TEST_F(EngineKin, CompoundAndTaxLinesAddWhereTheyBelong) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    // A line of kind 1 adds its labour factors to fTKakeF1 and fTKakeF2 and leaves fTKake1 and
    // fTKake2 at 0, whereas the ordinary line in the cost-rule test put its fBuKin into fTKake1.
    est.line(1, {{u"fHinCD"_s, u"1001"_s},
                 {u"fGyoKu"_s, 1},
                 {u"fKin"_s, u"200"_s},
                 {u"fBuKin"_s, 2.5},
                 {u"fBuGen"_s, 1.25},
                 {u"fRouTan"_s, 15000}});
    // The tax amount counts twice over: inside the total, 200 + 20 = 220, and by itself in fTZei.
    est.tax(1, 1, 1, {{u"fKin"_s, u"20"_s}});
    est.linkLine(0, 1);
    dbm().KouKinCalc(est.misNo(), 1);
    EXPECT_EQ(est.itemFloat(1, u"fTKakeF1"_s), 2.5);
    EXPECT_EQ(est.itemFloat(1, u"fTKakeF2"_s), 1.25);
    EXPECT_EQ(est.itemFloat(1, u"fTKake1"_s), 0);
    EXPECT_EQ(est.itemFloat(1, u"fTKake2"_s), 0);
    EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), 220);
    EXPECT_EQ(est.itemFloat(1, u"fTZei"_s), 20);
    EXPECT_EQ(est.itemFloat(1, u"fRouTan"_s), 15000);
    EXPECT_EQ(est.lineFloat(0, 1, u"fRouTan"_s), 15000);
    EXPECT_EQ(est.lineFloat(0, 1, u"fMKake1"_s), 20);  // the link line carries the tax
    EXPECT_EQ(est.headerFloat(u"fZei"_s), 20);
}

TEST_F(EngineKin, RecomputingItemZeroReplacesTheHeaderTotals) {
    EstimateFixture est(dbm());
    // Wrong starting totals: item 0 has no link line above it, so its sums replace the header's
    // values and are not added to them. The result is 1200 + 120 = 1320, with nothing left of
    // 99999.
    est.header({{u"fKin"_s, 99999}, {u"fZei"_s, 5}, {u"fGenka"_s, 1}});
    est.amountLine(0, u"1200"_s, u"900"_s);
    est.tax(0, 1, 1, {{u"fKin"_s, u"120"_s}});
    dbm().KouKinCalc(est.misNo(), 0);
    EXPECT_EQ(est.headerFloat(u"fKin"_s), 1320);
    EXPECT_EQ(est.headerFloat(u"fGenka"_s), 900);
    EXPECT_EQ(est.headerFloat(u"fZei"_s), 120);
}

// 0 <- 1 <- 2 <- 5, with a subtotal and a tax row on the way.
void buildDeepTree(EstimateFixture& est) {
    est.header({{u"fZRitsu"_s, 10}, {u"fZHasu"_s, u"2"_s}});
    // The second argument is the parent item; it has to agree with the link lines below, which
    // carry the amounts up the same path.
    est.item(1, 0).item(2, 1).item(5, 2);
    est.amountLine(5, u"1000"_s, u"700"_s);
    est.amountLine(2, u"50"_s);
    est.linkLine(2, 5, u"2"_s);  // row 2
    // Becomes row 3 and covers the ordinary line and the link line: 50 + 2 x 1000 = 2050.
    est.subtotal(2, 1, 2);
    est.linkLine(1, 2, u"3"_s);  // row 1
    est.amountLine(1, u"7"_s);
    est.linkLine(0, 1);  // row 1
    est.tax(0, 1, 1);
    est.amountLine(0, u"10"_s);
}

void recalcAll(TFrmDbm& dbm, const QString& misNo) {
    // Children come before parents, because KouKinCalc writes an item's totals into its link line
    // and the parent sums that line later.
    for (const int k : {5, 2, 1, 0}) {
        // Range rows are computed first: the item total includes the stored amount of tax rows,
        // which must be current by then.
        dbm.SyoukeiPageCalc(misNo, k, 0, false);
        dbm.KouKinCalc(misNo, k);
    }
}

TEST_F(EngineKin, AChangeDeepInTheTreeMovesEveryAncestorByExactlyTheLinkLineChange) {
    EstimateFixture est(dbm());
    buildDeepTree(est);
    recalcAll(dbm(), est.misNo());
    // Kept as numbers now, since the next KouKinCalc overwrites the stored totals they are
    // compared with.
    const double item2 = est.itemFloat(2, u"fTKin"_s);
    const double item1 = est.itemFloat(1, u"fTKin"_s);
    const double header = est.headerFloat(u"fKin"_s);
    EXPECT_EQ(item2, 2050);
    EXPECT_EQ(item1, 3 * 2050 + 7);
    EXPECT_EQ(header, 6157 + 615 + 10);  // tax 10 % of 6157 rounded down

    est.setLine(5, 1, {{u"fKin"_s, u"1000.5"_s}});
    // One call on the changed item does the whole way up. Its total rises by 0.5, the link line in
    // item 2 by 0.5 x 2 = 1, and the one in item 1 by 1 x 3 = 3. The header gains 3 plus 1 of tax,
    // as 10 % of 6157 gave 615 and 10 % of 6160 gives 616.
    dbm().KouKinCalc(est.misNo(), 5);
    EXPECT_EQ(est.lineText(2, 2, u"fKin"_s), u"2001"_s);
    EXPECT_EQ(est.itemFloat(2, u"fTKin"_s), item2 + 1);
    EXPECT_EQ(est.lineText(2, 3, u"fKin"_s), u"2051"_s);  // the subtotal follows
    EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), item1 + 3);
    EXPECT_EQ(est.lineText(0, 2, u"fKin"_s), u"616"_s);  // tax of 6160
    EXPECT_EQ(est.headerFloat(u"fKin"_s), header + 3 + 1);
    EXPECT_EQ(est.headerFloat(u"fZei"_s), 616);

    // The incremental result is what a full recalculation gives.
    const auto headerAfter = est.headerAmounts();
    // Overwrites the same rows, so the incremental result had to be copied before.
    recalcAll(dbm(), est.misNo());
    EXPECT_EQ(est.headerAmounts(), headerAfter);
    // The header's totals were rewritten: the caller's window re-reads its header. An
    // estimate without a header has none to rewrite.
    EXPECT_TRUE(dbm().KouKinCalc(est.misNo(), 5));
    EXPECT_FALSE(dbm().KouKinCalc(u"nobody"_s, 5));
    EXPECT_EQ(est.window().headerRefreshes, 0);  // the engine never calls back into a window
}

// Items 3 and 4 are each other's parent and never lead to item 0. Both calls must return, and the
// header keeps its 500.
TEST_F(EngineKin, ACyclicParentChainEndsTheWalkAndLeavesTheHeader) {
    EstimateFixture est(dbm());
    est.header({{u"fKin"_s, 500}});
    est.item(3, 4).item(4, 3);
    est.amountLine(3, u"100"_s);
    est.linkLine(3, 4);
    est.linkLine(4, 3);
    dbm().KouKinCalc(est.misNo(), 3);
    dbm().KouKinCalc(est.misNo(), 4);
    EXPECT_EQ(est.headerFloat(u"fKin"_s), 500);
}

TEST_F(EngineKin, AnItemWithoutLinkLineChangesNothingAbove) {
    EstimateFixture est(dbm());
    est.header({{u"fKin"_s, 500}});
    est.item(7, 0);
    est.amountLine(7, u"100"_s);
    // A line without a code is no link line, so its amount must not be mistaken for one that
    // belongs to item 7.
    est.line(0, {{u"fGyoKu"_s, 0}, {u"fHinCD"_s, u""_s}, {u"fKin"_s, u"500"_s}});  // empty code
    dbm().KouKinCalc(est.misNo(), 7);
    // The second call shows that the total is computed afresh: it stays 100 and does not grow to
    // 200.
    dbm().KouKinCalc(est.misNo(), 7);
    EXPECT_EQ(est.itemFloat(7, u"fTKin"_s), 100);
    EXPECT_EQ(est.headerFloat(u"fKin"_s), 500);
    EXPECT_EQ(est.lineText(0, 1, u"fKin"_s), u"500"_s);
}

// The empty quantity cannot be read as a number, and the call throws before anything is kept: even
// item 1's own total, which does not depend on the link line, stays 0.
TEST_F(EngineKin, ALinkLineWithoutQuantityFailsAndChangesNothing) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    est.amountLine(1, u"100"_s);
    est.linkLine(0, 1, u""_s, u"1"_s);
    EXPECT_THROW(dbm().KouKinCalc(est.misNo(), 1), AppError);
    EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), 0);
    EXPECT_EQ(est.headerFloat(u"fKin"_s), 0);
    // the tables are usable again afterwards
    est.setLine(0, 1, {{u"fMSu"_s, u"1"_s}});
    // The same call succeeds once the quantity is there, so the failure left no table in a state
    // that blocks the next calculation.
    dbm().KouKinCalc(est.misNo(), 1);
    EXPECT_EQ(est.headerFloat(u"fKin"_s), 100);
}

// The header decides whether anything is written at all; without it even the item's own total
// stays 0.
TEST_F(EngineKin, AMissingHeaderWritesNothing) {
    EstimateFixture est(dbm());
    est.item(1, 0);
    est.amountLine(1, u"100"_s);
    dbm().KouKinCalc(est.misNo(), 1);
    EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), 0);
}

// A kind the program never writes (only a damaged file has one) is in no sum: the tax, the
// subtotal, the item totals and the totals check all leave it out alike.
TEST_F(EngineKin, ALineOfAnUnknownKindIsInNoSum) {
    EstimateFixture est(dbm());
    est.header({{u"fZRitsu"_s, 10}});
    est.item(1, 0);
    est.amountLine(1, u"1000"_s);
    // Row 2 has an amount, a quantity and an item code like a normal line, so nothing but its kind
    // -1 can keep it out of the sums.
    est.line(1, {{u"fHinCD"_s, u"1002"_s},
                 {u"fGyoKu"_s, -1},
                 {u"fMSu"_s, u"1"_s},
                 {u"fKin"_s, u"500"_s},
                 {u"fGen"_s, 500.0}});
    const int tax = est.tax(1, 1, 2);
    // Covers the tax row too: 1000 + 100 = 1100, without the 500 of row 2.
    const int sub = est.subtotal(1, 1, 3);
    est.linkLine(0, 1);
    dbm().SyoukeiPageCalc(est.misNo(), 1, 0, false);
    dbm().KouKinCalc(est.misNo(), 1);
    EXPECT_EQ(est.lineFloat(1, tax, u"fMasTan"_s), 1000);
    EXPECT_EQ(est.lineText(1, tax, u"fKin"_s), u"100"_s);
    EXPECT_EQ(est.lineText(1, sub, u"fKin"_s), u"1100"_s);
    EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), 1100);
    EXPECT_EQ(est.headerFloat(u"fKin"_s), 1100);
    // The totals check answers -1 here, when the stored totals agree with the lines it sums.
    EXPECT_EQ(dbm().CheckGoukei(est.misNo()), -1);
}

}  // namespace
