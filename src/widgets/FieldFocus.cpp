#include "widgets/FieldFocus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>

#include "widgets/MenuFocus.h"

namespace qe {

namespace {

constexpr const char* kCheckName = "qeLeaveCheck";
constexpr const char* kTakerName = "qeClickTaker";

// The rule of its kind that a widget carries, as the child object it was made as.
template <class Rule>
const Rule* ruleOf(const QWidget* w, const char* name) {
    for (QObject* child : w->children())
        if (child->objectName() == QLatin1String(name))
            if (auto* rule = dynamic_cast<Rule*>(child)) return rule;
    return nullptr;
}

class LeaveCheck : public QObject {
  public:
    LeaveCheck(QWidget* field, std::function<bool()> letGo)
        : QObject(field), mLetGo(std::move(letGo)) {
        setObjectName(QString::fromLatin1(kCheckName));
    }
    bool LetGo() const { return !mLetGo || mLetGo(); }

  private:
    std::function<bool()> mLetGo;
};

const LeaveCheck* checkOf(const QWidget* field) {
    return ruleOf<LeaveCheck>(field, kCheckName);
}

class ClickTaker : public QObject {
  public:
    using ClaimsFn = std::function<bool(const QMouseEvent&)>;
    using TakeFn = std::function<void(const QMouseEvent&, QWidget*, QPoint)>;
    ClickTaker(QWidget* area, ClaimsFn claims, TakeFn take)
        : QObject(area), mClaims(std::move(claims)), mTake(std::move(take)) {
        setObjectName(QString::fromLatin1(kTakerName));
    }
    bool Claims(const QMouseEvent& press) const { return mClaims(press); }
    // A copy runs: what it shows may outlive the area.
    TakeFn Take() const { return mTake; }

  private:
    ClaimsFn mClaims;
    TakeFn mTake;
};

// The taker of the area a widget lies in, the nearest first.
const ClickTaker* takerOf(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (const ClickTaker* taker = ruleOf<ClickTaker>(w, kTakerName)) return taker;
        if (w->isWindow()) break;
    }
    return nullptr;
}

// The widget a click on w gives the keyboard to, as the application decides it: the first of w
// and its parents that takes the keyboard by a click, unless the click is on the widget that has
// it already; null when the keyboard stays where it is.
QWidget* clickFocusOf(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        QWidget* proxy = w;
        while (proxy->focusProxy()) proxy = proxy->focusProxy();
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) &&
            (proxy == w || (proxy->focusPolicy() & Qt::ClickFocus)))
            return proxy;
        if (w->isWindow() || proxy->hasFocus()) return nullptr;
    }
    return nullptr;
}

