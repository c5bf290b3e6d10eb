#include "formats/Qeio7.h"

#include "formats/EstimateLayouts.h"
#include "formats/OlderEstimate.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

const OlderEstimateFormat& FormatV7() {
    static const OlderEstimateFormat format{&LayoutV7(),
                                            703,
                                            u"TivrelV7のファイルではありません"_s,
                                            {u".rp6"_s, u".rp5"_s, u".rp4"_s, u".rp2"_s, u".tqp"_s},
                                            true};
    return format;
}

}  // namespace formats

int ReadEstimateFileV7(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState) {
    return formats::ReadOlderEstimateFile(formats::FormatV7(), fileName, key, editorState);
}

void WriteEstimateFileV7(const QString& fileName) {
    formats::WriteOlderEstimateFile(formats::FormatV7(), fileName);
}

}  // namespace qe
