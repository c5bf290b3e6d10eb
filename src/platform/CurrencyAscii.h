// The currency reading of a text held as ASCII bytes (a table value read straight from its
// statement), without a detour through a QString.
#pragma once
#include <string_view>

#include "platform/Currency.h"

namespace qe {

// As Currency::parse: blanks around are ignored, more than four decimals round half to even,
// and ok is false for anything that is not a plain number.
Currency ParseAsciiCurrency(std::string_view text, bool* ok = nullptr);

}  // namespace qe
