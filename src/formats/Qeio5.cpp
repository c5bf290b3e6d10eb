// Version 5 writes the stored grid layouts of patterns 1 and 2 only (and pattern 1 again as 3
// for a print title of 3), no grid column that versions 6 and 7 added, memo page 0 only, and
// a reduced sub-version for any name that does not end in ".tq5".
#include "formats/Qeio5.h"

#include <QFileInfo>

#include "data/EstimateRows.h"
#include "formats/EstimateLayouts.h"
#include "formats/GridColumns.h"
#include "formats/OlderEstimate.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

namespace {

bool notInV5(QStringView fieldName) {
    return IsPostV6GridField(fieldName) || IsPostV5GridField(fieldName);
}

bool fullV5(const QString& fileName) {
    return QFileInfo(fileName).suffix().toLower() == u"tq5"_s;
}

}  // namespace

const LayoutFileFormat& FormatV5() {
    static const LayoutFileFormat format{
        .layout = &LayoutV5(),
        .version = 500,
        .refusal = u"TivrelV5のファイルではありません"_s,
        .reportExtensions = {u".rp5"_s, u".rp4"_s, u".rp2"_s, u".tqp"_s},
        .lineTextKind = okLineText,
        .taggedKind = okTagged,
        .maxGridPattern = 2,
        .titlePattern3 = true,
        .skipGridColumn = notInV5,
        .fullSubVersion = fullV5,
        .beforeLineWrite = KeepRateAbove999,
        .taxLineWithoutShares = true,
        .beforeLinePost = ZeroNumericNulls,
        .beforeItemPost = ZeroNumericNulls,
    };
    return format;
}

}  // namespace formats

int ReadEstimateFileV5(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState) {
    return formats::ReadLayoutFile(formats::FormatV5(), fileName, key, editorState);
}

void WriteEstimateFileV5(const QString& fileName, IEstimateContext& window) {
    formats::WriteLayoutFile(formats::FormatV5(), fileName, window);
}

}  // namespace qe
