/*
 * Describes the version 1 Vantor layout as one table of settings and hands it to the shared
 * layout-file reader and writer. Reading and writing use the same table, so a changed setting can
 * affect both directions. The table is built on the first call of FormatVR1() and lives until the
 * program ends, so references to it stay valid.
 */
#include "formats/QEioT1.h"

#include "formats/GridColumns.h"
#include "formats/Sibling.h"
#include "formats/SiblingLayouts.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

const LayoutFileFormat& FormatVR1() {
    static const LayoutFileFormat format{
        .layout = &LayoutVR1(),
        .version = 100,
        .refusal = u"VantorV1のファイルではありません"_s,
        .reportExtensions = {},
        .lineTextKind = skLineText,
        .taggedKind = -1,
        .staging = true,
        .keepsEmptyReportSlots = true,
        .gridOfPrintPattern = true,
        .fixedGridColors = true,
        .skipGridColumn = [](QStringView f) { return !IsVantorV1GridField(f); },
        .skipsPayments = true,
        .taxInclusiveAsOne = true,
        .beforeLineWrite = LinkInOwnSlot,
        .importsLinks = true,
    };
    return format;
}

}  // namespace formats

int ReadVantorV1(const QString& fileName, const QString& key, EstimateEditorState* editorState,
                 bool skip) {
    return formats::ReadLayoutFile(formats::FormatVR1(), fileName, key, editorState, skip);
}

void WriteVantorV1(const QString& fileName, IEstimateContext& window) {
    formats::WriteLayoutFile(formats::FormatVR1(), fileName, window);
}

}  // namespace qe
