// Compound unit prices and the unit-price rounding bands.
#include <gtest/gtest.h>

#include "data/Globals.h"
#include "platform/Msg.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"

using namespace qe;
using namespace qe::test;

namespace {

// Puts the window on one line whose fields feed the formula letters. With this data A is 900
// (fMasTan 1000 at the header's 90 %), C is 0.5 (fMKake1) and E is 20000 (fRoumu1), so A+C*E gives
// 900 + 10000 = 10900.
class EngineFuku : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        mSavedTanSyo = gTanSyo;
        // The unit-price decimals are process-wide; at 0, a price without a digit or a band is
        // rounded to a whole number.
        gTanSyo = 0;
        mEst = std::make_unique<EstimateFixture>(dbm());
        mEst->header({{u"fTRitsu"_s, 90}, {u"fHasu"_s, 1}, {u"fRoumu1"_s, u"20000"_s}});
        mEst->line(1, {{u"fHinCD"_s, u"1001"_s},
                       {u"fGyoKu"_s, 1},
                       {u"fMasTan"_s, 1000.0},
                       {u"fMKake1"_s, 0.5},
                       {u"fMTan"_s, u"1200"_s},
                       {u"fKake"_s, 2.0}});
        mEst->window().GoToLine(1, 1);
        setBands({1, 2, 3, 4, 5, 7});
    }
    void TearDown() override {
        // The estimate was built on the data module, so it goes before the base class tears that
        // down.
        mEst.reset();
        gTanSyo = mSavedTanSyo;
        DataModuleTest::TearDown();
    }
    // Writes the six band settings into the first TblDrv record. A setting n from 1 up rounds at
    // the power of ten n - 1, so 4 means thousands; 0 leaves the band without a position of its
    // own.
    void setBands(const std::vector<int>& bands) {
        db::Table& drv = dbm().TblDrv;
        drv.Open();
        drv.First();
        drv.Edit();
        for (int i = 0; i < 6; ++i)
            drv.FieldByName(u"fTHasu"_s + QString::number(i + 1)).SetAsInteger(bands[size_t(i)]);
        drv.Post();
    }
    double calc(const QString& formula, QChar keta, int16_t sw, int16_t& kakeKu) {
        // FukuTanCalc is handed a copy, so the check after the call can show that it left the
        // formula text alone.
        QString f = formula;
        const double v = dbm().FukuTanCalc(row(), f, keta, sw, kakeKu);
        EXPECT_EQ(f, formula);
        return v;
    }
    // Made anew for every call from the window's line and header tables, so the formula reads the
    // line the window stands on.
    TFrmDbm::FormulaRow row() { return {&mEst->window().TblMei(), &mEst->window().TblKen()}; }
    std::unique_ptr<EstimateFixture> mEst;

  private:
    std::uint8_t mSavedTanSyo = 0;
};

struct FukuCase {
    const char* formula;
    char keta;
    int16_t sw;
    double value;
    // Number of the factor the formula used, 0 when it names none: C gives 1 and D gives 2.
    int16_t kakeKu;
};
// In the last entry 1234.999499 / 10 rounds to 123 and gives 1230; rounding to 1235 first would
// wrongly end at 1240.
const FukuCase kFormulas[] = {
    {"A+C*E", 0, 0, 10900, 1},  // no digit, bands at "初期設定"
    {"A+C*E", '2', 0, 10900, 1},    {"A+C*E", '3', 0, 11000, 1},
    {"A", '0', 1, 900, 0},          {"A", '0', 2, 1080, 0},  // fMTan 1200 x 90 %
    {"C+R", '0', 2, 4, 4},          {"C+D", '0', 0, 1, 2},   // D: fMKake2 empty
    {"(A+100)*2", '0', 0, 2000, 0}, {"((1+2)*(3+4))/7", '0', 0, 3, 0},
    {"J*100+L", '0', 0, 0, 0},      {"-5+8", '0', 0, 3, 0},
    {"1235", '1', 0, 1240, 0},      {"1234.999499", '1', 0, 1230, 0},  // divided, rounded once
};

