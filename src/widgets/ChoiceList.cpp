#include "widgets/ChoiceList.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "widgets/Cp932Entry.h"

namespace qe {

namespace {

constexpr int kShownRows = 8;

QIcon dropDownIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(4, 6), QPointF(12, 6), QPointF(8, 11)}));
    return QIcon(pm);
}

}  // namespace

ChoiceList::ChoiceList(QLineEdit* editor, QStringList choices, ImeMode ime)
    : QObject(editor), mEditor(editor), mChoices(std::move(choices)), mIme(ime) {
    mButton = editor->addAction(dropDownIcon(), QLineEdit::TrailingPosition);
    connect(mButton, &QAction::triggered, this, [this] {
        if (IsOpen())
            Close();
        else
            Open();
    });
    editor->installEventFilter(this);
}

ChoiceList::~ChoiceList() {
    Close();
}

ChoiceList* ChoiceList::Of(const QLineEdit* editor) {
    return editor ? editor->findChild<ChoiceList*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ChoiceList::Open() {
    if (mList || mChoices.isEmpty() || !mEditor->isVisible()) return;
    // A widget of the window rather than a pop-up: a pop-up would take the click that closes it.
    auto* list = new QListWidget(mEditor->window());
    list->setObjectName(QStringLiteral("qeChoices"));
    list->setFocusPolicy(Qt::NoFocus);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFont(mEditor->font());
    list->addItems(mChoices);
    SetImeMode(list, mIme);
    if (const int at = int(mChoices.indexOf(mEditor->text())); at >= 0) list->setCurrentRow(at);
    connect(list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(mList ? mList->row(item) : -1); });
    mList = list;
    place();
    list->show();
    list->raise();
    qApp->installEventFilter(this);
}

void ChoiceList::Close() {
    // Also when the window took the list with it.
    qApp->removeEventFilter(this);
    if (!mList) return;
    QListWidget* list = mList;
    mList = nullptr;
    list->hide();
    // A click on it may be what closes it.
    list->deleteLater();
}

// Below the cell, or above it where the window has no room below; never wider than the window.
void ChoiceList::place() {
    QWidget* top = mList->parentWidget();
    const int frame = 2 * mList->frameWidth();
    const int rows = std::min(int(mChoices.size()), kShownRows);
    const int height = rows * std::max(1, mList->sizeHintForRow(0)) + frame;
    int width = std::max(mEditor->width(), mList->sizeHintForColumn(0) + frame);
    if (mChoices.size() > kShownRows) width += mList->verticalScrollBar()->sizeHint().width();
    width = std::min(width, top->width());
    QPoint at = mEditor->mapTo(top, QPoint(0, mEditor->height()));
    if (at.y() + height > top->height())
        at.setY(std::max(0, mEditor->mapTo(top, QPoint(0, 0)).y() - height));
    at.setX(std::clamp(at.x(), 0, std::max(0, top->width() - width)));
    mList->setGeometry(QRect(at, QSize(width, height)));
}

void ChoiceList::choose(int row) {
    Close();
    if (row < 0 || row >= mChoices.size()) return;
    const QString& text = mChoices[row];
    if (text == mEditor->text()) return;
    // As the user's own change: the cell is changed, its undo takes the choice back. The entry
    // goes in whole, for the field's text rule to map.
    ChooseIn(mEditor, text);
}

namespace {

bool opens(const QKeyEvent& event) {
    const auto mods = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    return ((key == Qt::Key_Down || key == Qt::Key_Up) && mods == Qt::AltModifier) ||
           (key == Qt::Key_F4 && mods == Qt::NoModifier);
}

}  // namespace

bool ChoiceList::Wants(const QKeyEvent& event) const {
    if (opens(event)) return true;
    if (!mList || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    switch (event.key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return true;
        default:
            return false;
    }
}

bool ChoiceList::Key(const QKeyEvent& event) {
    if (!Wants(event)) {
        // Any other key closes the list and goes on as without it.
        if (IsOpen()) Close();
        return false;
    }
    if (!mList) {
        Open();
        return true;
    }
    const int current = mList->currentRow();
    const int last = int(mChoices.size()) - 1;
    int to = -1;
    switch (event.key()) {
        case Qt::Key_Escape:
            Close();
            return true;
        case Qt::Key_Down:
            if (!opens(event)) to = current < 0 ? 0 : std::min(current + 1, last);
            break;
        case Qt::Key_Up:
            if (!opens(event)) to = current < 0 ? 0 : std::max(current - 1, 0);
            break;
        case Qt::Key_PageDown:
            to = std::min(std::max(current, 0) + kShownRows - 1, last);
            break;
        case Qt::Key_PageUp:
            to = std::max(current - kShownRows + 1, 0);
            break;
        default:
            break;
    }
    if (to >= 0) {
        mList->setCurrentRow(to);
        return true;
    }
    // Enter, or the key that opened it: the highlighted entry goes into the cell.
    choose(current);
    return true;
}

bool ChoiceList::isOwnButton(const QObject* o) const {
    return o && o->parent() == mEditor && mButton->associatedObjects().contains(o);
}

bool ChoiceList::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (watched == mEditor) Close();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (watched == mEditor && mList) place();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: {
            // Only a widget's own click: the window's comes first and is not yet where it lands.
            auto* w = qobject_cast<QWidget*>(watched);
            if (!w || !mList || mList->isAncestorOf(w) || isOwnButton(w)) break;
            Close();
            break;
        }
        default:
            break;
    }
    return false;
}

}  // namespace qe
