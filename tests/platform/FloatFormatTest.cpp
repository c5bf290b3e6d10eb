/*
 * Pins how numbers become text: through a mask of digit places, literals and up to three sections,
 * or without a mask in general or plain decimal form. The mask tests are tables run through one
 * shared helper, grouped by rule: digit places, rounding, choice of section, literals, and the
 * values that leave the mask. The expected texts hold whatever the default locale is, which one
 * test changes for a moment.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

#include "platform/FloatFormat.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

struct FloatCase {
    const char16_t* mask;
    double value;
    const char16_t* expected;
};

// Takes a half-open range, so end points past the last case. The message prints 17 significant
// digits, enough to tell any two doubles apart.
void check(const FloatCase* begin, const FloatCase* end) {
    for (const FloatCase* c = begin; c != end; ++c)
        EXPECT_EQ(FormatFloat(QStringView(c->mask), c->value), QString::fromUtf16(c->expected))
            << QString::fromUtf16(c->mask).toStdString() << " "
            << QString::number(c->value, 'g', 17).toStdString();
}

}  // namespace

TEST(FloatFormat, GroupsAndShowsOptionalAndRequiredDigits) {
    // A 0 place is written even when the digit is zero, while a # place is left out, so 0.05 under
    // ,#.# gives .1 with nothing before the point. The number of decimal places sets where
    // rounding happens, and one comma in the mask groups the whole number by thousands.
    const FloatCase cases[] = {
        {u",#", 1234567, u"1,234,567"},
        {u",#", 0, u""},
        {u",#", 0.4, u""},
        {u",#", -1234.5, u"-1,235"},
        {u",0", 0, u"0"},
        {u",0", 999.5, u"1,000"},
        {u",#.#", 1234.56, u"1,234.6"},
        {u",#.#", 1234, u"1,234"},
        {u",#.#", 0.05, u".1"},
        {u",#.###", 1234.5678, u"1,234.568"},
        {u",#.####", -0.12345, u"-.1235"},
        {u"#", 0, u""},
        {u"#", 12.5, u"13"},
        {u"#", -12.5, u"-13"},
        {u"#0", 0, u"0"},
        {u"#0", 7, u"7"},
        {u"#0.###", 3.14159, u"3.142"},
        {u"#0.###", 2, u"2"},
        {u"#0.###", 0.0005, u"0.001"},
        {u"#0.###", 0.0004, u"0"},
        {u"#,##0", 1234567.5, u"1,234,568"},
        {u"#,##0", -999, u"-999"},
        {u"#,##0", 0, u"0"},
        {u"#,##0", 123, u"123"},
        {u"#,##0.###", 1234.5, u"1,234.5"},
        {u"#,##0.###", 12345678.0625, u"12,345,678.063"},
        {u"#,##0.###", -0.25, u"-0.25"},
        {u"0.0", 0, u"0.0"},
        {u"0.0", 0.95, u"1.0"},
        {u"#.##", 0.004, u""},  // rounds to zero: no stray ".00"
        {u"0.##", 0.004, u"0"},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(FloatFormat, RoundsTheDecimalTextHalfAwayFromZero) {
    // Rounding looks at the decimal digits and not at the exact binary value, which for 2.675
    // would round down to 2.67. The digits must not be cut to 15 beforehand either:
    // 0.49999999999999994 would become 0.5 and then 1 instead of 0.
    const FloatCase cases[] = {
        {u"0.00", 2.675, u"2.68"},  // the double is just below 2.675
        {u"0.00", 1.005, u"1.01"},
        {u"0.00", 1.015, u"1.02"},
        {u"0.0", 2.25, u"2.3"},
        {u"0.0", -2.25, u"-2.3"},
        {u"0", 0.5, u"1"},
        {u"0", -0.5, u"-1"},
        {u"0", 0.49999999999999994, u"0"},
        {u"0.00", -0.005, u"-0.01"},
        {u"0.0", -0.04, u"0.0"},  // zero once rounded has no sign
        {u"0.00", 9.995, u"10.00"},
        {u"#,##0", 999999.5, u"1,000,000"},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(FloatFormat, PicksTheSectionBySignAndRoundedZero) {
    // Sections stand in the order positive, negative, zero, and the value is rounded before one is
    // picked. A filled negative section brings its own sign, so -1.25 under 0.0;(0.0) gives (1.3)
    // without a minus. A semicolon inside quotes is text and separates nothing.
    const FloatCase cases[] = {
        {u"0.##;;#", 1.5, u"1.5"},
        {u"0.##;;#", 2, u"2"},
        {u"0.##;;#", 0, u""},
        {u"0.##;;#", -1.5, u"-1.5"},  // empty negative section: positive one with '-'
        {u"0.##;;#", 0.004, u""},     // rounds to zero: zero section
        {u"0.0000;;#", 0.12345, u"0.1235"},
        {u"0.0000;;#", -3, u"-3.0000"},
        {u"0.0000;;#", 0, u""},
        {u"0.0000;;#", 0.00004, u""},
        {u"0.0000;;#.####", 0, u""},
        {u"0.0000;;#.####", 12.5, u"12.5000"},
        {u"0.0;(0.0)", -1.25, u"(1.3)"},
        {u"0.0;(0.0)", 1.25, u"1.3"},
        {u"0.0;(0.0)", -0.01, u"0.0"},  // rounded zero and no zero section: the first one
        {u"0;-0;'zero'", 0, u"zero"},
        {u"0;-0;'zero'", -4, u"-4"},
        {u"0", -7, u"-7"},
        {u"'No.'0\"番\"", 5, u"No.5番"},
        {u"'a;b'0;x", 3, u"a;b3"},
        {u"'a;b'0;x0", -3, u"x3"},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(FloatFormat, FillsLiteralMasksFromTheRight) {
    // Digits are dealt out from the right around the literals, and those left over go in front of
    // the first place: 1234567 under 00/00/00 gives 123/45/67. A minus sign goes before
    // everything.
    const FloatCase cases[] = {
        {u"00/00/00", 123456, u"12/34/56"},  {u"00/00/00", 10203, u"01/02/03"},
        {u"00/00/00", 0, u"00/00/00"},       {u"00/00/00", 1234567, u"123/45/67"},
        {u"00/00/00", -10203, u"-01/02/03"}, {u"\\#,##0円", 1500, u"\\1,500円"},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(FloatFormat, LargeAndSpecialValuesFallBackToGeneral) {
    const double inf = std::numeric_limits<double>::infinity();
    // At 1e18 the mask is given up for the general form, while 123456789012345678 is still
    // grouped. An empty section falls back to the general form too. In exponent masks the zeros
    // after E set the least number of exponent digits, so E+00 gives E+03.
    const FloatCase cases[] = {
        {u"#,##0", 1e17, u"100,000,000,000,000,000"},
        {u"#,##0", 123456789012345678.0, u"123,456,789,012,345,680"},
        {u"#,##0", 1e18, u"1E18"},
        {u"0", -1e20, u"-1E20"},
        {u"", 1.5, u"1.5"},
        {u";0", 5, u"5"},
        {u";(0)", -5, u"(5)"},
        {u"0.00", std::nan(""), u"NAN"},
        {u"0.00", inf, u"INF"},
        {u"0.00", -inf, u"-INF"},
        {u"0.000E+00", 1234.5, u"1.235E+03"},
        {u"0.0E-0", 0.00012, u"1.2E-4"},
        {u"0.0E+0", 0, u"0.0E+0"},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(FloatFormat, IgnoresTheMachineLocale) {
    // The default locale belongs to the whole process, so it is saved here and set back at the
    // end. German swaps the two separators and would give 1.234,5 if the formatter used it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatFloat(u"#,##0.###", 1234.5), u"1,234.5"_s);
    EXPECT_EQ(FloatToStr(0.5), u"0.5"_s);
    QLocale::setDefault(saved);
}

TEST(FloatToStr, FifteenSignificantDigitsInGeneralForm) {
    struct StrCase {
        double value;
        const char16_t* expected;
    };
    // Rounding to 15 digits comes before the choice of form: 999999999999999.9 becomes 1E15, while
    // 999999999999999 fits and stays plain. At the small end 0.0001 is still plain and 1e-5 is
    // not. Negative zero loses its sign.
    const StrCase cases[] = {
        {0, u"0"},
        {-0.0, u"0"},
        {1.5, u"1.5"},
        {-2, u"-2"},
        {100, u"100"},
        {0.1, u"0.1"},
        {0.30000000000000004, u"0.3"},
        {1.0 / 3, u"0.333333333333333"},
        {2.0 / 3, u"0.666666666666667"},
        {1234567.125, u"1234567.125"},
        {999999999999999, u"999999999999999"},
        {999999999999999.9, u"1E15"},
        {1e15, u"1E15"},
        {1e20, u"1E20"},
        {123456789012345678.0, u"1.23456789012346E17"},
        {0.0001, u"0.0001"},
        {1e-5, u"1E-5"},
        {1.5e-5, u"1.5E-5"},
        {-1.25e-10, u"-1.25E-10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString::fromUtf16(c.expected))
            << QString::number(c.value, 'g', 17).toStdString();
}

TEST(PlainFloatText, FifteenSignificantDigitsNeverInExponentForm) {
    struct PlainCase {
        double value;
        const char16_t* expected;
    };
    // The same 15 digits as above, but zeros fill the places an exponent would stand for, so
    // 999999999999999.9 comes out as 1 followed by 15 zeros.
    const PlainCase cases[] = {
        {0, u"0"},
        {-0.0, u"0"},
        {-1234.5, u"-1234.5"},
        {0.30000000000000004, u"0.3"},
        {-1.0 / 3, u"-0.333333333333333"},
        {999999999999999.9, u"1000000000000000"},
        {1e20, u"100000000000000000000"},
        {1e-7, u"0.0000001"},
        {-1.25e-10, u"-0.000000000125"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainFloatText(c.value), QString::fromUtf16(c.expected))
            << QString::number(c.value, 'g', 17).toStdString();
}