// Sees a click where the window system delivers it, before the application hands the keyboard
// to the widget under it: a field that refuses to let go keeps the keyboard and the click goes
// nowhere, its release and a double click that follows with it.
class ClickGuard : public QObject {
  public:
    static void Install() {
        static QPointer<ClickGuard> one;
        if (!one && qApp) one = new ClickGuard(qApp);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window) return false;
        if (type == QEvent::MouseButtonRelease) {
            const bool swallow = mSwallowed == window;
            mSwallowed = nullptr;
            return swallow;
        }
        if (type == QEvent::MouseButtonDblClick && mSwallowed == window) return true;
        mSwallowed = nullptr;
        const auto* press = static_cast<QMouseEvent*>(event);
        if (takeClick(window, *press)) {
            mSwallowed = window;
            return true;
        }
        if (!refuses(window, press->position().toPoint())) return false;
        mSwallowed = window;
        return true;
    }

  private:
    explicit ClickGuard(QObject* app) : QObject(app) { app->installEventFilter(this); }

    // The widget of the window under the point, and the window's own widget.
    static QWidget* widgetAt(const QWindow* window, QPoint at, QWidget** top) {
        *top = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window) *top = w;
        if (!*top) return nullptr;
        QWidget* hit = (*top)->childAt(at);
        return hit ? hit : *top;
    }

    // The field with the keyboard that a click on `next` would leave, and its check; null when
    // the keyboard stays, goes into the field or its owner (which decides itself), or goes to
    // another document window: nothing is left.
    static const LeaveCheck* leftBy(const QWindow* window, const QWidget* next) {
        QWidget* field = QApplication::focusWidget();
        const LeaveCheck* check = field ? checkOf(field) : nullptr;
        if (!check || !next || field->window()->windowHandle() != window) return nullptr;
        const QWidget* form = FormOf(field);
        if (field->isAncestorOf(next) || next->isAncestorOf(field) || !form->isAncestorOf(next))
            return nullptr;
        return check;
    }

    static bool refuses(const QWindow* window, QPoint at) {
        if (QApplication::activePopupWidget()) return false;
        QWidget* field = QApplication::focusWidget();
        if (!field || !checkOf(field)) return false;
        QWidget* top = field->window();
        QWidget* hit = top->childAt(at);
        const LeaveCheck* check = leftBy(window, clickFocusOf(hit ? hit : top));
        return check && !check->LetGo();
    }

    // A click an area claims: the field it would leave lets go first, then the area acts.
    static bool takeClick(const QWindow* window, const QMouseEvent& press) {
        if (QApplication::activePopupWidget()) return false;
        QWidget* top = nullptr;
        QWidget* hit = widgetAt(window, press.position().toPoint(), &top);
        const ClickTaker* taker = hit ? takerOf(hit) : nullptr;
        if (!taker || !taker->Claims(press)) return false;
        if (press.type() == QEvent::MouseButtonDblClick) return true;  // the press acted
        if (const LeaveCheck* check = leftBy(window, hit); check && !check->LetGo()) return true;
        const ClickTaker::TakeFn take = taker->Take();
        take(press, hit, hit->mapFrom(top, press.position().toPoint()));
        return true;
    }

    QPointer<QWindow> mSwallowed;
};

class TabClicks : public QObject {
  public:
    TabClicks(QTabWidget* pages, std::function<void(int)> turn)
        : QObject(pages->tabBar()), mPages(pages), mTurn(std::move(turn)) {
        pages->tabBar()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        const int page = mPages->tabBar()->tabAt(press->position().toPoint());
        if (press->button() != Qt::LeftButton || page < 0 || page == mPages->currentIndex() ||
            !mPages->isTabEnabled(page))
            return false;
        mTurn(page);
        return true;
    }

  private:
    QTabWidget* mPages;
    std::function<void(int)> mTurn;
};

}  // namespace

void InterceptTabClicks(QTabWidget* pages, std::function<void(int page)> turn) {
    new TabClicks(pages, std::move(turn));
}

QWidget* FormOf(const QWidget* widget) {
    auto* w = const_cast<QWidget*>(widget);
    for (; w; w = w->parentWidget())
        if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w)) return w;
    return nullptr;
}

bool LeavesField(const QWidget* field, const QFocusEvent& event) {
    if (MenuFocusChange(event) || event.reason() == Qt::ActiveWindowFocusReason) return false;
    const QWidget* now = QApplication::focusWidget();
    if (!now || field->isAncestorOf(now)) return false;
    const QWidget* form = FormOf(field);
    // The document window itself takes the keyboard for a moment (a click on its frame) and
    // hands it back to its widget.
    return form && now != form && form->isAncestorOf(now);
}

void SetLeaveCheck(QWidget* field, std::function<bool()> letGo) {
    new LeaveCheck(field, std::move(letGo));
    ClickGuard::Install();
}

void SetClickTaker(QWidget* area, std::function<bool(const QMouseEvent&)> claims,
                   std::function<void(const QMouseEvent&, QWidget*, QPoint)> take) {
    new ClickTaker(area, std::move(claims), std::move(take));
    ClickGuard::Install();
}

}  // namespace qe
