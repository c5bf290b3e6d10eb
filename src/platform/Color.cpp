#include "platform/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace qe {
namespace {

// The Windows COLOR_* indexes that layouts and settings use, by their closest palette role.
QColor systemColor(int index) {
    const QPalette pal = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                             ? QGuiApplication::palette()
                             : QPalette();
    switch (index) {
        case 5:  // window
            return pal.color(QPalette::Base);
        case 8:  // window text
            return pal.color(QPalette::Text);
        case 13:  // highlight
            return pal.color(QPalette::Highlight);
        case 14:  // highlight text
            return pal.color(QPalette::HighlightedText);
        case 15:  // button face
            return pal.color(QPalette::Button);
        case 16:  // button shadow
            return pal.color(QPalette::Dark);
        case 17:  // grey text
            return pal.color(QPalette::Disabled, QPalette::Text);
        case 18:  // button text
            return pal.color(QPalette::ButtonText);
        case 20:  // button highlight
            return pal.color(QPalette::Light);
        case 23:  // info text
            return pal.color(QPalette::ToolTipText);
        case 24:  // info background
            return pal.color(QPalette::ToolTipBase);
        default:
            return pal.color(QPalette::Window);
    }
}

}  // namespace

QColor TColorToQColor(int32_t color) {
    if (color == clNone) return {};
    const uint32_t v = uint32_t(color);
    if (v & 0x80000000u) return systemColor(int(v & 0xFF));
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int32_t QColorToTColor(const QColor& color) {
    if (!color.isValid()) return clNone;
    return int32_t(uint32_t(color.red()) | (uint32_t(color.green()) << 8) |
                   (uint32_t(color.blue()) << 16));
}

}  // namespace qe
