// What the line fields accept when typed and what they show.
#include <gtest/gtest.h>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/KeptFields.h"
#include "data/LineFields.h"
#include "data/LineFill.h"
#include "data/MeisaiCalc.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/QtPrint.h"

using namespace qe;
using namespace qe::test;

namespace {

// Plays the window's part for the field rules. The questions are answered from public members that
// a test can change, and the two notifications, SetErrIX and KindEntered, are recorded for
// checking.
class FieldHost : public ILineFieldHost {
  public:
    bool TableForm() const override { return tableForm; }
    bool FukuBulk() const override { return false; }
    int CodeMode() const override { return codeMode; }
    bool CostQuantityShown() const override { return true; }
    int InsGyoNo() const override { return insGyoNo; }
    void SetErrIX(int column) override { errIX = column; }
    // Gives fMSu a column of its own, so a test can tell whether the rule reported the field that
    // was really refused.
    int ColumnOf(const QString& field) const override { return field == u"fMSu"_s ? 4 : 7; }
    // Any field without a label of its own is called 単価, which is why the message for a refused
    // fHatCD also speaks of 単価.
    QString Label(const QString& field) const override {
        return field == u"fMSu"_s ? u"見積数"_s : field == u"fSouTan"_s ? u"税込単価"_s : u"単価"_s;
    }
    void KindEntered(int kind, const QString& name) override {
        // Number and name are joined, so kind 120 with the name 左官 is recorded as 120左官, and a
        // kind without a name as the bare number.
        kinds << QString::number(kind) + name;
    }
    bool tableForm = false;
    // 999 means that no error column was reported; it differs from both columns that ColumnOf can
    // return.
    int codeMode = 2, insGyoNo = 0, errIX = 999;
    QStringList kinds;
};

// Opens an estimate with the amount rules and the typing rules attached, and leaves a new line in
// editing state. Tests can therefore type into fields directly, and one that needs stored rows has
// to cancel that line first.
class LineFields : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // These settings are global to the process, so they are saved here and put back in
        // TearDown; otherwise the decimals chosen by one test would leak into the next.
        mSaved = {gTanSyo, gSouTanSyo};
        gTanSyo = 1;
        gSouTanSyo = 1;
        est = std::make_unique<EstimateFixture>(dbm());
        // The 10 % tax set here is the basis of the tax-inclusive prices expected below, for
        // example 165 for a unit price of 150.
        est->header({{u"fZRitsu"_s, 10}, {u"fZHasu"_s, 1}});
        AttachLineCalc(
            mei(), est->window().TblKbn(),
            [this] {
                // Reads est each time the rules are asked for, so est has to exist whenever an
                // amount can be recalculated.
                return LineCalcRules{est->misNo(), 1, 0, 1};
            },
            dbm());
        AttachLineFieldRules(est->window(), host, dbm());
        est->window().Sync();
        mei().Append();
        // The line gets a code at once because a value typed on a line without one brings in the
        // default code and its kind, which would disturb the other tests.
        mei().FieldByName(u"fHinCD"_s).SetAsString(u"1001"_s);
    }
    void TearDown() override {
        // An open line is dropped before the estimate goes, and the estimate goes before the data
        // module it was built on.
        if (mei().Editing()) mei().Cancel();
        est.reset();
        gTanSyo = mSaved.first;
        gSouTanSyo = mSaved.second;
        DataModuleTest::TearDown();
    }
    db::Table& mei() { return est->window().TblMei(); }
    db::Field& f(const QString& n) { return mei().FieldByName(n); }
    QString text(const QString& n) { return f(n).AsString(); }
    // Changes the settings in the first row of TblDrv, so that row must already exist. Posting
    // makes the value visible to rules that read the table afterwards.
    void setting(const QString& name, const QVariant& value) {
        db::Table& drv = dbm().TblDrv;
        drv.Open();
        drv.First();
        drv.Edit();
        drv.FieldByName(name).SetValue(value);
        drv.Post();
    }
    // Types into the field: false when the text was refused.
    bool type(const QString& field, const QString& typed) {
        // SetText is the way of typed input, with formulas and range checks, whereas the tests use
        // SetAsString to put a starting value in place. Only SilentAbort counts as a refusal; any
        // other exception passes through and fails the test.
        try {
            f(field).SetText(typed);
            return true;
        } catch (const SilentAbort&) {
            return false;
        }
    }

    // Declared before est, so it is destroyed after it and outlives the window whose rules call
    // it.
    FieldHost host;
    MessageScript messages;
    std::unique_ptr<EstimateFixture> est;

  private:
    std::pair<std::uint8_t, std::uint8_t> mSaved;
};

