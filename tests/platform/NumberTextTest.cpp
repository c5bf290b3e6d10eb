#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/NumberText.h"

using namespace qe;

// The dump tool's output must not change: every value reads as QString::number wrote it,
// including values exactly halfway at the 15th digit (rounded away from zero, as Qt does), both
// zeros, NaN, the infinities, subnormals and both sides of the exponent switch.
TEST(GeneralText15, WritesWhatQStringNumberWrites) {
    struct GCase {
        double value;
        const char16_t* expected;
    };
    const GCase cases[] = {
        {0, u"0"},
        {-0.0, u"0"},
        {1234.5, u"1234.5"},
        {-0.1, u"-0.1"},
        {1.0 / 3, u"0.333333333333333"},
        {999999999999999, u"999999999999999"},
        {999999999999999.9, u"1e+15"},
        {1e15, u"1e+15"},
        {0.0001, u"0.0001"},
        {1.5e-5, u"1.5e-05"},
        {0x1p-22, u"2.38418579101563e-07"},     // exactly ...5625: the tie goes up
        {-0x1p-22, u"-2.38418579101563e-07"},
        {1234567890123455.0, u"1.23456789012346e+15"},
        {4.9406564584124654e-324, u"4.94065645841247e-324"},
        {1.7976931348623157e308, u"1.79769313486232e+308"},
        {std::numeric_limits<double>::infinity(), u"inf"},
        {-std::numeric_limits<double>::infinity(), u"-inf"},
        {std::numeric_limits<double>::quiet_NaN(), u"nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeneralText15(c.value), QString::fromUtf16(c.expected))
            << QString::number(c.value, 'g', 17).toStdString();

    // Powers of two (many exact ties among them) and short decimals of every scale, against
    // Qt itself.
    int differing = 0;
    auto same = [&](double v) {
        if (GeneralText15(v) != QString::number(v, 'g', 15) && ++differing <= 5)
            ADD_FAILURE() << QString::number(v, 'g', 17).toStdString();
    };
    for (int e = -1074; e <= 1023; ++e)
        for (double m : {1.0, -1.0, 3.0, 5.0, -7.0}) same(std::ldexp(m, e));
    uint64_t seed = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        const int64_t digits = int64_t(seed >> 14) % 10000000000000000;  // up to 16 digits
        same(double(digits) / std::pow(10.0, int(seed % 23)));
        double bits;
        std::memcpy(&bits, &seed, sizeof bits);
        same(bits);
    }
    EXPECT_EQ(differing, 0);
}

TEST(WholeNumber, ReadsOnlyAWholeDecimalNumberWithBlanksAround) {
    const struct {
        const char16_t* text;
        std::optional<int> number;
    } cases[] = {{u"", std::nullopt},
                 {u"   ", std::nullopt},
                 {u"12", 12},
                 {u" -7 ", -7},
                 {u"+3", 3},
                 {u"007", 7},
                 {u"1.0", std::nullopt},
                 {u"1e3", std::nullopt},
                 {u"0x10", std::nullopt},
                 {u"12a", std::nullopt},
                 {u"1 2", std::nullopt},
                 {u"2147483647", 2147483647},
                 {u"2147483648", std::nullopt},
                 {u"\u30005\u3000", 5}};  // ideographic spaces around
    for (const auto& c : cases)
        EXPECT_EQ(WholeNumber(QStringView(c.text)), c.number)
            << QString::fromUtf16(c.text).toStdString();
}

// What a Japanese input method in kana mode makes of the keys of a number or a formula (Mozc
// gives －, −, ー, ・, ．, ， and 。 for "-", "/", "." and ","), and what a paste from Japanese
// text brings: the ASCII the field's rules read. Other characters stay, one for one.
TEST(HalfWidthNumberText, TakesWhatAnInputMethodMakesOfNumberKeysAsASCII) {
    const struct {
        const char16_t* typed;
        const char16_t* taken;
    } cases[] = {{u"１２３", u"123"},
                 {u"０１２３４５６７８９", u"0123456789"},
                 {u"１．５", u"1.5"},
                 {u"１，０００", u"1,000"},
                 {u"−３", u"-3"},
                 {u"－３", u"-3"},
                 {u"ー", u"-"},
                 {u"（１＋２）＊３・４", u"(1+2)*3/4"},
                 {u"１０／３", u"10/3"},
                 {u"。５、", u".5,"},
                 {u"123.5", u"123.5"},
                 {u"１２ａ", u"12ａ"},
                 {u"品１", u"品1"},
                 {u"　１　", u"　1　"},
                 {u"", u""}};
    for (const auto& c : cases)
        EXPECT_EQ(HalfWidthNumberText(QString::fromUtf16(c.typed)), QString::fromUtf16(c.taken))
            << QString::fromUtf16(c.typed).toStdString();
}

// A number for a text field of a given width: kept when it fits, decimals rounded half away
// from zero to the room left, refused when the whole digits (and the sign) do not fit.
TEST(FitNumberText, KeepsWhatFitsRoundsDecimalsAndRefusesWholeDigits) {
    const struct {
        const char16_t* plain;
        int width;
        const char16_t* fitted;  // nullptr: refused
    } cases[] = {
        {u"12345", 5, u"12345"},  // exactly at the width
        {u"-1234", 5, u"-1234"},
        {u"123456", 5, nullptr},    // one whole digit too many
        {u"-12345", 5, nullptr},    // the sign takes a place
        {u"12.3456", 5, u"12.35"},  // half away from zero
        {u"-12.345", 5, u"-12.3"},
        {u"-1.255", 5, u"-1.26"},
        {u"1.25", 3, u"1.3"},      // a tie rounds up, not to even
        {u"123.5", 3, u"124"},     // no room for a decimal: whole
        {u"123.4999", 4, u"123"},  // "123." has no decimal left: no point
        {u"999.5", 3, nullptr},    // the round up adds a whole digit
        {u"99.95", 4, u"100"},     // carried into the whole digits, trailing zeros gone
        {u"1.2001", 4, u"1.2"},
        {u"-0.0004", 5, u"0"},  // rounded to zero: no sign
        {u"0.00049", 5, u"0"},
        {u"1234567890.75", 11, u"1234567891"},
        {u"12345678901.1234", 15, u"12345678901.123"},
        {u"123456789012345.5", 15, u"123456789012346"},
        {u"1234567", 0, u"1234567"},  // no width: no limit
    };
    for (const auto& c : cases) {
        const std::optional<QString> fitted = FitNumberText(QStringView(c.plain), c.width);
        const std::optional<QString> expected =
            c.fitted ? std::optional<QString>(QString::fromUtf16(c.fitted)) : std::nullopt;
        EXPECT_EQ(fitted, expected)
            << QString::fromUtf16(c.plain).toStdString() << " in " << c.width;
    }
}
