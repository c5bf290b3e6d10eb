#include "print/PrintCanvas.h"

#include <QFontMetrics>
#include <algorithm>

namespace qe {

using namespace Qt::Literals::StringLiterals;

DeviceValues DeviceValues::normalised() const {
    DeviceValues d = *this;
    if (d.dpiX <= 0) d.dpiX = 96;
    if (d.dpiY <= 0) d.dpiY = 96;
    return d;
}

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
    for (const Face& f : kFaces)
        if (name == QStringView(f.windows)) return QString::fromUtf16(f.ipa);
    return u"IPAPGothic"_s;
}

QFont MakePrintFont(const QString& layoutName, int points, int styleBits, int dpiY) {
    QFont font(MapFontName(layoutName));
    if (dpiY <= 0) dpiY = 96;
    // Windows takes a non-positive point size as the default of 8 points.
    const int pt = points > 0 ? std::min(points, 1000) : 8;
    font.setPixelSize(std::max(1, int((int64_t(pt) * dpiY + 36) / 72)));
    font.setBold(styleBits & 1);
    font.setItalic(styleBits & 2);
    font.setUnderline(styleBits & 4);
    font.setStrikeOut(styleBits & 8);
    font.setKerning(false);
    return font;
}

QString YenText(const QString& text) {
    QString out = text;
    out.replace(u'\\', QChar(0x00A5));
    return out;
}

void PrintCanvas::drawText(const QRect& clip, int x, int y, const QString& text) {
    doDrawText(clip, x, y, YenText(text));
}

void PrintCanvas::drawTextInFrame(const QRect& frame, int flags, const QString& text) {
    doDrawTextInFrame(frame, flags, YenText(text));
}

QSize PrintCanvas::textSizeInFrame(const QRect& frame, int flags, const QString& text) const {
    const QFontMetrics fm(mFont);
    return fm.boundingRect(frame, flags, YenText(text)).size();
}

QSize PrintCanvas::textSize(const QString& text) const {
    const QFontMetrics fm(mFont);
    const QString shown = YenText(text);
    return QSize(fm.horizontalAdvance(shown) + mCharExtra * int(shown.size()), fm.height());
}

}  // namespace qe
