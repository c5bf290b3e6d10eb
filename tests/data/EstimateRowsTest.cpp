// The rules on the rows every estimate has: numeric nulls, the root item and the carry-over of
// an invoice's balance and rows.
#include <gtest/gtest.h>

#include "data/EstimateRows.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class EstimateRows : public DataModuleTest {
  protected:
    // The data module's header cursor on the fixture's header row.
    db::Table& header(EstimateFixture& est) {
        // Returns the shared cursor, not a copy, so a later call moves the row under an earlier
        // reference. A missing row is reported as a failure, but the cursor is returned all the
        // same.
        db::Table& ken = dbm().TblKen;
        ken.Open();
        EXPECT_TRUE(ken.FindKey({est.misNo()}));
        return ken;
    }
};

struct BilledCase {
    const char* zSyori;
    const char* zHasu;
    const char* billed;  // total 12345, tax 10 %: 1234.5; tax-inclusive total 13000
};
// Processing "1" adds the tax: 12345 + 1234.5 = 13579.5, which rounding 2 cuts to 13579 and
// rounding 3 lifts to 13580. "2" bills the plain total, "3" the tax-inclusive one, and an empty
// processing bills 0.
const BilledCase kBilled[] = {
    {"1", "2", "13579"}, {"1", "3", "13580"}, {"2", "1", "12345"},
    {"3", "1", "13000"}, {"", "1", "0"},
};

TEST_F(EstimateRows, TheBilledAmountFollowsTheTaxProcessing) {
    for (const BilledCase& c : kBilled) {
        EstimateFixture est(dbm(), u"K"_s + QString::fromLatin1(c.zSyori) + c.zHasu, false);
        est.header({{u"fKin"_s, 12345.0},
                    {u"fSouKin"_s, 13000.0},
                    {u"fZRitsu"_s, 10},
                    {u"fZSyori"_s, QString::fromLatin1(c.zSyori)},
                    {u"fZHasu"_s, QString::fromLatin1(c.zHasu)}});
        EXPECT_EQ(BilledAmount(header(est)).toString(), QString::fromLatin1(c.billed))
            << c.zSyori << "/" << c.zHasu;
    }
}

// Processing "2" bills 12345 without tax, so the new balance is 5000.5 + 12345 - 2000 = 15345.5.
// The payments go back to 0, since they are now part of the balance and would otherwise be
// deducted a second time.
TEST_F(EstimateRows, TheCarryOverAddsTheBilledAmountToTheBalanceLessPayments) {
    EstimateFixture est(dbm(), u"FrmMis"_s, false);
    est.header({{u"fKin"_s, 12345.0},
                {u"fZSyori"_s, u"2"_s},
                {u"fZenSei"_s, 5000.5},
                {u"fNyukin"_s, 2000.0}});
    db::Table& ken = header(est);
    // CarryOverBalance works on a row already in edit; opening the edit and posting it are left to
    // the caller.
    ken.Edit();
    CarryOverBalance(ken);
    ken.Post();
    EXPECT_EQ(est.headerFloat(u"fZenSei"_s), 15345.5);
    EXPECT_EQ(est.headerFloat(u"fNyukin"_s), 0);
}

TEST_F(EstimateRows, TheRootItemIsAddedOnceWithItsNumbersZeroAndTheColoursStayUnchosen) {
    db::Table& kbn = dbm().TblKbn;
    EnsureRootItem(kbn, u"FrmMis"_s);
    // The second call must find the row and add nothing, which the record count of 1 confirms.
    EnsureRootItem(kbn, u"FrmMis"_s);
    kbn.SetRange({u"FrmMis"_s}, {u"FrmMis"_s});
    EXPECT_EQ(kbn.RecordCount(), 1);
    EXPECT_EQ(kbn.FieldByName(u"fKouNo"_s).AsInteger(), 0);
    EXPECT_EQ(kbn.FieldByName(u"fFLG"_s).AsInteger(), 1);
    EXPECT_FALSE(kbn.FieldByName(u"fTKin"_s).IsNull());
    EXPECT_FALSE(kbn.FieldByName(u"fPrtCD"_s).IsNull());

    db::Table& ken = dbm().TblKen;
    ken.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
    // The nulls are filled while the appended row is still unposted, so the row is stored with its
    // zeros. The two colour fields are the exception: they stay null, because a 0 there would read
    // as a chosen colour.
    ZeroNumericNulls(ken);
    ken.Post();
    EXPECT_EQ(ken.FieldByName(u"fKin"_s).AsFloat(), 0);
    EXPECT_FALSE(ken.FieldByName(u"fSyaCD"_s).IsNull());
    EXPECT_TRUE(ken.FieldByName(u"fPrtColor1"_s).IsNull());
    EXPECT_TRUE(ken.FieldByName(u"fPrtColor2"_s).IsNull());
    EXPECT_TRUE(ken.FieldByName(u"fTMei"_s).IsNull());  // text fields are not numbers
}

