// The printed frame of every printable component: left, top, width and height on paper in
// 0.1 mm, beside the component's own pixel bounds.
#pragma once
#include <QBrush>
#include <QPen>
#include <cstdint>

#include "platform/Color.h"

namespace qe {

// A value for a 16-bit property: beyond the range it saturates, so that an outsized length of
// a layout file cannot wrap round to a negative one.
int16_t SaturateI16(int64_t value);
int16_t SaturateI16(double value);  // NaN is 0; rounded half away from zero

class TQEPrintableSize {
  public:
    virtual ~TQEPrintableSize() = default;

    // Indexes of SetSizeValue.
    enum Index { iHeight = 0, iLeft = 1, iTop = 2, iWidth = 3 };

    int16_t Height() const { return mValues[iHeight]; }
    int16_t Left() const { return mValues[iLeft]; }
    int16_t Top() const { return mValues[iTop]; }
    int16_t Width() const { return mValues[iWidth]; }
    void SetHeight(int64_t v) { SetSizeValue(iHeight, v); }
    void SetLeft(int64_t v) { SetSizeValue(iLeft, v); }
    void SetTop(int64_t v) { SetSizeValue(iTop, v); }
    void SetWidth(int64_t v) { SetSizeValue(iWidth, v); }

    // Stores the value (saturated) into the property of that index; any other index is ignored.
    virtual void SetSizeValue(int index, int64_t value);
    // Copies the four values of another size object.
    void Assign(const TQEPrintableSize& other);

  private:
    int16_t mValues[4] = {0, 0, 0, 0};
};

// A pen and a brush as layouts store them: TColor, the VCL style order (pen: 0 solid, 1 dash,
// 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear, 6 inside frame, 7 user; brush: 0 solid, 1 clear,
// 2 horizontal, 3 vertical, 4 forward diagonal, 5 backward diagonal, 6 cross, 7 diagonal cross)
// and the width in pixels. The defaults are the platform's: a black solid pen 1 wide and a
// white solid brush.
struct QEPen {
    int32_t Color = clBlack;
    uint8_t Style = 0;
    int Width = 1;
    bool isClear() const { return Style == 5; }
};
struct QEBrush {
    int32_t Color = clWhite;
    uint8_t Style = 0;
    bool isClear() const { return Style == 1; }
};

// widthDots: the pen's width on the device.
QPen ToQPen(const QEPen& pen, int widthDots);
QBrush ToQBrush(const QEBrush& brush);

}  // namespace qe
