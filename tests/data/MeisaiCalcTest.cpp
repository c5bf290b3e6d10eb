// Line amounts from quantities and prices, and the labour-factor quantities of a line.
#include <gtest/gtest.h>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/MeisaiCalc.h"
#include "platform/Msg.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

// The calculations work on the line's edit buffer, and text() and num() read that same buffer, so
// results are checked without posting. Cancel ends the edit and drops the results, and the next
// calculation starts from the stored line.
class MeisaiCalc : public DataModuleTest {
  protected:
    // Puts line (kouNo, gyoNo) of the fake window into edit state, applies the values and
    // runs the calculation.
    void calc(EstimateFixture& est, int kouNo, int gyoNo, const FieldValues& values,
              const LineCalcRules& rules) {
        db::Table& mei = est.window().TblMei();
        // A failed ASSERT leaves calc but not the calling test, whose own checks still run after a
        // missing line.
        ASSERT_TRUE(est.window().GoToLine(kouNo, gyoNo));
        mei.Edit();
        for (const auto& [name, value] : values) mei.FieldByName(name).SetValue(value);
        MeisaiKinCalc(mei, est.window().TblKbn(), rules, dbm());
        // On an item line this call sets fBuKin and fBuGen from the line's factor. On a link line
        // it changes nothing, and the values MeisaiKinCalc scaled from the item stand.
        MeisaiBuKakeCalc(mei);
    }
    QString text(EstimateFixture& est, const QString& field) {
        return est.window().TblMei().FieldByName(field).AsString();
    }
    double num(EstimateFixture& est, const QString& field) {
        return est.window().TblMei().FieldByName(field).AsFloat();
    }
    // A header and one amount line of 10 on item 0, the line in edit state.
    db::Table& editedAmountLine(EstimateFixture& est) {
        est.header();
        est.amountLine(0, u"10"_s);
        db::Table& mei = est.window().TblMei();
        EXPECT_TRUE(est.window().GoToLine(0, 1)) << "the line is missing";
        mei.Edit();
        return mei;
    }
};

// The inputs are texts as typed: q and g are the quantity and cost quantity, t and c the price and
// cost. taniPer switches the percent rule and gSyori picks the cost rule; kin and gen are the
// expected amount and cost.
struct KinCase {
    const char* name;
    const char* code;
    int taniPer, gSyori;
    const char *unit, *q, *g, *t, *c;
    const char *kin, *gen;
};
// With the percent rule on, 3 x 1000 on an item line is divided by 100 and gives 30, while link
// code 12 keeps 3000. For a cost of 100 with quantity 2 and cost quantity 5, rule 2 gives 2 x 100
// = 200 and rule 1 gives 5 x 100 = 500. In the last case 1.5 x 333 = 499.5 becomes 500, and 1.5 x
// 1 becomes 2.
const KinCase kKinCases[] = {
    {"percent unit on an item line", "1001", 1, 1, "%", "3", "3", "1000", "0", "30", "0"},
    {"full-width percent unit", "1001", 1, 1, " ％", "3", "3", "1000", "0", "30", "0"},
    {"percent rule off", "1001", 0, 1, "%", "3", "3", "1000", "0", "3000", "0"},
    {"percent unit on a link line is not divided", "12", 1, 1, "%", "3", "3", "1000", "0", "3000",
     "0"},
    {"cost rule 2 uses the quantity", "1001", 0, 2, "m", "2", "5", "0", "100", "0", "200"},
    {"cost rule 1 uses the cost quantity", "1001", 0, 1, "m", "2", "5", "0", "100", "0", "500"},
    {"empty texts count as 0", "1001", 0, 1, "m", "", "", "100", "100", "0", "0"},
    {"rounding of a fraction (mode 1 half up)", "1001", 0, 1, "m", "1.5", "1.5", "333", "1", "500",
     "2"},
};

