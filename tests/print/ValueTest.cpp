// The report value functions: rounding, lengths to dots, displayed numbers back to currency,
// and the label writers with their split, decimals, zero and suppress options.
#include <gtest/gtest.h>

#include <map>

#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "db/Table.h"
#include "print/QELabelEx.h"
#include "print/QEQrFnc.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/QtPrint.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A report form with a few data labels, found by name as the writers find them.
class Form : public IReportLabels {
  public:
    explicit Form(QString name = u"FrmQr1"_s) : mName(std::move(name)) {}
    TQELabelEx& add(const QString& name, QEAlign align = QEAlign::Left) {
        // Asking for a name again returns the same label and resets it. References and pointers to
        // map entries stay valid as more labels are added, so a returned label can be kept.
        TQELabelEx& l = mLabels[name];
        l.Name = name;
        l.SetAlignment(align);
        l.SetCaption(u" "_s);  // not filled
        return l;
    }
    QString Name() const override { return mName; }
    // The tests put the window's cursor on the line they print.
    db::Table* LineCursor() override { return line; }
    // Stays null in the tests that pass a value directly. The quantity and price tests must set it
    // before they call a label writer.
    db::Table* line = nullptr;
    TQELabelEx* FindLabel(const QString& name) override {
        // A name that was not added gives null, which is how a test presents a form without a
        // companion label.
        auto it = mLabels.find(name);
        return it == mLabels.end() ? nullptr : &it->second;
    }
    // Dereferences the result unchecked, so the label must have been added first.
    QString text(const QString& name) { return FindLabel(name)->Caption(); }

  private:
    QString mName;
    std::map<QString, TQELabelEx> mLabels;
};

Currency cur(const char* text) {
    return Currency::parse(QString::fromUtf8(text));
}

}  // namespace

// Halves move away from zero (2.5 to 3, -2.5 to -3), a NaN becomes 0, and a value outside the
// 32-bit range stops at its nearest limit instead of overflowing in the conversion.
TEST(RoundOff, RoundsHalvesAwayFromZeroAndSaturates) {
    EXPECT_EQ(RoundOff(2.5), 3);
    EXPECT_EQ(RoundOff(-2.5), -3);
    EXPECT_EQ(RoundOff(2.4999), 2);
    EXPECT_EQ(RoundOff(std::nan("")), 0);
    EXPECT_EQ(RoundOff(1e20), INT32_MAX);
    EXPECT_EQ(RoundOff(-1e20), INT32_MIN);
}

TEST(TenthMmToDot, ConvertsAtTheDeviceResolution) {
    // An inch is 254 tenths of a millimetre, so dots are length * dpi / 254. At 254 dpi the length
    // comes back unchanged, and 300 at 100 dpi gives 30000 / 254 = 118.11, rounded to 118.
    EXPECT_EQ(TenthMmToDotX(600, 254), 600);
    EXPECT_EQ(TenthMmToDotY(300, 100), 118);  // 118.11
    EXPECT_EQ(TenthMmToDotX(0, 254), 96);     // no resolution: a 96-dpi screen
}

