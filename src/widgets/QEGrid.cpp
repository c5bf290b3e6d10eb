#include "widgets/QEGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTabWidget>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "platform/Color.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "widgets/ChoiceList.h"
#include "widgets/MenuFocus.h"
#include "widgets/QEGrid_p.h"
#include "widgets/Teardown.h"

namespace qe {

GridColumn::GridColumn()
    : color(clWindow),
      fontColor(clWindowText),
      titleColor(clBtnFace),
      titleFontColor(clWindowText) {}

// The keys that move the grid's cursor from a cell.
static bool isMoveKey(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        default:
            return false;
    }
}

Qt::Alignment GridColumn::alignment() const {
    return (rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Titles in the column's own colours and alignment.
class TQEGrid::Header : public QHeaderView {
  public:
    explicit Header(TQEGrid* grid) : QHeaderView(Qt::Horizontal, grid), mGrid(grid) {
        setSectionsClickable(false);
        setHighlightSections(false);
    }

  protected:
    // The model's size hint carries only the width; a title is one line of text high.
    QSize sectionSizeFromContents(int logical) const override {
        const int width = logical >= 0 && logical < mGrid->ColumnCount()
                              ? mGrid->mColumns[size_t(logical)].width
                              : defaultSectionSize();
        return {width, fontMetrics().height() + 6};
    }

    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        if (logical < 0 || logical >= mGrid->ColumnCount()) return;
        const GridColumn& c = mGrid->mColumns[size_t(logical)];
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logical;
        opt.text = c.title;
        opt.textAlignment = Qt::AlignVCenter | (c.titleAlign == 0   ? Qt::AlignLeft
                                                : c.titleAlign == 1 ? Qt::AlignRight
                                                                    : Qt::AlignHCenter);
        const QColor face = TColorToQColor(c.titleColor);
        opt.palette.setColor(QPalette::Button, face);
        opt.palette.setColor(QPalette::Window, face);
        opt.palette.setColor(QPalette::ButtonText, TColorToQColor(c.titleFontColor));
        p->save();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
        if (c.titleColor != clBtnFace) p->fillRect(rect.adjusted(1, 1, -1, -1), face);
        const QRect room = rect.adjusted(2, 0, -2, 0);
        const int need = fontMetrics().horizontalAdvance(c.title);
        if (need <= room.width() || room.width() <= 0) {
            style()->drawControl(QStyle::CE_HeaderLabel, &opt, p, this);
        } else {
            // Narrow layout columns ("行番号" at 28 pixels, "行区分" at 22) are narrower than
            // their titles in any Japanese face of the grid's size: the title is drawn narrower
            // to fit rather than cut, so that every heading reads whole.
            p->setClipRect(rect);
            p->setPen(opt.palette.color(QPalette::ButtonText));
            p->setFont(font());
            p->translate(room.left(), 0);
            p->scale(double(room.width()) / need, 1);
            p->drawText(QRect(0, room.top(), need, room.height()),
                        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, c.title);
        }
        p->restore();
    }

  private:
    TQEGrid* mGrid;
};

TQEGrid::TQEGrid(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new Delegate(this));
    setHorizontalHeader(new Header(this));
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(1);
    setWordWrap(false);
    setTabKeyNavigation(true);
    // A width the user dragged is the column's width from then on: a reset of the model (a
    // post that re-reads the rows) lays the columns out again with it.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) {
                if (!mApplying && logical >= 0 && logical < ColumnCount())
                    mColumns[size_t(logical)].width = size;
            });
    SetEditing(false);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A menu bar holds the keyboard for the widget it came from.
        if (IsMenuBar(now)) return;
        const bool inside = now && (now == this || isAncestorOf(now));
        if (inside == mInFocus) return;
        mInFocus = inside;
        // Back from a box shown while the cursor moves to a clicked cell: the enter hook waits
        // until the cursor stands on the cell it ends on, the one clicked or, refused, its own.
        if (inside && mMovingToCell) {
            mEnterAfterMove = true;
            return;
        }
        // The keyboard coming to a grid that shows its editor always finds its cell open.
        if (inside) showEditorLater();
        const auto& handler = inside ? OnEnter : OnExit;
        if (handler) runGuarded(handler);
    });
}

