// Bringing an item to a target total by one factor on its changeable prices, and the settings
// file of the dialog.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/Globals.h"
#include "data/KinSet.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

// Builds small estimates in the test database. The tests share the helpers below: build() fills in
// a known item, and calc() makes the calculator that finds the factor and applies it.
class KinSet : public DataModuleTest {
  protected:
    // Item 1 under item 0: a material line of 100 at 80 (8,000) and an expense line of 2,000
    // whose kind no price change can touch; the estimate is 10,000 without tax.
    void build(EstimateFixture& est) {
        est.header();
        est.item(1, 0);
        est.linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"内装工事"_s}});
        est.line(1, {{u"fHinCD"_s, u"1001"_s},
                     {u"fHinsyu"_s, 100},
                     {u"fGyoKu"_s, 0},
                     {u"fMSu"_s, u"100"_s},
                     {u"fGSu"_s, u"100"_s},
                     {u"fMTan"_s, u"80"_s},
                     {u"fKin"_s, u"8000"_s},
                     {u"fZai"_s, 8000}});
        est.line(1, {{u"fHinCD"_s, u"1002"_s},
                     {u"fHinsyu"_s, 9910},
                     {u"fGyoKu"_s, 0},
                     {u"fMSu"_s, u"1"_s},
                     {u"fGSu"_s, u"1"_s},
                     {u"fMTan"_s, u"2000"_s},
                     {u"fKin"_s, u"2000"_s},
                     {u"fRoumu"_s, 2000}});
        // The link line was added without an amount. This call totals item 1 and must carry the
        // result up, as the first test expects 10,000 for item 0 as well without recalculating it.
        dbm().KouKinCalc(est.misNo(), 1);
    }
    // With no choice given, no line is excluded and the estimate price fMTan is scaled, not the
    // cost. The tests finish setting up the estimate before they call this.
    KinSetCalc calc(EstimateFixture& est, const KinSetChoice& choice = {}) {
        return KinSetCalc(dbm(), choice, KinSetRulesOf(dbm(), est.misNo(), 1, 0));
    }
};

// The factor applies only to what can change: (12,000 - 2,000) / 8,000 = 1.25. The price goes from
// 80 to 100, its amount to 10,000, and the fixed 2,000 brings the total to 12,000. Item 0 holds
// nothing but the link to item 1, so showing either item must give the same numbers.
TEST_F(KinSet, ScalesTheMaterialPricesSoThatTheItemAndTheEstimateReachTheTarget) {
    for (int shown : {1, 0}) {
        // Each pass builds a fresh estimate under its own name, so the prices scaled in the first
        // pass are not scaled again in the second.
        EstimateFixture est(dbm(), u"FrmMis_"_s + QString::number(shown));
        build(est);
        // The raw value counts ten-thousandths, so 100,000,000 stands for 10,000.
        ASSERT_EQ(KinNowOf(dbm(), est.misNo(), shown)[0], Currency::fromRaw(100000000));
        KinSetChoice choice;
        choice.rows[0] = {0, 1002};  // the expense line is excluded but could not change anyway
        KinSetCalc c = calc(est, choice);
        const double f = c.CalcRitsu(est.misNo(), shown, Currency::fromDouble(12000));
        EXPECT_DOUBLE_EQ(f, 1.25) << shown;
        c.Adjust(est.misNo(), shown, f, Currency::fromDouble(12000));
        EXPECT_EQ(est.lineText(1, 1, u"fMTan"_s), u"100"_s) << shown;
        EXPECT_EQ(est.lineText(1, 1, u"fKin"_s), u"10000"_s) << shown;
        EXPECT_EQ(est.lineText(1, 2, u"fMTan"_s), u"2000"_s) << shown;
        EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), 12000) << shown;
        EXPECT_EQ(est.lineText(0, 1, u"fKin"_s), u"12000"_s) << shown;
        // Asks for item 0 in both passes: changing item 1 alone must also move the total of the
        // whole estimate.
        EXPECT_EQ(KinNowOf(dbm(), est.misNo(), 0)[0], Currency::fromDouble(12000)) << shown;
    }
}

