/*
 * Records drawing calls as a list instead of painting. Each call takes a snapshot of the canvas
 * state through item(), adds its own geometry and appends the result, so the list keeps the
 * drawing order. State must therefore be set before the call, as later changes do not touch
 * recorded items.
 */
#include "print/RecordingCanvas.h"

namespace qe {

RecordingCanvas::RecordingCanvas(const DeviceValues& device) : mDevice(device.normalised()) {}

DeviceValues RecordingCanvas::defaultDevice() {
    // A4 at 600 dpi: 210 x 297 mm is 4961 x 7016 dots; 5 mm is 118 dots.
    return {600, 600, 4961, 7016, 118, 118};
}

// Reads everything from the base class's current state; position, text and image size are left for
// the caller to fill in.
DrawnItem RecordingCanvas::item(DrawnItem::Kind kind) const {
    DrawnItem d;
    d.kind = kind;
    d.page = mPage;
    d.fontFamily = font().family();
    d.fontPixelSize = font().pixelSize();
    d.bold = font().bold();
    d.italic = font().italic();
    d.underline = font().underline();
    d.strikeOut = font().strikeOut();
    d.characterExtra = characterExtra();
    d.textColor = textColor();
    d.penColor = pen().color();
    d.penWidth = pen().width();
    d.penStyle = pen().style();
    d.brushColor = brush().color();
    d.brushStyle = brush().style();
    d.clip = clip();
    return d;
}

void RecordingCanvas::doDrawText(const QRect& clip, int x, int y, const QString& text) {
    DrawnItem d = item(DrawnItem::Text);
    d.rect = clip;
    d.from = QPoint(x, y);
    d.text = text;
    // For a text placed at a point, flags holds the alignment set on the canvas, not layout flags;
    // inFrame tells the two apart.
    d.flags = textAlignment();
    mItems.append(d);
}

void RecordingCanvas::doDrawTextInFrame(const QRect& frame, int flags, const QString& text) {
    DrawnItem d = item(DrawnItem::Text);
    d.rect = frame;
    d.from = frame.topLeft();
    d.text = text;
    d.inFrame = true;
    d.flags = flags;
    mItems.append(d);
}

void RecordingCanvas::drawLine(QPoint from, QPoint to) {
    DrawnItem d = item(DrawnItem::Line);
    d.from = from;
    d.to = to;
    mItems.append(d);
}

void RecordingCanvas::drawRect(const QRect& rect) {
    DrawnItem d = item(DrawnItem::Rect);
    d.rect = rect;
    mItems.append(d);
}

void RecordingCanvas::fillRect(const QRect& rect) {
    DrawnItem d = item(DrawnItem::Fill);
    d.rect = rect;
    mItems.append(d);
}

void RecordingCanvas::drawEllipse(const QRect& rect) {
    DrawnItem d = item(DrawnItem::Ellipse);
    d.rect = rect;
    mItems.append(d);
}

void RecordingCanvas::drawImage(const QRect& target, const QImage& image) {
    DrawnItem d = item(DrawnItem::Image);
    d.rect = target;
    // Only the size of the picture is kept, not its pixels.
    d.imageSize = image.size();
    mItems.append(d);
}

bool RecordingCanvas::newPage() {
    // Items recorded from here on carry the new page number.
    ++mPage;
    return true;
}

bool RecordingCanvas::finish() {
    mFinished = true;
    return true;
}

const QList<DrawnItem>& RecordingCanvas::texts() const {
    // Items are only ever appended: the texts drawn since the last call are added.
    for (; mTextsOf < mItems.size(); ++mTextsOf)
        if (mItems[mTextsOf].kind == DrawnItem::Text) mTexts.append(mItems[mTextsOf]);
    // Repeated calls scan only the items added since the last one.
    return mTexts;
}

}  // namespace qe
