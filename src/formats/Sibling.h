// The rule the sibling products' files (Vantor, Korvel) share when they write a line: a link
// line (code 999 or less) keeps its item number in the link slot fCKouNo, not in the code, and
// has no rate.
#pragma once
#include "formats/LayoutFile.h"

namespace qe::formats {

void LinkInOwnSlot(const RecordLayout& layout, Values& values);

}  // namespace qe::formats