// Lines are written one by one; a price that no longer fits its field after the first line was
// written must still leave every line, total and link as it was.
TEST_F(KinSet, APriceThatNoLongerFitsStopsTheWholeChangeAndKeepsEveryLine) {
    EstimateFixture est(dbm(), u"FrmMis"_s);
    build(est);
    est.line(1, {{u"fHinCD"_s, u"1003"_s},
                 {u"fHinsyu"_s, 100},
                 {u"fGyoKu"_s, 0},
                 {u"fMSu"_s, u"1"_s},
                 {u"fGSu"_s, u"1"_s},
                 {u"fMTan"_s, u"999999999999"_s},
                 {u"fKin"_s, u"999999999999"_s},
                 {u"fZai"_s, 999999999999.0}});
    // Lower item first, so that the total and the link amount remembered below already include the
    // new line.
    dbm().KouKinCalc(est.misNo(), 1);
    dbm().KouKinCalc(est.misNo(), 0);
    const double before = est.itemFloat(1, u"fTKin"_s);
    const QString link = est.lineText(0, 1, u"fKin"_s);
    KinSetCalc c = calc(est);
    try {
        c.Adjust(est.misNo(), 0, 100, {});
        ADD_FAILURE() << "a price of 14 digits was written into a field of 13";
    } catch (const AppError& e) {
        // Checking the text makes sure that the price field refused the value, and not that some
        // other error ended the change before it wrote a line.
        EXPECT_EQ(e.message(), u"99999999999900 はフィールド '単価' の有効な値ではありません"_s);
    }
    // This is the line that shows the undoing: it comes before the failing one and would read 8000
    // if its write had stayed.
    EXPECT_EQ(est.lineText(1, 1, u"fMTan"_s), u"80"_s);
    EXPECT_EQ(est.lineText(1, 1, u"fKin"_s), u"8000"_s);
    EXPECT_EQ(est.lineText(1, 3, u"fMTan"_s), u"999999999999"_s);
    EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), before);
    EXPECT_EQ(est.lineText(0, 1, u"fKin"_s), link);
}

// CalcRitsu answers 0 for "no factor", so a caller has to test for 0 before it passes the result
// to Adjust.
TEST_F(KinSet, NoFactorWhenNothingCanChangeOrTheTargetIsBelowTheFixedPart) {
    EstimateFixture est(dbm());
    build(est);
    KinSetChoice material;
    material.rows[0] = {100, 0};  // every material line held: nothing left to scale
    EXPECT_EQ(calc(est, material).CalcRitsu(est.misNo(), 1, Currency::fromDouble(12000)), 0);
    // 2,000 cannot change: a target of 2,000 or less would zero or flip every price.
    for (int target : {2000, 1500, -5})
        EXPECT_EQ(calc(est).CalcRitsu(est.misNo(), 1, Currency::fromDouble(target)), 0) << target;
    // No material total at all.
    est.setItem(1, {{u"fTZai"_s, 0}});
    // The material line still holds 8,000, so the factor has to be based on the item's stored
    // fTZai. A zero there gives 0 and not a division by zero.
    EXPECT_EQ(calc(est).CalcRitsu(est.misNo(), 1, Currency::fromDouble(12000)), 0);
}

// A zero in one half of a row stands for any value, while a row with both halves set needs both to
// match: {300, 1600} holds 300/1600 but lets 300/1601 and 400/1600 change. IsChangeHin gets the
// kind and code directly, so the estimate needs no lines.
TEST_F(KinSet, ExclusionRowsMatchByKindByCodeOrBoth) {
    EstimateFixture est(dbm());
    est.header();
    KinSetChoice choice;
    choice.rows[0] = {100, 0};
    choice.rows[1] = {200, 0};
    choice.rows[2] = {0, 1500};
    choice.rows[3] = {300, 1600};
    KinSetCalc c = calc(est, choice);
    struct Case {
        int hinsyu, hinCD;
        bool changes;
    } cases[] = {{100, 1001, false}, {200, 1700, false}, {400, 1500, false},
                 {300, 1600, false}, {300, 1601, true},  {400, 1600, true}};
    for (const auto& k : cases)
        EXPECT_EQ(c.IsChangeHin(k.hinsyu, k.hinCD), k.changes) << k.hinsyu << " " << k.hinCD;
    // A row that is zero in both halves has to count as unused; read as two wildcards it would
    // hold every line.
    EXPECT_TRUE(calc(est).IsChangeHin(100, 1001));  // no row in use
}

