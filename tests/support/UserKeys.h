// Keys as a user's keyboard sends them on a display. A click puts the keyboard into a widget
// (into the widget it hands its focus to: a combo box takes it for its own line edit), its
// window is the active one, and each key goes to that window, which hands it to its focus
// widget through the application's shortcuts and event filters. A key sent to a widget
// directly skips all that: it can reach a child the display never gives it, pass a filter a
// real key passes by, and miss a shortcut or the dialog's default button.
#pragma once
#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>

class QMenu;
class QWidget;

namespace qe::test {

// Gives w the keyboard as a click on it does: shows and activates its window and waits until
// the focus is there. False, with the reason as a test failure, when a click would not.
bool clickKeyboardInto(QWidget* w);

// Clicks the keyboard into w unless it has it already, then types the key (or the text, one
// key a character) into its window.
void typeKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void typeText(QWidget* w, const QString& text);

// Text typed where the keyboard is now, one key a character, without a click.
void typeHere(const QString& text);

// A key pressed where the keyboard is now, without a click: to the window that has it, which
// hands it to its focus widget. A test failure when no window has the keyboard.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A click as the display delivers it: the window under the pointer is activated and takes the
// click (at, in w; its centre when null), which it hands to the widget there after giving the
// keyboard where a click gives it. A click sent to a widget directly skips what the window does
// first.
void clickOn(QWidget* w, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton);

// The menu that has just opened (a menu bar's, a widget's own), once it is shown; null, with a
// test failure, when none opens. The test platform activates a shown menu's window as it would
// any window: that is taken while the menu is open, as a display's would be.
QMenu* shownMenu();
// The widget's own menu, as a right click on it opens it.
QMenu* openContextMenu(QWidget* w);
// Opens the menu titled `title` of window's menu bar by a click on its title and chooses `item`
// by a click; a test failure when either is missing or the item is disabled.
void chooseFromMenuBar(QWidget* window, const QString& title, const QString& item);
// The same along a path of titles through submenus to an item, where the item may be missing or
// disabled: false then, the menus closed again.
bool tryChooseFromMenuBar(QWidget* window, const QStringList& path);
// Waits until no menu is open. The test platform leaves no window with the keyboard once a
// menu's window is hidden; a display leaves it with the window the menu belonged to, which is
// given it back.
void menuClosed(QWidget* window);

}  // namespace qe::test