// One run of the carry-over: the switch handed to it and the rows expected to be left.
struct CarryCase {
    int deleteSW;
    // What stays of item 0 (code per row) and of item 1, and whether item 1's row stays.
    std::vector<QString> item0, item1;
    bool itemKept;
};

TEST_F(EstimateRows, TheCarryOverDatesTheHeaderAndKeepsOnlyTheItemLinksWhenAsked) {
    // Switch 0 clears the lines of both items and removes item 1's row. Switch 1 keeps the link
    // line in item 0, the 91000 heading in item 1 and the item's row, while ordinary amount lines
    // go either way.
    const CarryCase cases[] = {
        {0, {}, {}, false},
        {1, {u"1"_s}, {u"91000"_s}, true},
    };
    // The time is passed in, so the header's date fields can be checked against fixed values:
    // 2026, 4 and 1.
    const QDateTime now(QDate(2026, 4, 1), QTime(9, 30));
    for (const CarryCase& c : cases) {
        EstimateFixture est(dbm(), u"C"_s + QString::number(c.deleteSW), false);
        est.header({{u"fJyuKu"_s, u"2"_s}, {u"fEdDate"_s, 45000.0}, {u"fPrDate"_s, 45000.0}});
        est.item(1, 0);
        est.amountLine(0, u"100"_s);                                 // 1: goes
        est.linkLine(0, 1);                                          // 2: stays as row 1
        est.line(1, {{u"fHinCD"_s, u"91000"_s}, {u"fGyoKu"_s, 0}});  // 1: heading stays
        est.amountLine(1, u"200"_s);                                 // 2: goes

        ASSERT_TRUE(CarryOverEstimate(dbm().TblKen, dbm().TblMei, dbm().TblKbn, est.misNo(),
                                      c.deleteSW, now))
            << c.deleteSW;
        EXPECT_EQ(est.headerText(u"fJyuKu"_s), u"4"_s) << c.deleteSW;
        EXPECT_EQ(est.headerFloat(u"fYY2"_s), 2026) << c.deleteSW;
        EXPECT_EQ(est.headerFloat(u"fMM2"_s), 4) << c.deleteSW;
        EXPECT_EQ(est.headerFloat(u"fDD2"_s), 1) << c.deleteSW;
        EXPECT_TRUE(header(est).FieldByName(u"fEdDate"_s).IsNull()) << c.deleteSW;
        EXPECT_TRUE(header(est).FieldByName(u"fPrDate"_s).IsNull()) << c.deleteSW;
        // Reads rows 1 to the line count by number. It therefore also checks the renumbering: the
        // link line was row 2, and its code is found only if it has become row 1.
        const auto codes = [&](int kouNo) {
            std::vector<QString> out;
            for (int g = 1; g <= est.lineCount(kouNo); ++g)
                out.push_back(est.lineText(kouNo, g, u"fHinCD"_s).trimmed());
            return out;
        };
        EXPECT_EQ(codes(0), c.item0) << c.deleteSW;
        EXPECT_EQ(codes(1), c.item1) << c.deleteSW;
        db::Table kbn(dbm().DbPrv, u"M10KBN.DB"_s);
        kbn.Open();
        EXPECT_EQ(kbn.FindKey({est.misNo(), 1}), c.itemKept) << c.deleteSW;
        // The root item survives both switches, as an estimate needs its row 0 even when
        // everything else is cleared.
        EXPECT_TRUE(kbn.FindKey({est.misNo(), 0})) << c.deleteSW;
    }
    // An estimate without a header row is answered with false.
    EXPECT_FALSE(CarryOverEstimate(dbm().TblKen, dbm().TblMei, dbm().TblKbn, u"none"_s, 0, now));
}

}  // namespace
