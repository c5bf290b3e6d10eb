// The layout tables of the version-7 and version-6 estimate files, one per record kind.
#pragma once
#include <QString>

#include "formats/LayoutCodec.h"

namespace qe::formats {

enum OlderRecordKind : uint8_t {
    okHeader1 = 0,
    okHeader2 = 1,
    okHeaderTotals = 2,
    okLine = 3,
    okItem = 4,
    okGridLayout = 5,
    okMemo = 6,
    okLineText = 7,
    okTagged = 8,
};

const FormatLayout& LayoutV7();  // .tq7, 844-byte records
const FormatLayout& LayoutV6();  // .tq6, 788-byte records
const FormatLayout& LayoutV5();  // .tq5, 586-byte records
const FormatLayout& LayoutV4();  // .tq4, 586-byte records, the window's grid
const FormatLayout& LayoutV3();  // .tq3 (.tvl, .tqa), 346-byte records, kinds 0 to 6
// The layout of a lower-case extension (".tq7" ... ".tq3", ".tvl", ".tqa"); nullptr for any
// other.
const FormatLayout* LayoutForExtension(const QString& extension);
// The DOS edition's .tw4 records (256 bytes, no kind byte): three header records, then
// construction-item and line records. Fields that the reader treats by rule of its own are
// marked kNotField.
enum Tw4Record { tw4Header1, tw4Header2, tw4Header3, tw4Item, tw4Line };
const RecordLayout& LayoutTw4(Tw4Record which);
constexpr int kTw4RecordSize = 256;

// Every layout this unit holds, for the structural checks.
std::vector<const FormatLayout*> AllLayouts();

}  // namespace qe::formats
