#include "widgets/ScreenDpi.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qe {

double ScreenDpi(const QWidget* on, bool devicePixels) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 96.0;
    const QScreen* s = on && on->screen() ? on->screen() : QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInch() : 0.0;
    if (dpi <= 0) return 96.0;
    return devicePixels ? dpi * s->devicePixelRatio() : dpi;
}

}  // namespace qe
