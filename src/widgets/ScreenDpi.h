// The screen's resolution for a widget, through the seam (platform/Choosers.h).
#pragma once
#include "platform/Choosers.h"

class QWidget;

namespace qe {

// The logical dots per inch of the screen `on` shows on (the primary screen when it has none),
// as the seam answers it; times the screen's device pixel ratio with devicePixels.
double ScreenDpi(const QWidget* on, bool devicePixels = false);
// The same in whole dots, as sizes given for 96 dots per inch are scaled by it.
int ScreenDots(const QWidget* on);

}  // namespace qe
