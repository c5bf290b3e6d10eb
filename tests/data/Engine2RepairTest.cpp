// Load repair (RecordChk, SetZeroToNewField), the material quantities through link lines and
// the totals check before printing.
#include <gtest/gtest.h>

#include "data/CalcFields.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class LoadRepair : public DataModuleTest {
  protected:
    // Puts TblKen on the estimate and sets the rounding through SetKingakuHasu before the repair
    // runs. RecordChk is given no estimate number, so it depends on this position.
    void positionHeader(const QString& mis) {
        dbm().TblKen.Open();
        ASSERT_TRUE(dbm().TblKen.FindKey({mis}));
        dbm().SetKingakuHasu(mis);
    }
};

TEST_F(LoadRepair, RecordChkRebuildsItemsLinkLinesAndTheHeaderDepthFirst) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0).item(2, 1);
    const int link1 = est.linkLine(0, 1, u"10"_s);
    est.line(1, {{u"fHinCD"_s, u"1001"_s},
                 {u"fGyoKu"_s, 0},
                 {u"fMSu"_s, u"2"_s},
                 {u"fGSu"_s, u"3"_s},
                 {u"fKake"_s, 1.5},
                 {u"fKin"_s, u"200"_s},
                 {u"fGen"_s, 150}});
    // An expense row keeps its 500 in fKeihi and fKin, while fZai and fZGen are set back to 0.
    const int expense = est.line(1, {{u"fHinCD"_s, u"5001"_s},
                                     {u"fGyoKu"_s, 0},
                                     {u"fHinsyu"_s, 9900},
                                     {u"fKin"_s, u"500"_s},
                                     {u"fZai"_s, 500},
                                     {u"fZGen"_s, 400},
                                     {u"fKeihi"_s, 500}});
    const int link2 = est.linkLine(1, 2, u"3"_s);
    est.tax(2, 1, 1, {{u"fKin"_s, u"100"_s}});
    est.comment(2, u"note"_s);  // empty quantities read as 0
    est.linkLine(2, 1);         // a cycle back to item 1: not followed
    positionHeader(est.misNo());

    // Works from the deepest item up, because a link line needs the totals of the item it points
    // to. Item 2 has tax 100, so link2 gets 100*3 = 300. Item 1 then sums 200 + 500 + 300 = 1000,
    // with quantities 2*1.5 = 3 and 3*1.5 = 4.5. link1 multiplies by 10 into 10000, 3000, 30 and
    // 45, which the header repeats.
    dbm().RecordChk(0);

    EXPECT_EQ(est.lineFloat(1, expense, u"fZai"_s), 0);
    EXPECT_EQ(est.lineFloat(1, expense, u"fZGen"_s), 0);
    EXPECT_EQ(est.lineFloat(1, expense, u"fKeihi"_s), 500);
    EXPECT_EQ(est.lineText(1, expense, u"fKin"_s), u"500"_s);
    EXPECT_EQ(est.lineFloat(1, link2, u"fMKake1"_s), 300);  // child tax 100 x 3
    EXPECT_EQ(est.itemFloat(1, u"fTKake1"_s), 3);
    EXPECT_EQ(est.itemFloat(1, u"fTKake2"_s), 4.5);
    EXPECT_EQ(est.itemFloat(1, u"fTKakeF1"_s), 3);
    EXPECT_EQ(est.itemFloat(1, u"fTKakeF2"_s), 4.5);
    EXPECT_EQ(est.itemFloat(1, u"fTZei"_s), 300);
    EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), 200 + 500 + 300);
    EXPECT_EQ(est.lineFloat(0, link1, u"fMasTan"_s), 30);
    EXPECT_EQ(est.lineFloat(0, link1, u"fMasGen"_s), 45);
    EXPECT_EQ(est.lineText(0, link1, u"fMTan"_s), u"1000"_s);
    EXPECT_EQ(est.lineText(0, link1, u"fKin"_s), u"10000"_s);
    EXPECT_EQ(est.lineFloat(0, link1, u"fMKake1"_s), 3000);
    EXPECT_EQ(est.headerFloat(u"fKin"_s), 10000);
    EXPECT_EQ(est.headerFloat(u"fZei"_s), 3000);
    EXPECT_EQ(est.headerFloat(u"fBuKin"_s), 30);
    EXPECT_EQ(est.headerFloat(u"fBuGen2"_s), 45);
}

