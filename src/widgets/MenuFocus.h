// A menu holds the keyboard only while it is open. A field that gives the keyboard to a menu (its
// own context menu, the menu bar opened by the mouse or by Alt) has not been left: its text,
// caret, selection and undo stay as they were and no exit rule runs, so that the menu's commands
// act where the user pointed. When the keyboard goes on from the menu bar to another widget
// instead of coming back, the field is left then.
#pragma once

class QFocusEvent;
class QWidget;

namespace qe {

// A focus change to a menu or back from one.
bool MenuFocusChange(const QFocusEvent& event);

// The field keeps everything while the menu bar has the keyboard: the menu bar's taking it is
// not told to the field (a line edit would drop its selection, a grid's cell would close).
void KeepThroughMenuBar(QWidget* field);

// The keyboard is with a menu bar: a window's widgets still hold it for the user.
bool IsMenuBar(const QWidget* widget);

}  // namespace qe
