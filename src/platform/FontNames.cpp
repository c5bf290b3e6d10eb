/*
 * Translates a layout's font name through a fixed table that is searched from top to bottom.
 */
#include "platform/FontNames.h"

namespace qe {

QString MapFontName(const QString& layoutName) {
    struct Face {
        const char16_t* windows;
        const char16_t* ipa;
    };
    static const Face kFaces[] = {
        {u"ＭＳ 明朝", u"IPAMincho"},     {u"ＭＳ Ｐ明朝", u"IPAPMincho"},
        {u"ＭＳ ゴシック", u"IPAGothic"}, {u"ＭＳ Ｐゴシック", u"IPAPGothic"},
        {u"MS UI Gothic", u"IPAPGothic"},
    };
    const QString name = layoutName.trimmed();
    // Only the exact spelling matches: "MS 明朝" with half-width letters gets the fallback.
    for (const Face& f : kFaces)
        if (name == QStringView(f.windows)) return QString::fromUtf16(f.ipa);
    return QStringLiteral("IPAPGothic");
}

}  // namespace qe
