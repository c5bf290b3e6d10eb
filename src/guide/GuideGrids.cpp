/*
 * Provides two views for choosing a row: PanelGrid shows rows as framed panels that flow down and
 * then into the next column, ItemGrid shows a table whose columns can be moved, sized and hidden.
 * Both report row changes, choosing and Escape through optional callbacks, and in both the wheel
 * moves the current row instead of scrolling. PanelGrid derives its cell size in relayout, and
 * PanelDelegate paints into that cell. ItemGrid turns its header state into a list of column
 * layouts and back, and signals when a left mouse release may have changed it.
 */
#include "guide/GuideGrids.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include "widgets/Teardown.h"

namespace qe {

// Paints one row as a panel: a frame, the code right-aligned, the name beside it and, in two-line
// mode, a second name below. Measures and colours are asked of the grid at each paint, so nothing
// here needs updating when they change. The grid is also the parent, which keeps the raw pointer
// valid for the delegate's life.
class PanelDelegate : public QStyledItemDelegate {
  public:
    explicit PanelDelegate(PanelGrid* grid) : QStyledItemDelegate(grid), mGrid(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The current panel is marked by its text colour alone, so the grid must repaint when the
        // current row changes.
        const bool current = mGrid->currentIndex().row() == index.row();
        const QRect r = option.rect.adjusted(1, 1, -1, -1);
        p->save();
        p->setPen(mGrid->palette().color(QPalette::Dark));
        // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's width
        // and height, hence the reduction by one. In a cell 100 wide, r spans 1 to 98 and the
        // frame stays within it.
        p->drawRect(r.adjusted(0, 0, -1, -1));
        p->setPen(current ? mGrid->SelectColor : mGrid->FontColor);
        const int line = mGrid->LineHeight();
        const int codeW = mGrid->CodeWidth();
        const QRect code(r.left() + 2, r.top(), codeW, line);
        const int nameLeft = code.right() + 8;
        // With r spanning 1 to 98 and a code width of 40, the code covers 3 to 42, the name starts
        // at 50 and gets 48 pixels. In a cell too narrow for that the width becomes 0, not
        // negative.
        const QRect name(nameLeft, r.top(), std::max(0, r.right() - nameLeft), line);
        auto text = [&](int column) { return index.siblingAtColumn(column).data().toString(); };
        p->drawText(code, Qt::AlignRight | Qt::AlignVCenter, text(0));
        p->drawText(name, Qt::AlignLeft | Qt::AlignVCenter, text(1));
        if (mGrid->TwoLines())
            p->drawText(name.translated(0, line - 2), Qt::AlignLeft | Qt::AlignVCenter, text(2));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return mGrid->gridSize();
    }

  private:
    PanelGrid* mGrid;
};

PanelGrid::PanelGrid(QWidget* parent) : QListView(parent) {
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    // Panels fill a column from top to bottom and then start the next one, so the view grows
    // sideways; that is why only the horizontal scroll bar may appear.
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new PanelDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void PanelGrid::SetColCount(int count) {
    // The lower bound of 1 also protects the division in relayout, as it does for the row count.
    mColCount = std::clamp(count, 1, 5);
    relayout();
}

// The count holds only until the next resize, which works it out again from the height.
void PanelGrid::SetRowCount(int count) {
    mRowCount = std::max(1, count);
    relayout();
}

void PanelGrid::SetCodeWidth(int width) {
    mCodeWidth = std::max(1, width);
    // The code width is used in painting but not for the cell size, so a repaint is enough.
    viewport()->update();
}

void PanelGrid::SetTwoLines(bool on) {
    mTwoLines = on;
    relayout();
}

int PanelGrid::LineHeight() const {
    return fontMetrics().height() + 2;
}

int PanelGrid::CurrentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void PanelGrid::SetCurrentRow(int row) {
    if (!model() || row < 0 || row >= model()->rowCount()) return;
    const QModelIndex i = model()->index(row, 0);
    if (currentIndex() != i) setCurrentIndex(i);
    // Also done when the row is already current, to bring it back into view.
    scrollTo(i);
}

// Shares the viewport out among the columns and rows. For 300 by 200 pixels, 3 columns, 4 rows and
// a panel height of 40, a cell is 100 by 50. The minimum sizes make the panels overflow and scroll
// rather than become unreadable.
void PanelGrid::relayout() {
    const int w = std::max(20, viewport()->width() / mColCount);
    const int h = std::max(PanelHeight(), viewport()->height() / mRowCount);
    setGridSize(QSize(w, h));
    viewport()->update();
}

void PanelGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // As many panel rows as whole lines fit; one while the grid is too low for any.
    const int h = viewport()->height();
    // A height of 205 with panels of 40 gives 5 rows, which relayout then stretches to 41 pixels
    // each.
    mRowCount = h <= 20 ? 1 : std::max(1, h / PanelHeight());
    relayout();
}

void PanelGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    // The whole viewport is repainted because both the old and the new panel change their colour.
    viewport()->update();
    if (OnRowChanged && current.isValid()) OnRowChanged(current.row());
}

