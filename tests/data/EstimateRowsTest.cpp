// The rules on the rows every estimate has: numeric nulls, the root item and the carry-over of
// an invoice's balance.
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

TEST_F(EstimateRows, TheCarryOverAddsTheBilledAmountToTheBalanceLessPayments) {
    EstimateFixture est(dbm(), u"FrmMis"_s, false);
    est.header({{u"fKin"_s, 12345.0},
                {u"fZSyori"_s, u"2"_s},
                {u"fZenSei"_s, 5000.5},
                {u"fNyukin"_s, 2000.0}});
    db::Table& ken = header(est);
    ken.Edit();
    CarryOverBalance(ken);
    ken.Post();
    EXPECT_EQ(est.headerFloat(u"fZenSei"_s), 15345.5);
    EXPECT_EQ(est.headerFloat(u"fNyukin"_s), 0);
}

TEST_F(EstimateRows, TheRootItemIsAddedOnceWithItsNumbersZeroAndTheColoursStayUnchosen) {
    db::Table& kbn = dbm().TblKbn;
    EnsureRootItem(kbn, u"FrmMis"_s);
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
    ZeroNumericNulls(ken);
    ken.Post();
    EXPECT_EQ(ken.FieldByName(u"fKin"_s).AsFloat(), 0);
    EXPECT_FALSE(ken.FieldByName(u"fSyaCD"_s).IsNull());
    EXPECT_TRUE(ken.FieldByName(u"fPrtColor1"_s).IsNull());
    EXPECT_TRUE(ken.FieldByName(u"fPrtColor2"_s).IsNull());
    EXPECT_TRUE(ken.FieldByName(u"fTMei"_s).IsNull());  // text fields are not numbers
}

}  // namespace
