// Version 3: no line texts, pictures or report files; the window's grid; memo page 1; lines
// and items only after the header; a tax processing above 2 is written as 1; ".tvl" and
// ".tqa" (exactly so) are the reduced sub-version.
#include <QFileInfo>

#include "data/EstimateRows.h"
#include "db/Field.h"
#include "db/Table.h"
#include "formats/EstimateLayouts.h"
#include "formats/GridColumns.h"
#include "formats/OlderEstimate.h"
#include "formats/QEio.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

namespace {

bool notInV3(QStringView fieldName) {
    for (const char16_t* name :
         {u"fURL", u"fImage", u"fSouTan", u"fSouKin", u"fDate", u"fTiiki", u"fHokyu"})
        if (fieldName == QStringView(name)) return true;
    return IsPostV6GridField(fieldName) || IsPostV5GridField(fieldName);
}

bool fullV3(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix != u"tvl"_s && suffix != u"tqa"_s;
}

void noTaxInclusiveTotal(db::Table& header) {
    header.FieldByName(u"fSouKin"_s).SetAsFloat(0);
}

}  // namespace

const LayoutFileFormat& FormatV3() {
    static const LayoutFileFormat format{
        .layout = &LayoutV3(),
        .version = 300,
        .refusal = u"Tivrelのファイルではありません"_s,
        .reportExtensions = {},
        .lineTextKind = okLineText,
        .taggedKind = -1,
        .memoPage = 1,
        .windowGrid = true,
        .skipGridColumn = notInV3,
        .maxLineKind = 10,
        .fullSubVersion = fullV3,
        .dropsSyaCD = true,
        .taxInclusiveAsOne = true,
        .beforeLineWrite = KeepRateAbove999,
        .headerFirst = true,
        .taxLineWithoutShares = true,
        .beforeHeaderPost = noTaxInclusiveTotal,
        .beforeLinePost = ZeroNumericNulls,
        .beforeItemPost = ZeroNumericNulls,
    };
    return format;
}

}  // namespace formats

int ReadEstimateFileV3(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState) {
    return formats::ReadLayoutFile(formats::FormatV3(), fileName, key, editorState);
}

void WriteEstimateFileV3(const QString& fileName, IEstimateContext& window) {
    formats::WriteLayoutFile(formats::FormatV3(), fileName, window);
}

}  // namespace qe
