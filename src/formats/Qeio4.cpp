// Version 4 is version 5 with shorter line, item and second header records, no payment
// lines, and the window's own line grid in place of the stored layouts.
#include "formats/Qeio4.h"

#include <QFileInfo>

#include "formats/EstimateLayouts.h"
#include "formats/OlderEstimate.h"
#include "platform/QEio.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

namespace {

bool notInV4(QStringView fieldName) {
    return IsPostV6GridField(fieldName) || IsPostV5GridField(fieldName) || fieldName == u"fDate" ||
           fieldName == u"fTiiki" || fieldName == u"fHokyu";
}

bool fullV4(const QString& fileName) {
    return QFileInfo(fileName).suffix().toLower() == u"tq4"_s;
}

OlderEstimateFormat makeFormat() {
    OlderEstimateFormat f{&LayoutV4(),
                          400,
                          u"TivrelV4のファイルではありません"_s,
                          {u".rp5"_s, u".rp4"_s, u".rp2"_s, u".tqp"_s},
                          false,
                          notInV4,
                          KeepRateAbove999,
                          ZeroEmptyNumbers};
    f.beforeItemPost = ZeroEmptyNumbers;
    f.fullSubVersion = fullV4;
    f.windowGrid = true;
    f.maxLineKind = 10;
    return f;
}

}  // namespace

const OlderEstimateFormat& FormatV4() {
    static const OlderEstimateFormat format = makeFormat();
    return format;
}

}  // namespace formats

int ReadEstimateFileV4(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState) {
    return formats::ReadOlderEstimateFile(formats::FormatV4(), fileName, key, editorState);
}

void WriteEstimateFileV4(const QString& fileName) {
    formats::WriteOlderEstimateFile(formats::FormatV4(), fileName);
}

}  // namespace qe
