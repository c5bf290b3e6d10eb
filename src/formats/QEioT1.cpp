#include "formats/QEioT1.h"

#include "formats/Sibling.h"
#include "formats/SiblingLayouts.h"
#include "platform/QEio.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

const SiblingFormat& FormatVR1() {
    static const SiblingFormat format{
        &LayoutVR1(), 100,   u"VantorV1のファイルではありません"_s,
        {},           344,   false,
        true,         false, [](QStringView f) { return IsVantorV1GridField(f); },
        false,        false, false};
    return format;
}

}  // namespace formats

int ReadVantorV1(const QString& fileName, const QString& key, EstimateEditorState* editorState,
                 bool skip) {
    return formats::ReadVantorFile(formats::FormatVR1(), fileName, key, editorState, skip);
}

void WriteVantorV1(const QString& fileName) {
    formats::WriteSiblingFile(formats::FormatVR1(), fileName);
}

}  // namespace qe
