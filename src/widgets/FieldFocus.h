// When a field that hands its text over on leaving has been left. The keyboard going to another
// widget of the same window is leaving; the keyboard going to a message box, a guide, a menu,
// another document window or another program is not: the field keeps its text, its caret and its
// undo, runs no rule and says nothing, and gets the keyboard back where it was. A click that
// would take the keyboard to another widget of the field's window first asks the field to let
// go; a field that refuses (its rule said why) keeps the keyboard and the click does nothing.
#pragma once
#include <QPoint>
#include <functional>

class QFocusEvent;
class QMouseEvent;
class QTabWidget;
class QWidget;

namespace qe {

// The document window (an MDI child) or top-level window the widget belongs to.
QWidget* FormOf(const QWidget* widget);

// The field has lost the keyboard (event) to another widget of its own window.
bool LeavesField(const QWidget* field, const QFocusEvent& event);

// What a click elsewhere in the field's window asks of it: hand its text over, true when it
// did; false after its rule said why it refused. The check lives as long as the field.
void SetLeaveCheck(QWidget* field, std::function<bool()> letGo);

// A click on `area` that `claims` is the area's own and moves no keyboard: a field that would
// be left is asked to let go first, as for a click elsewhere (a refusal keeps the click from
// the area); then `take` acts on it with the point in the widget clicked, and the window does
// nothing more with it (its release and a double click that follows with it). A field keeps
// its caret and selection where the area only answers by a message or a menu.
void SetClickTaker(QWidget* area, std::function<bool(const QMouseEvent& press)> claims,
                   std::function<void(const QMouseEvent& press, QWidget* hit, QPoint at)> take);

// A click on a tab of pages other than the shown one runs `turn` with its page instead of turning
// the page: the owner checks the page being left before anything of it changes (a field there
// refusing its text keeps the keyboard, its page in front) and turns the page itself.
void InterceptTabClicks(QTabWidget* pages, std::function<void(int page)> turn);

}  // namespace qe
