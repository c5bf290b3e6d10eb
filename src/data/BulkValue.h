// The arithmetic of the bulk changes of prices, quantities and labour factors: a value scaled
// by a whole percentage and rounded the way each change asks. Exact to the ten-thousandth.
#pragma once
#include <optional>

#include "platform/Currency.h"

namespace qe {

// value rounded by the mode (1 or 0 half up, 2 down, 3 up; others leave it) to a multiple of
// 10^position: 0 whole units, 1 tens, 2 hundreds ...
Currency RoundToPosition(int mode, int position, Currency value);

// s x percent / 100; with a rounding digit rounded to that position, else to decimals.
Currency ScaledPrice(Currency s, int percent, std::optional<int> digit, int mode, int decimals);
// s x percent / 100 rounded to decimals.
Currency ScaledQuantity(Currency s, int percent, int mode, int decimals);
// The labour factor times the percentage, rounded to four decimals by the mode.
Currency ScaledFactor(Currency kake, int percent, int mode);

}  // namespace qe