TEST(SetValueLabel, WritesTheLabelAndItsCompanionsByTheOptions) {
    struct Case {
        const char* value;
        bool split;
        QEAlign align;
        int decimals;
        int freeDecimals;
        const char16_t* main;  // " " when untouched
        const char16_t* b;
        const char16_t* c;
    };
    const auto R = QEAlign::Right;
    const auto L = QEAlign::Left;
    // With split on a right-aligned label, 1234.5 at two decimals puts 1234 in the main label and
    // .50 in "B". 1234.567 has more digits than the two places hold, so it goes whole into "C" and
    // the other two stay untouched. With freeDecimals 1 or 2 the zero padding goes: 1234 leaves
    // "B" blank and 1234.5 gives .5 there.
    const Case cases[] = {
        {"1234.5", true, R, 2, 0, u"1234", u".50", u" "},
        {"1234.567", true, R, 2, 0, u" ", u" ", u"1234.567"},
        {"1234", true, R, 2, 1, u"1234", u" ", u" "},
        {"1234.5", true, R, 2, 2, u"1234", u".5", u" "},
        {"-3.25", true, R, 2, 0, u"-3", u".25", u" "},
        {"1234.5", true, L, 2, 0, u"1234.50", u" ", u" "},  // not right-aligned: no split
        {"12", false, L, 2, 0, u"12.00", u" ", u" "},
        {"12.345", false, L, 2, 0, u"12.345", u" ", u" "},
        {"12.5", false, L, 2, 1, u"12.5", u" ", u" "},
        {"12", false, L, 0, 0, u"12", u" ", u" "},
        {"0", false, L, 1, 0, u"0.0", u" ", u" "},
    };
    for (const Case& c : cases) {
        // A new form per case, so a label the writer leaves alone still shows its blank and not
        // the text of the case before.
        Form form;
        form.add(u"KPr21027"_s, c.align);
        form.add(u"KPr21027B"_s);
        form.add(u"KPr21027C"_s);
        SetValueLabel(form, 21, 27, cur(c.value), c.split, c.decimals, c.freeDecimals, 0);
        // Names the failing row by its value and options, for example "1234.5 d2 f0", since the
        // table's rows share the same three checks.
        const std::string what = std::string(c.value) + " d" + std::to_string(c.decimals) + " f" +
                                 std::to_string(c.freeDecimals);
        EXPECT_EQ(form.text(u"KPr21027"_s), QString::fromUtf16(c.main)) << what;
        EXPECT_EQ(form.text(u"KPr21027B"_s), QString::fromUtf16(c.b)) << what;
        EXPECT_EQ(form.text(u"KPr21027C"_s), QString::fromUtf16(c.c)) << what;
    }
}

TEST(SetValueLabel, SkipZeroLeavesTheLabelAndMissingCompanionsAreSkipped) {
    Form form;
    form.add(u"KPr13011"_s, QEAlign::Right);
    // The last argument is 1 here and in the next call. It keeps a zero value off the label, while
    // 5.25 below is still written.
    SetValueLabel(form, 13, 11, Currency(), false, 2, 0, 1);
    EXPECT_EQ(form.text(u"KPr13011"_s), u" "_s);
    // The split puts 5 in the main label. The .25 has no "B" label to go to and is dropped without
    // an error.
    SetValueLabel(form, 13, 11, cur("5.25"), true, 2, 0, 1);  // no "B" companion
    EXPECT_EQ(form.text(u"KPr13011"_s), u"5"_s);
    EXPECT_EQ(DataLabelName(21, 27), u"KPr21027"_s);
}

TEST(DataLabelName, JoinsTheBandPageAndTheCode) {
    struct Case {
        int bandPage, code;
        const char16_t* name;
    };
    // The number is bandPage * 1000 + code, written without padding: 21 and 26 give 21026, 0 and 5
    // give 5, and -1 and 5 give -995.
    const Case cases[] = {{21, 26, u"KPr21026"}, {12, 323, u"KPr12323"}, {1, 2, u"KPr1002"},
                          {0, 5, u"KPr5"},       {0, 0, u"KPr0"},        {-1, 5, u"KPr-995"},
                          {47, 999, u"KPr47999"}};
    for (const Case& c : cases)
        EXPECT_EQ(DataLabelName(c.bandPage, c.code), QString::fromUtf16(c.name))
            << c.bandPage << "/" << c.code;
}

TEST(PrintItemCodes, KanmaAndYenDefaults) {
    for (int code :
         {11, 14, 27, 29, 30, 33, 34, 44, 48, 51, 65, 69, 71, 74, 75, 77, 79, 97, 103, 126, 141})
        EXPECT_TRUE(IsKanmaCode(code)) << code;
    // Apart from 0 these codes lie directly beside ones accepted above, so a range that is one too
    // wide shows up here.
    for (int code : {0, 10, 15, 28, 31, 35, 43, 49, 50, 66, 70, 76, 78, 98, 102, 127, 140, 142})
        EXPECT_FALSE(IsKanmaCode(code)) << code;
    // The two sets differ: 27 is accepted as a kanma code above but is not a yen code.
    for (int code : {11, 14, 44, 53, 65}) EXPECT_TRUE(IsYenCode(code)) << code;
    for (int code : {10, 15, 27, 43, 45, 52, 66}) EXPECT_FALSE(IsYenCode(code)) << code;
}

