// A canvas that keeps what was drawn, where, in which font, pen, brush and colour, page by
// page, so that reports are tested without a printer.
#pragma once
#include <QList>

#include "print/PrintCanvas.h"

namespace qe {

struct DrawnItem {
    enum Kind { Text, Line, Rect, Fill, Ellipse, Image };
    Kind kind = Text;
    int page = 0;     // from 0
    QRect rect;       // text: the clip; image: the target; shapes: the shape
    QPoint from, to;  // text: the top-left corner in from; lines: the ends
    QString text;     // as put on paper ("\" already "¥")
    QString fontFamily;
    int fontPixelSize = 0;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int characterExtra = 0;
    QColor textColor;
    QColor penColor;
    int penWidth = 0;
    Qt::PenStyle penStyle = Qt::SolidLine;
    QColor brushColor;
    Qt::BrushStyle brushStyle = Qt::SolidPattern;
    QSize imageSize;
    QRect clip;            // the canvas clip when drawn; null: none
    bool inFrame = false;  // text laid out in rect with flags (else put at from)
    int flags = 0;         // in a frame: its flags; else the label's alignment
};

class RecordingCanvas : public PrintCanvas {
  public:
    // A 600-dpi A4 sheet with 5-mm unprintable margins unless told otherwise.
    explicit RecordingCanvas(const DeviceValues& device = defaultDevice());

    static DeviceValues defaultDevice();

    DeviceValues device() const override { return mDevice; }
    void drawLine(QPoint from, QPoint to) override;
    void drawRect(const QRect& rect) override;
    void fillRect(const QRect& rect) override;
    void drawEllipse(const QRect& rect) override;
    void drawImage(const QRect& target, const QImage& image) override;
    bool newPage() override;
    bool finish() override;
    // Cancels the job as a printer's abort does.
    void abort() { setAborted(); }

    const QList<DrawnItem>& items() const { return mItems; }
    int pageCount() const { return mPage + 1; }
    bool finished() const { return mFinished; }
    // The texts drawn, in order. Kept by the canvas, so that an item taken from the list stays
    // valid while nothing more is drawn.
    const QList<DrawnItem>& texts() const;

  protected:
    void doDrawText(const QRect& clip, int x, int y, const QString& text) override;
    void doDrawTextInFrame(const QRect& frame, int flags, const QString& text) override;

  private:
    DrawnItem item(DrawnItem::Kind kind) const;
    DeviceValues mDevice;
    QList<DrawnItem> mItems;
    mutable QList<DrawnItem> mTexts;  // the texts of mItems[0, mTextsOf)
    mutable qsizetype mTextsOf = 0;
    int mPage = 0;
    bool mFinished = false;
};

}  // namespace qe
