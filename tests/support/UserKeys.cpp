/*
 * Plays a user's keys, clicks and menu choices on widgets. Keys and mouse events go to the native
 * window, so that Qt itself finds the receiver through focus, position and open popups; only the
 * request for a context menu is sent straight to its widget. Typing into a named widget first
 * brings the keyboard there, while the calls without a widget use whichever window has it. Menu
 * choices wait for each popup in turn and end by handing the keyboard back to the window.
 */
#include "support/UserKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace qe::test {

namespace {

// The widget a click on w gives the keyboard to.
QWidget* clickTarget(QWidget* w) {
    while (w->focusProxy()) w = w->focusProxy();
    return w;
}

QWindow* windowOf(QWidget* w) {
    QWidget* top = w->window();
    return top->windowHandle();
}

// Asking for a focus window first keeps a missing one from matching a window handle that is still
// null.
bool hasKeyboard(QWidget* w) {
    return QApplication::focusWidget() == clickTarget(w) && QGuiApplication::focusWindow() &&
           QGuiApplication::focusWindow() == windowOf(w);
}

}  // namespace

// The policy is checked by hand because setFocus would give the keyboard even to a widget that a
// click leaves without it.
bool clickKeyboardInto(QWidget* w) {
    QWidget* target = clickTarget(w);
    if (!(target->focusPolicy() & Qt::ClickFocus) || !target->isEnabled()) {
        ADD_FAILURE() << "a click does not give the keyboard to "
                      << target->metaObject()->className();
        return false;
    }
    QWidget* top = w->window();
    if (!top->isVisible()) top->show();
    // Showing the window need not show w, which may lie on a hidden page or have been hidden
    // itself.
    if (!w->isVisible()) {
        ADD_FAILURE() << "a click cannot reach a widget that is not shown";
        return false;
    }
    top->activateWindow();
    w->setFocus(Qt::MouseFocusReason);
    // Window activation arrives through the event loop, so the focus is waited for and not just
    // read back.
    if (!QTest::qWaitFor([w] { return hasKeyboard(w); }, 10000)) {
        ADD_FAILURE() << "the keyboard did not come to " << target->metaObject()->className();
        return false;
    }
    return true;
}

// When the keyboard cannot be brought to w, the failure is already recorded there and no key is
// sent.
void typeKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (!hasKeyboard(w) && !clickKeyboardInto(w)) return;
    QTest::keyClick(windowOf(w), key, modifiers);
}

namespace {

void typeInto(QWindow* window, const QString& text) {
    for (const QChar c : text) {
        // A printable ASCII character has its upper case as its key code.
        const Qt::Key key = c.unicode() >= 0x20 && c.unicode() < 0x7f
                                ? Qt::Key(c.toUpper().unicode())
                                : Qt::Key_unknown;
        // The text carries the case and the key code does not: "a" and "A" both go as Key_A,
        // without Shift. Other characters, such as Japanese ones, arrive by their text alone.
        QTest::sendKeyEvent(QTest::Click, window, key, QString(c), Qt::NoModifier);
    }
}

}  // namespace

void typeText(QWidget* w, const QString& text) {
    if (!hasKeyboard(w) && !clickKeyboardInto(w)) return;
    typeInto(windowOf(w), text);
}

void typeHere(const QString& text) {
    QWindow* window = QGuiApplication::focusWindow();
    if (!window) {
        ADD_FAILURE() << "no window has the keyboard";
        return;
    }
    typeInto(window, text);
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWindow* window = QGuiApplication::focusWindow();
    if (!window) {
        ADD_FAILURE() << "no window has the keyboard";
        return;
    }
    QTest::keyClick(window, key, modifiers);
}

void clickOn(QWidget* w, QPoint at, Qt::MouseButton button) {
    // QPoint(0, 0) counts as null too, so it means the centre and not the corner.
    if (at.isNull()) at = w->rect().center();
    QWidget* top = w->window();
    // The window manager gives the keyboard to a window clicked into; the test platform does not.
    if (!QApplication::activePopupWidget() && QApplication::activeWindow() != top) {
        top->activateWindow();
        if (!QTest::qWaitForWindowActive(top))
            ADD_FAILURE() << "the clicked window stayed inactive";
    }
    // The pointer comes to the point first, as on a display: what lights up under it (a title
    // bar's buttons) takes the press; a second click at the same point would find it dark.
    const QPoint there = w->mapTo(top, at);
    QTest::mouseMove(top->windowHandle(), there + QPoint(1, 0));  // a pointer left there is no move
    QTest::mouseMove(top->windowHandle(), there);
    QTest::mouseClick(top->windowHandle(), button, {}, there);
}

// Gives null when nothing opens in time, and also when the popup is no QMenu, such as the list of
// a combo box.
QMenu* shownMenu() {
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; })) {
        ADD_FAILURE() << "no menu opened";
        return nullptr;
    }
    QCoreApplication::processEvents();
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QMenu* openContextMenu(QWidget* w) {
    const QPoint at(4, 4);
    // sendEvent returns only when the handler does, so the wait below is reached at once for a
    // menu opened with popup(), but after its closing for one run with exec().
    QContextMenuEvent asked(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &asked);
    return shownMenu();
}

void chooseFromMenuBar(QWidget* window, const QString& title, const QString& item) {
    if (!tryChooseFromMenuBar(window, {title, item}))
        ADD_FAILURE() << "no enabled item " << item.toStdString() << " in the menu "
                      << title.toStdString();
}

// The path holds the bar's title, any submenus and last the item, each compared with the action's
// whole text, including a mnemonic's ampersand. A path that does not lead to an enabled item gives
// false, with opened menus closed again.
bool tryChooseFromMenuBar(QWidget* window, const QStringList& path) {
    auto* bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    QAction* title = nullptr;
    for (QAction* a : bar ? bar->actions() : QList<QAction*>())
        if (a->text() == path.value(0)) title = a;
    if (!title || !title->menu() || !title->isEnabled() || path.size() < 2) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QMenu* menu = shownMenu();
    // Submenus stack as popups, so closing the active one repeats until none is left.
    const auto giveUp = [window] {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        menuClosed(window);
        return false;
    };
    if (menu != title->menu()) return giveUp();
    for (qsizetype i = 1; i < path.size(); ++i) {
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == path[i]) chosen = a;
        // Every step but the last must have a submenu, and the last must have none: in a path of
        // three, the entry at 1 needs one and the entry at 2 must be a plain item.
        if (!chosen || !chosen->isEnabled() || (i + 1 < path.size()) != bool(chosen->menu()))
            return giveUp();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        if (i + 1 == path.size()) break;
        QMenu* sub = chosen->menu();
        if (!QTest::qWaitFor([sub] { return QApplication::activePopupWidget() == sub; })) {
            ADD_FAILURE() << "the submenu " << path[i].toStdString() << " did not open";
            return giveUp();
        }
        menu = sub;
    }
    menuClosed(window);
    return true;
}

// Waits for the last popup to go, then activates the window unless it has the keyboard already, so
// that keys sent next have a window to go to.
void menuClosed(QWidget* window) {
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; })) {
        ADD_FAILURE() << "the menu stayed open";
        return;
    }
    QCoreApplication::processEvents();
    QWidget* top = window->window();
    if (QGuiApplication::focusWindow() == top->windowHandle()) return;
    top->activateWindow();
    if (!QTest::qWaitForWindowActive(top))
        ADD_FAILURE() << "the window did not get the keyboard back";
}

}  // namespace qe::test