// The tests set the decimal places the labels read; the next test gets them back.
class LineLabels : public DataModuleTest {
  protected:
    // The decimal places are globals that outlive the test, so they are put back before the base
    // fixture is taken down.
    void TearDown() override {
        gSuSyo = mSuSyo;
        gTanSyo = mTanSyo;
        DataModuleTest::TearDown();
    }

  private:
    // Google Test builds a new fixture object per test, so these initialisers read the globals
    // before the test body changes them.
    std::uint8_t mSuSyo = gSuSyo;
    std::uint8_t mTanSyo = gTanSyo;
};

TEST_F(LineLabels, QuantityAndPriceComeFromTheCurrentLine) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    const int row = est.line(1, {{u"fMSu"_s, u"2.5"_s},
                                 {u"fGSu"_s, u"1"_s},
                                 {u"fMTan"_s, u"1200"_s},
                                 {u"fMGen"_s, u"1000"_s}});
    // The labels are read from the row under the window's cursor, so the cursor has to be on the
    // new line before a label is written.
    ASSERT_TRUE(est.window().GoToLine(1, row));
    gSuSyo = 1;
    gTanSyo = 0;
    Form form;
    form.line = &est.window().TblMei();
    for (const char16_t* n : {u"KPr21027", u"KPr21069", u"KPr21029", u"KPr21071"})
        form.add(QString::fromUtf16(n));
    // Code 27 prints the quantity itself, 2.5, and code 69 the difference to the cost quantity,
    // 2.5 - 1 = 1.5. The prices below pair up the same way: 29 prints 1200 and 71 prints 1200 -
    // 1000 = 200.
    SetQuantityLabel(form, 21, 27, false, 0, 0);
    SetQuantityLabel(form, 21, 69, false, 0, 0);
    SetPriceLabel(form, 21, 29, false, 1, 0, 0, 0);
    SetPriceLabel(form, 21, 71, false, 1, 0, 0, 0);
    EXPECT_EQ(form.text(u"KPr21027"_s), u"2.5"_s);
    EXPECT_EQ(form.text(u"KPr21069"_s), u"1.5"_s);
    EXPECT_EQ(form.text(u"KPr21029"_s), u"1200"_s);
    EXPECT_EQ(form.text(u"KPr21071"_s), u"200"_s);
}

TEST_F(LineLabels, TheSuppressRuleDependsOnTheReport) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    // The estimate quantity is 1 and the cost quantity 2. On FrmQr1 rules 1 and 2 then suppress
    // the price, while FrmQr3 still prints it.
    const int row = est.line(1, {{u"fMSu"_s, u"1"_s},
                                 {u"fGSu"_s, u"2"_s},
                                 {u"fTani"_s, u" 式"_s},
                                 {u"fMTan"_s, u"5000"_s}});
    ASSERT_TRUE(est.window().GoToLine(1, row));
    gTanSyo = 0;
    struct Case {
        const char16_t* form;
        int rule;
        bool printed;
    };
    const Case cases[] = {
        {u"FrmQr1", 2, false}, {u"FrmQr1", 1, false}, {u"FrmQr1", 0, true},
        {u"FrmQr3", 2, true},  {u"FrmQr3", 1, true},
    };
    for (const Case& c : cases) {
        Form form{QString::fromUtf16(c.form)};
        form.line = &est.window().TblMei();
        form.add(u"KPr21029"_s);
        SetPriceLabel(form, 21, 29, false, 1, 0, c.rule, 0);
        // Compares against the blank caption that add() sets, so the check is whether the writer
        // touched the label, whatever text it wrote.
        EXPECT_EQ(form.text(u"KPr21029"_s) != u" "_s, c.printed)
            << QString::fromUtf16(c.form).toStdString() << " rule " << c.rule;
    }
    // On the cost detail the price is left out once the cost quantity is also 1.
    est.setLine(1, row, {{u"fGSu"_s, u"1"_s}});
    ASSERT_TRUE(est.window().GoToLine(1, row));
    Form cost{u"FrmQr3"_s};
    cost.line = &est.window().TblMei();
    cost.add(u"KPr21029"_s);
    SetPriceLabel(cost, 21, 29, false, 1, 0, 2, 0);
    EXPECT_EQ(cost.text(u"KPr21029"_s), u" "_s);
}
