// Filling a line from its code: item lines from the item master, link lines from their
// construction item, and the special rows.
#include <gtest/gtest.h>

#include "data/Globals.h"
#include "data/LineFill.h"
#include "data/MeisaiCalc.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

// Prepares an estimate with price class 1 at a rate of 80 % and with the amount rules attached,
// since the fill leaves the amount to them. Unlike the line field tests, no line is open at the
// start; enter adds one.
class LineFill : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        mSavedKakeKu = gKakeKu;
        mSavedTanSyo = gTanSyo;
        // Also global to the process, and some tests change it on the way, so TearDown restores
        // the saved value even then.
        gKakeKu = 0;
        gTanSyo = 0;
        est = std::make_unique<EstimateFixture>(dbm());
        est->header({{u"fTanKu"_s, u"1"_s}, {u"fTRitsu"_s, 80}, {u"fHasu"_s, 1}});
        AttachLineCalc(
            mei(), est->window().TblKbn(),
            [this] {
                return LineCalcRules{est->misNo(), 1, 0, 1};
            },
            dbm());
    }
    void TearDown() override {
        if (mei().Editing()) mei().Cancel();
        est.reset();
        gKakeKu = mSavedKakeKu;
        gTanSyo = mSavedTanSyo;
        DataModuleTest::TearDown();
    }
    db::Table& mei() { return est->window().TblMei(); }
    QString text(const QString& field) { return mei().FieldByName(field).AsString(); }
    double num(const QString& field) { return mei().FieldByName(field).AsFloat(); }

    // Adds an item with only the given fields set; the others stay empty, which lets a test decide
    // which labour factors an item has.
    void master(int code, const FieldValues& values) {
        db::Table& hin = dbm().TblHin;
        hin.Open();
        hin.Append();
        hin.FieldByName(u"fCD"_s).SetAsInteger(code);
        for (const auto& [name, value] : values) hin.FieldByName(name).SetValue(value);
        hin.Post();
    }
    // A new line of item kouNo at row, with the code typed, filled in the given mode.
    LineFillContext enter(const QString& code, int mode, int kouNo = 0, int row = 1,
                          bool fukuMode = false) {
        // Leaves the new line open for the checks, so a caller has to cancel it before entering
        // the next one.
        est->window().Sync();
        mei().Append();
        mei().FieldByName(u"fHinCD"_s).SetAsString(code);
        LineFillContext ctx;
        ctx.misNo = est->misNo();
        ctx.kouNo = kouNo;
        ctx.row = row;
        ctx.mode = mode;
        ctx.fukuMode = fukuMode;
        // The fill writes the mode it settled on back into ctx, which is why ctx is returned: an
        // item code entered in mode 1 comes back with mode 2.
        FillLineFromCode(mei(), est->window().TblKbn(), est->window().TblKen(), ctx, dbm());
        return ctx;
    }

    std::unique_ptr<EstimateFixture> est;

  private:
    std::uint8_t mSavedKakeKu = 0, mSavedTanSyo = 0;
};

struct RateCase {
    int hasu;
    const char* price;
};
// 1234 at 80 % is 987.2, which gives 987 under rounding 1 and 2 and goes up to 988 under 3.
const RateCase kRate[] = {{1, "987"}, {2, "987"}, {3, "988"}};

