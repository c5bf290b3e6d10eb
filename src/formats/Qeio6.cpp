// Version 6 differs from version 7 in its tables and in three rules: a line's rate fKake is
// kept only for item codes above 999, the numbers a version-6 line does not carry read as 0,
// and the grid columns added by version 7 are left out.
#include "formats/Qeio6.h"

#include "formats/EstimateLayouts.h"
#include "formats/OlderEstimate.h"
#include "platform/QEio.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

namespace {

bool notInV6(QStringView fieldName) {
    return IsPostV6GridField(fieldName);
}

}  // namespace

const OlderEstimateFormat& FormatV6() {
    static const OlderEstimateFormat format{&LayoutV6(),
                                            600,
                                            u"TivrelV6のファイルではありません"_s,
                                            {u".rp5"_s, u".rp4"_s, u".rp2"_s, u".tqp"_s},
                                            false,
                                            notInV6,
                                            KeepRateAbove999,
                                            ZeroEmptyNumbers};
    return format;
}

}  // namespace formats

int ReadEstimateFileV6(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState) {
    return formats::ReadOlderEstimateFile(formats::FormatV6(), fileName, key, editorState);
}

void WriteEstimateFileV6(const QString& fileName) {
    formats::WriteOlderEstimateFile(formats::FormatV6(), fileName);
}

}  // namespace qe
