// Formula lines: letters, groups, range sums over the lines above and through link lines,
// rounding positions, the chosen labour factor and the percent rule.
#include <gtest/gtest.h>

#include "data/CalcFields.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr int kKind = 9000;  // item kind of the formula lines' master rows

// A formula line finds its formula because its fHinsyu and fHinCD hold the same kKind and code
// that master() writes to fCD1 and fCD2. The tests add both, run KeiSikiPageCalc and read the
// stored line fields back.
class FormulaLines : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // Emptied before the test body runs, so a code such as 20 can serve in several tests
        // without a second row under the same key.
        dbm().TblKis.Open();
        dbm().TblKis.EmptyTable();
        dbm().TblKis.Close();
    }
    // A master row (kind kKind, code) with fKeiKu 3 unless given.
    void master(int code, const FieldValues& values) {
        db::Table& t = dbm().TblKis;
        t.Open();
        t.Append();
        t.FieldByName(u"fCD1"_s).SetAsInteger(kKind);
        t.FieldByName(u"fCD2"_s).SetAsInteger(code);
        t.FieldByName(u"fSyuTai"_s).SetAsInteger(2);
        t.FieldByName(u"fKeiKu"_s).SetAsInteger(3);
        // The given values are written after the defaults and can replace them. A null clears the
        // field rather than storing 0, which the rounding cases need: fMaru1 0 rounds to whole
        // units, an empty fMaru1 leaves the digit to the bands.
        for (const auto& [name, value] : values) {
            if (value.isNull())
                t.FieldByName(name).Clear();
            else
                t.FieldByName(name).SetValue(value);
        }
        t.Post();
        t.Close();
    }
    int formulaLine(EstimateFixture& est, int kouNo, int code, const FieldValues& extra = {}) {
        FieldValues v{{u"fHinCD"_s, QString::number(code)},
                      {u"fHinsyu"_s, kKind},
                      {u"fGyoKu"_s, kGyoJido},
                      {u"fMSu"_s, u"1"_s},
                      {u"fGSu"_s, u"1"_s}};
        // extra may repeat a field of the defaults, as fGSu does in the tax test. It goes to the
        // end, so the later entry for a field has to win over the earlier one.
        v.insert(v.end(), extra.begin(), extra.end());
        return est.line(kouNo, v);
    }
    int material(EstimateFixture& est, int kouNo, const QString& kin) {
        return est.amountLine(kouNo, kin, kin, {{u"fHinsyu"_s, 120}});
    }
    // Edits the first row of TblDrv in place. The value outlasts the case that set it, so the
    // rounding test sets it back to 0 after its loop.
    void setBand3(int value) {
        db::Table& d = dbm().TblDrv;
        d.Open();
        d.First();
        d.Edit();
        d.FieldByName(u"fTHasu3"_s).SetAsInteger(value);
        d.Post();
    }
};

struct RoundCase {
    int hasu;       // the estimate's unit-price rounding mode
    QVariant maru;  // fMaru1; null: the rounding bands decide
    int band3;      // fTHasu3 (1,000 to 9,999)
    const char* price;
    const char* kin;  // quantity 1, rounded to whole units
};
// The three materials above the formula line sum to 35555, and 5 % of that is 1777.75. Mode 1
// rounds to the nearest, 2 down and 3 up. fMaru1 counts digits from the units, so 2 means hundreds
// and gives 1800. The band scale starts one digit lower: 0 keeps one decimal (1777.8), 2 rounds to
// tens (1780) and 3 to hundreds, which mode 2 cuts to 1700.
const RoundCase kRounding[] = {
    {1, 0, 0, "1778", "1778"},  {2, 0, 0, "1777", "1777"},    {3, 0, 0, "1778", "1778"},
    {1, 2, 0, "1800", "1800"},  {1, {}, 0, "1777.8", "1778"}, {1, {}, 2, "1780", "1780"},
    {2, {}, 3, "1700", "1700"},
};

