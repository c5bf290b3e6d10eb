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
inline constexpr int32_t clMaroon = 0x000080;
inline constexpr int32_t clCream = 0xF0FBFF;
inline constexpr int32_t clWindow = int32_t(0x80000005);
inline constexpr int32_t clWindowText = int32_t(0x80000008);
inline constexpr int32_t clBtnFace = int32_t(0x8000000F);

// clNone gives an invalid QColor; a system colour the palette's colour of that role; any other
// value its low three bytes.
QColor TColorToQColor(int32_t color);
// An invalid QColor gives clNone.
int32_t QColorToTColor(const QColor& color);

}  // namespace qe
