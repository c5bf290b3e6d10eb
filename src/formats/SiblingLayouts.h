// The layout tables of the Vantor files (.vr1, .vr2, .vr3) and the Korvel files (.kv1), one per
// record kind. A line's construction-item link and its name column lie where the other product
// keeps them, so the tables name the writer's field and the staging field at one offset.
#pragma once
#include <QString>

#include "formats/LayoutCodec.h"

namespace qe::formats {

enum SiblingRecordKind : uint8_t {
    skHeader1 = 0,
    skHeader2 = 1,
    skHeaderTotals = 2,
    skLine = 3,
    skItem = 4,
    skGridLayout = 5,
    skMemo = 6,
    skLineText = 10,
    skTagged = 11,
};

const FormatLayout& LayoutVR1();  // 514-byte records
const FormatLayout& LayoutVR2();  // 539
const FormatLayout& LayoutVR3();  // 729
const FormatLayout& LayoutKV1();  // 546, written only
// The layout of a lower-case extension (".vr1" ... ".kv1"); nullptr for any other.
const FormatLayout* SiblingLayoutForExtension(const QString& extension);
std::vector<const FormatLayout*> SiblingLayouts();

}  // namespace qe::formats
