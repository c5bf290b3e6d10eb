// A link line's change reaching the subtotal and tax rows of its parent must leave them as a
// full calculation of the parent would.
#include <gtest/gtest.h>

#include "data/Globals.h"
#include "data/QETbl.h"
#include "platform/Msg.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {
class LinkChange : public DataModuleTest {};
}  // namespace

// Both tax rows cover row 1 and take 1000 as their base, giving 100 each and a header of 1200. If
// the first tax were passed on as a change, the second base would be 1100.
TEST_F(LinkChange, ASecondTaxRowTaxesTheLineNotTheFirstTax) {
    EstimateFixture est(dbm());
    est.header({{u"fZRitsu"_s, 10}, {u"fZHasu"_s, u"1"_s}});
    est.item(1, 0);
    est.amountLine(1, u"1000"_s);
    est.linkLine(0, 1);  // 1
    est.tax(0, 1, 1);    // 2
    est.tax(0, 1, 1);    // 3
    dbm().KouKinCalc(est.misNo(), 1);
    // Read before the full calculation below, which writes the same fields.
    const double incremental = est.lineFloat(0, 3, u"fMasTan"_s);
    const double header = est.headerFloat(u"fKin"_s);
    dbm().SyoukeiPageCalc(est.misNo(), 0, 0, false);
    dbm().KouKinCalc(est.misNo(), 0);
    EXPECT_EQ(est.lineFloat(0, 3, u"fMasTan"_s), 1000);
    EXPECT_EQ(incremental, 1000);
    EXPECT_EQ(header, est.headerFloat(u"fKin"_s));
    EXPECT_EQ(header, 1200);
}

// The link line is row 3, inside the range 1 to 3 but below the tax row at 2. Its 1000 must not
// reach the tax base, which stays at the 0 of row 1.
TEST_F(LinkChange, ALinkLineBelowATaxRowInsideItsRangeIsNotTaxed) {
    EstimateFixture est(dbm());
    est.header({{u"fZRitsu"_s, 10}, {u"fZHasu"_s, u"1"_s}});
    est.item(1, 0);
    est.amountLine(1, u"1000"_s);
    est.amountLine(0, u"0"_s);  // 1
    est.tax(0, 1, 3);           // 2: covers 1-3 but takes only the rows above it
    est.linkLine(0, 1);         // 3
    dbm().KouKinCalc(est.misNo(), 1);
    EXPECT_EQ(est.lineFloat(0, 2, u"fMasTan"_s), 0);
    dbm().SyoukeiPageCalc(est.misNo(), 0, 0, false);
    EXPECT_EQ(est.lineFloat(0, 2, u"fMasTan"_s), 0);
}

// The list price travels apart from the sales amount: 500 goes from the child's line to the link
// line, and the subtotal must move with it in the same call.
TEST_F(LinkChange, ASubtotalFollowsTheListPriceOfALinkLine) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    est.amountLine(1, u"1000"_s, {}, {{u"fTeiKin"_s, 500.0}});
    est.linkLine(0, 1);     // 1
    est.subtotal(0, 1, 1);  // 2
    dbm().KouKinCalc(est.misNo(), 1);
    EXPECT_EQ(est.lineFloat(0, 1, u"fTeiKin"_s), 500);
    EXPECT_EQ(est.lineFloat(0, 2, u"fTeiKin"_s), 500);
}

TEST_F(LinkChange, AUnitPriceTextOnALinkLineIsKeptAndIsNoPayment) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    est.amountLine(1, u"1000"_s);
    // A link line can carry a payment amount in fTanStr, but this text is no number. Reading it as
    // one would throw, and overwriting it would lose what was typed.
    est.linkLine(0, 1, u"1"_s, {}, {{u"fGyoKu"_s, 7}, {u"fTanStr"_s, u"一式"_s}});
    EXPECT_NO_THROW(dbm().KouKinCalc(est.misNo(), 1));
    // Item 0 is summed as well, because there the link line is read as a source of payments for
    // the header.
    EXPECT_NO_THROW(dbm().KouKinCalc(est.misNo(), 0));
    EXPECT_EQ(est.lineText(0, 1, u"fTanStr"_s), u"一式"_s);
    EXPECT_EQ(est.headerFloat(u"fKin"_s), 1000);
    EXPECT_EQ(est.headerFloat(u"fNyukin"_s), 0);
}
