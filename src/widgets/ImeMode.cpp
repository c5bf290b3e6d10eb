/*
 * Keeps the input method out of chosen widgets by answering their ImEnabled query with no.
 * SetImeMode adds or removes an event filter owned by the widget and records the mode in a
 * property, which ImeModeOf reads back.
 */
#include "widgets/ImeMode.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QWidget>

namespace qe {

namespace {

// Lets the widget answer a query first and then says no to the input method: the widget's own
// answer would still say yes where it takes text.
class ImeOff : public QObject {
  public:
    explicit ImeOff(QWidget* widget) : QObject(widget) {
        setObjectName(QStringLiteral("qeImeOff"));
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::InputMethodQuery) return false;
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        if (!(query->queries() & Qt::ImEnabled)) return false;
        // Calls event directly, since sendEvent would run this filter again without end. The
        // override has to follow it, and returning true stops a second delivery that would undo
        // it.
        watched->event(event);
        query->setValue(Qt::ImEnabled, false);
        return true;
    }
};

ImeOff* gateOf(const QWidget* widget) {
    return widget->findChild<ImeOff*>(QStringLiteral("qeImeOff"), Qt::FindDirectChildrenOnly);
}

}  // namespace

void SetImeMode(QWidget* widget, ImeMode mode) {
    ImeOff* gate = gateOf(widget);
    // An existing gate is kept, so setting Off twice installs one filter.
    if (mode == ImeMode::Off && !gate) new ImeOff(widget);
    if (mode != ImeMode::Off) delete gate;
    widget->setProperty("qeImeMode", int(mode));
    if (mode == ImeMode::Off)
        widget->setInputMethodHints(widget->inputMethodHints() | Qt::ImhPreferLatin);
    else if (mode == ImeMode::Hiragana)
        widget->setInputMethodHints(widget->inputMethodHints() & ~Qt::ImhPreferLatin);
    if (widget->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
}

ImeMode ImeModeOf(const QWidget* widget) {
    // A widget never given a mode has no property, which reads as 0, DontCare.
    return ImeMode(widget->property("qeImeMode").toInt());
}

}  // namespace qe