TEST_F(FormulaLines, APercentageOfTheMaterialAboveIsRoundedWhereTheMasterOrTheBandsSay) {
    int code = 5000;
    for (const auto& c : kRounding) {
        const QString mis = u"E"_s + QString::number(++code);
        EstimateFixture est(dbm(), mis);
        est.header({{u"fHasu"_s, c.hasu}});
        setBand3(c.band3);
        master(code, {{u"fSiki1"_s, u"K*0.05"_s}, {u"fMaru1"_s, c.maru}});
        material(est, 1, u"10000"_s);
        material(est, 1, u"20000"_s);
        est.comment(1, u"注"_s);
        material(est, 1, u"5555"_s);
        const int row = formulaLine(est, 1, code);
        material(est, 1, u"99999"_s);  // below the formula line: never summed

        dbm().KeiSikiPageCalc(mis, 1, 0, 0);

        const QString label = mis + u" mode "_s + QString::number(c.hasu);
        EXPECT_EQ(est.lineText(1, row, u"fMTan"_s), QString::fromUtf8(c.price))
            << label.toStdString();
        EXPECT_EQ(est.lineText(1, row, u"fKin"_s), QString::fromUtf8(c.kin)) << label.toStdString();
    }
    setBand3(0);
}

// The same price as a compound unit price gives: one rounding step for both.
TEST_F(FormulaLines, APriceJustUnderHalfAStepRoundsOnceAtTheDigit) {
    EstimateFixture est(dbm());
    est.header();
    // fMaru1 1 rounds to tens, and in one step 1234.999499 goes to 1230. Rounding to two decimals
    // first would make it 1235.00, and a second step would then go up to 1240.
    master(20, {{u"fSiki1"_s, u"1234.999499"_s}, {u"fMaru1"_s, 1}});
    const int row = formulaLine(est, 0, 20);
    dbm().KeiSikiPageCalc(est.misNo(), 0, 0, 0);
    EXPECT_EQ(est.lineText(0, row, u"fMTan"_s), u"1230"_s);
}

TEST_F(FormulaLines, TheTaxInclusivePriceAndTheCostFollowTheFormulas) {
    EstimateFixture est(dbm());
    est.header({{u"fZRitsu"_s, 10}, {u"fRoumu1"_s, u"20000"_s}});
    // A is 100, B 20 and C 2, so the price is (100+20)*(2+1) = 360, and 396 with 10 % tax. In
    // fSiki2, E takes the 20000 of fRoumu1. fGSu 2 doubles the line's cost to 40000, while fMGen
    // stays at the cost for one.
    master(10, {{u"fSiki1"_s, u"(A+B)*(C+1)"_s},
                {u"fMaru1"_s, 0},
                {u"fSiki2"_s, u"E*J"_s},
                {u"fMaru2"_s, 0}});
    const int row = formulaLine(
        est, 0, 10,
        {{u"fMasTan"_s, 100}, {u"fMasGen"_s, 20}, {u"fMKake1"_s, 2}, {u"fGSu"_s, u"2"_s}});
    dbm().KeiSikiPageCalc(est.misNo(), 0, 0, 0);
    EXPECT_EQ(est.lineText(0, row, u"fMTan"_s), u"360"_s);
    EXPECT_DOUBLE_EQ(est.lineFloat(0, row, u"fSouTan"_s), 396);
    EXPECT_EQ(est.lineText(0, row, u"fMGen"_s), u"20000"_s);    // rate 100 % = 1
    EXPECT_DOUBLE_EQ(est.lineFloat(0, row, u"fGen"_s), 40000);  // cost quantity 2
}

TEST_F(FormulaLines, OnlyAutomaticLinesAfterTheGivenRowAreRecomputedUnlessFull) {
    EstimateFixture est(dbm());
    est.header();
    // fKeiKu 2 marks a line that waits for a full run. The 3 that master() sets by default marks
    // one that an ordinary run recomputes.
    master(20, {{u"fSiki1"_s, u"A"_s}, {u"fMaru1"_s, 0}, {u"fKeiKu"_s, 2}});
    master(21, {{u"fSiki1"_s, u"A"_s}, {u"fMaru1"_s, 0}});
    const int onFull = formulaLine(est, 0, 20, {{u"fMasTan"_s, 7}});
    const int early = formulaLine(est, 0, 21, {{u"fMasTan"_s, 8}});
    const int late = formulaLine(est, 0, 21, {{u"fMasTan"_s, 9}});
    // The last argument 0 asks for an ordinary run, and the third gives the row after which it
    // starts. That row is itself excluded: early keeps its empty price and late gets 9.
    dbm().KeiSikiPageCalc(est.misNo(), 0, early, 0);
    EXPECT_EQ(est.lineText(0, onFull, u"fMTan"_s), u""_s);
    EXPECT_EQ(est.lineText(0, early, u"fMTan"_s), u""_s);
    EXPECT_EQ(est.lineText(0, late, u"fMTan"_s), u"9"_s);
    dbm().KeiSikiPageCalc(est.misNo(), 0, 0, 1);
    EXPECT_EQ(est.lineText(0, onFull, u"fMTan"_s), u"7"_s);
    EXPECT_EQ(est.lineText(0, early, u"fMTan"_s), u"8"_s);
}

