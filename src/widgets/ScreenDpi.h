// The screen's resolution, read in this one place.
#pragma once

class QWidget;

namespace qe {

// The logical dots per inch of the screen `on` shows on (the primary screen without a widget or
// when it has none), times the screen's device pixel ratio with devicePixels; 96 outside a GUI
// application or without a screen.
double ScreenDpi(const QWidget* on = nullptr, bool devicePixels = false);

}  // namespace qe