// A model that outlives the grid, or dies among its children, reaches it no more; nor do the
// focus changes and editor events that the deletion of its children sends.
TQEGrid::~TQEGrid() {
    DetachFromEvents(this);
    // The delegate goes with the grid; the editor it watches sends its last focus change later.
    if (mEditor) mEditor->removeEventFilter(itemDelegate());
    if (mModel) {
        disconnect(mModel, nullptr, this, nullptr);
        disconnect(&mModel->Source(), nullptr, this, nullptr);
    }
}

void TQEGrid::SetModel(db::TableModel* model) {
    mModel = model;
    setModel(model);
    if (!model) return;
    connect(&model->Source(), &db::DataSource::dataChanged, this, [this](db::Field* f) {
        if (!f) followCursor();
    });
    // A post takes the text still in the cell editor, as the bound edits hand theirs over:
    // the navigator's post never moves the focus out of the editor. A refused text stops it;
    // its message box takes the focus, which must not hand the same text over a second time.
    connect(&model->Source(), &db::DataSource::updateData, this, [this] {
        if (!TakeEditorText()) throw SilentAbort{};
        showEditorLater();
    });
    // A refusal about a field this grid edits leaves the editor on that field's cell. Within
    // the grid's own row keys the cell opens once the refusal is shown; a post from outside
    // (the navigator, closing the window) moves there at once.
    connect(&model->Source(), &db::DataSource::focusControl, this, [this](db::Field* f) {
        const int column = f ? editableColumn(f->FieldName()) : -1;
        if (column < 0) return;
        mRefusedColumn = column;
        if (!mRowKeys) reopenEditor();
    });
    // A reset drops the open editor. Had it kept the focus, the focus would pass on as by Tab
    // and take the cursor to the next cell: the first row, after the last.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (mEditor && mEditor->hasFocus()) {
            const bool was = std::exchange(mLettingGo, true);
            const ScopeExit restore([this, was] { mLettingGo = was; });
            setFocus();
        }
        mApplying = true;  // the header lays its sections out anew: no user's width
        mResetColumn = mLayoutColumn >= 0 ? mLayoutColumn : currentIndex().column();
    });
    // A post from outside the grid (the navigator's move) reads the rows anew: the cursor
    // keeps its column, as the grid's own moves do.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        mApplying = false;
        applyColumns();
        const int moving = mMovingColumn;
        if (moving < 0) mMovingColumn = std::exchange(mResetColumn, -1);
        const ScopeExit back([this, moving] { mMovingColumn = moving; });
        followCursor();
    });
    // Once the new row came or went, the view goes where the cursor is.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { followCursor(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        // The view forgets its open cell when rows go, though a cell opened while they went
        // (by a handler of the cancel that takes them) stays.
        if (mEditor && state() != EditingState) setState(EditingState);
        followCursor();
    });
    applyColumns();
    followCursor();
}

void TQEGrid::SetColumns(std::vector<GridColumn> columns) {
    // The editor stands on the current cell: its field is the cursor's.
    const int current = SelectedIndex();
    const QString field = SelectedField();
    mColumns = std::move(columns);
    if (!mModel) return;
    OpenCell open;
    const bool wasOpen = InplaceEditor() != nullptr;
    const bool carried = putAsideOpenCell(field, open);
    // While the rows are read anew no other cell opens by itself: the cell the user was typing
    // in opens again, or none does when its field has gone.
    const bool was = std::exchange(mRelayout, mRelayout || wasOpen);
    const ScopeExit done([this, was] {
        mRelayout = was;
        if (mParked) mParked->deleteLater();
        mParked = nullptr;
    });
    // The cursor keeps its field where the new layout shows it.
    const int layoutColumn = current >= 0 && current < ColumnCount() &&
                                     mColumns[size_t(current)].field == field
                                 ? current
                             : field.isEmpty() ? -1
                                               : FindColumn(field);
    std::vector<db::ColumnDef> defs;
    defs.reserve(mColumns.size());
    for (const GridColumn& c : mColumns)
        defs.push_back({c.field, c.title, c.width, c.readOnly, c.alignment(), c.lookup});
    {
        const int was = std::exchange(mLayoutColumn, layoutColumn);
        const ScopeExit restore([this, was] { mLayoutColumn = was; });
        mModel->SetColumns(std::move(defs));  // resets the model, which applies the widths
    }
    takeColumnIme(currentIndex());
    mRelayout = was;
    if (carried) reopenOpenCell(open);
}

