// How the input method serves a field or a grid column. A half-width field takes its keys past
// the input method, so that 123 typed there is 123 whatever mode the user left the input method
// in; a hiragana field keeps it on (no portable way switches an input method into hiragana);
// one that does not care leaves it as the user has it.
#pragma once

class QWidget;

namespace qe {

enum class ImeMode { DontCare, Off, Hiragana };

// The widget answers Qt's ImEnabled query by the mode (the widget's input-method attribute alone
// does not reach an input method such as ibus); a widget with the focus changes at once.
void SetImeMode(QWidget* widget, ImeMode mode);
ImeMode ImeModeOf(const QWidget* widget);

}  // namespace qe