TEST_F(EngineFuku, EvaluatesTheFormulaOverTheLineAndRoundsAtTheDigit) {
    setBands({0, 0, 0, 0, 0, 0});  // "初期設定": round at the unit-price decimals
    for (const auto& c : kFormulas) {
        // Starts at a value no case expects, so a call that failed to set it would show.
        int16_t kakeKu = -1;
        // A zero in the table stands for "no digit" and becomes a null QChar.
        const QChar keta = c.keta ? QChar(c.keta) : QChar();
        EXPECT_EQ(calc(QString::fromUtf8(c.formula), keta, c.sw, kakeKu), c.value)
            << c.formula << " " << c.keta << " " << c.sw;
        EXPECT_EQ(kakeKu, c.kakeKu) << c.formula;
    }
}

TEST_F(EngineFuku, WithoutDigitTheValuesBandGivesTheRoundingPosition) {
    int16_t kakeKu = 0;
    // 10900 lies in the fourth band, whose setting 4 rounds to thousands: 11000.
    setBands({1, 2, 3, 4, 5, 7});  // band 4 "10,000": to whole thousands
    EXPECT_EQ(calc(u"A+C*E"_s, QChar(), 0, kakeKu), 11000);
    EXPECT_EQ(calc(u"55.5"_s, QChar(), 0, kakeKu), 56);   // band 1 "整数"
    EXPECT_EQ(calc(u"99.5"_s, QChar(), 0, kakeKu), 100);  // no band: unit-price decimals
}

TEST_F(EngineFuku, TankaSwitchOneFallsBackToTheTypedPriceWhereTheMasterIsZero) {
    mEst->setLine(1, 1, {{u"fMasTan"_s, 0.0}});
    mEst->window().GoToLine(1, 1);
    int16_t kakeKu = 0;
    // With the master price at 0, switch 1 takes fMTan: 1200 x 90 % = 1080. Switch 0 has no such
    // fallback and stays at 0.
    EXPECT_EQ(calc(u"A"_s, u'0', 1, kakeKu), 1080);
    EXPECT_EQ(calc(u"A"_s, u'0', 0, kakeKu), 0);
}

TEST_F(EngineFuku, EmptyFormulaGivesZeroAndLeavesTheFactorNumber) {
    int16_t kakeKu = 3;
    EXPECT_EQ(calc({}, QChar(), 0, kakeKu), 0);
    EXPECT_EQ(kakeKu, 3);
}

TEST_F(EngineFuku, DivisionByZeroWarnsAndGivesZeroForThePart) {
    MessageScript script;
    int16_t kakeKu = 0;
    // The bracket counts as 0 after the warning and the evaluation goes on: 0 + 7 = 7.
    EXPECT_EQ(calc(u"(A/0)+7"_s, u'0', 0, kakeKu), 7);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, u"ぜろで割ろうとした"_s);
    EXPECT_EQ(script.shown()[0].kind, MsgKind::Warning);
}

TEST_F(EngineFuku, UnknownLettersAndMalformedFormulasAreConversionErrors) {
    // An unknown letter, a missing operand, a stray or unclosed bracket and a letter right after a
    // digit; each has to throw and not yield a partial price.
    for (const char* f : {"A+X", "A+", "2)", "1a*3", "A*(2"}) {
        int16_t kakeKu = 0;
        QString formula = QString::fromUtf8(f);
        EXPECT_THROW(dbm().FukuTanCalc(row(), formula, u'0', 0, kakeKu), AppError) << f;
    }
}

struct BandCase {
    double value;
    int position;
};
// Bands hold whole numbers at both ends, so 99.5 and 9999.5 fall between two of them and give -1,
// as a negative value does. The last band has no upper end here, and its setting 7 gives position
// 6.
const BandCase kBands[] = {{0, 0},       {99, 0},      {99.5, -1}, {100, 1},    {999, 1},
                           {1000, 2},    {9999.5, -1}, {10000, 3}, {100000, 4}, {999999, 4},
                           {1000000, 6}, {5000000, 6}, {-5, -1}};

TEST_F(EngineFuku, TankaHasuBandsIncludeBothWholeEnds) {
    for (const auto& c : kBands) EXPECT_EQ(dbm().GetTankaHasu(c.value), c.position) << c.value;
}

}  // namespace