TEST_F(LineFill, ItemLineTakesTheMasterPriceAtTheRateAndRounding) {
    master(2001, {{u"fMei"_s, u"鉄筋"_s},
                  {u"fTani"_s, u"t"_s},
                  {u"fTanka"_s, 1234},
                  {u"fGenka"_s, 700},
                  {u"fTeika"_s, 1500},
                  {u"fHinSu1"_s, 2}});
    for (const auto& c : kRate) {
        est->header({{u"fHasu"_s, c.hasu}});
        const LineFillContext ctx = enter(u"2001"_s, 1);
        EXPECT_EQ(text(u"fMTan"_s), QString::fromUtf8(c.price)) << c.hasu;
        EXPECT_EQ(ctx.mode, 2);
        EXPECT_EQ(text(u"fMei"_s), u"鉄筋"_s);
        EXPECT_EQ(text(u"fTani"_s), u"t"_s);
        EXPECT_EQ(text(u"fMGen"_s), u"700"_s);
        EXPECT_EQ(num(u"fMasTan"_s), 1234);
        EXPECT_EQ(num(u"fTeiTan"_s), 1500);
        EXPECT_EQ(text(u"fMSu"_s), u"2"_s);  // the standard quantity
        // The field rules ran: the amount follows quantity and price.
        EXPECT_EQ(text(u"fKin"_s), QString::number(2 * QString::fromUtf8(c.price).toInt()));
        // The tax is added to the rounded price, not to 987.2: 987 gives 1085.7 and so 1086, while
        // 988 gives 1086.8 and so 1087.
        EXPECT_EQ(num(u"fSouTan"_s), c.hasu == 3 ? 1087 : 1086);  // 10 % tax, rounded by fZHasu
        mei().Cancel();
    }
}

TEST_F(LineFill, TwoLabourFactorsAskOneIsTakenAndAMissingItemFallsBack) {
    // Item 2002 has two factors, so the user has to choose, while 2003 has one, which is taken
    // without a question.
    master(2002, {{u"fKake2"_s, 0.5}, {u"fKake4"_s, 1.2}, {u"fTanka"_s, 10}});
    master(2003, {{u"fKake2"_s, 0.5}, {u"fTanka"_s, 10}});
    ScriptedKakeChooser chooser;
    chooser.answer({true, 4, 4, Currency::parse(u"1.2"), {}, u"夜間"_s, false});
    enter(u"2002"_s, 2);
    EXPECT_EQ(chooser.asked().size(), 1u);
    // fKake1 holds the number of the chosen factor and fKake its value, while fMKake2 still keeps
    // the factor of the master that was not chosen.
    EXPECT_EQ(num(u"fKake1"_s), 4);
    EXPECT_EQ(num(u"fKake"_s), 1.2);
    EXPECT_EQ(num(u"fMKake2"_s), 0.5);
    mei().Cancel();

    enter(u"2003"_s, 2);
    EXPECT_EQ(chooser.asked().size(), 1u);  // no second question
    EXPECT_EQ(num(u"fKake1"_s), 2);
    EXPECT_EQ(num(u"fKake"_s), 0.5);
    mei().Cancel();

    // A code missing from the master still yields a usable line: price 0, factor number 1, and no
    // master factors left over.
    enter(u"2099"_s, 2);  // not in the master
    EXPECT_EQ(text(u"fMTan"_s), u"0"_s);
    EXPECT_EQ(num(u"fKake1"_s), 1);
    EXPECT_EQ(num(u"fMKake2"_s), 0);
    mei().Cancel();
}

TEST_F(LineFill, ProtectedFieldsKeepTheirValueWhenACodeIsEnteredAgain) {
    master(2001, {{u"fMei"_s, u"新しい名"_s}, {u"fTanka"_s, 100}});
    est->amountLine(0, u"50"_s, {}, {{u"fHinCD"_s, u"2001"_s}, {u"fMei"_s, u"元の名"_s}});
    est->window().Sync();
    ASSERT_TRUE(est->window().GoToLine(0, 1));
    // Protection concerns a line that already exists, so this test edits a stored one instead of
    // using enter, which appends.
    mei().Edit();
    LineFillContext ctx;
    ctx.misNo = est->misNo();
    ctx.row = 1;
    ctx.mode = 2;
    // Both switches are set, along with the list of names, because this is a line being changed
    // with protection turned on.
    ctx.editState = ctx.protectOn = true;
    ctx.protectedFields = u"fMei,fBikou"_s;
    FillLineFromCode(mei(), est->window().TblKbn(), est->window().TblKen(), ctx, dbm());
    EXPECT_EQ(text(u"fMei"_s), u"元の名"_s);
    // Only the name is protected here, so the price is filled anew: 100 at 80 % is 80, and the
    // amount follows it, replacing the 50 from before.
    EXPECT_EQ(text(u"fMTan"_s), u"80"_s);
    EXPECT_EQ(text(u"fKin"_s), u"80"_s);
}