// One typed input and its outcome. For a refusal, stored is null, which is different from "", an
// accepted input that empties the field.
struct TypedCase {
    const char* field;
    const char* before;  // the field's value first ("" leaves it empty)
    const char* typed;
    const char* stored;  // nullptr: refused, the field keeps its value
};
// An empty field counts as 0 when the text starts with an operator, so *3 gives 0. Quantities keep
// three decimals and six digits before the point: 1,234.5678 becomes 1234.568 and 1234567 is
// refused. Prices keep one decimal and ten digits, so 9999999999.9 is the largest accepted and
// 10000000000 is refused.
const TypedCase kTyped[] = {
    {"fMSu", "2.5", "*3", "7.5"},
    {"fMSu", "", "*3", "0"},
    {"fMSu", "10", "-4", "6"},  // a leading operator continues the value
    {"fMSu", "", "1,234.5678", "1234.568"},
    {"fMSu", "5", "1234567", nullptr},
    {"fMSu", "5", "(2+3", nullptr},
    {"fMSu", "5", "12a", nullptr},
    {"fMSu", "5", "1 2", nullptr},
    // Formulas the evaluator cannot read are refused, not taken for 0.
    {"fMSu", "5", "7(1+2)*4", nullptr},
    {"fMSu", "5", "1.2.3", nullptr},
    {"fMSu", "5", "(1)(2)", nullptr},
    {"fMTan", "7", "2(3)", nullptr},
    {"fMSu", "5", "", ""},
    {"fMTan", "", "98.76", "98.8"},
    {"fMTan", "", "2*(3+4)", "14"},
    {"fMTan", "", "9999999999.9", "9999999999.9"},
    {"fMTan", "7", "10000000000", nullptr},
    {"fMGen", "", "1,000.04", "1000"},
};

TEST_F(LineFields, TypedNumbersAreEvaluatedRoundedAndRangeChecked) {
    for (const TypedCase& c : kTyped) {
        const QString field = QString::fromUtf8(c.field);
        // All cases run on the same line, so the field, the error column and the messages are
        // reset before each one.
        f(field).SetAsString(QString::fromUtf8(c.before));
        host.errIX = 999;
        messages.clear();
        const bool accepted = type(field, QString::fromUtf8(c.typed));
        const QString expected = QString::fromUtf8(c.stored ? c.stored : c.before);
        EXPECT_EQ(accepted, c.stored != nullptr) << c.field << " " << c.typed;
        EXPECT_EQ(text(field), expected) << c.field << " " << c.typed;
        // A refusal must report the column of the field, 4 for fMSu and 7 for the others, and show
        // exactly one message; accepted input leaves both untouched.
        EXPECT_EQ(host.errIX, accepted ? 999 : (field == u"fMSu"_s ? 4 : 7)) << c.typed;
        EXPECT_EQ(messages.shown().size(), accepted ? 0u : 1u) << c.typed;
    }
}

TEST_F(LineFields, AnEmptyCostQuantityTakesTheQuantity) {
    // fGSu is still empty at this point, so it takes over the 4.
    ASSERT_TRUE(type(u"fMSu"_s, u"4"_s));
    EXPECT_EQ(text(u"fGSu"_s), u"4"_s);
    ASSERT_TRUE(type(u"fGSu"_s, u"6"_s));
    ASSERT_TRUE(type(u"fMSu"_s, u"5"_s));
    EXPECT_EQ(text(u"fGSu"_s), u"6"_s);  // a cost quantity of its own stays
    // Clearing the cost quantity does not leave it empty: it takes the current quantity, which is
    // 5 by now.
    ASSERT_TRUE(type(u"fGSu"_s, QString()));
    EXPECT_EQ(text(u"fGSu"_s), u"5"_s);
}

