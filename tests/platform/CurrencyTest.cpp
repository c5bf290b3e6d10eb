/*
 * Pins down a money type that holds a 64-bit count of ten-thousandths, so raw 15000 is 1.5. The
 * ways in differ in how they fail: fromDouble throws AppError, parse returns zero and clears its
 * flag, and CommaStrToCurr just returns zero. toString is the way out, and its text must parse
 * back to the same raw value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Currency.h"
#include "platform/Msg.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

TEST(Currency, FromDoubleTakesTheNearestTenThousandthOfTheBinaryValue) {
    struct Case {
        double value;
        int64_t raw;
    };
    // Rounding looks at the value the double really holds. 0.03125 is exact and scales to 312.5, a
    // true tie, so it goes to the even 312, and 0.09375 scales to 937.5 and goes to 938. 0.00005
    // has no exact double and lies just above the tie, so it gives 1.
    const Case cases[] = {
        {0, 0},
        {1.5, 15000},
        {-1.5, -15000},
        {0.1, 1000},
        {1234.5678, 12345678},
        {-1234.5678, -12345678},
        {0.00005, 1},  // the double lies just above the half
        {-0.00005, -1},
        {0.00004999, 0},
        {0.03125, 312},  // an exact binary half: ties to even
        {0.09375, 938},
        {-0.03125, -312},
        {1.00005, 10001},
        {922337203685477.0, 9223372036854770000},
        // whole numbers, on both sides of the largest one that scales in integers
        {-0.0, 0},
        {123456789.0, 1234567890000},
        {-987654321.0, -9876543210000},
        {562949953421311.0, 5629499534213110000},
        {562949953421312.0, 5629499534213120000},
        {-562949953421313.0, -5629499534213130000},
    };
    // Raw values are compared as integers, because results such as 5629499534213130000 lie far
    // beyond 2^53, where a double no longer holds every whole number.
    for (const auto& c : cases)
        EXPECT_EQ(Currency::fromDouble(c.value).raw(), c.raw)
            << QString::number(c.value, 'g', 17).toStdString();
}

TEST(Currency, FromDoubleRefusesWhatDoesNotFit) {
    // The limit is about 9.22e14, the 64-bit maximum divided by 10000, so 9.3e14 is already too
    // large.
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(), 1e15, -1e15,
                          9.3e14};
    for (double v : bad) EXPECT_THROW(Currency::fromDouble(v), AppError) << v;
}

TEST(Currency, ParsesExactDecimalText) {
    struct Case {
        const char16_t* text;
        int64_t raw;
    };
    // Ties are judged on the decimal digits here, not on a double: the text 0.00005 is an exact
    // half and goes to the even 0, whereas fromDouble gives 1 for the same number. 0.00015 goes to
    // 2, and 0.000051 is past the half and goes to 1.
    const Case cases[] = {
        {u"0", 0},
        {u"-0", 0},
        {u"1234.5", 12345000},
        {u"-1234.5", -12345000},
        {u"+3", 30000},
        {u" 2.25 ", 22500},
        {u".5", 5000},
        {u"7.", 70000},
        {u"0.0001", 1},
        {u"0.00005", 0},  // more than four decimals: half to even
        {u"0.00015", 2},
        {u"0.000051", 1},
        {u"-0.00015", -2},
        {u"2.675", 26750},
        {u"922337203685477.5807", INT64_MAX},
        {u"-922337203685477.5807", -INT64_MAX},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so the check passes only if parse sets
        // it.
        bool ok = false;
        EXPECT_EQ(Currency::parse(QStringView(c.text), &ok).raw(), c.raw)
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_TRUE(ok) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(Currency, RefusesTextThatIsNotAPlainNumber) {
    // The range is checked after rounding: 922337203685477.58075 lies half a step above the
    // largest value, and the tie goes up to an even count that no longer fits. Group commas,
    // exponents and full-width digits are refused too.
    const char16_t* bad[] = {u"",
                             u" ",
                             u"-",
                             u".",
                             u"12,345",
                             u"1e5",
                             u"1.2.3",
                             u"--1",
                             u"abc",
                             u"1 2",
                             u"１２",
                             u"0x10",
                             u"922337203685477.5808",
                             u"922337203685478",
                             u"9223372036854775807",
                             u"922337203685477.58075"};
    for (const char16_t* t : bad) {
        bool ok = true;
        EXPECT_EQ(Currency::parse(QStringView(t), &ok).raw(), 0)
            << QString::fromUtf16(t).toStdString();
        EXPECT_FALSE(ok) << QString::fromUtf16(t).toStdString();
    }
}

TEST(Currency, ToStringIsPlainDecimalWithoutTrailingZeros) {
    struct Case {
        int64_t raw;
        const char16_t* text;
    };
    // Zeros are dropped only behind the decimal point: 1000000 stays 100, and 1001000 becomes
    // 100.1.
    const Case cases[] = {
        {0, u"0"},
        {12345000, u"1234.5"},
        {-30000, u"-3"},
        {1, u"0.0001"},
        {-1, u"-0.0001"},
        {10100, u"1.01"},
        {5000, u"0.5"},
        {500, u"0.05"},
        {-10, u"-0.001"},
        {1000000, u"100"},
        {1001000, u"100.1"},
        {INT64_MAX, u"922337203685477.5807"},
        {INT64_MIN, u"-922337203685477.5808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Currency::fromRaw(c.raw).toString(), QString::fromUtf16(c.text)) << c.raw;
    for (const auto& c : cases) {
        if (c.raw == INT64_MIN) continue;  // its magnitude does not fit the parser
        EXPECT_EQ(Currency::parse(Currency::fromRaw(c.raw).toString()).raw(), c.raw) << c.raw;
    }
}

TEST(CommaStrToCurr, ReadsPlainNumbersAndGivesZeroForAnythingElse) {
    struct Case {
        const char16_t* text;
        int64_t raw;
    };
    // Commas are skipped wherever they stand, so 1,,0 reads as 10. This reader is stricter than
    // parse about blanks: a leading one makes the result zero. Zero also stands for text that is
    // too large, so the result alone does not tell a failure from a real zero.
    const Case cases[] = {
        {u"1,234.5", 12345000},
        {u"-12", -120000},
        {u"0.00004", 0},
        {u"1234.56789", 12345679},
        {u"", 0},
        {u"12a", 0},
        {u"1.2.3", 0},
        {u"--5", 0},
        {u"5-", 0},
        {u"-", 0},
        {u".", 0},
        {u" 5", 0},
        {u"１２", 0},
        {u"99999999999999999", 0},
        {u".5", 5000},
        {u"1,,0", 100000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommaStrToCurr(QString::fromUtf16(c.text)).raw(), c.raw)
            << QString::fromUtf16(c.text).toStdString();
}