TEST_F(KinSet, NewPricesRoundAtTheirBandsPlace) {
    EstimateFixture est(dbm());
    est.header();
    KinSetChoice choice;
    choice.bands = {2, 3, 1, 0, 0, 0};  // 1-99 to tens, 100-999 to hundreds, 1,000s whole
    KinSetCalc c = calc(est, choice);
    // The old price picks the band, not the new one: 99.5 lies in no band, so 119.4 keeps its
    // decimals, although as a new price it falls within 100-999 and would become 100.
    struct Case {
        const char* price;
        double factor;
        const char* result;
    } cases[] = {
        {"80", 1.2, "100"},         // 96 to tens
        {"99.5", 1.2, "119.4"},     // between two bands: the unit-price decimals
        {"450", 1.5, "700"},        // 675 to hundreds
        {"1234", 1.1, "1357"},      // 1357.4 whole
        {"12345", 1.02, "12591.9"}  // "初期設定": the unit-price decimals
    };
    // Prices go in and come out as decimal text, so the comparison is exact and also catches a
    // wrong number of decimals.
    for (const auto& k : cases)
        EXPECT_EQ(c.NewPrice(Currency::parse(QString::fromUtf8(k.price)), k.factor).toString(),
                  QString::fromUtf8(k.result))
            << k.price;
    // -1 means that no band fits: 99.5 falls between 99 and 100, 10,000,000 lies above the last
    // band, and a negative price lies below the first.
    EXPECT_EQ(c.GetTankaKeta(99.5), -1);
    EXPECT_EQ(c.GetTankaKeta(10000000), -1);
    EXPECT_EQ(c.GetTankaKeta(-1), -1);
}

TEST_F(KinSet, TheRemainderLineMakesTheItemTotalEqualTheTarget) {
    EstimateFixture est(dbm());
    build(est);
    est.line(1, {{u"fHinCD"_s, u"1003"_s},
                 {u"fHinsyu"_s, 150},
                 {u"fGyoKu"_s, 0},
                 {u"fMSu"_s, u"3"_s},
                 {u"fGSu"_s, u"3"_s},
                 {u"fMTan"_s, u"33"_s},
                 {u"fKin"_s, u"99"_s},
                 {u"fZai"_s, 99}});
    est.line(1, {{u"fHinCD"_s, u"1009"_s},
                 {u"fHinsyu"_s, 900},
                 {u"fGyoKu"_s, 0},
                 {u"fMSu"_s, u"1"_s},
                 {u"fGSu"_s, u"1"_s},
                 {u"fMTan"_s, u"0"_s},
                 {u"fKin"_s, u"0"_s}});
    dbm().KouKinCalc(est.misNo(), 1);
    dbm().TblDrv.Open();
    dbm().TblDrv.First();
    dbm().TblDrv.Edit();
    dbm().TblDrv.FieldByName(u"fHaHin"_s).SetAsInteger(900);
    dbm().TblDrv.FieldByName(u"fHaHinCD"_s).SetAsInteger(1009);
    dbm().TblDrv.Post();

    KinSetCalc c = calc(est);
    const Currency target = Currency::fromDouble(12345);
    const double f = c.CalcRitsu(est.misNo(), 1, target);
    // A factor of 0 would mean that none was found, and Adjust must not run with it.
    ASSERT_GT(f, 0);
    c.Adjust(est.misNo(), 1, f, target);
    // After Adjust these two fields tell which item and line took the remainder.
    EXPECT_EQ(c.HasuKouNo, 1);
    EXPECT_EQ(c.HasuGyoNo, 4);
    double sum = 0;
    // Adds up the lines themselves, so that the stored item total checked next is shown to agree
    // with them and not merely to have been set to the target.
    for (int gyo = 1; gyo <= 4; ++gyo) sum += est.lineFloat(1, gyo, u"fKin"_s);
    EXPECT_EQ(sum, 12345);
    EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), 12345);
}