// A key typed on a cell opens its editor with what the input method made of it: the grid
// answers the input method as the current column's editor will.
void TQEGrid::takeColumnIme(const QModelIndex& current) {
    if (current.isValid() && current.column() < ColumnCount())
        SetImeMode(this, mColumns[size_t(current.column())].ime);
}

void TQEGrid::applyColumns() {
    const int h = fontMetrics().height() + 4;
    if (verticalHeader()->defaultSectionSize() != h) verticalHeader()->setDefaultSectionSize(h);
    // The header keeps its sections through a reset that leaves the columns as they were: a
    // grid that follows a moving range is reset at every move, so only a width that differs
    // from the header's own is set.
    const bool was = std::exchange(mApplying, true);
    for (int i = 0; i < ColumnCount(); ++i)
        if (const int w = mColumns[size_t(i)].width; columnWidth(i) != w) setColumnWidth(i, w);
    mApplying = was;
    // Messages name a field the way the grid shows it: by its column's title, unless the
    // screen gave the field a name of its own.
    if (!mModel || !mModel->GetTable().Active()) return;
    for (const GridColumn& c : mColumns) {
        if (c.lookup || c.title.trimmed().isEmpty()) continue;
        if (db::Field* f = mModel->GetTable().FindField(c.field);
            f && f->DisplayLabel() == f->FieldName())
            f->SetDisplayLabel(c.title);
    }
}

bool TQEGrid::editsField(int column, const QString& field) const {
    if (column < 0 || column >= ColumnCount()) return false;
    const GridColumn& c = mColumns[size_t(column)];
    return !c.readOnly && !c.lookup && c.field.compare(field, Qt::CaseInsensitive) == 0;
}

int TQEGrid::editableColumn(const QString& field) const {
    for (int i = 0; i < ColumnCount(); ++i)
        if (editsField(i, field)) return i;
    return -1;
}

