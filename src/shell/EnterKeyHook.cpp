/*
 * Turns Return and Enter into Tab or Down while an estimate window is current and active. For each
 * such key press the filter asks mHostOf for a host, copies the host's answers into an
 * EnterKeyState, lets MapEnterKey choose the key and stores the choice as the last key. A changed
 * key goes to the widget as a new press and the original is swallowed. A left click while a data
 * grid has the focus sets the stored key back to 0. The installed hook uses one host object, whose
 * window pointer is refreshed at each lookup.
 */
#include "shell/EnterKeyHook.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <memory>

#include "editor/DBControls.h"
#include "editor/QE50Mis.h"
#include "widgets/QEGrid.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

std::optional<int> MapEnterKey(const EnterKeyState& s, int key) {
    if (s.errIX != 999) return std::nullopt;
    // With wEditFLG 1 in a grid, table input and no insertion give Down; an insertion, or table
    // input switched off, gives Tab. With wEditFLG 0 the grid keeps Enter as it came.
    if (s.wEditFLG == 1 && (s.activeIsGrid || s.focusIsDBGrd1))
        key = (s.tableInput && !s.inserting) ? Qt::Key_Down : Qt::Key_Tab;
    // Runs after the grid rule and overrides it: a data edit inside a grid gets Tab even where the
    // grid alone would give Down.
    if (s.activeIsDataEdit || s.activeIsRadio || s.activeIsCoverControl) key = Qt::Key_Tab;
    return key;
}

EnterKeyHook::EnterKeyHook(std::function<IEnterKeyHost*()> hostOf, QObject* parent)
    : QObject(parent), mHostOf(std::move(hostOf)) {}

bool EnterKeyHook::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    IEnterKeyHost* host = mHostOf ? mHostOf() : nullptr;
    // isCurrentEstimate has to be asked first, because the other methods of the estimate host use
    // the window pointer without testing it.
    if (!host || !host->isCurrentEstimate()) return false;

    if (type == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        QWidget* focus = QApplication::focusWidget();
        if (me->button() == Qt::LeftButton && focus && host->isDataGrid(focus)) host->setLastKey(0);
        return false;
    }
    auto* ke = static_cast<QKeyEvent*>(event);
    if (ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter) return false;
    // The application filter sees the event again for every parent it propagates to.
    if (widget != QApplication::focusWidget()) return false;

    EnterKeyState s;
    s.errIX = host->errIX();
    s.wEditFLG = host->wEditFLG();
    s.activeIsGrid = host->isDataGrid(widget);
    s.focusIsDBGrd1 = widget->objectName() == u"DBGrd1"_s;
    s.tableInput = host->tableInput();
    s.inserting = host->linesInserting();
    s.activeIsDataEdit = host->isDataEdit(widget);
    s.activeIsRadio = qobject_cast<QRadioButton*>(widget) != nullptr;
    s.activeIsCoverControl = host->isCoverControl(widget);
    const std::optional<int> mapped = MapEnterKey(s, ke->key());
    if (!mapped) return false;
    // Stored before the comparison below, so an Enter that stays Enter is recorded too.
    host->setLastKey(*mapped);
    if (*mapped == ke->key()) return false;
    // The keypad's Enter carries KeypadModifier, which would mark the new Tab or Down as a keypad
    // key; Shift and the others are kept. The new press passes through this filter again, but
    // being neither Return nor Enter it goes straight on to the widget.
    QKeyEvent replaced(QEvent::KeyPress, *mapped, ke->modifiers() & ~Qt::KeypadModifier);
    QApplication::sendEvent(widget, &replaced);
    return true;
}

namespace {

// The grid a widget belongs to: the grid itself or its in-place editor.
const TQEGrid* gridOf(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* g = qobject_cast<const TQEGrid*>(w)) return g;
    return nullptr;
}

class EstimateEnterKeyHost : public IEnterKeyHost {
  public:
    TFrmMis* w = nullptr;
    bool isCurrentEstimate() const override { return w && w == FrmMis; }
    int errIX() const override { return w->errIX; }
    int wEditFLG() const override { return w->wEditFLG; }
    bool tableInput() const override {
        const QAction* a = w->MenuItem(u"MnDEdit"_s);
        return a && a->isChecked();
    }
    bool linesInserting() const override {
        return w->TblMei().State() == db::DataSetState::Insert;
    }
    bool isDataGrid(const QWidget* widget) const override {
        const TQEGrid* g = gridOf(widget);
        return g && w->isAncestorOf(g);
    }
    bool isDataEdit(const QWidget* widget) const override {
        return qobject_cast<const TDBEdit*>(widget) && w->isAncestorOf(widget);
    }
    bool isCoverControl(const QWidget* widget) const override {
        // Combo boxes and buttons outside PaBase1 keep their Enter, as do all of them while
        // PaBase1 is null.
        return (qobject_cast<const QComboBox*>(widget) ||
                qobject_cast<const QPushButton*>(widget)) &&
               w->PaBase1 && w->PaBase1->isAncestorOf(widget);
    }
    void setLastKey(int key) override { w->LastKey = key; }
};

}  // namespace

EnterKeyHook* InstallEnterKeyHook(QObject* owner) {
    auto host = std::make_shared<EstimateEnterKeyHost>();
    // The lambda shares ownership of the host, so the host lives as long as the hook does.
    auto* hook = new EnterKeyHook(
        [host]() -> IEnterKeyHost* {
            TFrmMis* w = FrmMis;
            if (!w || !w->isActiveWindow()) return nullptr;
            // An estimate window without a subwindow, or whose subwindow is in no MDI area, needs
            // only to be the active window.
            if (QMdiSubWindow* sub = w->SubWindow())
                if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub) return nullptr;
            host->w = w;
            return host.get();
        },
        owner);
    qApp->installEventFilter(hook);
    return hook;
}

}  // namespace qe
