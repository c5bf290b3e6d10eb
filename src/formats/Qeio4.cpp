// Version 4 is version 5 with shorter line, item and second header records, no payment
// lines, and the window's own line grid in place of the stored layouts.
#include "formats/Qeio4.h"

#include <QFileInfo>

#include "data/EstimateRows.h"
#include "formats/EstimateLayouts.h"
#include "formats/GridColumns.h"
#include "formats/OlderEstimate.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

namespace {

// Besides the columns that version 5 leaves out, three more are skipped. Their names are compared
// with case, so the spelling must match exactly.
bool notInV4(QStringView fieldName) {
    return IsPostV6GridField(fieldName) || IsPostV5GridField(fieldName) || fieldName == u"fDate" ||
           fieldName == u"fTiiki" || fieldName == u"fHokyu";
}

// Only the part after the last dot counts, in either case: "a.TQ4" is full, while "a.tq4.bak" has
// the suffix "bak" and is not.
bool fullV4(const QString& fileName) {
    return QFileInfo(fileName).suffix().toLower() == u"tq4"_s;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
// Members not named here keep the defaults of LayoutFileFormat.
const LayoutFileFormat& FormatV4() {
    static const LayoutFileFormat format{
        .layout = &LayoutV4(),
        .version = 400,
        .refusal = u"TivrelV4のファイルではありません"_s,
        .reportExtensions = {u".rp5"_s, u".rp4"_s, u".rp2"_s, u".tqp"_s},
        .lineTextKind = okLineText,
        .taggedKind = okTagged,
        .windowGrid = true,
        .skipGridColumn = notInV4,
        .maxLineKind = 10,
        .fullSubVersion = fullV4,
        .beforeLineWrite = KeepRateAbove999,
        .taxLineWithoutShares = true,
        .beforeLinePost = ZeroNumericNulls,
        .beforeItemPost = ZeroNumericNulls,
    };
    return format;
}

}  // namespace formats

int ReadEstimateFileV4(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState) {
    return formats::ReadLayoutFile(formats::FormatV4(), fileName, key, editorState);
}

// Reading passes the same FormatV4() object, so a changed setting there reaches files in both
// directions.
void WriteEstimateFileV4(const QString& fileName, IEstimateContext& window) {
    formats::WriteLayoutFile(formats::FormatV4(), fileName, window);
}

}  // namespace qe