TEST_F(LineFields, RefusalsNameTheFieldInTheirMessage) {
    // Two different refusals: a number with too many digits names its limits, while a formula that
    // cannot be read gives the input error, the one checked below for the kind Error.
    EXPECT_FALSE(type(u"fMSu"_s, u"1234567"_s));
    EXPECT_FALSE(type(u"fMSu"_s, u"1**2"_s));
    EXPECT_FALSE(type(u"fSouTan"_s, u"99999999999999"_s));
    EXPECT_EQ(
        messages.texts(),
        (QStringList{u"項目 '見積数' は6桁以内（少数点以下最大3桁）で入力してください"_s,
                     u"見積数入力の誤り"_s,
                     u"項目 '税込単価' は10桁以内（少数点以下最大1桁）で入力してください"_s}));
    EXPECT_EQ(messages.shown()[1].kind, MsgKind::Error);
    EXPECT_EQ(text(u"fMTan"_s), QString());  // the refused tax-inclusive price changed nothing
}

// Works through both directions. 98.76 is rounded to 98.8, with 10 % tax 108.68 becomes 108.7, and
// the amount is 2 x 98.8 = 197.6, shown as 198.
TEST_F(LineFields, UnitPriceAndTaxInclusivePriceFollowEachOther) {
    ASSERT_TRUE(type(u"fMSu"_s, u"2"_s));
    ASSERT_TRUE(type(u"fMTan"_s, u"98.76"_s));
    EXPECT_EQ(text(u"fMTan"_s), u"98.8"_s);
    EXPECT_DOUBLE_EQ(f(u"fSouTan"_s).AsFloat(), 108.7);
    EXPECT_EQ(text(u"fKin"_s), u"198"_s);  // the amount rules still run

    // Without decimals in the unit price, 1100 including tax goes back to 1000, and the quantity
    // of 2 makes the amount 2000.
    gTanSyo = 0;
    ASSERT_TRUE(type(u"fSouTan"_s, u"1100"_s));
    EXPECT_EQ(text(u"fMTan"_s), u"1000"_s);
    EXPECT_EQ(text(u"fKin"_s), u"2000"_s);

    f(u"fGyoKu"_s).SetAsInteger(kGyoNyukin);  // a payment carries no tax
    ASSERT_TRUE(type(u"fSouTan"_s, u"500"_s));
    EXPECT_EQ(text(u"fMTan"_s), u"500"_s);
}

// A pure number typed as unit is taken for a code and replaced by its name. An unknown code
// empties the field, and text that merely begins with a digit, such as 3本, stays as typed.
TEST_F(LineFields, UnitSupplierAndItemNameCodesAreLookedUp) {
    AppendRow(dbm().TblTan, {{u"fCode"_s, 30}, {u"fMei"_s, u"ｍ２"_s}});
    AppendRow(dbm().TblHat, {{u"fCD"_s, 12}, {u"fMei"_s, u"山田商店"_s}});
    AppendRow(dbm().TblKom, {{u"fCD"_s, 5}, {u"fMei"_s, u"仮設工事"_s}});
    ASSERT_TRUE(type(u"fTani"_s, u"30"_s));
    EXPECT_EQ(text(u"fTani"_s), u"ｍ２"_s);
    ASSERT_TRUE(type(u"fTani"_s, u"31"_s));
    EXPECT_EQ(text(u"fTani"_s), QString());
    ASSERT_TRUE(type(u"fTani"_s, u"3本"_s));
    EXPECT_EQ(text(u"fTani"_s), u"3本"_s);

    // Two separate checks: 1000 is outside the range of 0 to 999, while 0 is inside it but has no
    // supplier, so each gives its own message.
    EXPECT_FALSE(type(u"fHatCD"_s, u"1000"_s));
    EXPECT_FALSE(type(u"fHatCD"_s, u"0"_s));  // supplier 0 does not exist
    ASSERT_TRUE(type(u"fHatCD"_s, u"12"_s));
    EXPECT_EQ(f(u"fHatCD"_s).AsInteger(), 12);
    EXPECT_EQ(messages.texts(), (QStringList{u"\r\n項目 '単価' は 0 から 999 の範囲が許されます"_s,
                                             u"発注先コードがありません！"_s}));

    // Only code mode 0 looks a number up among the item names; in mode 2 the same 5 is kept as
    // plain text.
    host.codeMode = 0;
    ASSERT_TRUE(type(u"fMei"_s, u"5"_s));
    EXPECT_EQ(text(u"fMei"_s), u"仮設工事"_s);
    host.codeMode = 2;
    ASSERT_TRUE(type(u"fMei"_s, u"5"_s));
    EXPECT_EQ(text(u"fMei"_s), u"5"_s);
}

