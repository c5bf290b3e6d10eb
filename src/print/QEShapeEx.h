// The printable shape: a rectangle, circle or some of a rectangle's edges, with its own pen
// and brush and its printed frame in 0.1 mm. It paints nothing on screen: report forms are
// never shown.
#pragma once
#include <QString>
#include <cstdint>

#include "print/QESys.h"

namespace qe {

enum class TQEShapeType : uint8_t {
    qesRectangle = 0,
    qesCircle = 1,
    qesVerLine = 2,
    qesHorLine = 3,
    qesTopAndBottom = 4,
    qesRightAndLeft = 5,
};

class TQEShapeEx {
  public:
    QString Name;

    TQEShapeType Shape() const { return mShape; }
    // A stored value outside the type reads as a rectangle.
    void SetShape(int type) {
        mShape = type >= 0 && type <= 5 ? TQEShapeType(type) : TQEShapeType::qesRectangle;
    }

    int16_t Page = 1;
    QEPen Pen;
    QEBrush Brush;
    void SetPen(const QEPen& pen) { Pen = pen; }
    void SetBrush(const QEBrush& brush) { Brush = brush; }

    TQEPrintableSize& Size() { return mSize; }
    const TQEPrintableSize& Size() const { return mSize; }
    void SetSize(const TQEPrintableSize& size) { mSize.Assign(size); }

    int Left = 0, Top = 0, Width = 65, Height = 65;  // pixel bounds

  private:
    TQEShapeType mShape = TQEShapeType::qesRectangle;
    TQEPrintableSize mSize;
};

}  // namespace qe
