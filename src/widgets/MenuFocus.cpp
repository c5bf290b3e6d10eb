#include "widgets/MenuFocus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMenuBar>
#include <QPointer>
#include <utility>

namespace qe {

namespace {

constexpr const char* kKeeps = "qeKeepsThroughMenuBar";

// Sees every focus change before the field's own filters (a grid's delegate closes its editor on
// any focus loss) and holds back the menu bar's taking the keyboard from a field that keeps.
class MenuBarFocus : public QObject {
  public:
    static void Install() {
        static QPointer<MenuBarFocus> one;
        if (!one && qApp) one = new MenuBarFocus(qApp);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusOut || !watched->isWidgetType() ||
            static_cast<QFocusEvent*>(event)->reason() != Qt::MenuBarFocusReason ||
            !watched->property(kKeeps).toBool())
            return false;
        mAway = static_cast<QWidget*>(watched);
        return true;
    }

  private:
    explicit MenuBarFocus(QObject* app) : QObject(app) {
        app->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { moved(now); });
    }

    // A window that lost the keyboard altogether gets it back where it was: only a widget
    // taking it leaves the field.
    void moved(QWidget* now) {
        if (!mAway || !now || IsMenuBar(now)) return;
        const QPointer<QWidget> away = std::exchange(mAway, nullptr);
        if (now == away) return;
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(away, &out);
    }

    QPointer<QWidget> mAway;
};

}  // namespace

bool MenuFocusChange(const QFocusEvent& event) {
    return event.reason() == Qt::PopupFocusReason || event.reason() == Qt::MenuBarFocusReason;
}

void KeepThroughMenuBar(QWidget* field) {
    field->setProperty(kKeeps, true);
    MenuBarFocus::Install();
}

bool IsMenuBar(const QWidget* widget) {
    return qobject_cast<const QMenuBar*>(widget) != nullptr;
}

}  // namespace qe
