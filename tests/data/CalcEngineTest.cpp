// The calculator's keys, conversions, digit cut and the text written back into a cell.
#include <gtest/gtest.h>

#include <QLocale>

#include "data/CalcEngine.h"
#include "support/MessageScript.h"

using namespace qe;

namespace {

// Feeds keys: digits, '.', + - * /, '=', 'z' tax-inclusive, 'x' tax-exclusive, 'h' supply rate.
void Keys(CalcEngine& c, const char* keys) {
    for (const char* k = keys; *k; ++k) {
        switch (*k) {
            case '.':
                c.Dot();
                break;
            case '+':
                c.Operator(TCalcOp::opAdd);
                break;
            case '-':
                c.Operator(TCalcOp::opSub);
                break;
            case '*':
                c.Operator(TCalcOp::opMul);
                break;
            case '/':
                c.Operator(TCalcOp::opDiv);
                break;
            case '=':
                c.Equals();
                break;
            case 'z':
                c.TaxIn();
                break;
            case 'x':
                c.TaxOut();
                break;
            case 'h':
                c.Supply();
                break;
            default:
                // Any character not listed above is taken as a digit by its distance from '0', so
                // key strings must hold just digits and the listed keys.
                c.Digit(*k - '0');
        }
    }
}

// Operators apply from left to right without precedence: 2+3 is 5, times 4 is 20. A second point
// in a number is ignored, so "1.5.5" is 1.55. Taking 10% tax out of 1005 gives 913.6, shown as
// 914. An operator or '=' without a second operand leaves the value as it is.
TEST(CalcEngine, KeyTable) {
    struct Case {
        double initial;
        const char* keys;
        const char* display;
    } cases[] = {{0, "2+3*4=", "20"},  {7.5, "=", "7.5"},   {0, "1000z", "1100"},
                 {0, "1100x", "1000"}, {0, "1005x", "914"}, {0, "1.5.5*2=", "3.1"},
                 {12, "+", "12"},      {0, "100h", "105"},  {0, "10-4-1=", "5"},
                 {0, "", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        CalcEngine calc(c.initial, 10, 0.05);
        Keys(calc, c.keys);
        EXPECT_EQ(calc.Display(), QString::fromLatin1(c.display));
    }
}

// The second '/' is what carries out 8/0. After the warning both the 8 and the pending division
// remain, so typing 2 gives 4.
TEST(CalcEngine, DivisionByZeroWarnsAndKeepsTheAccumulator) {
    test::MessageScript script;
    CalcEngine calc(0, 0, 0);
    Keys(calc, "8/0/");
    ASSERT_EQ(script.texts().size(), 1);
    EXPECT_EQ(script.texts().front(), u"0 で割ることはできません。");
    Keys(calc, "2=");
    EXPECT_EQ(calc.Display(), u"4");
}

// A rate of 0 turns its key into a no-op, rather than into a conversion by 0%.
TEST(CalcEngine, WithoutRatesTheConversionsDoNothing) {
    CalcEngine calc(1000, 0, 0);
    Keys(calc, "zxh");
    EXPECT_EQ(calc.Display(), u"1000");
}

// Each cut zeroes one more digit from the right, decimals first, and keeps the text's length: two
// cuts clear .67, two more clear 45. CutLess brings back the original digit, 4, so the uncut value
// must survive the cuts.
TEST(CalcEngine, DigitCutKeepsTheLeadingDigit) {
    CalcEngine calc(12345.67, 0, 0);
    calc.CutMore();
    calc.CutMore();
    EXPECT_EQ(calc.Display(), u"12345.00");
    calc.CutMore();
    calc.CutMore();
    EXPECT_EQ(calc.Display(), u"12300.00");
    calc.CutLess();
    EXPECT_EQ(calc.Display(), u"12340.00");
    // Both values have a single significant digit, which may not be cut, or the value would turn
    // into 0.
    for (double v : {5.0, 0.05}) {
        CalcEngine small(v, 0, 0);
        const QString before = small.Display();
        small.CutMore();
        EXPECT_EQ(small.Display(), before);
    }
    // The sign is not counted as the leading digit: the 2 stays.
    CalcEngine negative(-250, 0, 0);
    negative.CutMore();
    negative.CutMore();
    EXPECT_EQ(negative.Display(), u"-200");
}

// The display keeps at most five decimals, so 0.000001 shows as 0.
TEST(CalcEngine, FormatsAndCellTexts) {
    EXPECT_EQ(FormatCalcValue(0.000001), u"0");
    EXPECT_EQ(FormatCalcValue(1.0 / 3), u"0.33333");
    EXPECT_EQ(CalcOpName(3), u"*");
    EXPECT_EQ(CalcOpName(0), u"なし");
    // A default-constructed QLocale holds the current default, which is put back at the end so
    // that later tests do not run with it changed.
    const QLocale saved;
    // German writes a decimal comma; the cell text must keep the point, and must not switch to an
    // exponent for 1e20.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CalcCellText(1234.5), u"1234.5");
    EXPECT_EQ(CalcCellText(1e20), u"100000000000000000000");
    EXPECT_EQ(CalcCellText(-0.25), u"-0.25");
    QLocale::setDefault(saved);
}

}  // namespace