TEST_F(LineFill, LinkLineTakesTheItemTotalsAsPriceAndCost) {
    est->item(7, 0,
              {{u"fTKin"_s, 5000},
               {u"fTGen"_s, 3000},
               {u"fTZai"_s, 4000},
               {u"fTSouKin"_s, 5500},
               {u"fTKakeF1"_s, 2}});
    // In mode 0 the code is the number of a construction item. Its totals become the price and
    // cost of one 式, so the line's amount equals the item's total of 5000.
    const LineFillContext ctx = enter(u"7"_s, 0);
    EXPECT_EQ(ctx.mode, 0);
    EXPECT_EQ(text(u"fMSu"_s), u"1"_s);
    EXPECT_EQ(text(u"fTani"_s), u"式"_s);
    EXPECT_EQ(text(u"fMTan"_s), u"5000"_s);
    EXPECT_EQ(text(u"fMGen"_s), u"3000"_s);
    EXPECT_EQ(text(u"fKin"_s), u"5000"_s);
    EXPECT_EQ(num(u"fZai"_s), 4000);
    EXPECT_EQ(num(u"fSouTan"_s), 5500);
    EXPECT_EQ(num(u"fKake"_s), 2);
    mei().Cancel();

    enter(u"8"_s, 0);  // a new item number: only the line's own defaults
    EXPECT_EQ(text(u"fMTan"_s), QString());
    EXPECT_EQ(text(u"fTani"_s), u"式"_s);
}

TEST_F(LineFill, SpecialRowsCoverTheRowsAboveThem) {
    est->amountLine(0, u"100"_s);
    est->amountLine(0, u"250"_s);
    // Entered on row 3, the subtotal covers rows 1 and 2: fGSu gets 2, the last row covered, and
    // the amount is 100 + 250 = 350.
    LineFillContext ctx = enter(u"91001"_s, 1, 0, 3);
    EXPECT_EQ(ctx.mode, 2);
    EXPECT_EQ(text(u"fMei"_s), u"小      計"_s);
    EXPECT_EQ(num(u"fGyoKu"_s), 5);
    EXPECT_EQ(text(u"fGSu"_s), u"2"_s);
    EXPECT_EQ(text(u"fKin"_s), u"350"_s);
    mei().Cancel();

    enter(u"91001"_s, 1, 0, 1);  // on row 1 it covers row 1
    EXPECT_EQ(text(u"fGSu"_s), u"1"_s);
    mei().Cancel();

    // The tax row covers the same two rows and takes 10 % of their 350, which is 35. The rate also
    // appears in the row's name.
    enter(u"91002"_s, 1, 0, 3);
    EXPECT_EQ(text(u"fMei"_s), u"消 費 税 (10%)"_s);
    EXPECT_EQ(num(u"fGyoKu"_s), 4);
    EXPECT_EQ(text(u"fKin"_s), u"35"_s);
    mei().Cancel();

    enter(u"91004"_s, 1);
    EXPECT_EQ(text(u"fMei"_s), u"当月入金額"_s);
    EXPECT_EQ(num(u"fGyoKu"_s), 11);
}

