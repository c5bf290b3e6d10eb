// Version 2 adds line pictures and texts, the names of all ten report slots and copies of the
// report layout files; tax-inclusive prices are kept as they are.
#include "formats/QEioT2.h"

#include "formats/Sibling.h"
#include "formats/SiblingLayouts.h"
#include "platform/QEio.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

const SiblingFormat& FormatVR2() {
    static const SiblingFormat format{
        &LayoutVR2(),
        200,
        u"VantorV2のファイルではありません"_s,
        {u".rp3"_s, u".rp1"_s, u".rp6"_s, u".rp5"_s, u".rp4"_s, u".rp2"_s, u".tqp"_s},
        344,
        false,
        false,
        false,
        [](QStringView f) { return IsVantorV1GridField(f) || IsVantorV2GridField(f); },
        true,
        false,
        false};
    return format;
}

}  // namespace formats

int ReadVantorV2(const QString& fileName, const QString& key, EstimateEditorState* editorState,
                 bool skip) {
    return formats::ReadVantorFile(formats::FormatVR2(), fileName, key, editorState, skip);
}

void WriteVantorV2(const QString& fileName) {
    formats::WriteSiblingFile(formats::FormatVR2(), fileName);
}

}  // namespace qe
