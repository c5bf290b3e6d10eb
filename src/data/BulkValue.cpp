/*
 * Scales an amount by a percentage through MulDivCurrency, then rounds the product by mode: to a
 * power of ten in RoundToPosition when a price has a rounding digit, otherwise through
 * RoundAmount.
 */
#include "data/BulkValue.h"

#include <cmath>

#include "data/CalcFields.h"
#include "data/myLib50.h"

namespace qe {

Currency RoundToPosition(int mode, int position, Currency value) {
    if (mode < 0 || mode > 3 || position < 0 || position > 12) return value;
    int64_t unit = Currency::kScale;
    // The limit of 12 on position keeps unit, and twice the remainder below, within 64 bits.
    for (int i = 0; i < position; ++i) unit *= 10;
    const int64_t raw = value.raw();
    const bool negative = raw < 0;
    const uint64_t a = negative ? 0 - uint64_t(raw) : uint64_t(raw);
    uint64_t steps = a / uint64_t(unit);
    const uint64_t rest = a % uint64_t(unit);
    // Rounding works on the magnitude, so a half goes away from zero: with mode 1 and position 1,
    // 125 becomes 130 and -125 becomes -130.
    if (mode <= 1 ? rest * 2 >= uint64_t(unit) : mode == 3 && rest > 0) ++steps;
    const int64_t result = int64_t(steps) * unit;
    return Currency::fromRaw(negative ? -result : result);
}

Currency ScaledPrice(Currency s, int percent, std::optional<int> digit, int mode, int decimals) {
    const Currency v = MulDivCurrency(s, percent, 100);
    if (digit) return RoundToPosition(mode, *digit, v);
    return Currency::fromDouble(RoundAmount(mode, decimals, v));
}

Currency ScaledQuantity(Currency s, int percent, int mode, int decimals) {
    return Currency::fromDouble(RoundAmount(mode, decimals, MulDivCurrency(s, percent, 100)));
}

Currency ScaledFactor(Currency kake, int percent, int mode) {
    // percent x factor x 100 is the factor in ten-thousandths, rounded to a whole number.
    const Currency tenThousandths = MulDivCurrency(kake, int64_t(percent) * 100, 1);
    // The whole number serves directly as the raw value: factor 1.25 at 110 percent gives 13750,
    // which is 1.375.
    return Currency::fromRaw(std::llround(RoundAmount(mode, 0, tenThousandths)));
}

}  // namespace qe
