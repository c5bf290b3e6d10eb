// The grid's in-place cell editor: the editors the delegate makes, and how an editor's text is
// handed to its field (by a move, a post from outside, a choice made elsewhere) or kept open on
// its cell when the field refuses it or the grid is laid out again.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "platform/Color.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "widgets/ChoiceList.h"
#include "widgets/Cp932Entry.h"
#include "widgets/DigitCells.h"
#include "widgets/FieldFocus.h"
#include "widgets/QEGrid_p.h"

namespace qe {

namespace {

constexpr const char* kShown = "qeShown";
constexpr const char* kTouched = "qeTouched";
constexpr const char* kField = "qeField";

QIcon ellipsisIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    for (int x : {3, 7, 11}) p.drawEllipse(QRectF(x, 10, 2.5, 2.5));
    return QIcon(pm);
}

}  // namespace

// Column colours and the window's drawing handler apply before the default drawing; every
// editor the grid opens is its own QLineEdit, so that the edit commands can reach it.
QWidget* TQEGrid::Delegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    const GridColumn* c = column(index);
    // The cell carried through a new layout stands in its field's new column as it was.
    if (QLineEdit* parked = mGrid->mParked; parked && c && parked->parent() == parent &&
                                            parked->property(kField).toString() == c->field) {
        SetImeMode(parked, c->ime);
        parked->setAlignment(c->alignment());
        mGrid->mEditor = parked;
        mGrid->mEditorIndex = index;
        return parked;
    }
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    if (c) e->setProperty(kField, c->field);
    // The room of the column's field, asked through the grid: the editor may outlive its model.
    TextRoom room = [grid = QPointer<TQEGrid>(mGrid), field = c ? c->field : QString()] {
        return grid && grid->mModel && !field.isEmpty() ? RoomOf(grid->mModel->GetTable(), field)()
                                                        : 0;
    };
    if (c && c->halfWidth)
        GuardHalfWidth(e, std::move(room));
    else
        GuardCp932(e, std::move(room));
    if (c) {
        SetImeMode(e, c->ime);
        e->setAlignment(c->alignment());
        if (!c->pickList.isEmpty()) new ChoiceList(e, c->pickList, c->ime);
        if (c->onEllipsis) {
            QAction* more = e->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
            more->setToolTip(u"..."_s);
            connect(more, &QAction::triggered, e,
                    [handler = c->onEllipsis] { runGuarded(handler); });
        }
    }
    // The row is in editing from the first typed change, as in any data-aware grid, so that the
    // navigator's post is ready at once. Any change by the user, an undo among them, makes the
    // cell one the user touched.
    connect(e, &QLineEdit::textEdited, e, [grid = mGrid, e] {
        e->setProperty(kTouched, true);
        db::TableModel* m = grid->mModel;
        if (!m || !m->GetTable().Active() || m->GetTable().Editing()) return;
        if (grid->mEditorIndex.isValid() && grid->mEditorIndex.row() == m->CurrentRow())
            runGuarded([m] { m->GetTable().Edit(); });
    });
    // A click elsewhere in the window takes the cell's text to its field first.
    SetLeaveCheck(e, [grid = mGrid] { return grid->TakeEditorText(); });
    if (mGrid->mEditorMenu) {
        e->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(e, &QWidget::customContextMenuRequested, mGrid, [grid = mGrid, e](QPoint at) {
            emit grid->customContextMenuRequested(e->mapTo(grid->viewport(), at));
        });
    }
    mGrid->mEditor = e;
    mGrid->mEditorIndex = index;
    return e;
}

