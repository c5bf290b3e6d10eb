// One drawing surface for every output of a report: the printer, a preview page recorded as a
// picture, the image file (a multi-page PDF) and a recording canvas for tests. Positions are
// device dots with the origin at the printable area's top-left corner, as the report engine
// computes them from the device values less the unprintable offsets.
#pragma once
#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "db/ShortKeyHash.h"
#include "platform/FontNames.h"

namespace qe {

// What a report asks of its output device; all in device dots.
struct DeviceValues {
    int dpiX = 96;           // LOGPIXELSX
    int dpiY = 96;           // LOGPIXELSY
    int physicalWidth = 0;   // PHYSICALWIDTH: the whole sheet
    int physicalHeight = 0;  // PHYSICALHEIGHT
    int offsetX = 0;         // PHYSICALOFFSETX: the unprintable left margin
    int offsetY = 0;         // PHYSICALOFFSETY

    // A device that reports no resolution is taken as a 96-dpi screen, so that no length is
    // ever divided by 0.
    DeviceValues normalised() const;
};

// A font of a layout (name, points, style bits: 1 bold, 2 italic, 4 underline, 8 strike-out)
// for a device of dpiY dots per inch: the pixel size is set so that the same font object
// draws the same size on a printer, a recorded picture and a PDF.
QFont MakePrintFont(const QString& layoutName, int points, int styleBits, int dpiY);

// The text as it is put on paper: a "\" is the yen mark of the Japanese Windows fonts.
QString YenText(const QString& text);

// Measuring a text shapes it, and a report measures the same texts in the same fonts again and
// again (to place them, to check them against their clip, to see whether they overflow): the
// metrics of the fonts in use and of the texts measured in them are kept for one device.
class TextMeasures {
  public:
    struct Face {
        QFont font;  // resolved for the device
        QFontMetrics metrics;
        std::unordered_map<QString, int, db::ShortKeyHash> advances;
        std::unordered_map<QString, QRect, db::ShortKeyHash> boxes;
        // The metrics asked for every text, read once.
        int ascent = 0, descent = 0, height = 0, maxWidth = 0;
    };
    // The font on the device (nullptr: as the font is), with its metrics.
    Face& of(const QFont& font, const QPaintDevice* device);
    static int advance(Face& face, const QString& text);
    static QRect boundingRect(Face& face, const QString& text);
    // The bound of textWidthBound: extra is added after every character.
    static int widthBound(const Face& face, qsizetype characters, int extra);

    // A copied canvas measures afresh.
    TextMeasures() = default;
    TextMeasures(const TextMeasures&) {}
    TextMeasures& operator=(const TextMeasures& other) {
        if (this != &other) *this = TextMeasures();
        return *this;
    }
    TextMeasures(TextMeasures&&) = default;
    TextMeasures& operator=(TextMeasures&&) = default;

  private:
    std::vector<std::unique_ptr<Face>> mFaces;  // the most recent first
    std::vector<QFont> mKeys;                   // the fonts asked for, beside them
    const QPaintDevice* mDevice = nullptr;
};

class PrintCanvas {
  public:
    virtual ~PrintCanvas() = default;

    virtual DeviceValues device() const = 0;

    void setFont(const QFont& font) { mFont = font; }
    void setPen(const QPen& pen) { mPen = pen; }
    void setBrush(const QBrush& brush) { mBrush = brush; }
    void setTextColor(const QColor& color) { mTextColor = color; }
    // Extra dots after every character (the character extra of the device).
    void setCharacterExtra(int dots) { mCharExtra = dots; }
    const QFont& font() const { return mFont; }
    const QPen& pen() const { return mPen; }
    const QBrush& brush() const { return mBrush; }
    const QColor& textColor() const { return mTextColor; }
    int characterExtra() const { return mCharExtra; }
    // How the texts that follow are set in their labels (0, Qt::AlignRight or AlignHCenter):
    // drawText gets the position already worked out, a recording keeps the intent.
    void setTextAlignment(int flags) { mTextAlignment = flags; }
    int textAlignment() const { return mTextAlignment; }

    // Text with its top-left corner at (x, y), clipped to clip; "\" becomes "¥".
    void drawText(const QRect& clip, int x, int y, const QString& text);
    // Text laid out in a frame: flags are Qt::AlignLeft, AlignRight or AlignHCenter with
    // Qt::AlignTop, and Qt::TextWordWrap to break at word ends; line breaks always break.
    // Clipped to the frame.
    void drawTextInFrame(const QRect& frame, int flags, const QString& text);
    // Width and height of the text in the current font and character extra, in device dots.
    virtual QSize textSize(const QString& text) const;
    // No less than textSize(text).width(), known without shaping the text: every character at
    // the font's widest advance, and a margin of twice the font's height.
    virtual int textWidthBound(const QString& text) const;
    // The size the text takes when laid out in the frame with those flags (its lines may be
    // wider than the frame when a word does not fit).
    virtual QSize textSizeInFrame(const QRect& frame, int flags, const QString& text) const;

    // Every drawing until clearClip stays inside rect (a report clips each detail row).
    void setClip(const QRect& rect) {
        mClip = rect;
        clipChanged();
    }
    void clearClip() {
        mClip = QRect();
        clipChanged();
    }
    const QRect& clip() const { return mClip; }  // null: none

    // The job was cancelled: no more pages are fed; drawing goes on unseen.
    bool aborted() const { return mAborted; }

    virtual void drawLine(QPoint from, QPoint to) = 0;
    virtual void drawRect(const QRect& rect) = 0;  // outline with the pen, fill with the brush
    virtual void fillRect(const QRect& rect) = 0;  // the brush only
    virtual void drawEllipse(const QRect& rect) = 0;
    virtual void drawImage(const QRect& target, const QImage& image) = 0;
    // Ends the page; the next drawing goes to a new one. False when the device refused.
    virtual bool newPage() = 0;
    // Ends the document; nothing may be drawn afterwards. False when the output failed.
    virtual bool finish() = 0;

  protected:
    virtual void doDrawText(const QRect& clip, int x, int y, const QString& text) = 0;
    mutable TextMeasures mMeasures;
    virtual void doDrawTextInFrame(const QRect& frame, int flags, const QString& text) = 0;
    void setAborted() { mAborted = true; }
    virtual void clipChanged() {}

  private:
    QFont mFont;
    QPen mPen{Qt::black};
    QBrush mBrush{Qt::white};
    QColor mTextColor{Qt::black};
    int mCharExtra = 0;
    int mTextAlignment = 0;
    bool mAborted = false;
    QRect mClip;
};

}  // namespace qe