struct LinkCase {
    int keiKu2;
    const char* price;
};
// Item 999 holds 400 + 600 = 1000 and is linked with quantity 2, so fKeiKu2 2 gives K = 2000. With
// 1 the link line adds nothing and K is 0.
const LinkCase kLinks[] = {{2, "2000"}, {1, "0"}};

TEST_F(FormulaLines, ALinkLineBringsItsItemsSumsTimesItsQuantityWhenTheMasterSaysSo) {
    int code = 30;
    for (const auto& c : kLinks) {
        const QString mis = u"L"_s + QString::number(++code);
        EstimateFixture est(dbm(), mis);
        est.header();
        est.item(1, 0).item(999, 1);
        master(code, {{u"fSiki1"_s, u"K"_s}, {u"fMaru1"_s, 0}, {u"fKeiKu2"_s, c.keiKu2}});
        est.linkLine(1, 999, u"2"_s);
        const int row = formulaLine(est, 1, code);
        material(est, 999, u"400"_s);
        material(est, 999, u"600"_s);
        est.linkLine(999, 1, u"5"_s);  // a cycle back to the formula's own item

        dbm().KeiSikiPageCalc(mis, 1, 0, 0);
        EXPECT_EQ(est.lineText(1, row, u"fMTan"_s), QString::fromUtf8(c.price)) << c.keiKu2;
    }
}

TEST_F(FormulaLines, RangeSumsTakeQuantitiesAndLabourFactorsOfTheSelectedKinds) {
    EstimateFixture est(dbm());
    est.header();
    // O is weighted by 1000 so that both sums can be read from one price: 7006 is O 7 and M 6. The
    // line with code 2005 is left out because the second pair has a start but no end, and kind 300
    // lies outside 100 to 200. The kGyoTanStr line adds its quantity 4 to O and nothing to M.
    master(40, {{u"fSiki1"_s, u"M+O*1000"_s},
                {u"fMaru1"_s, 0},
                {u"fSyuTai"_s, 1},
                {u"fHSyuS"_s, 100},
                {u"fHSyuE"_s, 200},
                {u"fHinS1"_s, 1001},
                {u"fHinE1"_s, 1100},
                {u"fHinS2"_s, 2001}});  // second pair has no end
    est.amountLine(0, u"10"_s, {}, {{u"fHinsyu"_s, 150}, {u"fMSu"_s, u"3"_s}, {u"fKake"_s, 2}});
    est.amountLine(0, u"10"_s, {}, {{u"fHinsyu"_s, 150}, {u"fHinCD"_s, u"2005"_s}});
    est.amountLine(0, u"10"_s, {}, {{u"fHinsyu"_s, 300}});
    est.amountLine(0, u"10"_s, {},
                   {{u"fHinsyu"_s, 150}, {u"fGyoKu"_s, kGyoTanStr}, {u"fMSu"_s, u"4"_s}});
    const int row = formulaLine(est, 0, 40);
    dbm().KeiSikiPageCalc(est.misNo(), 0, 0, 0);
    EXPECT_EQ(est.lineText(0, row, u"fMTan"_s), u"7006"_s);  // M 3*2, O 3+4
}

TEST_F(FormulaLines, ALaterFormulaLineSumsTheNewAmountOfAnEarlierOne) {
    EstimateFixture est(dbm());
    est.header();
    master(5001, {{u"fSiki1"_s, u"K*0.1"_s}, {u"fMaru1"_s, 0}});
    material(est, 0, u"1000"_s);
    // Rows are worked from top to bottom, so this 5000 is replaced by 10 % of 1000 = 100 before
    // the next line sums it. With the old amount the last line would get 600 instead of 110.
    formulaLine(est, 0, 5001, {{u"fKin"_s, u"5000"_s}});  // its old amount
    const int later = formulaLine(est, 0, 5001);
    dbm().KeiSikiPageCalc(est.misNo(), 0, 0, 0);
    EXPECT_EQ(est.lineText(0, 2, u"fKin"_s), u"100"_s);
    EXPECT_EQ(est.lineText(0, later, u"fKin"_s), u"110"_s);  // 10 % of 1000 + 100
}

