/*
 * Turns layout font requests into pixel-sized fonts, and passes text to the canvas's drawing hooks
 * and size queries with backslashes shown as yen signs. Drawing and measuring share that
 * substitution, so measured widths belong to the characters drawn. The single-line queries go
 * through a per-font cache of metrics, which also remembers the advances and boxes of texts
 * already measured. That cache serves one paint device at a time and starts afresh when the device
 * changes.
 */
#include "print/PrintCanvas.h"

#include <QFontMetrics>
#include <algorithm>
#include <array>
#include <climits>

namespace qe {

using namespace Qt::Literals::StringLiterals;

DeviceValues DeviceValues::normalised() const {
    DeviceValues d = *this;
    if (d.dpiX <= 0) d.dpiX = 96;
    if (d.dpiY <= 0) d.dpiY = 96;
    return d;
}

QFont MakePrintFont(const QString& layoutName, int points, int styleBits, int dpiY) {
    // Every label asks for its font on every row, and a layout has only a few: the fonts made
    // last are kept and handed out again.
    struct Made {
        QString name;
        int points = 0, style = 0, dpi = 0;
        QFont font;
        // Without this flag an untouched slot would match a request with an empty name and three
        // zeros, and hand out a default-built font.
        bool used = false;
    };
    constexpr size_t kKept = 8;
    thread_local std::array<Made, kKept> made;
    // The slot to overwrite next. It goes round in a ring, so the font made longest ago is dropped
    // even if it was just used.
    thread_local size_t next = 0;
    for (const Made& m : made)
        if (m.points == points && m.style == styleBits && m.dpi == dpiY && m.used &&
            m.name == layoutName)
            return m.font;
    QFont font(MapFontName(layoutName));
    const int dpi = dpiY > 0 ? dpiY : 96;
    // Windows takes a non-positive point size as the default of 8 points.
    const int pt = points > 0 ? std::min(points, 1000) : 8;
    // Adding 36, half of 72, rounds to the nearest pixel: 10 points at 96 dpi give (960 + 36) / 72
    // = 13. The floor of 1 is needed because Qt rejects a pixel size of zero.
    font.setPixelSize(std::max(1, int((int64_t(pt) * dpi + 36) / 72)));
    font.setBold(styleBits & 1);
    font.setItalic(styleBits & 2);
    font.setUnderline(styleBits & 4);
    font.setStrikeOut(styleBits & 8);
    font.setKerning(false);
    made[next] = {layoutName, points, styleBits, dpiY, font, true};
    next = (next + 1) % kKept;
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
    TextMeasures::Face& face = mMeasures.of(mFont, nullptr);
    const QString shown = YenText(text);
    // The cached advance leaves out the extra spacing, so a change of mCharExtra needs no new
    // measuring. The extra counts once per UTF-16 unit, the last included: 5 units at 2 add 10.
    return QSize(TextMeasures::advance(face, shown) + mCharExtra * int(shown.size()),
                 face.height);
}

int PrintCanvas::textWidthBound(const QString& text) const {
    // The raw text will do here, since the yen substitution swaps one character for one and keeps
    // the length.
    return TextMeasures::widthBound(mMeasures.of(mFont, nullptr), text.size(), mCharExtra);
}

// The returned reference holds until its face is evicted or the device changes. Reordering moves
// only the owning pointers, not the faces.
TextMeasures::Face& TextMeasures::of(const QFont& font, const QPaintDevice* device) {
    if (device != mDevice) {
        mFaces.clear();
        mKeys.clear();
        mDevice = device;
    }
    for (size_t i = 0; i < mKeys.size(); ++i) {
        if (!(mKeys[i] == font)) continue;
        if (i > 0) {
            // Moves the hit to the front and the ones before it back by one: A B C with a hit on C
            // becomes C A B. Both vectors must turn alike, as they are matched by index.
            std::rotate(mKeys.begin(), mKeys.begin() + qsizetype(i), mKeys.begin() + qsizetype(i) + 1);
            std::rotate(mFaces.begin(), mFaces.begin() + qsizetype(i), mFaces.begin() + qsizetype(i) + 1);
        }
        return *mFaces.front();
    }
    constexpr size_t kFaces = 16;
    if (mFaces.size() >= kFaces) {
        mFaces.pop_back();
        mKeys.pop_back();
    }
    const QFont resolved = device ? QFont(font, device) : font;
    auto face = std::unique_ptr<Face>(new Face{
        resolved, device ? QFontMetrics(resolved, device) : QFontMetrics(resolved), {}, {}});
    face->ascent = face->metrics.ascent();
    face->descent = face->metrics.descent();
    face->height = face->metrics.height();
    face->maxWidth = face->metrics.maxWidth();
    mFaces.insert(mFaces.begin(), std::move(face));
    // The key is the font as requested, not the resolved one, because lookups compare against the
    // request.
    mKeys.insert(mKeys.begin(), font);
    return *mFaces.front();
}

namespace {
// Enough for the texts of many pages; a report of unique texts lets them go in turn.
constexpr qsizetype kTexts = 4096;
}  // namespace

int TextMeasures::advance(Face& face, const QString& text) {
    if (const auto it = face.advances.find(text); it != face.advances.end()) return it->second;
    if (qsizetype(face.advances.size()) >= kTexts) face.advances.clear();
    const int w = face.metrics.horizontalAdvance(text);
    face.advances.emplace(text, w);
    return w;
}

// Estimates from the length alone, without measuring: 10 characters at a maximum width of 20, no
// extra and height 16 give 200 + 32 = 232. Results beyond int are clamped instead of wrapping.
int TextMeasures::widthBound(const Face& face, qsizetype characters, int extra) {
    const int64_t bound =
        (face.maxWidth + int64_t(extra)) * characters + 2 * int64_t(face.height);
    return int(std::clamp<int64_t>(bound, INT_MIN, INT_MAX));
}

QRect TextMeasures::boundingRect(Face& face, const QString& text) {
    if (const auto it = face.boxes.find(text); it != face.boxes.end()) return it->second;
    if (qsizetype(face.boxes.size()) >= kTexts) face.boxes.clear();
    const QRect box = face.metrics.boundingRect(text);
    face.boxes.emplace(text, box);
    return box;
}

}  // namespace qe
