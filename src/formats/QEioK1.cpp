// Korvel files carry no pictures, line texts or layout files, no second memo page and only the
// grid columns of the smaller edition.
#include "formats/QEioK1.h"

#include <QStringList>

#include "formats/Sibling.h"
#include "formats/SiblingLayouts.h"
#include "platform/QEio.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

namespace {

bool korvelColumn(QStringView f) {
    static const QStringList kLeftOut = {
        u"fURL"_s,  u"fImage"_s,  u"fZai"_s,    u"fZGen"_s,  u"fRoumu"_s, u"fRGen"_s,  u"fKeihi"_s,
        u"fKGen"_s, u"fEKei"_s,   u"fEGen"_s,   u"fEKei1"_s, u"fEGen1"_s, u"fEKei2"_s, u"fEGen2"_s,
        u"fKake"_s, u"fSouTan"_s, u"fSouKin"_s, u"fDate"_s,  u"fTiiki"_s, u"fHokyu"_s};
    return !kLeftOut.contains(f) && !IsPostV6GridField(f) && !IsPostV5GridField(f);
}

}  // namespace

const SiblingFormat& FormatKV1() {
    // Pieces of at most 450 bytes, each followed by a zero, cut between characters.
    static const SiblingFormat format{&LayoutKV1(), 100,  QString(),    {},    450,   false,
                                      true,         true, korvelColumn, false, false, false};
    return format;
}

}  // namespace formats

void WriteKorvelFile(const QString& fileName) {
    formats::WriteSiblingFile(formats::FormatKV1(), fileName);
}

}  // namespace qe