TEST_F(FormulaLines, DivisionByZeroWarnsAndYieldsZeroForThePart) {
    EstimateFixture est(dbm());
    est.header();
    // The part in parentheses becomes 0 and the formula goes on, so the price is 0 + 5.
    master(50, {{u"fSiki1"_s, u"(A/0)+5"_s}, {u"fMaru1"_s, 0}});
    const int row = formulaLine(est, 0, 50, {{u"fMasTan"_s, 100}});
    MessageScript msgs;
    dbm().KeiSikiPageCalc(est.misNo(), 0, 0, 0);
    EXPECT_EQ(msgs.texts(), QStringList{u"0 による除算."_s});
    EXPECT_EQ(est.lineText(0, row, u"fMTan"_s), u"5"_s);
}

TEST_F(FormulaLines, ALetterOutsideTheTableIsAConversionError) {
    EstimateFixture est(dbm());
    est.header();
    // X has no value in a formula. The run ends with AppError instead of going on with 0, as it
    // does after a division by zero.
    master(60, {{u"fSiki1"_s, u"A*X"_s}, {u"fMaru1"_s, 0}});
    formulaLine(est, 0, 60, {{u"fMasTan"_s, 100}});
    EXPECT_THROW(dbm().KeiSikiPageCalc(est.misNo(), 0, 0, 0), AppError);
}

struct FactorCase {
    double k1, k3, k4;
    int answer;  // 0: cancel, else the row chosen; -1: not asked
    const char* price;
};
// With one factor set, T takes it without a question: 1.5*100 = 150. With none, T is 0. Two set
// factors open the chooser: cancelling falls back on the first of them, 2*100 = 200, and row 4
// picks fMKake4, 3*100 = 300.
const FactorCase kFactors[] = {
    {0, 1.5, 0, -1, "150"}, {0, 0, 0, -1, "0"}, {2, 0, 3, 0, "200"}, {2, 0, 3, 4, "300"}};

TEST_F(FormulaLines, TStandsForTheOnlyLabourFactorOrTheOneTheUserChooses) {
    int code = 70;
    for (const auto& c : kFactors) {
        const QString mis = u"T"_s + QString::number(++code);
        EstimateFixture est(dbm(), mis);
        est.header();
        master(code, {{u"fSiki1"_s, u"T*100"_s}, {u"fMaru1"_s, 0}});
        const int row = formulaLine(
            est, 0, code, {{u"fMKake1"_s, c.k1}, {u"fMKake3"_s, c.k3}, {u"fMKake4"_s, c.k4}});
        ScriptedKakeChooser chooser;
        if (c.answer > 0) chooser.answerRow(c.answer);
        dbm().KeiSikiPageCalc(mis, 0, 0, 0);
        EXPECT_EQ(est.lineText(0, row, u"fMTan"_s), QString::fromUtf8(c.price))
            << mis.toStdString();
        ASSERT_EQ(chooser.asked().size(), c.answer < 0 ? 0u : 1u) << mis.toStdString();
        if (c.answer >= 0) {
            const KakeRequest& r = chooser.asked()[0];
            EXPECT_EQ(r.TblMeiSW, 4);
            EXPECT_EQ(r.myHsyCD, kKind);
            EXPECT_EQ(r.msg1, u"設定された式に選択歩掛があります。歩掛を選択してください。"_s);
            EXPECT_EQ(r.msg2, u"式：T*100"_s);
        }
    }
}

TEST_F(FormulaLines, APercentUnitTakesOneHundredthOfTheAmounts) {
    EstimateFixture est(dbm());
    est.header({{u"fTaniPer"_s, 1}});
    // 1000*3 = 3000 and 500*3 = 1500 are divided by 100 because the header sets fTaniPer and the
    // line's unit is ％, which gives 30 and 15.
    master(80, {{u"fSiki1"_s, u"A"_s}, {u"fMaru1"_s, 0}, {u"fSiki2"_s, u"B"_s}, {u"fMaru2"_s, 0}});
    const int row = formulaLine(est, 0, 80,
                                {{u"fMasTan"_s, 1000},
                                 {u"fMasGen"_s, 500},
                                 {u"fMSu"_s, u"3"_s},
                                 {u"fGSu"_s, u"3"_s},
                                 {u"fTani"_s, u"％"_s}});
    dbm().KeiSikiPageCalc(est.misNo(), 0, 0, 0);
    dbm().KeiSikiPageCalc(est.misNo(), 0, 0, 0);  // a second run divides nothing twice
    EXPECT_EQ(est.lineText(0, row, u"fKin"_s), u"30"_s);
    EXPECT_DOUBLE_EQ(est.lineFloat(0, row, u"fGen"_s), 15);
}

}  // namespace
