#include "widgets/FocusReturn.h"

#include <QApplication>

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
    if (mWindow && mWindow->isVisible() && QApplication::activeWindow() != mWindow) {
        mWindow->activateWindow();
        QApplication::setActiveWindow(mWindow);
    }
    for (const QPointer<QWidget>& w : mChain)
        if (w && w->isVisible() && w->isEnabled()) {
            if (QApplication::focusWidget() != w) w->setFocus(Qt::ActiveWindowFocusReason);
            break;
        }
}

}  // namespace qe
