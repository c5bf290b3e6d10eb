// Version 2 adds line pictures and texts, the names of all ten report slots and copies of the
// report layout files; tax-inclusive prices are kept as they are.
#include "formats/QEioT2.h"

#include "formats/GridColumns.h"
#include "formats/Sibling.h"
#include "formats/SiblingLayouts.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

const LayoutFileFormat& FormatVR2() {
    static const LayoutFileFormat format{
        .layout = &LayoutVR2(),
        .version = 200,
        .refusal = u"VantorV2のファイルではありません"_s,
        .reportExtensions = {u".rp3"_s, u".rp1"_s, u".rp6"_s, u".rp5"_s, u".rp4"_s, u".rp2"_s,
                             u".tqp"_s},
        .lineTextKind = skLineText,
        .taggedKind = skTagged,
        .staging = true,
        .reportNamesInRen = true,
        .keepsEmptyReportSlots = true,
        .gridOfPrintPattern = true,
        .fixedGridColors = true,
        .skipGridColumn =
            [](QStringView f) { return !IsVantorV1GridField(f) && !IsVantorV2GridField(f); },
        .skipsPayments = true,
        .beforeLineWrite = LinkInOwnSlot,
        .importsLinks = true,
        .passUnlessTilde = true,
    };
    return format;
}

}  // namespace formats

int ReadVantorV2(const QString& fileName, const QString& key, EstimateEditorState* editorState,
                 bool skip) {
    return formats::ReadLayoutFile(formats::FormatVR2(), fileName, key, editorState, skip);
}

void WriteVantorV2(const QString& fileName, IEstimateContext& window) {
    formats::WriteLayoutFile(formats::FormatVR2(), fileName, window);
}

}  // namespace qe
