#include "widgets/CommandKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <algorithm>

namespace qe {

namespace {

// The maps' keys held with Ctrl, the estimate window's close key Ctrl+F4 among them. Their plain
// and shifted function keys are no text field's on any platform.
constexpr Qt::Key kWithCtrl[] = {Qt::Key_N, Qt::Key_O, Qt::Key_I,  Qt::Key_S,  Qt::Key_P, Qt::Key_H,
                                 Qt::Key_U, Qt::Key_D, Qt::Key_F1, Qt::Key_F2, Qt::Key_F4};

bool isCommandKey(const QKeyEvent& event) {
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
    return std::ranges::find(kWithCtrl, Qt::Key(event.key())) != std::end(kWithCtrl);
}

// A control whose own keys would keep one of them: a widget that takes typed text, and a combo
// box of either kind, whose F4 drops its list and which keeps F4 held with Ctrl as used. An
// editable combo box and a spin box have the keys first and hand them to their edit past its
// filters.
bool keepsKeys(QObject* o) {
    if (!o->isWidgetType()) return false;
    if (qobject_cast<QComboBox*>(o)) return true;
    return qobject_cast<QLineEdit*>(o) || qobject_cast<QAbstractSpinBox*>(o) ||
           qobject_cast<QPlainTextEdit*>(o) || qobject_cast<QTextEdit*>(o);
}

// Sees a key before the field and its own filters: the application's filters come first.
class CommandKeyGuard : public QObject {
  public:
    static void Install() {
        static QPointer<CommandKeyGuard> one;
        if (!one && qApp) one = new CommandKeyGuard(qApp);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
        if (!isCommandKey(*static_cast<QKeyEvent*>(event)) || !keepsKeys(watched)) return false;
        // Unclaimed, the key goes to the window's shortcuts; unused, to the field's parents.
        event->ignore();
        return true;
    }

  private:
    explicit CommandKeyGuard(QObject* app) : QObject(app) { app->installEventFilter(this); }
};

}  // namespace

void KeepCommandKeys() {
    CommandKeyGuard::Install();
}

}  // namespace qe