TEST_F(LoadRepair, SetZeroToNewFieldFillsEmptyNumbersButNotTheColours) {
    EstimateFixture est(dbm());
    est.header({{u"fZei"_s, QVariant()}, {u"fNyuKu"_s, QVariant()}});
    est.item(1, 0, {{u"fTZei"_s, QVariant()}});
    positionHeader(est.misNo());
    dbm().SetZeroToNewField(est.misNo());
    est.window().Sync();
    EXPECT_FALSE(est.window().TblKen().FieldByName(u"fZei"_s).IsNull());
    EXPECT_FALSE(est.window().TblKen().FieldByName(u"fNyuKu"_s).IsNull());
    // A colour stays null, so an unset one can still be told from a stored 0.
    EXPECT_TRUE(est.window().TblKen().FieldByName(u"fPrtColor1"_s).IsNull());
    // An invalid QVariant also converts to 0, so the value check below would prove nothing without
    // this one.
    EXPECT_TRUE(est.itemValue(1, u"fTZei"_s).isValid());
    EXPECT_EQ(est.itemValue(1, u"fTZei"_s).toDouble(), 0);
}

struct QuantityCase {
    QStringList chosen;
    double msu, gsu;
};
// Going up from item 7, a link line counts while the item that holds it is chosen, and an empty
// list sets no limit: 2*4 = 8 and 3*4 = 12. With 5 chosen the walk stops before the link in item
// 0, leaving 2 and 3. With 0 chosen it stops at once, as item 5 holds the first link.
const QuantityCase kQuantities[] = {{{}, 8, 12}, {{u"5"_s}, 2, 3}, {{u"0"_s}, 1, 1}};

TEST_F(LoadRepair, ZairyoSuCalcMultipliesByTheLinkLinesUpToTheFirstItemNotChosen) {
    EstimateFixture est(dbm());
    est.header();
    est.item(5, 0).item(7, 5);
    est.linkLine(0, 5, u"4"_s, u"4"_s);
    est.linkLine(5, 7, u"2"_s, u"3"_s);
    // A row with an empty fHinCD is no link. Taking it for one would multiply the result by 100.
    est.line(0, {{u"fHinCD"_s, u""_s}, {u"fMSu"_s, u"100"_s}, {u"fGSu"_s, u"100"_s}});
    dbm().TblKbn.Open();
    dbm().TblMei4.Close();
    dbm().TblMei4.SetIndexName(u"MeiIX2"_s);
    dbm().TblMei4.Open();
    for (const auto& c : kQuantities) {
        est.window().zaiKNos = c.chosen;
        // ZairyoSuCalc multiplies into these two, so they start at 1 again for each case.
        double msu = 1, gsu = 1;
        dbm().ZairyoSuCalc(est.misNo(), 7, est.window().ZaiKNos(), msu, gsu);
        EXPECT_EQ(msu, c.msu) << c.chosen.join(u',').toStdString();
        EXPECT_EQ(gsu, c.gsu) << c.chosen.join(u',').toStdString();
    }
}

TEST_F(LoadRepair, CheckGoukeiFindsATenThousandthButNeverAnItemOutOfUse) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0).item(2, 0, {{u"fFLG"_s, 0}}).item(3, 0);
    est.linkLine(0, 1);
    est.linkLine(0, 3);
    est.amountLine(1, u"1000"_s, u"800"_s);
    est.amountLine(1, u"250"_s, u"100"_s, {{u"fGyoKu"_s, kGyoTanStr}});  // a unit-price text row
    est.comment(1, u"c"_s, {{u"fKin"_s, u"999"_s}});                     // not summed
    est.amountLine(2, u"77"_s);  // out of use and wrong: never reported
    est.amountLine(3, u"10"_s, u"5"_s);
    // Stored totals are brought up to date for items 1 and 3 but not for item 2. The check still
    // returns -1, since fFLG 0 takes item 2 out of it.
    dbm().KouKinCalc(est.misNo(), 1);
    dbm().KouKinCalc(est.misNo(), 3);
    EXPECT_EQ(dbm().CheckGoukei(est.misNo()), -1);
    EXPECT_FALSE(dbm().TblMei.Active());

    // The result is the number of the item whose stored total differs from its rows, with 0 for
    // the header. The shift is taken back afterwards so that item 3 can be the one reported.
    est.setHeader({{u"fKin"_s, est.headerFloat(u"fKin"_s) + 0.0001}});
    EXPECT_EQ(dbm().CheckGoukei(est.misNo()), 0);
    est.setHeader({{u"fKin"_s, est.headerFloat(u"fKin"_s) - 0.0001}});
    // The row changes without a KouKinCalc, so item 3 still stores the cost 5 against 5.0001.
    est.setLine(3, 1, {{u"fGen"_s, 5.0001}});
    EXPECT_EQ(dbm().CheckGoukei(est.misNo()), 3);
    EXPECT_EQ(dbm().CheckGoukei(u"nothing"_s), -1);
    EXPECT_FALSE(dbm().TblKen.Active());
    EXPECT_FALSE(dbm().TblKbn.Active());
}

}  // namespace