void PanelGrid::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Escape and Enter end here whether or not a callback is set; the event stays accepted, so
        // the surrounding dialog does not get the key.
        case Qt::Key_Escape:
            if (OnEscape) OnEscape();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (OnChoose) OnChoose();
            return;
        default:
            break;
    }
    // Typing in the guide does nothing; only the moving keys move.
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) return;
    QListView::keyPressEvent(event);
}

void PanelGrid::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (!model() || model()->rowCount() == 0) return;
    const int step = event->angleDelta().y() < 0 ? 1 : -1;
    // Each wheel event moves by one row, however large its delta. Without a current row the start
    // is -1, so turning either way lands on row 0.
    SetCurrentRow(std::clamp(CurrentRow() + step, 0, model()->rowCount() - 1));
}

void PanelGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (OnChoose) OnChoose();
}

ItemGrid::ItemGrid(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    // Mouse events over the titles go to the header's viewport, not to the table, so eventFilter
    // has to catch the release there.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (OnTitleClick) OnTitleClick(logical);
    });
}

// Lists the columns in their visible order, as ApplyLayout expects them. A hidden section reports
// size 0, so its width comes from mHiddenWidths or, if none was kept, from the column definition.
std::vector<GridColumnLayout> ItemGrid::Layout() const {
    std::vector<GridColumnLayout> out;
    if (!model()) return out;
    const QHeaderView* h = horizontalHeader();
    const auto& defs = ItemColumns();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (logical < 0 || logical >= int(defs.size())) continue;
        const bool shown = !h->isSectionHidden(logical);
        out.push_back({defs[size_t(logical)].field, shown,
                       shown                                    ? h->sectionSize(logical)
                       : size_t(logical) < mHiddenWidths.size() ? mHiddenWidths[size_t(logical)]
                                                                : defs[size_t(logical)].width});
    }
    return out;
}

void ItemGrid::ApplyLayout(const std::vector<GridColumnLayout>& columns) {
    QHeaderView* h = horizontalHeader();
    const auto& defs = ItemColumns();
    // Advances only for columns that are found, so unknown names leave no gap. With columns A, B,
    // C and a layout of C, A the result is C, A, B: columns the layout lacks end up behind.
    int visual = 0;
    for (const auto& c : columns) {
        int logical = -1;
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].field.compare(c.field, Qt::CaseInsensitive) == 0) logical = int(i);
        if (logical < 0 || logical >= h->count()) continue;
        h->moveSection(h->visualIndex(logical), visual++);
        h->resizeSection(logical, ClampColumnWidth(c.width));
        h->setSectionHidden(logical, !c.visible);
        if (mHiddenWidths.size() < defs.size()) mHiddenWidths.resize(defs.size(), 50);
        // Kept for Layout, which could not read the width back from a section that is hidden.
        mHiddenWidths[size_t(logical)] = ClampColumnWidth(c.width);
    }
}

int ItemGrid::CurrentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void ItemGrid::SetCurrentRow(int row) {
    if (!model() || row < 0 || row >= model()->rowCount()) return;
    // The title at the far left may belong to any column once the user has moved them; its logical
    // index is used so that scrolling goes there. Without columns the header returns -1, which
    // becomes 0.
    const int column = std::max(0, horizontalHeader()->logicalIndex(0));
    const QModelIndex i = model()->index(row, column);
    // Only rows are compared, so the current cell keeps its column when the row is already right.
    if (currentIndex().row() != row) setCurrentIndex(i);
    scrollTo(i);
}

void ItemGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moving sideways changes the current cell but not the row, and is not reported.
    if (OnRowChanged && current.isValid() && current.row() != previous.row())
        OnRowChanged(current.row());
}

void ItemGrid::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            if (OnEscape) OnEscape();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (OnChoose) OnChoose();
            return;
        default:
            QTableView::keyPressEvent(event);
    }
}

void ItemGrid::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (!model() || model()->rowCount() == 0) return;
    const int step = event->angleDelta().y() < 0 ? 1 : -1;
    SetCurrentRow(std::clamp(CurrentRow() + step, 0, model()->rowCount() - 1));
}

void ItemGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (OnChoose) OnChoose();
}

void ItemGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && OnLayoutMouseUp) OnLayoutMouseUp();
}

ItemGrid::~ItemGrid() {
    // The header and its viewport, which this object filters, are destroyed later by the base
    // classes, when the ItemGrid part is already gone.
    DetachFromEvents(this);
}

bool ItemGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && OnLayoutMouseUp) {
        // After the header has finished its own move or resize.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Tested again because the callback may have been cleared before the queued call
                // runs. With the grid as context, the call is dropped if the grid is destroyed
                // first.
                if (OnLayoutMouseUp) OnLayoutMouseUp();
            },
            Qt::QueuedConnection);
    }
    // The release is only observed and passed on, so the header still completes its own handling.
    return QTableView::eventFilter(watched, event);
}

}  // namespace qe