TEST_F(LineFields, ItemKindTakesTheKindsRatesAndRefusesOutOfRange) {
    AppendRow(dbm().TblHsy,
              {{u"fCD"_s, 120}, {u"fMei"_s, u"左官"_s}, {u"fRi1"_s, 5}, {u"fRi2"_s, 3}});
    EXPECT_FALSE(type(u"fHinsyu"_s, u"99"_s));
    EXPECT_FALSE(type(u"fHinsyu"_s, u"0"_s));  // 0 only on rows without an item
    ASSERT_TRUE(type(u"fHinsyu"_s, u"120"_s));
    EXPECT_EQ(f(u"fRitsu1"_s).AsInteger(), 5);
    EXPECT_EQ(f(u"fRitsu2"_s).AsInteger(), 3);
    // An unknown kind is accepted, but its rates become 0 so that the 5 and 3 of the kind before
    // do not stay on the line.
    ASSERT_TRUE(type(u"fHinsyu"_s, u"130"_s));  // not in the master
    EXPECT_EQ(f(u"fRitsu1"_s).AsInteger(), 0);
    // Just the two accepted entries reach the host; the refused 99 and 0 leave no trace.
    EXPECT_EQ(host.kinds, (QStringList{u"120左官"_s, u"130"_s}));
    // On a row of this kind there is no item to classify, so the 0 refused above is now accepted.
    f(u"fGyoKu"_s).SetAsInteger(kGyoChuki);
    EXPECT_TRUE(type(u"fHinsyu"_s, u"0"_s));
}

TEST_F(LineFields, ATypedValueOnALineWithoutCodeTakesTheDefaultCode) {
    AppendRow(dbm().TblHme, {{u"fCD"_s, 9}, {u"fHinsyu"_s, 450}});
    setting(u"fAHinCD"_s, 9001);
    // Emptying the code sets up the situation under test: the next value typed on the line has to
    // bring a code with it.
    f(u"fHinCD"_s).Clear();
    ASSERT_TRUE(type(u"fMSu"_s, u"3"_s));
    EXPECT_EQ(text(u"fHinCD"_s), u"9001"_s);
    EXPECT_EQ(f(u"fHinsyu"_s).AsInteger(), 450);  // the class's kind
    // Once a default kind is set, it wins over the kind of the code's class, and it also replaces
    // the 450 already on the line.
    setting(u"fAHsyCD"_s, 777);
    f(u"fHinCD"_s).Clear();
    ASSERT_TRUE(type(u"fMTan"_s, u"10"_s));
    EXPECT_EQ(f(u"fHinsyu"_s).AsInteger(), 777);
}