TEST_F(MeisaiCalc, AmountsFollowQuantityPriceUnitAndCostRule) {
    for (const auto& c : kKinCases) {
        EstimateFixture est(dbm(), u"FrmMis"_s);
        est.header();
        est.line(0, {{u"fHinCD"_s, QString::fromUtf8(c.code)}, {u"fGyoKu"_s, 0}});
        calc(est, 0, 1,
             {{u"fTani"_s, QString::fromUtf8(c.unit)},
              {u"fMSu"_s, QString::fromUtf8(c.q)},
              {u"fGSu"_s, QString::fromUtf8(c.g)},
              {u"fMTan"_s, QString::fromUtf8(c.t)},
              {u"fMGen"_s, QString::fromUtf8(c.c)}},
             {est.misNo(), 1, c.taniPer, c.gSyori});
        EXPECT_EQ(text(est, u"fKin"_s), QString::fromUtf8(c.kin)) << c.name;
        EXPECT_EQ(QString::number(num(est, u"fGen"_s)), QString::fromUtf8(c.gen)) << c.name;
        est.window().TblMei().Cancel();
        // The cases share one fixture name and line number, so the estimate is deleted before the
        // next one begins, after the open edit has been cancelled.
        dbm().DeleteMitsumoriFile(est.misNo());
    }
}

TEST_F(MeisaiCalc, LinkLineScalesTheItemTotalsCostPairsByTheRuleButFactorsByTheCostQuantity) {
    EstimateFixture est(dbm());
    est.header();
    // The totals are all different, and so are the line's quantities 2 and 5, so an expected
    // number shows which field and which quantity went into it.
    est.item(1, 0,
             {{u"fTKin"_s, 1000},
              {u"fTGen"_s, 100},
              {u"fTZai"_s, 600},
              {u"fTZGen"_s, 60},
              {u"fTEGen4"_s, 7},
              {u"fTKake1"_s, 1.5},
              {u"fTKake2"_s, 2.5},
              {u"fTZei"_s, 33},
              {u"fTNyukin"_s, 11},
              {u"fTKakeF1"_s, 0.5},
              {u"fTKakeF2"_s, 0.25}});
    est.linkLine(0, 1, u"1"_s, u"1"_s);
    calc(
        est, 0, 1,
        {{u"fMSu"_s, u"2"_s}, {u"fGSu"_s, u"5"_s}, {u"fMTan"_s, u"1000"_s}, {u"fMGen"_s, u"100"_s}},
        {est.misNo(), 1, 0, 2});
    EXPECT_EQ(text(est, u"fKin"_s), u"2000"_s);
    EXPECT_EQ(num(est, u"fGen"_s), 200);   // quantity x cost under rule 2
    EXPECT_EQ(num(est, u"fZai"_s), 1200);  // amount pairs: quantity
    EXPECT_EQ(num(est, u"fZGen"_s), 120);  // cost pairs: the quantity too under rule 2
    EXPECT_EQ(num(est, u"fEGen4"_s), 14);
    EXPECT_EQ(num(est, u"fMasTan"_s), 3);     // 2 x 1.5
    EXPECT_EQ(num(est, u"fMasGen"_s), 12.5);  // the cost quantity 5 x 2.5
    // fTZei 33 and fTNyukin 11 are scaled by the quantity 2 as well, giving 66 and the text 22.
    EXPECT_EQ(num(est, u"fMKake1"_s), 66);
    EXPECT_EQ(text(est, u"fTanStr"_s), u"22"_s);
    EXPECT_EQ(num(est, u"fMKake4"_s), 1);
    EXPECT_EQ(num(est, u"fMKake5"_s), 1.25);  // 5 x 0.25
    // These two equal the factor quantities just above: 2 x 0.5 as in fMKake4 and 5 x 0.25 as in
    // fMKake5.
    EXPECT_EQ(num(est, u"fBuKin"_s), 1);
    EXPECT_EQ(num(est, u"fBuGen"_s), 1.25);
    est.window().TblMei().Cancel();

    // The first calculation was cancelled, so both quantities have to be set again. The rule is
    // now the one difference that matters: 5 x 60 instead of 2 x 60.
    calc(est, 0, 1, {{u"fMSu"_s, u"2"_s}, {u"fGSu"_s, u"5"_s}}, {est.misNo(), 1, 0, 1});
    EXPECT_EQ(num(est, u"fZGen"_s), 300);  // rule 1: the cost quantity
    est.window().TblMei().Cancel();
}

