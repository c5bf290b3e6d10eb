// Version 3 widens the line record, carries memo pages 0 and 1 (staged apart from the work
// memo), the memo-tab captions and the estimate's fID.
#include "formats/QEioT3.h"

#include "formats/Sibling.h"
#include "formats/SiblingLayouts.h"
#include "platform/QEio.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

const SiblingFormat& FormatVR3() {
    static const SiblingFormat format{
        &LayoutVR3(),
        300,
        u"VantorV3のファイルではありません"_s,
        {u".rp7"_s, u".rp3"_s, u".rp1"_s, u".rp6"_s, u".rp5"_s, u".rp4"_s, u".rp2"_s, u".tqp"_s},
        344,
        true,
        false,
        false,
        [](QStringView f) {
            return IsVantorV1GridField(f) || IsVantorV2GridField(f) || IsVantorV3GridField(f);
        },
        true,
        true,
        true};
    return format;
}

}  // namespace formats

int ReadVantorV3(const QString& fileName, const QString& key, EstimateEditorState* editorState,
                 bool skip) {
    return formats::ReadVantorFile(formats::FormatVR3(), fileName, key, editorState, skip);
}

void WriteVantorV3(const QString& fileName) {
    formats::WriteSiblingFile(formats::FormatVR3(), fileName);
}

}  // namespace qe