// Which fields are open depends on the row kind together with the code. A kind 0 row refuses fMei
// with code 12, while with 2001 it opens the price but not the amount.
TEST_F(LineFields, TableFormInputRefusesFieldsTheLineDoesNotHave) {
    host.tableForm = true;
    struct Case {
        int kind;
        const char16_t* code;
        const char16_t* field;
        bool editable;
    };
    const Case cases[] = {
        {5, u"91001", u"fMei", false},   {4, u"91002", u"fHinban", false},
        {6, u"91003", u"fHatCD", false}, {6, u"91003", u"fMTan", true},
        {7, u"2001", u"fMGen", false},   {7, u"2001", u"fMTan", true},
        {0, u"12", u"fMei", false},      {0, u"2001", u"fKin", false},
        {0, u"2001", u"fMTan", true},
    };
    for (const Case& c : cases) {
        f(u"fGyoKu"_s).SetAsInteger(c.kind);
        {
            // The guard lives only within these braces, around the assignment of the code, so that
            // the check below judges the row kind set just above and not one changed by the code's
            // own handler.
            db::HandlerGuard<std::function<void(db::Field&)>> quiet(f(u"fHinCD"_s).OnValidate);
            f(u"fHinCD"_s).SetAsString(QString::fromUtf16(c.code));
        }
        EXPECT_EQ(CanEditMeiField(mei(), QString::fromUtf16(c.field), true), c.editable)
            << c.kind << " " << QString::fromUtf16(c.field).toStdString();
        // With the last argument false, which stands for input outside the table form, the same
        // fields are open on each of these rows.
        EXPECT_TRUE(CanEditMeiField(mei(), QString::fromUtf16(c.field), false));
    }
    // An empty row kind is not the same as kind 0: fKin is refused for kind 0 above but is open
    // here.
    f(u"fGyoKu"_s).Clear();
    EXPECT_TRUE(CanEditMeiField(mei(), u"fKin"_s, true));
}

// On such a row price and amount are words. They are typed into fMTan and fKin but stored in
// fTanStr and fKinStr, and the display reads them from there. The seven characters of the third
// entry are one too many, so the text before it stays.
TEST_F(LineFields, UnitPriceTextRowsTakeTextsOfAtMostSixWideCharacters) {
    f(u"fGyoKu"_s).SetAsInteger(kGyoTanStr);
    ASSERT_TRUE(type(u"fMTan"_s, u"別途見積"_s));
    ASSERT_TRUE(type(u"fKin"_s, u"一式"_s));
    EXPECT_FALSE(type(u"fMTan"_s, u"七文字の単価文"_s));
    EXPECT_EQ(text(u"fTanStr"_s), u"別途見積"_s);
    EXPECT_EQ(text(u"fKinStr"_s), u"一式"_s);
    EXPECT_EQ(f(u"fMTan"_s).DisplayText(), u"別途見積"_s);
    EXPECT_EQ(f(u"fKin"_s).DisplayText(), u"一式"_s);
    EXPECT_EQ(f(u"fMGen"_s).DisplayText(), QString());
}