// One composite entry and its outcome. gyoKu tells whether the line became a composite line, and
// kaMei0 is the name of the factor it ended up with.
struct FillFukuCase {
    int kakeKu;     // gKakeKu
    int answer;     // the labour-factor dialog: the row chosen, 0 cancel
    bool fukuMode;  // "複合単価(&F)"
    const char* tan;
    const char* gen;
    int gyoKu;
    const char* kaMei0;
    bool formulaAsked;  // the question names the formula
};
const FillFukuCase kFuku[] = {
    // The factor chosen when the item was taken stands for T: 800 + 0.8 x 20000, to thousands.
    {0, 2, true, "17000", "1200", 1, "夜", false},
    // A default factor: the formula's own question picks it.
    {1, 2, true, "17000", "1200", 1, "夜", true},
    // Cancelled: the prices stay as the item gave them; the line is a composite line still.
    {1, 0, true, "800", "600", 1, "昼", true},
    {0, 2, false, "800", "600", 0, "夜", false},
};

TEST_F(LineFill, CompositePriceEvaluatesTheKindsFormulasWithTheChosenFactor) {
    // This labour rate is what E stands for in the formula. With the chosen 0.8, the price is 800
    // + 0.8 x 20000 = 16800, which fMaru1 rounds to 17000; the cost formula doubles 600 to 1200.
    est->header({{u"fRoumu1"_s, u"20000"_s}});
    AppendRow(
        dbm().TblHsy,
        {{u"fCD"_s, 5}, {u"fFTanCD"_s, 3}, {u"fKakeMei1"_s, u"昼"_s}, {u"fKakeMei2"_s, u"夜"_s}});
    // Reached through the item's kind: item 2001 has kind 5, and kind 5 names formula 3.
    AppendRow(
        dbm().TblFuk,
        {{u"fCD"_s, 3}, {u"fSiki1"_s, u"A+T*E"_s}, {u"fSiki2"_s, u"B*2"_s}, {u"fMaru1"_s, 3}});
    master(2001, {{u"fHinsyu"_s, 5},
                  {u"fTanka"_s, 1000},
                  {u"fGenka"_s, 600},
                  {u"fKake1"_s, 0.5},
                  {u"fKake2"_s, 0.8},
                  {u"fHinSu1"_s, 1}});
    for (const FillFukuCase& c : kFuku) {
        gKakeKu = std::uint8_t(c.kakeKu);
        ScriptedKakeChooser chooser;
        // Row 0 means that the user cancels; any other number picks that row with the factor 0.8.
        if (c.answer)
            chooser.answerRow(c.answer, u"0.8"_s);
        else
            chooser.answerCancel();
        enter(u"2001"_s, 2, 0, 1, c.fukuMode);
        // The position in the array is worked out from the element's address, which needs the loop
        // variable to be a reference.
        const std::string what = "case " + std::to_string(&c - kFuku);
        EXPECT_EQ(text(u"fMTan"_s), QString::fromUtf8(c.tan)) << what;
        EXPECT_EQ(text(u"fMGen"_s), QString::fromUtf8(c.gen)) << what;
        EXPECT_EQ(num(u"fGyoKu"_s), c.gyoKu) << what;
        EXPECT_EQ(text(u"fKaMei0"_s), QString::fromUtf8(c.kaMei0)) << what;
        EXPECT_EQ(text(u"fKin"_s), QString::fromUtf8(c.tan)) << what;  // quantity 1
        // Exactly one question is allowed: a factor already chosen when the item was taken must
        // not be asked for again by the formula.
        ASSERT_EQ(chooser.asked().size(), 1u) << what;
        const KakeRequest& asked = chooser.asked().front();
        // The texts tell the two questions apart, since only the one asked for the formula
        // explains itself and quotes the formula.
        if (c.formulaAsked) {
            EXPECT_EQ(asked.msg1, u"設定された式に選択歩掛があります。歩掛を選択してください。"_s);
            EXPECT_EQ(asked.msg2, u"式：A+T*E"_s);
        } else {
            EXPECT_TRUE(asked.msg1.isEmpty()) << what;
        }
        // Drops the line so that the next case begins with a new one.
        mei().Cancel();
    }
}

}  // namespace
