// Korvel files carry no pictures, line texts or layout files, no second memo page and only the
// grid columns of the smaller edition.
#include "formats/QEioK1.h"

#include <QStringList>

#include "formats/GridColumns.h"
#include "formats/Sibling.h"
#include "formats/SiblingLayouts.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

namespace {

bool notInKorvel(QStringView f) {
    static const QStringList kLeftOut = {
        u"fURL"_s,  u"fImage"_s,  u"fZai"_s,    u"fZGen"_s,  u"fRoumu"_s, u"fRGen"_s,  u"fKeihi"_s,
        u"fKGen"_s, u"fEKei"_s,   u"fEGen"_s,   u"fEKei1"_s, u"fEGen1"_s, u"fEKei2"_s, u"fEGen2"_s,
        u"fKake"_s, u"fSouTan"_s, u"fSouKin"_s, u"fDate"_s,  u"fTiiki"_s, u"fHokyu"_s};
    return kLeftOut.contains(f) || IsPostV6GridField(f) || IsPostV5GridField(f);
}

}  // namespace

const LayoutFileFormat& FormatKV1() {
    // Pieces of at most 450 bytes, each followed by a zero, cut between characters.
    static const LayoutFileFormat format{
        .layout = &LayoutKV1(),
        .version = 100,
        .refusal = QString(),
        .reportExtensions = {},
        .lineTextKind = skLineText,
        .taggedKind = -1,
        .staging = true,
        .memoPiece = 450,
        .gridOfPrintPattern = true,
        .skipGridColumn = notInKorvel,
        // Every kind above 10 is a payment line.
        .maxLineKind = 10,
        .taxInclusiveAsOne = true,
        .beforeLineWrite = LinkInOwnSlot,
    };
    return format;
}

}  // namespace formats

void WriteKorvelFile(const QString& fileName, IEstimateContext& window) {
    formats::WriteLayoutFile(formats::FormatKV1(), fileName, window);
}

}  // namespace qe
