// The rule the older estimate formats (versions 6 to 3) share when they write a line: its rate
// fKake is kept only for item codes above 999.
#pragma once
#include "formats/LayoutFile.h"

namespace qe::formats {

void KeepRateAbove999(const RecordLayout& layout, Values& values);

}  // namespace qe::formats