// There is no item 7 to take totals from. The line's own 3 x 10 = 30 is still calculated, and fZai
// keeps the 5 it had instead of being cleared.
TEST_F(MeisaiCalc, LinkToAMissingItemGetsOnlyItsOwnAmounts) {
    EstimateFixture est(dbm());
    est.header();
    est.linkLine(0, 7, u"1"_s, u"1"_s, {{u"fZai"_s, 5}});
    calc(est, 0, 1, {{u"fMSu"_s, u"3"_s}, {u"fMTan"_s, u"10"_s}}, {est.misNo(), 1, 0, 1});
    EXPECT_EQ(text(est, u"fKin"_s), u"30"_s);
    EXPECT_EQ(num(est, u"fZai"_s), 5);
    est.window().TblMei().Cancel();
}

// fKin holds 15 characters: the one number writer stores what fits, rounds decimals beyond the
// room left half away from zero, and refuses whole digits that do not fit, with the field's
// name. (Sixteen whole digits are beyond the currency range itself.) A write bound without a
// row buffer gets the same text or the same refusal.
TEST_F(MeisaiCalc, TheNumberWriterStoresWhatFitsRoundsDecimalsAndRefusesWholeDigits) {
    struct Case {
        const char16_t* value;
        const char16_t* stored;  // nullptr: refused
    };
    // The sign and the decimal point take up places too, so a negative number with 14 whole digits
    // just fills the 15. 12345678901.1235 has 16 characters: one decimal goes, and the tie rounds
    // up to .124. 123456789012345.5 has no room for a point and becomes 123456789012346.
    const Case cases[] = {
        {u"12345678901234", u"12345678901234"},
        {u"123456789012345", u"123456789012345"},
        {u"123456789012345.5", u"123456789012346"},
        {u"-12345678901234", u"-12345678901234"},
        {u"-12345678901234.5", u"-12345678901235"},
        {u"-123456789012345", nullptr},
        {u"-99999999999999.5", nullptr},  // rounded up it needs a sixteenth place
        {u"1234567890.1234", u"1234567890.1234"},
        {u"12345678901.1234", u"12345678901.123"},
        {u"12345678901.1235", u"12345678901.124"},
        {u"0.0001", u"0.0001"},
        {u"-0.5", u"-0.5"},
    };
    EstimateFixture est(dbm());
    db::Table& mei = editedAmountLine(est);
    db::Field& kin = mei.FieldByName(u"fKin"_s);
    for (const Case& c : cases) {
        const QString value = QString::fromUtf16(c.value);
        const QString refusal = value + u" はフィールド '金額' の有効な値ではありません"_s;
        // The known 10 is put back before each case, so that a refused write can be seen to have
        // left the field as it was.
        kin.SetAsString(u"10"_s);
        // Both ways out are checked: getting past the write is right for a case with a stored
        // text, reaching the handler for one without.
        try {
            SetFieldCurrency(kin, Currency::parse(value));
            EXPECT_TRUE(c.stored) << value.toStdString() << " was stored";
        } catch (const AppError& e) {
            EXPECT_FALSE(c.stored) << value.toStdString() << " was refused";
            EXPECT_EQ(e.message(), refusal);
        }
        EXPECT_EQ(kin.AsString(), c.stored ? QString::fromUtf16(c.stored) : u"10"_s)
            << value.toStdString();
        try {
            EXPECT_EQ(FieldCurrencyValue(kin, Currency::parse(value)).toString(),
                      QString::fromUtf16(c.stored))
                << value.toStdString();
        } catch (const AppError& e) {
            EXPECT_FALSE(c.stored) << value.toStdString() << " was refused unbuffered";
            EXPECT_EQ(e.message(), refusal);
        }
    }
    mei.Cancel();
}