int TQEGrid::FindColumn(const QString& field) const {
    for (int i = 0; i < ColumnCount(); ++i)
        if (mColumns[size_t(i)].field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TQEGrid::SetColumnReadOnly(int column, bool readOnly) {
    if (column < 0 || column >= ColumnCount()) return;
    mColumns[size_t(column)].readOnly = readOnly;
    if (readOnly && mEditor && state() == EditingState && currentIndex().column() == column)
        closeEditor(mEditor, QAbstractItemDelegate::NoHint);
    if (mModel) mModel->SetColumnReadOnly(column, readOnly);
}

void TQEGrid::SetTitleColors(int column, int32_t color, int32_t fontColor) {
    if (column < 0 || column >= ColumnCount()) return;
    mColumns[size_t(column)].titleColor = color;
    mColumns[size_t(column)].titleFontColor = fontColor;
    horizontalHeader()->viewport()->update();
}

// ---- modes ----

void TQEGrid::SetEditing(bool editing) {
    // Browsing leaves no editor open, also when it begins in the middle of the editor's own
    // commit (a set's children replacing the line).
    if (!editing && state() == EditingState) {
        if (mEditor && !mCommitting) TakeEditorText();
        dropEditor();
    }
    const bool was = std::exchange(mEditing, editing);
    if (editing) {
        setSelectionBehavior(SelectItems);
        setSelectionMode(SingleSelection);
        setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    } else {
        setSelectionBehavior(SelectRows);
        setSelectionMode(ExtendedSelection);
        setEditTriggers(NoEditTriggers);
        // The current row is shown as the selected row, not as the cell that was edited.
        mSelectRow = mSelectRow || was;
        selectCurrentRow();
    }
    viewport()->update();
}

// Once the rows are settled: a cancel that ends editing takes its new row away first.
void TQEGrid::selectCurrentRow() {
    if (!mSelectRow || mEditing || !selectionModel() || (mModel && mModel->Reshaping())) return;
    const QModelIndex current = currentIndex();
    if (!current.isValid() || (mModel && mModel->CurrentRow() != current.row())) return;
    mSelectRow = false;
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                          QItemSelectionModel::Rows);
}

void TQEGrid::SetAlwaysShowEditor(bool on) {
    mAlwaysShowEditor = on;
    const QModelIndex i = currentIndex();
    if (on && mEditing && i.isValid() && state() != EditingState &&
        (model()->flags(i) & Qt::ItemIsEditable))
        openEditor(i);
}

int TQEGrid::SelectedIndex() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void TQEGrid::SetSelectedIndex(int column) {
    if (!model() || column < 0 || column >= model()->columnCount()) return;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (row >= model()->rowCount()) return;
    setCurrentIndex(model()->index(row, column));
}

QString TQEGrid::SelectedField() const {
    const int c = SelectedIndex();
    return c >= 0 && c < ColumnCount() ? mColumns[size_t(c)].field : QString();
}

std::vector<int> TQEGrid::SelectedRows() const {
    std::vector<int> rows;
    if (!selectionModel()) return rows;
    for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TQEGrid::ClearRowSelection() {
    if (selectionModel()) selectionModel()->clearSelection();
}

void TQEGrid::SelectCursorOnly() {
    if (!selectionModel()) return;
    if (const QModelIndex current = currentIndex(); current.isValid())
        selectionModel()->select(current, cursorSelection());
    else
        selectionModel()->clearSelection();
}

QItemSelectionModel::SelectionFlags TQEGrid::cursorSelection() const {
    return mEditing ? QItemSelectionModel::ClearAndSelect
                    : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

// The view's current row follows the cursor's current row.
void TQEGrid::followCursor() {
    if (!mModel) return;
    if (!mModel->Reshaping()) dropStaleEditor();
    const int row = mModel->CurrentRow();
    const QModelIndex cur = currentIndex();
    const ScopeExit select([this] { selectCurrentRow(); });
    if (row < 0 || (cur.isValid() && cur.row() == row)) return;
    const int start = std::clamp(mStartColumn, 0, std::max(ColumnCount() - 1, 0));
    const bool newRow = mNewRowsAtStart && row == mModel->InsertRow();
    // A post on leaving a row may read the rows anew and drop the view's current cell: the
    // column the cursor was moving to still holds.
    const int column = newRow                ? start
                       : cur.isValid()       ? cur.column()
                       : mMovingColumn >= 0 ? mMovingColumn
                                             : start;
    if (column >= model()->columnCount()) return;
    // The cursor is already there: the view only follows.
    const bool was = std::exchange(mFollowing, true);
    const ScopeExit restore([this, was] { mFollowing = was; });
    selectionModel()->setCurrentIndex(model()->index(row, column), cursorSelection());
    showEditorLater();
}

// The cell cursor moves as the view moves it, and the cell it lands on opens only when it is
// still the current one (a column handler may have sent the cursor on or back).
void TQEGrid::moveToCell(CursorAction action) {
    const QModelIndex next = moveCursor(action, Qt::NoModifier);
    if (!next.isValid()) return;
    const QPersistentModelIndex target(next);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    const QModelIndex now = currentIndex();
    if (now == target && state() != EditingState && (model()->flags(now) & Qt::ItemIsEditable))
        openEditor(now);
}

// Right and Left leave a cell just entered (its text all selected) or with the caret at the
// end (Right) or start (Left) of its text; elsewhere they move the caret within the text. So
// a text typed after some Rights lands in the cell they lead to, never appended to another.
bool TQEGrid::cellKey(const QKeyEvent& event) {
    const bool right = event.key() == Qt::Key_Right;
    if ((!right && event.key() != Qt::Key_Left) ||
        (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !EditorMode())
        return false;
    const qsizetype length = mEditor->text().size();
    const bool entered = mEditor->selectionLength() == length;
    if (!entered && mEditor->cursorPosition() != (right ? length : 0)) return false;
    const CursorAction action = right ? MoveRight : MoveLeft;
    // At the grid's edge the key stays with the text.
    if (moveCursor(action, Qt::NoModifier) == currentIndex()) return false;
    if (CommitEditor()) moveToCell(action);
    return true;
}

// ---- events ----

// One notch is one key: Down towards the user (a delta of 0 too), Up away from the user; the
// view's own scrolling never runs.
void TQEGrid::wheelEvent(QWheelEvent* event) {
    const int key = event->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
    QWidget* target = QApplication::focusWidget();
    if (!target || (target != this && !isAncestorOf(target))) target = this;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
    event->accept();
}

bool TQEGrid::runKeyHooks(QKeyEvent& event) {
    bool taken = false;
    runGuarded([&] {
        if (OnKeyDown && OnKeyDown(event)) {
            taken = true;
            return;
        }
        const QString text = event.text();
        if (OnKeyPress && !text.isEmpty() && (text[0].isPrint() || text[0] == u'\b'))
            taken = OnKeyPress(event);
    });
    return taken;
}

bool TQEGrid::eventFilter(QObject* watched, QEvent* event) {
    // The type first: an editor being destroyed is no line edit any more.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && watched == mEditor) {
        // A cell's list of choices has its keys before the grid and any shortcut.
        if (ChoiceList* choices = ChoiceList::Of(mEditor)) {
            const auto* k = static_cast<QKeyEvent*>(event);
            if (type == QEvent::ShortcutOverride) {
                if (choices->Wants(*k)) {
                    event->accept();
                    return true;
                }
            } else if (choices->Key(*k)) {
                return true;
            }
        }
    }
    if (type == QEvent::KeyPress && watched == mEditor) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The same event reaches the view again when the editor passes it on.
        mHookedEvent = event;
        if (runKeyHooks(*k)) {
            mHookedEvent = nullptr;
            return true;
        }
        // Alt with a character is an access key: one that nothing took (the main menu's,
        // while a modal screen is up) is not typed into the cell.
        const auto mods = k->modifiers();
        if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !k->text().isEmpty() &&
            k->text()[0].isPrint()) {
            mHookedEvent = nullptr;
            return true;
        }
        // Esc in an editor the user has not touched cancels the row at once; a touched cell,
        // even one an undo put back as it was, is only taken back, by the editor's own Esc.
        if (k->key() == Qt::Key_Escape && !Delegate::Touched(mEditor) && cancelRow()) {
            mHookedEvent = nullptr;
            return true;
        }
        // Ctrl+Tab belongs to the page control around the grid, not to the cell.
        if (pageKey(*k)) {
            mHookedEvent = nullptr;
            if (!CommitEditor()) return true;
            QKeyEvent again(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
            mResent = &again;
            QCoreApplication::sendEvent(this, &again);
            mResent = nullptr;
            return true;
        }
        if (cellKey(*k)) {
            mHookedEvent = nullptr;
            return true;
        }
        // Else the delegate would take Tab on the last cell and wrap without posting the row.
        if (k->key() == Qt::Key_Tab && rowKey(*k)) {
            mHookedEvent = nullptr;
            keepRowsCellOpen();
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void TQEGrid::keyPressEvent(QKeyEvent* event) {
    // An event the editor passes on arrives while the editor has the keyboard; one the editor
    // kept leaves its address behind, which a later event made in the same place may have.
    const bool hooked = event == mResent || (event == mHookedEvent && mEditor &&
                                             QApplication::focusWidget() == mEditor);
    mHookedEvent = nullptr;
    if (!hooked && runKeyHooks(*event)) {
        event->accept();
        return;
    }
    if (pageKey(*event)) {
        // Tab moves between cells, so Ctrl+Tab leaves the grid for the next control; inside
        // a page control it turns the page instead.
        for (QWidget* w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (qobject_cast<QTabWidget*>(w)) {
                event->ignore();
                return;
            }
        const bool back = event->key() == Qt::Key_Backtab ||
                          (event->modifiers() & Qt::ShiftModifier);
        QWidget::focusNextPrevChild(!back);  // the view's own would move the cell
        event->accept();
        return;
    }
    if (rowKey(*event) || insertOrDeleteKey(*event) || firstRowKey(*event)) {
        event->accept();
        keepRowsCellOpen();  // a row begun or left in editing
        return;
    }
    // A key that moves the cursor hands the editor's text over first; a refused text keeps
    // the cursor on its cell.
    if (EditorMode() && isMoveKey(event->key())) {
        if (!CommitEditor() || !mEditing) {
            event->accept();
            return;
        }
    }
    const bool wasEditing = mEditing;
    QTableView::keyPressEvent(event);
    showLandingRow(wasEditing);
    keepRowsCellOpen();  // a move that went nowhere (Up on the first row)
}

// A move by key or click that ended editing on the way (the row it left was posted) selected the
// cell it came to as an editing grid does: the row it lands on is shown selected.
void TQEGrid::showLandingRow(bool wasEditing) {
    if (!wasEditing || mEditing) return;
    mSelectRow = true;
    selectCurrentRow();
}

// An editor whose row goes closes first: hidden with the keyboard, it would pass the keyboard on
// as Tab does, and the cursor with it.
void TQEGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    if (mEditor && mEditorIndex.isValid() && mEditorIndex.row() >= start &&
        mEditorIndex.row() <= end)
        dropEditor();
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

// However the grid takes the keyboard (Tab, a shortcut, a dialog closing, a click on its titles
// or scroll bars, which take none themselves), its open cell gets it, as it was left: the cell
// looks open and would otherwise take no key.
void TQEGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    if (mLettingGo) return;
    if (QLineEdit* e = InplaceEditor(); e && e->isVisible())
        e->setFocus(event->reason() == Qt::MouseFocusReason ? Qt::MouseFocusReason
                                                            : Qt::OtherFocusReason);
}

// While cells are edited the one cell selected is the current one, where the typing goes. A move
// by key or click that a column's handler sent on (past columns the row does not use) ends with
// the view selecting the cell the move was aimed at, after the cursor went on from there.
void TQEGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QModelIndex current = currentIndex();
    if (!mEditing || !current.isValid()) return QTableView::setSelection(rect, command);
    selectionModel()->select(current, command);
}

// A click on another cell hands a typed text over first; a refused one keeps the editor. A click
// that leaves the cell open gives it the keyboard back.
void TQEGrid::mousePressEvent(QMouseEvent* event) {
    if (EditorMode() && Delegate::Changed(mEditor) &&
        indexAt(event->position().toPoint()) != QModelIndex(mEditorIndex) && !CommitEditor()) {
        event->accept();
        return;
    }
    const QPoint at = event->position().toPoint();
    const QModelIndex hit = indexAt(at);
    const bool left = event->button() == Qt::LeftButton && hit.isValid();
    const bool onClosedCurrent = left && hit == currentIndex() && state() != EditingState;
    const bool wasEditing = mEditing;
    QTableView::mousePressEvent(event);
    showLandingRow(wasEditing);
    // The current cell of a grid that shows its editor always opens at the click, as the cell
    // standing open would have taken the click.
    if (onClosedCurrent && currentIndex() == hit && mModel && hit.row() == mModel->CurrentRow() &&
        opensByItself(hit))
        openEditor(hit);
    // A cell of such a grid opened by the click, the current one or another, has the caret where
    // the click put it, as any line edit clicked into: End and the letters that follow act
    // in its text instead of replacing it.
    if (left && mAlwaysShowEditor && currentIndex() == hit && EditorIndex() == hit)
        mEditor->setCursorPosition(mEditor->cursorPositionAt(mEditor->mapFrom(viewport(), at)));
    if (QLineEdit* e = InplaceEditor(); e && hasFocus()) e->setFocus(Qt::MouseFocusReason);
}

// The keys by which a data-aware grid adds and leaves rows while it edits. Keys it leaves to
// the view move the current row; moving the cursor posts or cancels the row it leaves.
bool TQEGrid::rowKey(const QKeyEvent& event) {
    if (!mEditing || !mModel || !mModel->GetTable().Active()) return false;
    const auto mods = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) return cancelRow();
    const bool lastCell = key == Qt::Key_Tab && mods == Qt::NoModifier &&
                          currentIndex().column() == model()->columnCount() - 1;
    if (mods != Qt::NoModifier || (key != Qt::Key_Down && key != Qt::Key_Up && !lastCell))
        return false;
    db::Table& t = mModel->GetTable();
    bool taken = false;
    const bool was = std::exchange(mRowKeys, true);
    const ScopeExit restore([this, was] { mRowKeys = was; });
    mRefusedColumn = -1;
    const bool ok = runGuarded([&] {
        // Rules that ended the editing as the text went in (a set's rows in its line's place)
        // have put the cursor where it belongs: the key has done its work.
        if (!CommitEditor() || !mEditing) {
            taken = true;
            return;
        }
        const int row = mModel->CurrentRow();
        const int last = mModel->rowCount() - 1;
        const bool newRow = t.State() == db::DataSetState::Insert && row == mModel->InsertRow();
        if (newRow && !t.Modified()) {
            // An untouched new row is no row: at the end it waits, elsewhere it gives way.
            if (row == last && key != Qt::Key_Up) {
                taken = true;
            } else if (row == last || key == Qt::Key_Down) {
                cancelRow();
                taken = true;
            }
            return;
        }
        if (key == Qt::Key_Up || row != last) return;
        // A line whose typed text was refused stays as it is, and so does an untouched one;
        // Tab past its last cell leaves it unchanged for a new row all the same.
        if (t.State() == db::DataSetState::Edit && !t.Modified()) {
            if (!lastCell) return;
            t.Cancel();
        }
        taken = true;
        // A new row posted in its place among the others (a list kept latest first) was
        // still the last the user stood on, and so was a row left by Tab past its last cell
        // wherever its post sorted it: the next one begins all the same.
        const bool wasNew = newRow;
        if (t.Editing()) t.Post();
        // The handlers of the post or cancel may have ended editing or moved elsewhere.
        if (mEditing && t.State() == db::DataSetState::Browse &&
            (t.IsEmpty() || wasNew || lastCell ||
             mModel->CurrentRow() == mModel->rowCount() - 1))
            t.Append();
    });
    // A row its rules refused stays in editing, with the editor on the cell for correction.
    if (!ok && t.Editing()) reopenEditor();
    return taken;
}

void TQEGrid::reopenEditor() {
    const int refused = std::exchange(mRefusedColumn, -1);
    if (refused >= 0 && mEditing && mModel && mModel->CurrentRow() >= 0 &&
        refused < model()->columnCount()) {
        const QModelIndex there = model()->index(mModel->CurrentRow(), refused);
        if (there != currentIndex()) {
            if (mEditor && state() == EditingState)
                QTableView::closeEditor(mEditor, QAbstractItemDelegate::NoHint);
            const bool was = std::exchange(mFollowing, true);
            const ScopeExit restore([this, was] { mFollowing = was; });
            selectionModel()->setCurrentIndex(there, QItemSelectionModel::ClearAndSelect);
        }
    }
    const QModelIndex i = currentIndex();
    if (!mEditing || !i.isValid() || state() == EditingState ||
        !(model()->flags(i) & Qt::ItemIsEditable))
        return;
    if (openEditor(i) && mEditor) mEditor->selectAll();
}

// Insert adds a row before the current one; Ctrl+Delete deletes the current row.
bool TQEGrid::insertOrDeleteKey(const QKeyEvent& event) {
    if (!mEditing || !mModel || !mModel->GetTable().Active()) return false;
    const auto mods = event.modifiers() & ~Qt::KeypadModifier;
    const bool insert = event.key() == Qt::Key_Insert && mods == Qt::NoModifier;
    const bool remove = event.key() == Qt::Key_Delete && mods == Qt::ControlModifier;
    if (!insert && !remove) return false;
    db::Table& t = mModel->GetTable();
    if (insert) {
        const bool was = std::exchange(mRowKeys, true);
        const ScopeExit restore([this, was] { mRowKeys = was; });
        mRefusedColumn = -1;
        const bool ok = runGuarded([&] {
            if (!CommitEditor()) return;
            if (t.Editing()) t.Post();
            t.Insert();
        });
        if (!ok && t.Editing()) reopenEditor();
        return true;
    }
    runGuarded([&] {
        if (t.State() == db::DataSetState::Insert) {
            cancelRow();
            return;
        }
        if (t.IsEmpty()) return;
        if (mConfirmDelete && Msg::confirm(u"レコードを削除しますか？"_s) != MsgResult::Yes) return;
        dropEditor();
        if (t.Editing()) t.Cancel();
        t.Delete();
    });
    return true;
}

bool TQEGrid::pageKey(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) &&
           (event.modifiers() & Qt::ControlModifier);
}

// A character typed into an empty grid begins its first row with that character.
bool TQEGrid::firstRowKey(QKeyEvent& event) {
    if (!mEditing || !mModel || !mModel->GetTable().Active() || mModel->rowCount() > 0)
        return false;
    const auto mods = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const QString text = event.text();
    if (mods != Qt::NoModifier || text.isEmpty() || !text[0].isPrint()) return false;
    if (!runGuarded([&] { mModel->GetTable().Append(); }) || mModel->rowCount() == 0) return true;
    const QModelIndex i = currentIndex();
    if (!i.isValid() || !(model()->flags(i) & Qt::ItemIsEditable)) return true;
    if (state() != EditingState) openEditor(i);
    if (mEditor) {
        mEditor->clear();
        QKeyEvent typed(QEvent::KeyPress, event.key(), event.modifiers(), text);
        QCoreApplication::sendEvent(mEditor, &typed);
    }
    return true;
}

bool TQEGrid::cancelRow() {
    if (!mModel || !mModel->GetTable().Editing()) return false;
    dropEditor();
    {
        // A new row taken away moves the view's cursor while the rows change, when an editor
        // opened there would be cut off from the view; it opens once the rows are settled.
        const bool was = std::exchange(mFollowing, true);
        const ScopeExit restore([this, was] { mFollowing = was; });
        runGuarded([&] { mModel->GetTable().Cancel(); });
    }
    selectCurrentRow();
    if (mAlwaysShowEditor) reopenEditor();
    return true;
}

void TQEGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (mModel && !mFollowing && !mModel->Reshaping() && current.isValid() &&
        current.row() != mModel->CurrentRow()) {
        const bool was = std::exchange(mRowKeys, true);
        const int wasColumn = std::exchange(mMovingColumn, current.column());
        mRefusedColumn = -1;
        const bool wasMoving = std::exchange(mMovingToCell, true);
        const bool moved = runGuarded([&] { mModel->GotoRow(current.row()); });
        mMovingToCell = wasMoving;
        mRowKeys = was;
        mMovingColumn = wasColumn;
        const bool enterAfter = !mMovingToCell && std::exchange(mEnterAfterMove, false);
        if (!moved) {
            // The cursor could not leave its row: the view stays with it, in the column the
            // refusal left it in, whose hooks the view's moves to and fro may not have run.
            QMetaObject::invokeMethod(
                this,
                [this, enterAfter] {
                    followCursor();
                    if (enterAfter && mInFocus && OnEnter) runGuarded(OnEnter);
                    if (const QModelIndex now = currentIndex();
                        now.isValid() && now.column() != mEnteredColumn)
                        enterColumn(now, true);
                    if (mModel && mModel->GetTable().Editing()) reopenEditor();
                },
                Qt::QueuedConnection);
            return;
        }
        if (enterAfter && mInFocus && OnEnter) runGuarded(OnEnter);
    }
    if (!previous.isValid() || current.column() != previous.column()) {
        // After the rows were read anew the column left is the one last entered.
        enterColumn(current, previous.isValid() || (mEnteredColumn >= 0 &&
                                                     current.column() != mEnteredColumn));
    } else if (current.isValid() && current.column() != mHintColumn) {
        // A refused row move that sent the cursor to another column never showed its hint.
        showHint(current);
    }
    // A column-enter handler may have sent the cursor on: the editor opens only where it is.
    // Nor does it open on a row the view only follows: code that walks the lines (a subtotal
    // summing the rows above it) would leave an editor there holding the keyboard.
    if (current != currentIndex() || !opensByItself(current)) return;
    // While a row comes or goes the view puts its state back after this: an editor opened now
    // would stay cut off from it, its text not selected. It opens once the rows are settled.
    if (mModel && mModel->Reshaping())
        QMetaObject::invokeMethod(
            this, [this] { reopenEditor(); }, Qt::QueuedConnection);
    else
        openEditor(current);
}

void TQEGrid::showHint(const QModelIndex& current) {
    if (!current.isValid()) return;
    mHintColumn = current.column();
    if (OnHint && current.column() < ColumnCount() &&
        !mColumns[size_t(current.column())].hint.isEmpty())
        OnHint(mColumns[size_t(current.column())].hint);
}

void TQEGrid::enterColumn(const QModelIndex& current, bool exitPrevious) {
    takeColumnIme(current);
    if (exitPrevious && OnColExit) runGuarded(OnColExit);
    showHint(current);
    mEnteredColumn = current.isValid() ? current.column() : -1;
    if (current.isValid() && OnColEnter) runGuarded(OnColEnter);
}

void TQEGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick) runGuarded(OnDblClick);
}

void TQEGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() &&
        OnCellClick)
        runGuarded(OnCellClick);
    if (OnMouseUp) runGuarded([&] { OnMouseUp(*event); });
}

}  // namespace qe
