// Colours as tables and files keep them: the Windows TColor value (0x00BBGGRR; 0x1FFFFFFF for
// none; 0x80000000 + n for system colour n, taken from the Qt palette).
#pragma once
#include <QColor>
#include <QPalette>
#include <cstdint>

namespace qe {

constexpr int32_t clNone = 0x1FFFFFFF;
constexpr int32_t clWindow = int32_t(0x80000005);
constexpr int32_t clWindowText = int32_t(0x80000008);
constexpr int32_t clBtnFace = int32_t(0x8000000F);
constexpr int32_t clBtnText = int32_t(0x80000012);
constexpr int32_t clBlack = 0x000000;
constexpr int32_t clWhite = 0xFFFFFF;
constexpr int32_t clMaroon = 0x000080;
constexpr int32_t clCream = 0xF0FBFF;

// An invalid QColor for clNone.
QColor ToQColor(int32_t color, const QPalette& palette = QPalette());
// The TColor of an RGB colour (system colours are not recovered).
int32_t FromQColor(const QColor& color);

}  // namespace qe
