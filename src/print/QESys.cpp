/*
 * Keeps printed sizes inside 16 bits and turns stored pens and brushes into Qt ones. Size setters
 * pass through SetSizeValue, which saturates, while Assign copies values that are already in
 * range.
 */
#include "print/QESys.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qe {

int16_t SaturateI16(int64_t value) {
    if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return int16_t(value);
}

int16_t SaturateI16(double value) {
    if (std::isnan(value)) return 0;
    // The limits are tested before the cast, because converting a double outside the target's
    // range is undefined.
    if (value >= 32767.0) return std::numeric_limits<int16_t>::max();
    if (value <= -32768.0) return std::numeric_limits<int16_t>::min();
    return int16_t(value >= 0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5));
}

void TQEPrintableSize::SetSizeValue(int index, int64_t value) {
    if (index < 0 || index > 3) return;
    mValues[index] = SaturateI16(value);
}

void TQEPrintableSize::Assign(const TQEPrintableSize& other) {
    for (int i = 0; i < 4; ++i) mValues[i] = other.mValues[i];
}

QPen ToQPen(const QEPen& pen, int widthDots) {
    // Indexed by the stored style. Styles 6 and 7 have no counterpart here and draw solid, as does
    // any value above 7.
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                           Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen,
                                           Qt::SolidLine,   Qt::SolidLine};
    QPen p(TColorToQColor(pen.Color));
    p.setStyle(pen.Style < 8 ? kStyles[pen.Style] : Qt::SolidLine);
    p.setWidth(std::max(0, widthDots));
    return p;
}

QBrush ToQBrush(const QEBrush& brush) {
    static const Qt::BrushStyle kStyles[] = {
        Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
        Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    const QColor c = TColorToQColor(brush.Color);
    // An invalid colour paints nothing, whatever the style.
    if (!c.isValid()) return QBrush(Qt::NoBrush);
    return QBrush(c, brush.Style < 8 ? kStyles[brush.Style] : Qt::SolidPattern);
}

}  // namespace qe