// Every numeric text field of a line follows the same rule through every number setter, at
// its own width: fMSu and fGSu 11, fMTan and fMGen 13, fKin 15 characters.
TEST_F(MeisaiCalc, EveryLineNumberFieldFitsNumbersByTheSameRule) {
    enum class Writer { Integer, Float, Currency };
    EstimateFixture est(dbm());
    db::Table& t = editedAmountLine(est);
    // Takes the first n digits of one fixed sequence. Its 19 digits are enough for the longest
    // use, 16 for n + 1 at width 15.
    const auto digits = [](int n) { return u"1234567890123456789"_s.left(n); };
    struct Width {
        const char16_t* field;
        const char16_t* caption;
        int width;
    };
    for (const Width& w : {Width{u"fMSu", u"見積数", 11}, Width{u"fGSu", u"原価数", 11},
                           Width{u"fMTan", u"単価", 13}, Width{u"fMGen", u"原価", 13},
                           Width{u"fKin", u"金額", 15}}) {
        db::Field& f = t.FieldByName(QString::fromUtf16(w.field));
        const int n = w.width;
        struct Case {
            Writer writer;
            QString value;
            QString stored;  // empty: refused
        };
        // Worked at width 11: 8 digits and .25 make 11 characters and fit. With 9 digits one
        // decimal has to go and .25 becomes .3; a minus sign costs a place in the same way. A
        // negative number with 9 digits and .15 has one place left, too little for the point and a
        // digit, so the decimals go entirely.
        const Case cases[] = {
            {Writer::Integer, digits(n), digits(n)},
            {Writer::Integer, u"-"_s + digits(n - 1), u"-"_s + digits(n - 1)},
            {Writer::Integer, digits(n + 1), {}},
            {Writer::Integer, u"-"_s + digits(n), {}},
            {Writer::Float, digits(n), digits(n)},
            {Writer::Float, digits(n) + u"0"_s, {}},  // 16 digits would be cut to 15 as a float
            {Writer::Float, u"-"_s + digits(n), {}},
            {Writer::Float, digits(n - 3) + u".25"_s, digits(n - 3) + u".25"_s},
            {Writer::Float, digits(n - 2) + u".25"_s, digits(n - 2) + u".3"_s},  // a tie goes up
            {Writer::Float, u"-"_s + digits(n - 3) + u".25"_s, u"-"_s + digits(n - 3) + u".3"_s},
            {Writer::Currency, digits(n), digits(n)},
            {Writer::Currency, u"-"_s + digits(n - 1), u"-"_s + digits(n - 1)},
            {Writer::Currency, u"-"_s + digits(n), {}},
            {Writer::Currency, digits(n - 2) + u".125"_s, digits(n - 2) + u".1"_s},
            {Writer::Currency, digits(n - 3) + u".125"_s, digits(n - 3) + u".13"_s},
            {Writer::Currency, u"-"_s + digits(n - 2) + u".15"_s, u"-"_s + digits(n - 2)},
            {Writer::Currency, u"-"_s + digits(n - 3) + u".15"_s, u"-"_s + digits(n - 3) + u".2"_s},
            {Writer::Currency, u"0.0001"_s, u"0.0001"_s},
        };
        for (const Case& c : cases) {
            const std::string what = QString::fromUtf16(w.field).toStdString() + " " +
                                     std::to_string(int(c.writer)) + " " + c.value.toStdString();
            // A refused write has to leave this 7 in the field.
            f.SetAsString(u"7"_s);
            try {
                switch (c.writer) {
                    case Writer::Integer:
                        f.SetAsLargeInt(c.value.toLongLong());
                        break;
                    case Writer::Float:
                        f.SetAsFloat(c.value.toDouble());
                        break;
                    case Writer::Currency:
                        f.SetAsCurrency(Currency::parse(c.value));
                        break;
                }
                EXPECT_FALSE(c.stored.isEmpty()) << what << " was stored";
            } catch (const AppError& e) {
                EXPECT_TRUE(c.stored.isEmpty()) << what << " was refused";
                // The field by its column's title.
                EXPECT_EQ(e.message(), c.value + u" はフィールド '"_s +
                                           QString::fromUtf16(w.caption) +
                                           u"' の有効な値ではありません"_s)
                    << what;
            }
            EXPECT_EQ(f.AsString(), c.stored.isEmpty() ? u"7"_s : c.stored) << what;
            // NumberText has to give the same text that the setter stored for the value.
            if (c.writer == Writer::Currency && !c.stored.isEmpty()) {
                EXPECT_EQ(f.NumberText(Currency::parse(c.value)), c.stored) << what;
            }
        }
    }
    t.Cancel();
}

