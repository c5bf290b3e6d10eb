// The arithmetic of the bulk changes: a value scaled by a percentage, rounded at a digit, to
// decimals or to four decimals of a labour factor.
#include <gtest/gtest.h>

#include "data/BulkValue.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// Parses from text, so the decimal inputs are never rounded through a double.
Currency c(const char* text) {
    return Currency::parse(QString::fromUtf8(text));
}

// One scaling and its result; decimals matters in the rows without a digit.
struct PriceCase {
    const char* s;
    int percent;
    int digit;  // -1: none
    int mode;
    int decimals;
    const char* out;
};
// 1234 at 110% is 1357.4. At digit 2, the hundreds, mode 3 goes up to 1400, mode 2 down to 1300
// and mode 1 to the nearer 1400. Halves go away from zero: -1250 gives -1300. Rounding up lifts
// even 0.0001 to a full 1000000 at digit 6.
const PriceCase kPrices[] = {
    {"1234", 110, 2, 3, 1, "1400"},      {"1234", 110, 2, 2, 1, "1300"},
    {"1234", 110, 2, 1, 1, "1400"},      {"1234", 33, -1, 1, 1, "407.2"},
    {"1234", 33, -1, 3, 0, "408"},       {"1250", 100, 2, 1, 0, "1300"},
    {"1249", 100, 2, 1, 0, "1200"},      {"-1250", 100, 2, 1, 0, "-1300"},
    {"0.0001", 100, 6, 3, 0, "1000000"}, {"777", 100, 0, 2, 0, "777"},
};

TEST(BulkValue, PricesRoundAtTheDigitOrToTheDecimals) {
    for (const PriceCase& p : kPrices) {
        // Digit 0 is a real digit; just a negative one becomes "none".
        const std::optional<int> digit = p.digit < 0 ? std::nullopt : std::optional<int>(p.digit);
        EXPECT_EQ(ScaledPrice(c(p.s), p.percent, digit, p.mode, p.decimals).toString(),
                  QString::fromUtf8(p.out))
            << p.s << " x " << p.percent << " digit " << p.digit << " mode " << p.mode;
    }
}

// 2.5 at 150% is 3.75, which mode 2 cuts to 3.7 at one decimal. The factor 0.3333 at 150% is
// 0.49995: mode 1 gives 0.5, mode 2 gives 0.4999.
TEST(BulkValue, QuantitiesAndFactorsRoundByTheirModes) {
    EXPECT_EQ(ScaledQuantity(c("2.5"), 150, 1, 3).toString(), u"3.75"_s);
    EXPECT_EQ(ScaledQuantity(c("2.5"), 150, 2, 1).toString(), u"3.7"_s);
    EXPECT_EQ(ScaledQuantity(c("3"), 50, 1, 0).toString(), u"2"_s);
    EXPECT_EQ(ScaledFactor(c("0.3333"), 150, 1).toString(), u"0.5"_s);
    EXPECT_EQ(ScaledFactor(c("0.3333"), 150, 2).toString(), u"0.4999"_s);
    EXPECT_EQ(ScaledFactor(c("0.3333"), 101, 3).toString(), u"0.3367"_s);
}

}  // namespace