TEST_F(LineFields, NumbersShowGroupedAndZeroShowsNothing) {
    f(u"fMSu"_s).SetAsString(u"1234.5"_s);
    f(u"fMTan"_s).SetAsString(u"0"_s);
    // The display rounds to one decimal, so 1234567.25 is shown as 1,234,567.3, while the factor
    // further down shows four decimals even when they are zeros.
    f(u"fMGen"_s).SetAsString(u"1234567.25"_s);
    f(u"fMasTan"_s).SetAsFloat(2500);
    f(u"fMKake1"_s).SetAsFloat(0.25);
    EXPECT_EQ(f(u"fMSu"_s).DisplayText(), u"1,234.5"_s);
    EXPECT_EQ(f(u"fMSu"_s).Text(), u"1234.5"_s);  // the edit gets the plain number
    EXPECT_EQ(f(u"fMTan"_s).DisplayText(), QString());
    EXPECT_EQ(f(u"fMGen"_s).DisplayText(), u"1,234,567.3"_s);
    EXPECT_EQ(f(u"fMasTan"_s).DisplayText(), u"2,500"_s);
    EXPECT_EQ(f(u"fMKake1"_s).DisplayText(), u"0.2500"_s);
    // The computed amounts beside them read alike.
    f(u"fGen"_s).SetAsFloat(6000);
    f(u"fTeiKin"_s).SetAsFloat(1234567.25);
    f(u"fSouKin"_s).SetAsFloat(0);
    EXPECT_EQ(f(u"fGen"_s).DisplayText(), u"6,000"_s);
    EXPECT_EQ(f(u"fGen"_s).Text(), u"6000"_s);
    EXPECT_EQ(f(u"fTeiKin"_s).DisplayText(), u"1,234,567.3"_s);
    EXPECT_EQ(f(u"fSouKin"_s).DisplayText(), QString());
    // On a subtotal row the two quantities are the first and last row covered. fMSu shows both as
    // one range, so fGSu shows nothing.
    f(u"fGyoKu"_s).SetAsInteger(kGyoSyoukei);
    f(u"fMSu"_s).SetAsString(u"1"_s);
    f(u"fGSu"_s).SetAsString(u"4"_s);
    EXPECT_EQ(f(u"fMSu"_s).DisplayText(), u"1～4行"_s);
    EXPECT_EQ(f(u"fGSu"_s).DisplayText(), QString());
}

TEST_F(LineFields, RowNumbersShowWhatTheyWillBeWhileALineIsInserted) {
    // The line opened in SetUp has to go first, since this test needs three stored rows and its
    // own insertion.
    mei().Cancel();
    for (int g = 1; g <= 3; ++g) est->amountLine(0, u"10"_s);
    est->window().Sync();
    mei().First();
    EXPECT_EQ(f(u"fGyoNo"_s).DisplayText(), u"1"_s);
    // While insGyoNo is 0 a line shows its own number; set to 2, it makes the line being inserted
    // show the number it is going to have.
    host.insGyoNo = 2;
    mei().Insert();
    EXPECT_EQ(f(u"fGyoNo"_s).DisplayText(), u"2"_s);  // the new line
    mei().Cancel();
}

}  // namespace

namespace {

TEST_F(LineFields, KeptListPriceAndRatesStayWhenTheCodeIsEnteredAgain) {
    // The master values all differ from those set on the line, so each check shows which side won:
    // 500 against 900, 3 against 7, and 4 against 8.
    AppendRow(dbm().TblHin, {{u"fCD"_s, 2001},
                             {u"fMei"_s, u"新品名"_s},
                             {u"fTanka"_s, 100},
                             {u"fTeika"_s, 900},
                             {u"fRi1"_s, 7},
                             {u"fRi2"_s, 8}});
    f(u"fTeiTan"_s).SetAsFloat(500);
    f(u"fRitsu1"_s).SetAsInteger(3);
    f(u"fRitsu2"_s).SetAsInteger(4);
    f(u"fMei"_s).SetAsString(u"元の名"_s);
    {
        db::HandlerGuard<std::function<void(db::Field&)>> quiet(f(u"fHinCD"_s).OnValidate);
        f(u"fHinCD"_s).SetAsString(u"2001"_s);
    }
    LineFillContext ctx;
    ctx.misNo = est->misNo();
    ctx.row = 1;
    ctx.mode = 2;
    ctx.editState = ctx.protectOn = true;
    // The kept fields are named as in the item master. Keeping fTeika has to protect fTeiTan on
    // the line, and fRi1 has to protect fRitsu1.
    ctx.protectedFields = KeptFieldsToText({u"fTeika"_s, u"fRi1"_s});
    FillLineFromCode(mei(), est->window().TblKbn(), est->window().TblKen(), ctx, dbm());
    EXPECT_EQ(f(u"fTeiTan"_s).AsFloat(), 500);  // 定価 kept
    EXPECT_EQ(f(u"fRitsu1"_s).AsInteger(), 3);  // 雑材率1 kept
    EXPECT_EQ(f(u"fRitsu2"_s).AsInteger(), 0);  // not kept: the unknown kind clears it
    EXPECT_EQ(text(u"fMei"_s), u"新品名"_s);
}

}  // namespace

