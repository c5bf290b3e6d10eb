// The amount summary rows and the chart's data.
#include <gtest/gtest.h>

#include "data/AmountSummary.h"
#include "data/ZaiChart.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

// Runs each header through a real estimate record, so the tests see the summary as it is computed
// from stored fields.
class AmountSummaryTest : public DataModuleTest {
  protected:
    // Writes an estimate with the given header fields, puts TblKen on its record and returns the
    // summary rows computed from it. The four class names include a missing one and an empty one,
    // so both forms of "no name" pass through. The rows are returned by value and stay usable
    // after the estimate fixture has gone out of scope.
    std::vector<AmountSummaryRow> rows(const FieldValues& header, int kinHa = 1) {
        EstimateFixture est(dbm());
        est.header(header);
        db::Table& ken = dbm().TblKen;
        ken.Open();
        EXPECT_TRUE(ken.FindKey({est.misNo()}));
        auto out = AmountSummaryRows(ken, {u"仮設費"_s, std::nullopt, u""_s, u"運搬費"_s}, kinHa);
        ken.Close();
        return out;
    }
};

// One header and the three texts it must give. An empty tax or gross text means the row is there
// but shows nothing.
struct TaxCase {
    const char* zSyori;
    double kin, zei, souKin;
    const char* amount;  // row 0
    const char* tax;     // row 13
    const char* gross;   // row 14
};

// Which stored amount is the starting point depends on fZSyori. With "1" the tax is computed: 10%
// of 12,345 is added to it. With "2" fKin already contains the tax, so 11,000 less fZei 1,000
// gives 10,000. With "3" fKin is the net amount and fSouKin the gross one; the tax shown is their
// difference, 1,000, although fZei is 0. With "0" the amount shows as 0 even though fKin is 5,000.
TEST_F(AmountSummaryTest, TaxRowsFollowTheTaxProcessing) {
    const TaxCase cases[] = {
        {"1", 12345, 0, 0, "12,345", "1,235", "13,580"},  // 1,234.5 rounded half up
        {"2", 11000, 1000, 0, "10,000", "1,000", "11,000"},
        {"3", 10000, 0, 11000, "10,000", "1,000", "11,000"},
        {"0", 5000, 0, 0, "0", "", ""},
    };
    for (const TaxCase& c : cases) {
        const auto r = rows({{u"fZSyori"_s, QString::fromLatin1(c.zSyori)},
                             {u"fZRitsu"_s, 10},
                             {u"fZHasu"_s, u"1"_s},
                             {u"fKin"_s, c.kin},
                             {u"fZei"_s, c.zei},
                             {u"fSouKin"_s, c.souKin}});
        // Stops the test here on a wrong count, because the lines below index up to row 14.
        ASSERT_EQ(r.size(), 19u);
        EXPECT_EQ(r[0].value, QString::fromUtf8(c.amount)) << c.zSyori;
        EXPECT_EQ(r[13].value, QString::fromUtf8(c.tax)) << c.zSyori;
        EXPECT_EQ(r[14].value, QString::fromUtf8(c.gross)) << c.zSyori;
    }
}

// The rate is profit over amount: 2,000 less 1,500 leaves 500, which is 25% of 2,000. With an
// amount of 0 there is nothing to divide by, so row 4 stays empty while row 3 still shows the loss
// of 500.
TEST_F(AmountSummaryTest, ShowsTheRateOnlyWithAnAmountAndListsClassesAndFactors) {
    auto r = rows({{u"fZSyori"_s, u"1"_s}, {u"fKin"_s, 0.0}, {u"fGenka"_s, 500.0}});
    EXPECT_EQ(r[4].value, QString());
    EXPECT_EQ(r[3].value, u"-500"_s);
    r = rows({{u"fZSyori"_s, u"1"_s},
              {u"fKin"_s, 2000.0},
              {u"fGenka"_s, 1500.0},
              {u"fBuKin"_s, 2.5},
              {u"fRoumu1"_s, u"15001"_s}});
    EXPECT_EQ(r[4].value, u"25%"_s);
    // Rows 8 to 11 take the four names passed by the helper in order; the missing second name
    // gives an empty label, and its row keeps its place.
    EXPECT_EQ(r[8].label, u"仮設費"_s);
    EXPECT_EQ(r[9].label, QString());
    EXPECT_EQ(r[11].label, u"運搬費"_s);
    EXPECT_EQ(r[15].value, u"2.5"_s);
    // The factor 2.5 times 15,001, which is stored as text.
    EXPECT_EQ(r[17].value, u"37,503"_s);  // 37,502.5 half up
    EXPECT_TRUE(r[5].classRow);
    EXPECT_FALSE(r[13].classRow);
}

