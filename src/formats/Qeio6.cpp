// Version 6 differs from version 7 in its tables and in three rules: a line's rate fKake is
// kept only for item codes above 999, the numbers a version-6 line does not carry read as 0,
// and the grid columns added by version 7 are left out.
#include "formats/Qeio6.h"

#include "data/EstimateRows.h"
#include "formats/EstimateLayouts.h"
#include "formats/GridColumns.h"
#include "formats/OlderEstimate.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

namespace {

bool notInV6(QStringView fieldName) {
    return IsPostV6GridField(fieldName);
}

}  // namespace

const LayoutFileFormat& FormatV6() {
    static const LayoutFileFormat format{
        .layout = &LayoutV6(),
        .version = 600,
        .refusal = u"TivrelV6のファイルではありません"_s,
        .reportExtensions = {u".rp5"_s, u".rp4"_s, u".rp2"_s, u".tqp"_s},
        .lineTextKind = okLineText,
        .taggedKind = okTagged,
        .skipGridColumn = notInV6,
        .beforeLineWrite = KeepRateAbove999,
        .taxLineWithoutShares = true,
        .beforeLinePost = ZeroNumericNulls,
    };
    return format;
}

}  // namespace formats

int ReadEstimateFileV6(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState) {
    return formats::ReadLayoutFile(formats::FormatV6(), fileName, key, editorState);
}

void WriteEstimateFileV6(const QString& fileName, IEstimateContext& window) {
    formats::WriteLayoutFile(formats::FormatV6(), fileName, window);
}

}  // namespace qe
