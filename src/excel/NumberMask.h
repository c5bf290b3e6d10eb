// Numbers of a workbook as the program's display masks show them: rounded half away from zero
// to the mask's decimals, shown with the decimals they need and no more. A cell mask cannot
// drop a bare point, so each value gets the mask of its own decimals.
#pragma once
#include <QString>

#include "platform/Currency.h"

namespace qe::xls {

struct ShownNumber {
    double value = 0;  // rounded
    int decimals = 0;  // of the rounded value, 0 to the mask's
};

// value rounded to at most maxDecimals (0 to 4) as the display masks round it.
ShownNumber RoundShown(double value, int maxDecimals);
// The same for an exact amount, without a detour through text.
ShownNumber RoundShown(Currency value, int maxDecimals);

// The cell mask of a value with so many decimals: grouped, "#,##0.0" or, without the forced
// digit, "#,###.#".
QString GroupedMask(int decimals, bool forcedDigit = true);

}  // namespace qe::xls
