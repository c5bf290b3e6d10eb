/*
 * Takes the screen from the widget, passes a null one for a null widget, and rounds the answer for
 * whole dots.
 */
#include "widgets/ScreenDpi.h"

#include <QWidget>

namespace qe {

double ScreenDpi(const QWidget* on, bool devicePixels) {
    return ScreenDpi(on ? on->screen() : static_cast<QScreen*>(nullptr), devicePixels);
}

int ScreenDots(const QWidget* on) {
    return qRound(ScreenDpi(on));
}

}  // namespace qe