namespace {

TEST(FukuFormula, LettersAreSpelledOutWithTheChosenFactor) {
    struct Case {
        const char16_t* formula;
        int kake1;
        const char16_t* shown;
    };
    // T stands for whichever factor was chosen, so with 2 it reads 歩2. The letters C, D, Q, R and
    // S always mean factors 1 to 5, which is why the long formula is spelled out fully even with 0
    // chosen.
    const Case cases[] = {
        {u"A*T", 2, u"単価*歩2"},
        {u"(B+E*C)*J/100", 1, u"(原価+労A*歩1)*率1/100"},
        {u"V*T+U", 5, u"定価*歩5+補給率"},
        {u"L+M+K+Q+R+F+G+H+I+S+D", 0, u"定1+定2+率2+歩3+歩4+労B+労C+労D+労E+歩5+歩2"},
        {u"A*T", 0, u"単価*T"},  // no factor chosen: the letter stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpellFukuFormula(QString::fromUtf16(c.formula), c.kake1),
                  QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.formula).toStdString();
}

// The formula is found in two steps: kind 300 names formula 7 in TblHsy, and TblFuk holds its
// text. The last argument selects the formula's code, its price formula or its cost formula. A
// normal line or an unknown kind gives an empty text.
TEST_F(LineFields, CompositeColumnsShowTheKindsFormulaOnCompositeLinesOnly) {
    AppendRow(dbm().TblHsy, {{u"fCD"_s, 300}, {u"fFTanCD"_s, 7}});
    AppendRow(dbm().TblFuk, {{u"fCD"_s, 7}, {u"fSiki1"_s, u"A*T"_s}, {u"fSiki2"_s, u"B*T"_s}});
    EXPECT_EQ(FukuColumnText(dbm(), kGyoFuku, 300, 3, 0), u"7"_s);
    EXPECT_EQ(FukuColumnText(dbm(), kGyoFuku, 300, 3, 1), u"単価*歩3"_s);
    EXPECT_EQ(FukuColumnText(dbm(), kGyoFuku, 300, 1, 2), u"原価*歩1"_s);
    EXPECT_EQ(FukuColumnText(dbm(), kGyoNormal, 300, 1, 1), QString());
    EXPECT_EQ(FukuColumnText(dbm(), kGyoFuku, 301, 1, 1), QString());
}

}  // namespace

namespace {

TEST_F(LineFields, ACompositeLineTakesItsPricesFromTheKindsFormula) {
    AppendRow(dbm().TblHsy, {{u"fCD"_s, 300}, {u"fFTanCD"_s, 7}});
    // The price formula has no letters, so the result does not depend on a factor: 150, with 10 %
    // tax 165, and for a quantity of 2 an amount of 300.
    AppendRow(dbm().TblFuk, {{u"fCD"_s, 7}, {u"fSiki1"_s, u"120+30"_s}, {u"fSiki2"_s, u""_s}});
    f(u"fGyoKu"_s).SetAsInteger(kGyoFuku);
    f(u"fHinsyu"_s).SetAsInteger(300);
    f(u"fMSu"_s).SetAsString(u"2"_s);
    f(u"fMGen"_s).SetAsString(u"80"_s);
    RecalcFukuTanka(est->window(), 0, dbm());
    EXPECT_EQ(text(u"fMTan"_s), u"150"_s);
    EXPECT_DOUBLE_EQ(f(u"fSouTan"_s).AsFloat(), 165);
    EXPECT_EQ(text(u"fMGen"_s), u"80"_s);  // no cost formula: the cost itself
    EXPECT_EQ(text(u"fKin"_s), u"300"_s);
    f(u"fHinsyu"_s).SetAsInteger(301);  // a kind without formula changes nothing
    f(u"fMTan"_s).SetAsString(u"10"_s);
    RecalcFukuTanka(est->window(), 0, dbm());
    EXPECT_EQ(text(u"fMTan"_s), u"10"_s);
}

}  // namespace
