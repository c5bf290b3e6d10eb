#include "widgets/FocusReturn.h"

#include <QApplication>
#include <QKeyEvent>

namespace qe {

FocusReturn::FocusReturn() : mWindow(QApplication::activeWindow()) {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        mChain.emplace_back(w);
        if (w->isWindow()) break;
    }
}

// A focused widget that went while the dialog was up (a grid's cell editor) hands over to its
// nearest surviving parent.
FocusReturn::~FocusReturn() {
    // Asked of the window system even when the program still takes the window for the
    // active one: the closed dialog's window gave the keyboard back to whatever lay under
    // the pointer.
    if (mWindow && mWindow->isVisible()) {
        mWindow->activateWindow();
        if (QApplication::activeWindow() != mWindow) QApplication::setActiveWindow(mWindow);
    }
    for (const QPointer<QWidget>& w : mChain)
        if (w && w->isVisible() && w->isEnabled()) {
            // What the window put in place of a widget that went (the cell opened again in a
            // grid laid out anew) takes the keyboard rather than the parent they share.
            QWidget* target = w;
            if (w != mChain.front() && mWindow) {
                QWidget* standIn = mWindow->focusWidget();
                if (standIn && w->isAncestorOf(standIn) && standIn->isVisible() &&
                    standIn->isEnabled())
                    target = standIn;
            }
            // A widget whose own part has the keyboard has it back already (a grid whose cell
            // opened meanwhile).
            QWidget* now = QApplication::focusWidget();
            if (now != target && !target->isAncestorOf(now))
                target->setFocus(Qt::ActiveWindowFocusReason);
            break;
        }
}

KeysFollowActive::KeysFollowActive(QWidget* window, QWidget* behind)
    : QObject(window), mWindow(window), mBehind(behind ? behind->window() : nullptr) {
    qApp->installEventFilter(this);
}

KeysFollowActive::~KeysFollowActive() {
    qApp->removeEventFilter(this);
}

bool KeysFollowActive::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (!mWindow || !mBehind || QApplication::activeWindow() != mWindow) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != mBehind) return false;
    QWidget* target = mWindow->focusWidget() ? mWindow->focusWidget() : mWindow.data();
    if (type == QEvent::ShortcutOverride) return false;  // the key itself follows
    const auto* k = static_cast<QKeyEvent*>(event);
    QKeyEvent again(type, k->key(), k->modifiers(), k->text(), k->isAutoRepeat(),
                    ushort(k->count()));
    QCoreApplication::sendEvent(target, &again);
    return true;
}

}  // namespace qe
