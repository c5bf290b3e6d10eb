// Version 3: no line texts, pictures or report files; the window's grid; memo page 1; lines
// and items only after the header; a tax processing above 2 is written as 1; ".tvl" and
// ".tqa" (exactly so) are the reduced sub-version.
#include <QFileInfo>

#include "db/Field.h"
#include "db/Table.h"
#include "formats/EstimateLayouts.h"
#include "formats/OlderEstimate.h"
#include "formats/QEio.h"
#include "platform/QEio.h"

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

void taxProcessingUpTo2(const RecordLayout& layout, Values& values) {
    Value& v = values[size_t(layout.indexOf("fZSyori"))];
    if (!v.isNull() && IntegerOf(v) > 2) v = Value::text(u"1"_s);
}

void noTaxInclusiveTotal(db::Table& header) {
    header.FieldByName(u"fSouKin"_s).SetAsFloat(0);
}

OlderEstimateFormat makeFormat() {
    OlderEstimateFormat f{&LayoutV3(),
                          300,
                          u"Tivrelのファイルではありません"_s,
                          {},
                          false,
                          notInV3,
                          KeepRateAbove999,
                          ZeroEmptyNumbers};
    f.beforeItemPost = ZeroEmptyNumbers;
    f.beforeHeader2Write = taxProcessingUpTo2;
    f.beforeHeaderPost = noTaxInclusiveTotal;
    f.fullSubVersion = fullV3;
    f.dropsSyaCD = true;
    f.windowGrid = true;
    f.maxLineKind = 10;
    f.memoPage = 1;
    f.headerFirst = true;
    f.taggedKind = -1;
    return f;
}

}  // namespace

const OlderEstimateFormat& FormatV3() {
    static const OlderEstimateFormat format = makeFormat();
    return format;
}

}  // namespace formats

int ReadEstimateFileV3(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState) {
    return formats::ReadOlderEstimateFile(formats::FormatV3(), fileName, key, editorState);
}

void WriteEstimateFileV3(const QString& fileName) {
    formats::WriteOlderEstimateFile(formats::FormatV3(), fileName);
}

}  // namespace qe