// Scales costs instead of prices. The cost of item 1 is 10 x 40 / 100 = 4 for its percent line
// plus 2 x 200 through the link to item 2, so 404; a target of 808 gives factor 2.
TEST_F(KinSet, CostModeAndThePercentUnitAndLowerItemsThroughTheirLinks) {
    EstimateFixture est(dbm());
    est.header({{u"fTaniPer"_s, 1}});
    est.item(1, 0);
    est.item(2, 1);
    est.linkLine(0, 1);
    est.line(1, {{u"fHinCD"_s, u"1001"_s},
                 {u"fHinsyu"_s, 100},
                 {u"fGyoKu"_s, 0},
                 {u"fMSu"_s, u"10"_s},
                 {u"fGSu"_s, u"10"_s},
                 {u"fMTan"_s, u"50"_s},
                 {u"fKin"_s, u"500"_s},
                 {u"fZai"_s, 500},
                 {u"fTani"_s, u"％"_s},
                 {u"fMGen"_s, u"40"_s},
                 {u"fGen"_s, 4},
                 {u"fZGen"_s, 4}});
    est.linkLine(1, 2, u"2"_s);
    est.line(2, {{u"fHinCD"_s, u"1002"_s},
                 {u"fHinsyu"_s, 100},
                 {u"fGyoKu"_s, 0},
                 {u"fMSu"_s, u"1"_s},
                 {u"fGSu"_s, u"1"_s},
                 {u"fMTan"_s, u"300"_s},
                 {u"fKin"_s, u"300"_s},
                 {u"fZai"_s, 300},
                 {u"fMGen"_s, u"200"_s},
                 {u"fGen"_s, 200},
                 {u"fZGen"_s, 200}});
    // Item 2 comes first, because the link line in item 1 takes its amount from the total of item
    // 2.
    dbm().KouKinCalc(est.misNo(), 2);
    dbm().KouKinCalc(est.misNo(), 1);
    ASSERT_EQ(est.itemFloat(1, u"fTGen"_s), 404);

    KinSetChoice cost;
    cost.mode = 1;
    // Built directly because calc() passes 0 as the last argument of KinSetRulesOf, where this
    // test needs 1.
    KinSetCalc c = KinSetCalc(dbm(), cost, KinSetRulesOf(dbm(), est.misNo(), 1, 1));
    const double f = c.CalcRitsu(est.misNo(), 1, Currency::fromDouble(808));
    EXPECT_DOUBLE_EQ(f, 2);
    c.Adjust(est.misNo(), 1, f, Currency::fromDouble(808));
    EXPECT_EQ(est.lineText(1, 1, u"fMGen"_s), u"80"_s);
    EXPECT_EQ(est.lineFloat(1, 1, u"fGen"_s), 8);  // 800 / 100 under the percent unit
    EXPECT_EQ(est.lineText(2, 1, u"fMGen"_s), u"400"_s);
    EXPECT_EQ(est.itemFloat(2, u"fTGen"_s), 400);
    EXPECT_EQ(est.lineFloat(1, 2, u"fGen"_s), 800);  // the link to item 2, quantity 2
    EXPECT_EQ(est.itemFloat(1, u"fTGen"_s), 808);
    EXPECT_EQ(est.lineText(1, 1, u"fMTan"_s), u"50"_s);  // estimate prices untouched
}