TEST_F(MeisaiCalc, AProductBeyondTheFieldOrTheCurrencyRangeIsRefusedAndNothingIsCut) {
    EstimateFixture est(dbm());
    db::Table& mei = editedAmountLine(est);
    // 16 characters: beyond the 15 of fKin.
    mei.FieldByName(u"fMSu"_s).SetAsString(u"-90"_s);
    // -90 x 9999999999999 = -899999999999910, which is 15 digits and the sign. The refusal has to
    // come before fKin changes, so the 10 from the fixture is expected to remain.
    mei.FieldByName(u"fMTan"_s).SetAsString(u"9999999999999"_s);
    const LineCalcRules rules{est.misNo(), 1, 0, 1};
    try {
        MeisaiKinCalc(mei, est.window().TblKbn(), rules, dbm());
        FAIL() << "no range error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"-899999999999910 はフィールド '金額' の有効な値ではありません"_s);
    }
    EXPECT_EQ(mei.FieldByName(u"fKin"_s).AsString(), u"10"_s);
    // Beyond the 64-bit ten-thousandths.
    mei.FieldByName(u"fMSu"_s).SetAsString(u"99999999999"_s);
    // The product is about 10 to the power of 24, while a 64-bit count of ten-thousandths ends
    // near 9.2 x 10 to the power of 14.
    mei.FieldByName(u"fMTan"_s).SetAsString(u"9999999999999"_s);
    EXPECT_THROW(MeisaiKinCalc(mei, est.window().TblKbn(), rules, dbm()), AppError);
    EXPECT_EQ(mei.FieldByName(u"fKin"_s).AsString(), u"10"_s);
    mei.Cancel();
}

// The quantity 3 x the factor 1.25 = 3.75 goes into fBuKin. An empty quantity is not taken as 0
// here, unlike in the amounts, so fBuGen keeps its 9.
TEST_F(MeisaiCalc, LabourFactorQuantitiesOnlyOnItemLinesAndOnlyFromFilledQuantities) {
    EstimateFixture est(dbm());
    est.header();
    est.amountLine(0, u"10"_s, {}, {{u"fBuKin"_s, 9}, {u"fBuGen"_s, 9}});
    calc(est, 0, 1, {{u"fMSu"_s, u"3"_s}, {u"fGSu"_s, u""_s}, {u"fKake"_s, 1.25}},
         {est.misNo(), 1, 0, 1});
    EXPECT_EQ(num(est, u"fBuKin"_s), 3.75);
    EXPECT_EQ(num(est, u"fBuGen"_s), 9);  // empty cost quantity: left as it was
    est.window().TblMei().Cancel();

    est.linkLine(0, 3, u"2"_s, u"2"_s, {{u"fKake"_s, 4}, {u"fBuKin"_s, 1}});
    ASSERT_TRUE(est.window().GoToLine(0, 2));
    est.window().TblMei().Edit();
    // Called without MeisaiKinCalc, so no other calculation can touch fBuKin. A product would be 2
    // x 4 = 8; the 1 that remains shows that link lines are passed over.
    MeisaiBuKakeCalc(est.window().TblMei());
    EXPECT_EQ(num(est, u"fBuKin"_s), 1);
    est.window().TblMei().Cancel();
}

}  // namespace
