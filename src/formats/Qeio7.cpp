/*
 * Describes the version-7 estimate file as one set of constants and hands it to the shared layout
 * reader and writer. Both directions use the same static object, so a changed setting affects
 * reading and writing alike. No column filter or row hook is set, unlike in versions 3 to 6.
 */
#include "formats/Qeio7.h"

#include "formats/EstimateLayouts.h"
#include "formats/LayoutFile.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

const LayoutFileFormat& FormatV7() {
    static const LayoutFileFormat format{
        .layout = &LayoutV7(),
        .version = 703,
        .refusal = u"TivrelV7のファイルではありません"_s,
        .reportExtensions = {u".rp6"_s, u".rp5"_s, u".rp4"_s, u".rp2"_s, u".tqp"_s},
        .lineTextKind = okLineText,
        .taggedKind = okTagged,
        .memoPages = true,
        .taxLineWithoutShares = true,
    };
    return format;
}

}  // namespace formats

int ReadEstimateFileV7(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState) {
    return formats::ReadLayoutFile(formats::FormatV7(), fileName, key, editorState);
}

void WriteEstimateFileV7(const QString& fileName, IEstimateContext& window) {
    formats::WriteLayoutFile(formats::FormatV7(), fileName, window);
}

}  // namespace qe
