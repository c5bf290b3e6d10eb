// Version 3 widens the line record, carries memo pages 0 and 1 (staged apart from the work
// memo), the memo-tab captions and the estimate's fID.
#include "formats/QEioT3.h"

#include "formats/GridColumns.h"
#include "formats/Sibling.h"
#include "formats/SiblingLayouts.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

const LayoutFileFormat& FormatVR3() {
    // Designated initialisers must follow the order in which LayoutFileFormat declares its
    // members, so a new setting has to go in at its declared place. A member not named here keeps
    // its default.
    static const LayoutFileFormat format{
        .layout = &LayoutVR3(),
        .version = 300,
        .refusal = u"VantorV3のファイルではありません"_s,
        .reportExtensions = {u".rp7"_s, u".rp3"_s, u".rp1"_s, u".rp6"_s, u".rp5"_s, u".rp4"_s,
                             u".rp2"_s, u".tqp"_s},
        .lineTextKind = skLineText,
        .taggedKind = skTagged,
        .staging = true,
        .memoStaged = true,
        .memoPages = true,
        .reportNamesInRen = true,
        .keepsEmptyReportSlots = true,
        .gridOfPrintPattern = true,
        .fixedGridColors = true,
        .skipGridColumn =
            [](QStringView f) {
                // The hook answers true for a column to leave out. A column therefore stays if any
                // one of the three lists knows it, and a name unknown to all of them is dropped.
                return !IsVantorV1GridField(f) && !IsVantorV2GridField(f) &&
                       !IsVantorV3GridField(f);
            },
        .skipsPayments = true,
        .beforeLineWrite = LinkInOwnSlot,
        .importsLinks = true,
        .readsID = true,
        .passUnlessTilde = true,
    };
    return format;
}

}  // namespace formats

int ReadVantorV3(const QString& fileName, const QString& key, EstimateEditorState* editorState,
                 bool skip) {
    // Refusal and version number both come back through this one result, which is passed on
    // unchanged.
    return formats::ReadLayoutFile(formats::FormatVR3(), fileName, key, editorState, skip);
}

void WriteVantorV3(const QString& fileName, IEstimateContext& window) {
    // Takes the same table as the reader, so both directions agree on the layout.
    formats::WriteLayoutFile(formats::FormatVR3(), fileName, window);
}

}  // namespace qe
