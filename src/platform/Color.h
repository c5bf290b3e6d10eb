// Colours as tables and files keep them: the Windows TColor value 0x00BBGGRR, 0x1FFFFFFF for
// "none", 0x80000000 + n for the system colours (mapped to the Qt palette).
#pragma once
#include <QColor>
#include <cstdint>

namespace qe {

inline constexpr int32_t clNone = 0x1FFFFFFF;
inline constexpr int32_t clBlack = 0x000000;
inline constexpr int32_t clNavy = 0x800000;
inline constexpr int32_t clWhite = 0xFFFFFF;

// clNone gives an invalid QColor; a system colour the palette's colour of that role; any other
// value its low three bytes.
QColor TColorToQColor(int32_t color);
// An invalid QColor gives clNone.
int32_t QColorToTColor(const QColor& color);

}  // namespace qe