// With fPHyo "2" the list grows from 19 to 23 rows. The carried-over amount is 5,000 less the
// 3,000 received, so 2,000. The last row adds this month's 1,000 and its 10% tax: 2,000 + 1,100 =
// 3,100.
TEST_F(AmountSummaryTest, AnInvoiceAddsTheBillingRows) {
    const auto r = rows({{u"fPHyo"_s, u"2"_s},
                         {u"fZSyori"_s, u"1"_s},
                         {u"fZRitsu"_s, 10},
                         {u"fKin"_s, 1000.0},
                         {u"fZenSei"_s, 5000.0},
                         {u"fNyukin"_s, 3000.0}});
    ASSERT_EQ(r.size(), 23u);
    EXPECT_EQ(r[21].label, u"前月繰越額"_s);
    EXPECT_EQ(r[21].value, u"2,000"_s);
    EXPECT_EQ(r[22].value, u"3,100"_s);
}

// Builds a grid row from its leading cells and pads it with empty ones to 22 columns, so a test
// can name just the columns it cares about.
QStringList cells(std::initializer_list<const char16_t*> c) {
    QStringList out;
    for (const char16_t* s : c) out << QString::fromUtf16(s);
    while (out.size() < 22) out << QString();
    return out;
}

// The groups list holds three values per group heading, and the first of them sizes the slice:
// 1000 for the first group, -5 for the second, which therefore gets none. The subtotal rows have
// no code and add no slice either. The class amounts sit at every third index, so index 3 is class
// 1 and index 15 is class 5.
TEST(ZaiChartData, SlicesGroupsAndClassesAndStopsAtTheExpenseGroup) {
    const std::vector<QStringList> grid = {
        cells({u"100", u"電気材料"}),
        cells({u"1001", u"電線", u"2", u"m", u"m", u"100"}),
        cells({u"", u"品  種  小  計"}),
        cells({u"200", u"配管材料"}),
        cells({u"", u"材　料　費　小　計"}),
        cells({u"9900", u"経費"}),
        cells({u"9900", u"after the expense heading"}),
    };
    QStringList classes(24);
    classes[0] = u"3000000000"_s;  // beyond 32 bits: charted
    classes[3] = u"400"_s;
    classes[9] = u"0"_s;  // class 3 at 0: no slice
    classes[15] = u"50"_s;
    const QStringList groups = {u"1000"_s, u"800"_s, u"200"_s, u"-5"_s, u"0"_s, u"-5"_s};
    const ZaiChartData d = BuildZaiChartData(grid, classes, groups, {u"仮設費"_s, {}, {}, {}});
    ASSERT_EQ(d.pie.size(), 3u);
    EXPECT_EQ(d.pie[0].label, u"電気材料"_s);
    EXPECT_EQ(d.pie[0].value.toString(), u"1000"_s);
    EXPECT_EQ(d.pie[1].label, u"労務費"_s);
    EXPECT_EQ(d.pie[2].label, u"その他３"_s);
    EXPECT_TRUE(d.bars);
    EXPECT_EQ(d.material.toString(), u"3000000000"_s);
    // The classes after the material one: 400 + 50. Next to 3,000,000,000 this is so small that
    // the material share rounds to 100%.
    EXPECT_EQ(d.expense.toString(), u"450"_s);
    EXPECT_EQ(d.materialLabel, u"材料費　100%"_s);
    // The share is taken of the total passed in, not of the pie's own sum: 1,000 of 4,000.
    EXPECT_EQ(ZaiChartLegend(d.pie[0], Currency::parse(u"4000")), u"電気材料 1,000 (25 %)"_s);
}

// The second slice takes its value from index 3 of the groups list, the start of the second
// triple. The closing total row has no code and is not charted.
TEST(ZaiChartData, AMaterialOnlySummaryGivesOneSlicePerGroup) {
    const std::vector<QStringList> grid = {cells({u"100", u"電気材料"}),
                                           cells({u"200", u"配管材料"}),
                                           cells({u"", u"合　  　    計"})};
    QStringList classes(24);
    const ZaiChartData d =
        BuildZaiChartData(grid, classes, {u"10"_s, u"8"_s, u"2"_s, u"20"_s, u"5"_s, u"15"_s}, {});
    ASSERT_EQ(d.pie.size(), 2u);
    EXPECT_EQ(d.pie[1].value.toString(), u"20"_s);
    EXPECT_FALSE(d.bars);  // every class amount empty
}

}  // namespace