// Items 1 to 4 below item 0 (0 > 1 > 2 > 4, 1 > 3), linked at quantities 1, 2, 1.5 and 1,
// with a percent-unit line, a line no price change touches, a subtotal and a tax row. Whichever
// item is shown, the totals the change writes for the items below it are those that summing
// their lines again gives: a recalculation from the bottom changes no item and no link line.
TEST_F(KinSet, TheItemsBelowTheShownOneGetTheTotalsOfTheirNewLines) {
    const QStringList itemFields = {u"fTKin"_s,    u"fTZai"_s, u"fTZei"_s,
                                    u"fTSouKin"_s, u"fTGen"_s, u"fTZGen"_s};
    const QStringList linkFields = {u"fMTan"_s,   u"fKin"_s,  u"fZai"_s, u"fMKake1"_s,
                                    u"fSouKin"_s, u"fMGen"_s, u"fGen"_s, u"fZGen"_s};
    // Puts the same figure in the price and the cost, so one expected value serves both modes.
    const auto priced = [](const char* price, int kind, const FieldValues& extra = {}) {
        FieldValues v = {{u"fHinsyu"_s, kind},
                         {u"fMSu"_s, u"3"_s},
                         {u"fGSu"_s, u"2"_s},
                         {u"fMTan"_s, QString::fromUtf8(price)},
                         {u"fMGen"_s, QString::fromUtf8(price)}};
        v.insert(v.end(), extra.begin(), extra.end());
        return v;
    };
    for (const int mode : {0, 1})
        for (const int shown : {0, 1}) {
            SCOPED_TRACE(
                QStringLiteral("mode %1, item %2 shown").arg(mode).arg(shown).toStdString());
            EstimateFixture est(dbm(), QStringLiteral("Mis%1%2").arg(mode).arg(shown));
            est.header({{u"fTaniPer"_s, 1}});
            for (const auto& [item, parent] : {std::pair{1, 0}, {2, 1}, {3, 1}, {4, 2}})
                est.item(item, parent);
            // linkLine returns the line's number, kept here with its item to read the line again
            // later. The links are added first, so in item 2 the priced lines are 2 and 3, the
            // numbers given to subtotal().
            const std::pair<int, int> links[] = {{0, est.linkLine(0, 1)},
                                                 {1, est.linkLine(1, 2, u"2"_s)},
                                                 {1, est.linkLine(1, 3, u"1.5"_s)},
                                                 {2, est.linkLine(2, 4)}};
            est.amountLine(0, u"500"_s, u"400"_s, priced("500", 100));
            est.amountLine(1, u"80"_s, u"60"_s, priced("80", 100));
            est.amountLine(1, u"2000"_s, u"2000"_s, priced("2000", 9910));  // never changes
            est.amountLine(2, u"120"_s, u"90"_s, priced("120", 101, {{u"fTani"_s, u"％"_s}}));
            est.amountLine(2, u"75"_s, u"70"_s, priced("75", 100));
            est.subtotal(2, 2, 3);
            est.amountLine(3, u"333"_s, u"300"_s, priced("333", 101));
            est.amountLine(3, u"47"_s, u"40"_s, priced("47", 102));
            est.tax(3, 1, 2);
            est.amountLine(4, u"999"_s, u"900"_s, priced("999", 102));
            // Goes from the deepest item up, so each item is totalled after those it links to, and
            // within an item the subtotals are worked out before the total.
            const auto recalc = [&] {
                for (int item : {4, 3, 2, 1, 0}) {
                    dbm().SyoukeiPageCalc(est.misNo(), item, 0, false);
                    dbm().KouKinCalc(est.misNo(), item);
                }
            };
            // Makes all totals consistent before the change, so a difference found later can only
            // come from what Adjust wrote.
            recalc();

            KinSetChoice choice;
            choice.mode = mode;
            KinSetCalc c(dbm(), choice, KinSetRulesOf(dbm(), est.misNo(), 1, 1));
            // The factor is given directly and the target left empty, as only the items below the
            // shown one are compared, not the shown total.
            c.Adjust(est.misNo(), shown, 1.1, {});
            // 999 x 1.1 = 1098.9. Item 4 is the deepest, so this also shows that the change went
            // down through all the links.
            EXPECT_EQ(est.lineText(4, 1, mode == 1 ? u"fMGen"_s : u"fMTan"_s), u"1098.9"_s);
            // The values must be copied now, because recalc() overwrites them in place. The
            // reading loops below have to run in the same order as these, since `at` simply counts
            // along the list.
            std::vector<double> written;
            for (int item = shown + 1; item <= 4; ++item)
                for (const QString& f : itemFields) written.push_back(est.itemFloat(item, f));
            for (const auto& [item, gyo] : links)
                for (const QString& f : linkFields) written.push_back(est.lineFloat(item, gyo, f));
            recalc();
            size_t at = 0;
            for (int item = shown + 1; item <= 4; ++item)
                for (const QString& f : itemFields)
                    EXPECT_EQ(written[at++], est.itemFloat(item, f))
                        << "item " << item << " " << f.toStdString();
            for (const auto& [item, gyo] : links)
                for (const QString& f : linkFields)
                    EXPECT_EQ(written[at++], est.lineFloat(item, gyo, f))
                        << "link line " << item << "/" << gyo << " " << f.toStdString();
        }
}