// The keyboard going to a message box, a guide or another window leaves the cell open with its
// text, and so does the keyboard going to the grid itself: a click on it decides itself where the
// cursor goes, and a screen that hands its grid the keyboard has it go on to the open cell. Only
// the keyboard going to another widget of the window hands the text over and closes it.
bool TQEGrid::Delegate::eventFilter(QObject* object, QEvent* event) {
    // An editor being destroyed is no line edit any more.
    const auto* e =
        event->type() == QEvent::FocusOut ? qobject_cast<QLineEdit*>(object) : nullptr;
    if (e && e == mGrid->mEditor) {
        const auto* f = static_cast<QFocusEvent*>(event);
        if (!LeavesField(e, *f) ||
            (QApplication::focusWidget() == mGrid && !mGrid->mLettingGo))
            return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// A closed editor is deleted later and sends its last events while half gone: the grid's key
// handling leaves it first.
void TQEGrid::Delegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    editor->removeEventFilter(mGrid);
    // Whatever let it go (a reset, its row taken away, a close), it is open no more.
    if (editor == mGrid->mEditor) {
        mGrid->mEditor = nullptr;
        mGrid->mEditorIndex = QPersistentModelIndex();
    }
    if (editor == mGrid->mParked) return;  // kept to stand in the new layout
    QStyledItemDelegate::destroyEditor(editor, index);
}

// The model refuses a text the field's rules refuse, after their message. A text nobody changed
// is not handed over: passing a cell by Tab or Enter leaves its field as it was (an empty choice
// would otherwise become the list's first entry).
void TQEGrid::Delegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e) return QStyledItemDelegate::setModelData(editor, model, index);
    if (!Changed(e)) return;
    // The hand-over never moves the cursor: its move would ask for the hand-over again.
    if (mGrid->mModel && index.row() != mGrid->mModel->CurrentRow()) return;
    if (!model->setData(index, e->text(), Qt::EditRole)) mGrid->mRefused = editor;
}

// What the cell showed as its editor opened, to tell a changed text from a passed one.
void TQEGrid::Delegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (editor == mGrid->mParked) return;  // its text is the user's, with its undo
    // The field told of the text the cell handed it: written back the same, it would cost the
    // cell its undo.
    if (auto* e = qobject_cast<QLineEdit*>(editor);
        e && e == mGrid->mEditor && e->text() == index.data(Qt::EditRole).toString())
        return;
    QStyledItemDelegate::setEditorData(editor, index);
    if (auto* e = qobject_cast<QLineEdit*>(editor)) e->setProperty(kShown, e->text());
}

bool TQEGrid::Delegate::Changed(const QLineEdit* e) {
    return e->isModified() || e->text() != e->property(kShown).toString();
}

bool TQEGrid::Delegate::Touched(const QLineEdit* e) {
    return Changed(e) || e->property(kTouched).toBool();
}

void TQEGrid::Delegate::Touch(QLineEdit* e) {
    e->setModified(true);
    e->setProperty(kTouched, true);
}

void TQEGrid::Delegate::Settled(QLineEdit* e) {
    e->setModified(false);
    e->setProperty(kShown, e->text());
    e->setProperty(kTouched, false);
}

bool TQEGrid::Delegate::TouchedMark(const QLineEdit* e) {
    return e->property(kTouched).toBool();
}

void TQEGrid::Delegate::SetMarks(QLineEdit* e, bool modified, bool touched) {
    e->setModified(modified);
    e->setProperty(kTouched, touched);
}

