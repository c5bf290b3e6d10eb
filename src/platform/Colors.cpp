/*
 * Turns stored colour integers into QColor values and back. On the way in, the none marker is
 * tested first, then a system index is looked up in the caller's palette, and what remains is read
 * as plain colour bytes. The way back writes plain bytes or the none marker, so a system colour
 * that passes through both becomes fixed and no longer follows the palette.
 */
#include "platform/Colors.h"

namespace qe {

namespace {

// Windows system colour indexes and the palette roles that stand in for them.
QColor systemColor(int index, const QPalette& p) {
    switch (index) {
        case 0:
            return p.color(QPalette::Base);  // scroll bar
        case 1:
            return p.color(QPalette::Dark);  // desktop
        case 2:
        case 3:
            return p.color(QPalette::Highlight);  // caption
        case 4:
            return p.color(QPalette::Window);  // menu
        case 5:
            return p.color(QPalette::Base);  // window
        case 6:
            return p.color(QPalette::Shadow);  // window frame
        case 7:
            return p.color(QPalette::WindowText);  // menu text
        case 8:
            return p.color(QPalette::Text);  // window text
        case 9:
            return p.color(QPalette::HighlightedText);  // caption text
        case 12:
            return p.color(QPalette::Dark);  // application workspace
        case 13:
            return p.color(QPalette::Highlight);
        case 14:
            return p.color(QPalette::HighlightedText);
        case 15:
            return p.color(QPalette::Button);  // button face
        case 16:
            return p.color(QPalette::Dark);  // button shadow
        case 17:
            return p.color(QPalette::Disabled, QPalette::Text);  // grey text
        case 18:
            return p.color(QPalette::ButtonText);
        case 20:
            return p.color(QPalette::Light);  // button highlight
        case 23:
            return p.color(QPalette::ToolTipText);
        case 24:
            return p.color(QPalette::ToolTipBase);
        default:
            return p.color(QPalette::Window);
    }
}

}  // namespace

QColor ToQColor(int32_t color, const QPalette& palette) {
    // Tested before the bytes are read: the marker's low three bytes are all FF and would give
    // white.
    if (color == clNone) return {};
    const uint32_t v = uint32_t(color);
    // The low byte alone picks the colour: 0x8000000F gives index 15, the button face.
    if (v & 0x80000000u) return systemColor(int(v & 0xFF), palette);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int32_t FromQColor(const QColor& color) {
    if (!color.isValid()) return clNone;
    // Red goes lowest: QColor(128, 0, 0) gives 0x000080. Alpha is dropped, and the top byte stays
    // zero.
    return int32_t(uint32_t(color.red()) | (uint32_t(color.green()) << 8) |
                   (uint32_t(color.blue()) << 16));
}

}  // namespace qe