// A line's code is read as its text says, however it is written: only item codes change.
TEST_F(KinSet, ALinesCodeIsReadAsItsTextWhateverItsForm) {
    struct Case {
        const char16_t* code;
        const char16_t* price;  // after doubling
    };
    // Surrounding spaces, leading zeros and a plus sign still make a whole number, so those prices
    // double. Full-width digits, a trailing letter, a decimal part and an empty text do not, and
    // their lines keep 100. The kind is 100 throughout, so only the code decides.
    const Case cases[] = {
        {u"1001", u"200"},   {u" 1002 ", u"200"}, {u"01003", u"200"}, {u"+1004", u"200"},
        {u"１００５", u"100"}, {u"1006x", u"100"},  {u"1007.5", u"100"}, {u"", u"100"},
    };
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    est.linkLine(0, 1);
    for (const Case& c : cases)
        est.line(1, {{u"fHinCD"_s, QString::fromUtf16(c.code)},
                     {u"fHinsyu"_s, 100},
                     {u"fGyoKu"_s, 0},
                     {u"fMSu"_s, u"1"_s},
                     {u"fGSu"_s, u"1"_s},
                     {u"fMTan"_s, u"100"_s},
                     {u"fKin"_s, u"100"_s},
                     {u"fZai"_s, 100}});
    calc(est).Adjust(est.misNo(), 1, 2, {});
    // The lines were added in the order of the cases, so counting up from 1 matches each line with
    // its case.
    int gyo = 0;
    for (const Case& c : cases)
        EXPECT_EQ(est.lineText(1, ++gyo, u"fMTan"_s), QString::fromUtf16(c.price))
            << QString::fromUtf16(c.code).toStdString();
}

TEST_F(KinSet, ACycleOfLinksEnds) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    est.item(2, 1);
    est.linkLine(0, 1);
    est.amountLine(1, u"100"_s, {}, {{u"fHinsyu"_s, 100}, {u"fZai"_s, 100}});
    est.linkLine(1, 2);
    est.amountLine(2, u"100"_s, {}, {{u"fHinsyu"_s, 100}, {u"fZai"_s, 100}});
    est.linkLine(2, 1);  // damaged: item 2 links back to its parent
    // Enters the totals by hand: 100 from the item's own line and 100 from item 2, without
    // counting the link that leads back.
    est.setItem(1, {{u"fTZai"_s, 200}, {u"fTKin"_s, 200}});
    KinSetCalc c = calc(est);
    // Nothing is excluded, so the sum is zero; the point is that the walk through the links comes
    // to an end.
    EXPECT_EQ(c.Excluded(est.misNo(), 1), Currency());
    c.Adjust(est.misNo(), 1, 2, Currency::fromDouble(400));
    // 200 and not 400: the line is doubled once, so following the cycle must not scale an item a
    // second time.
    EXPECT_EQ(est.lineText(2, 1, u"fMTan"_s), u"200"_s);
}

// The file holds two lines, six band settings and then ten codes, where an empty code keeps its
// place between the commas. Reading gives either both lists or nothing, never a part of them.
TEST(KinSetFileTest, RoundTripsAndReadsAnythingMalformedAsMissing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"kinset.dat"_s);
    EXPECT_FALSE(ReadKinSetFile(path));
    KinSetFile file;
    file.bands = {1, 2, 3, 4, 5, 6};
    file.codes = {u"100"_s, u""_s, u""_s, u"1500"_s, u""_s,
                  u""_s,    u""_s, u""_s, u"9"_s,    u"90999"_s};
    WriteKinSetFile(path, file);
    // Opened without text mode, so the comparison sees the real bytes, including the CR LF line
    // ends.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("1,2,3,4,5,6\r\n100,,,1500,,,,,9,90999\r\n"));
    f.close();
    const auto back = ReadKinSetFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bands, file.bands);
    EXPECT_EQ(back->codes, file.codes);

    // In turn: too few bands, a band that is no number, no code line, too few codes, a code that
    // is no number, and a band value out of range (6 was accepted above, 99 is not).
    for (const char* bad : {"1,2,3\r\n,,,,,,,,,\r\n", "1,2,3,4,5,x\r\n,,,,,,,,,\r\n",
                            "1,2,3,4,5,6\r\n", "1,2,3,4,5,6\r\n1,2\r\n",
                            "1,2,3,4,5,6\r\nabc,,,,,,,,,\r\n", "1,2,3,4,5,99\r\n,,,,,,,,,\r\n"}) {
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bad);
        // Closing writes out the buffered text; without it the reader could find an empty file and
        // the check would pass for the wrong reason.
        w.close();
        EXPECT_FALSE(ReadKinSetFile(path)) << bad;
    }
}

}  // namespace
