// Version 5 writes the stored grid layouts of patterns 1 and 2 only (and pattern 1 again as 3
// for a print title of 3), no grid column that versions 6 and 7 added, memo page 0 only, and
// a reduced sub-version for any name that does not end in ".tq5".
#include "formats/Qeio5.h"

#include <QFileInfo>

#include "formats/EstimateLayouts.h"
#include "formats/OlderEstimate.h"
#include "platform/QEio.h"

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

OlderEstimateFormat makeFormat() {
    OlderEstimateFormat f{&LayoutV5(),
                          500,
                          u"TivrelV5のファイルではありません"_s,
                          {u".rp5"_s, u".rp4"_s, u".rp2"_s, u".tqp"_s},
                          false,
                          notInV5,
                          KeepRateAbove999,
                          ZeroEmptyNumbers};
    f.beforeItemPost = ZeroEmptyNumbers;
    f.fullSubVersion = fullV5;
    f.maxGridPattern = 2;
    f.titlePattern3 = true;
    return f;
}

}  // namespace

const OlderEstimateFormat& FormatV5() {
    static const OlderEstimateFormat format = makeFormat();
    return format;
}

}  // namespace formats

int ReadEstimateFileV5(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState) {
    return formats::ReadOlderEstimateFile(formats::FormatV5(), fileName, key, editorState);
}

void WriteEstimateFileV5(const QString& fileName) {
    formats::WriteOlderEstimateFile(formats::FormatV5(), fileName);
}

}  // namespace qe