// The text as the data grids drew it: two pixels in from the cell's edge, clipped at the cell,
// never shortened with "…", so that the layout widths hold what they were made for.
void TQEGrid::Delegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QString text = o.text;
    o.text.clear();
    const QWidget* view = o.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, p, view);
    if (text.isEmpty()) return;
    const QPalette::ColorGroup group = !(o.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (o.state & QStyle::State_Active) ? QPalette::Normal
                                                                          : QPalette::Inactive;
    p->save();
    p->setClipRect(o.rect);
    p->setFont(o.font);
    p->setPen(o.palette.color(
        group, (o.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    const QRect room = o.rect.adjusted(2, 0, -2, 0);
    const int need = QFontMetrics(o.font).horizontalAdvance(text);
    if ((o.displayAlignment & Qt::AlignRight) && need > room.width() && room.width() > 0) {
        // A number is never cut: one that does not fit is drawn narrower, so that no leading
        // digit of an amount is lost.
        p->translate(room.left(), 0);
        p->scale(double(room.width()) / need, 1);
        p->drawText(QRect(0, room.top(), need, room.height()),
                    int(o.displayAlignment & Qt::AlignVertical_Mask) | Qt::AlignLeft |
                        Qt::TextSingleLine,
                    text);
    } else {
        p->drawText(room, int(o.displayAlignment) | Qt::TextSingleLine, text);
    }
    p->restore();
}

void TQEGrid::Delegate::initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(o, index);
    if (const GridColumn* c = column(index)) {
        if (c->color != clWindow) o->backgroundBrush = TColorToQColor(c->color);
        if (c->fontColor != clWindowText)
            o->palette.setColor(QPalette::Text, TColorToQColor(c->fontColor));
        if (c->bold) o->font.setBold(true);
    }
    if (mGrid->OnDrawColumnCell) mGrid->OnDrawColumnCell(*o, index);
}

const GridColumn* TQEGrid::Delegate::column(const QModelIndex& index) const {
    const int c = index.column();
    return c >= 0 && c < mGrid->ColumnCount() ? &mGrid->mColumns[size_t(c)] : nullptr;
}

// ---- in-place editor ----

// A new layout of the columns resets the model, which would close an open cell, and its losing
// the keyboard would hand its text over (a refusal said in the middle of the layout). The cell
// closes without a word instead and opens again in its field's new column as the user left it;
// only a field the new layout no longer edits takes the text first.
bool TQEGrid::putAsideOpenCell(const QString& field, OpenCell& cell) {
    QLineEdit* e = InplaceEditor();
    if (!e || !mEditorIndex.isValid() || field.isEmpty()) return false;
    cell.field = field;
    // The model still has the old columns, which the text goes to.
    const bool stays = editableColumn(field) >= 0;
    if (!stays) TakeEditorText();
    cell.row = mEditorIndex.row();
    cell.text = e->text();
    cell.changed = Delegate::Changed(e);
    cell.modified = e->isModified();
    cell.touched = Delegate::TouchedMark(e);
    cell.cursor = e->cursorPosition();
    cell.selStart = e->selectionStart();
    cell.selLength = e->selectionLength();
    // A dialog in front holds the keyboard for the window, whose own stays with the cell.
    cell.focus = e->hasFocus() || e->window()->focusWidget() == e;
    if (stays) mParked = e;
    QTableView::closeEditor(e, QAbstractItemDelegate::NoHint);
    return stays;
}

void TQEGrid::reopenOpenCell(const OpenCell& cell) {
    if (!mEditing || !mModel || mModel->CurrentRow() != cell.row) return;
    // The column the cursor kept, unless the field stands elsewhere (or twice) in the layout.
    const int current = SelectedIndex();
    const int column = editsField(current, cell.field) ? current : editableColumn(cell.field);
    if (column < 0 || cell.row >= model()->rowCount()) return;
    const QModelIndex at = model()->index(cell.row, column);
    if (currentIndex() != at) {
        const bool was = std::exchange(mFollowing, true);
        const ScopeExit restore([this, was] { mFollowing = was; });
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    }
    if (state() != EditingState && !openEditor(at)) return;
    QLineEdit* e = InplaceEditor();
    if (!e || QModelIndex(mEditorIndex) != at) return;
    if (e == mParked) {
        mParked = nullptr;  // its text, marks and undo came with it
    } else {
        if (cell.changed) e->setText(cell.text);
        Delegate::SetMarks(e, cell.modified, cell.touched);
    }
    if (cell.selLength > 0 && cell.cursor == cell.selStart)
        e->setSelection(cell.selStart + cell.selLength, -cell.selLength);
    else if (cell.selLength > 0)
        e->setSelection(cell.selStart, cell.selLength);
    else
        e->setCursorPosition(cell.cursor);
    if (cell.focus) e->setFocus();
}

bool TQEGrid::EditorMode() const {
    return mEditing && state() == EditingState && mEditor;
}

void TQEGrid::TakeKeyboard() {
    if (QLineEdit* e = InplaceEditor())
        e->setFocus();
    else
        setFocus();
}

bool TQEGrid::TakeEditorText() {
    // A notice that the hand-over causes itself (its post, a handler's move) asks for nothing,
    // whichever way the text is going: here, or by the commit of a key that moves on.
    if (mTaking || mCommitting) return true;
    QLineEdit* e = InplaceEditor();
    if (!e || !mEditorIndex.isValid() || !mModel) return true;
    if (mEditorIndex.row() != mModel->CurrentRow()) {
        dropEditor();
        return true;
    }
    if (!Delegate::Changed(e)) return true;
    mTaking = true;
    const ScopeExit taken([this] { mTaking = false; });
    const QSignalBlocker once(itemDelegate());
    if (!mModel->setData(mEditorIndex, e->text())) {
        e->selectAll();
        return false;
    }
    Delegate::Settled(e);
    return true;
}

bool TQEGrid::ChooseValue(const QString& field, const QString& text) {
    QLineEdit* e = InplaceEditor();
    if (e && mEditorIndex.isValid() && mEditorIndex.column() < ColumnCount() &&
        mColumns[size_t(mEditorIndex.column())].field.compare(field, Qt::CaseInsensitive) == 0) {
        e->setText(text);
        Delegate::Touch(e);
        return TakeEditorText();
    }
    if (!mModel || !mModel->GetTable().Active()) return false;
    return runGuarded([&] {
        db::Table& t = mModel->GetTable();
        if (!t.Editing()) t.Edit();
        t.FieldByName(field).SetText(text);
    });
}

bool TQEGrid::CommitEditor() {
    if (!EditorMode()) return true;
    const QPointer<QLineEdit> editor = mEditor;
    mRefused = nullptr;
    commitData(editor);
    const bool refused = editor && mRefused == editor;
    // What the text started (a set replacing its line) may have closed the editor already.
    if (editor && editor == mEditor) closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !refused;
}

// A grid that opens its cells as they are entered keeps one open, on a row in editing or browsed:
// the cell the cursor stands on, its text selected as when entered.
void TQEGrid::keepRowsCellOpen() {
    const QModelIndex i = currentIndex();
    if (!mModel || mModel->Reshaping() || !mModel->GetTable().Active() || !opensByItself(i))
        return;
    openEditor(i);
}

void TQEGrid::showEditorLater() {
    if (std::exchange(mShowLater, true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mShowLater = false;
            showEditorAgain();
        },
        Qt::QueuedConnection);
}

void TQEGrid::showEditorAgain() {
    const QModelIndex i = currentIndex();
    if (!mModel || mModel->Reshaping() || !mModel->GetTable().Active() || !opensByItself(i) ||
        i.row() != mModel->CurrentRow() || QApplication::focusWidget() != this)
        return;
    openEditor(i);
}

bool TQEGrid::opensByItself(const QModelIndex& i) const {
    return mAlwaysShowEditor && mEditing && !mFollowing && i.isValid() &&
           state() != EditingState && (model()->flags(i) & Qt::ItemIsEditable);
}

void TQEGrid::dropEditor() {
    if (mEditor)
        QTableView::closeEditor(mEditor, QAbstractItemDelegate::NoHint);
    else if (state() == EditingState)
        setState(NoState);  // its editor was let go with its row
}

void TQEGrid::dropStaleEditor() {
    if (!mModel) return;
    if (mEditor && mEditorIndex.isValid() && mEditorIndex.row() == mModel->CurrentRow()) return;
    dropEditor();
}

// A message box shown by the field's rules takes the focus from the editor, and the editor's
// losing it would hand the same text over once more and close it: one commit at a time. A
// table closed under the editor (its model reset hands the focus to the grid) takes nothing.
void TQEGrid::commitData(QWidget* editor) {
    // Enter's commit comes after its key, queued: the editor may have closed meanwhile.
    if (!editor || editor != mEditor) return;
    if (mCommitting || (mModel && !mModel->GetTable().Active())) return;
    mCommitting = true;
    mCommitted = editor;
    const ScopeExit done([this] {
        mCommitting = false;
        mCommitted = nullptr;
    });
    QTableView::commitData(editor);
}

// A refused text stays in its editor, on its cell, selected for correction; the cursor does
// not move on.
void TQEGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (mCommitting && editor == mCommitted) return;
    // Let go already (its row was replaced while it committed).
    if (!editor || editor != mEditor) return;
    if (editor && editor == mRefused) {
        mRefused = nullptr;
        keepRefused();
        return;
    }
    if (hint != QAbstractItemDelegate::EditNextItem &&
        hint != QAbstractItemDelegate::EditPreviousItem) {
        const QModelIndex at = mEditorIndex;
        QTableView::closeEditor(editor, hint);
        // The row went into editing with the first typed change; with the text taken back
        // (Esc) and nothing else changed, it is browsed again, so that Down still appends.
        if (hint == QAbstractItemDelegate::RevertModelCache && mModel &&
            mModel->GetTable().State() == db::DataSetState::Edit && !mModel->GetTable().Modified())
            runGuarded([this] { mModel->GetTable().Cancel(); });
        // Enter or Esc in the cell itself, the cursor staying there.
        if (hint != QAbstractItemDelegate::NoHint && at == currentIndex()) keepRowsCellOpen();
        return;
    }
    // Tab and Backtab move on as the view does.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    moveToCell(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious);
}

bool TQEGrid::PostPendingRow() {
    // While a refusal is brought to front, a page change that would post the row again posts
    // nothing: the refusal is being shown.
    if (mShowingRefusal) return false;
    if (!mModel || !mModel->GetTable().Active()) return true;
    if (QLineEdit* e = InplaceEditor(); e && Delegate::Changed(e) && !CommitEditor()) {
        showRefused();
        return false;
    }
    db::Table& t = mModel->GetTable();
    if (!t.Editing()) return true;
    if (t.State() == db::DataSetState::Insert && !t.Modified()) {
        cancelRow();
        return true;
    }
    mRefusedColumn = -1;
    try {
        t.Post();
        return true;
    } catch (...) {
        showRefused();
        reportCurrentException();
        return false;
    }
}

// A refusal of a post from outside the grid stands beside its row: the pages around the grid
// turn to it and the editor stands on the refused field, its text selected.
void TQEGrid::showRefused() {
    const bool was = std::exchange(mShowingRefusal, true);
    const ScopeExit restore([this, was] { mShowingRefusal = was; });
    ShowPagesOf(this);
    if (mModel && mModel->GetTable().Editing()) reopenEditor();
    if (!isVisible()) return;
    if (QLineEdit* e = InplaceEditor())
        KeepRefused(e);
    else
        setFocus();
}

void TQEGrid::keepRefused() {
    if (!mEditor) return;
    if (mEditorIndex.isValid() && currentIndex() != mEditorIndex) {
        const bool was = std::exchange(mFollowing, true);
        selectionModel()->setCurrentIndex(mEditorIndex, QItemSelectionModel::ClearAndSelect);
        mFollowing = was;
    }
    mEditor->selectAll();
    if (isVisible()) mEditor->setFocus();
}

void TQEGrid::SetEditorColor(const QColor& color) {
    mEditorColor = color;
    if (!mEditor) return;
    QPalette p = mEditor->palette();
    p.setColor(QPalette::Base, color);
    mEditor->setPalette(p);
    mEditor->setAutoFillBackground(true);
}

void TQEGrid::CopyToClipBoard() {
    if (QLineEdit* e = InplaceEditor()) e->copy();
}
void TQEGrid::CutToClipBoard() {
    if (QLineEdit* e = InplaceEditor()) e->cut();
}
void TQEGrid::PasteFromClipboard() {
    if (QLineEdit* e = InplaceEditor()) PasteInto(e);
}
void TQEGrid::Undo() {
    if (QLineEdit* e = InplaceEditor()) UndoIn(e);
}
bool TQEGrid::CanUndo() const {
    const QLineEdit* e = InplaceEditor();
    return e && e->isUndoAvailable();
}
void TQEGrid::ClearSelection() {
    if (QLineEdit* e = InplaceEditor(); e && e->hasSelectedText()) e->del();
}
void TQEGrid::SelectAll() {
    if (QLineEdit* e = InplaceEditor()) e->selectAll();
}
int TQEGrid::SelLength() const {
    const QLineEdit* e = InplaceEditor();
    return e ? int(e->selectedText().size()) : -1;
}

// A typed character never moves the cursor to a row whose text begins with it: in browsing it
// does nothing, and a cell that takes no typing keeps the cursor where it is.
void TQEGrid::keyboardSearch(const QString&) {}

// The view's public edit would report a cell it may not edit as a failure on the console;
// the grid's own openings ask this way, and a refused cell simply stays closed.
bool TQEGrid::openEditor(const QModelIndex& index) {
    return edit(index, AllEditTriggers, nullptr);
}

bool TQEGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!mEditing || mRelayout) return false;
    // The in-place editor stands only on the model's current row: a cell of another row would
    // hand its text to a row the cursor is not on.
    if (mModel && index.row() != mModel->CurrentRow()) return false;
    // The in-place editor stands only on the current cell. Tab or Enter in an editor moves on
    // and then opens the next cell; when a column handler has sent the cursor back (a refused
    // code), that cell is no longer current and the typing must not land there.
    if (index != currentIndex()) return false;
    // A character typed on a cell whose editor is closed (Esc took it away) replaces the
    // cell's text, as it would in an editor standing with its text selected: appended to a
    // code, it would make another code.
    auto* typed = trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress &&
                          state() != EditingState
                      ? static_cast<QKeyEvent*>(event)
                      : nullptr;
    if (!QTableView::edit(index, trigger, typed ? nullptr : event)) return false;
    if (typed && mEditor) {
        mEditor->selectAll();
        QCoreApplication::sendEvent(mEditor, typed);
    }
    // Installed after the delegate's own filter, so the grid's key handlers see the keys of
    // the editor first.
    if (mEditor) {
        mEditor->removeEventFilter(this);
        mEditor->installEventFilter(this);
    }
    return true;
}

}  // namespace qe
