/*
 * Moves a list's selected entries as one block, closing any gaps between them. Both moves take the
 * entries out, look up the anchor's row again and let putBack insert them in their old order. The
 * widget moves nothing itself: it passes a drop's target to OnDropOn.
 */
#include "widgets/BlockList.h"

#include <QDropEvent>
#include <vector>

namespace qe {

namespace {

// Taking an item out loses its selection, hence the second loop. NoUpdate makes the first entry
// current without disturbing that selection. moving must not be empty when current is set.
void putBack(QListWidget& list, const std::vector<QListWidgetItem*>& moving, int at, bool current) {
    for (QListWidgetItem* item : moving) list.insertItem(at++, item);
    for (QListWidgetItem* item : moving) item->setSelected(true);
    if (current) list.setCurrentItem(moving.front(), QItemSelectionModel::NoUpdate);
}

}  // namespace

bool MoveSelectedBlock(QListWidget& list, bool up) {
    std::vector<int> rows;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected()) rows.push_back(i);
    if (rows.empty()) return false;
    QListWidgetItem* anchor = nullptr;  // the block goes above (up) or below (down) it
    if (up) {
        if (rows.front() == 0) return false;
        anchor = list.item(rows.front() - 1);
    } else {
        if (rows.back() == list.count() - 1) return false;
        // With rows 1 and 3 of five selected, the anchor is row 2, and the order becomes 0, 2, 1,
        // 3, 4.
        for (int i = rows.front() + 1; i < list.count() && !anchor; ++i)
            if (!list.item(i)->isSelected()) anchor = list.item(i);
        if (!anchor) return false;
    }
    std::vector<QListWidgetItem*> moving;
    // Taking from the bottom up keeps the remaining row numbers valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) moving.insert(moving.begin(), list.takeItem(*it));
    putBack(list, moving, list.row(anchor) + (up ? 0 : 1), true);
    return true;
}

bool DropSelectedBlockOn(QListWidget& list, QListWidgetItem* target) {
    if (!target || target->isSelected()) return false;
    std::vector<QListWidgetItem*> moving;
    int first = -1;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected()) {
            if (first < 0) first = i;
            moving.push_back(list.item(i));
        }
    if (moving.empty()) return false;
    // Must be decided before the entries are taken out, since that shifts the target's row.
    const bool upwards = list.row(target) < first;
    for (QListWidgetItem* item : moving) list.takeItem(list.row(item));
    putBack(list, moving, list.row(target) + (upwards ? 0 : 1), false);
    return true;
}

TBlockList::TBlockList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(true);  // the marker frames the entry under the pointer
}

void TBlockList::dropEvent(QDropEvent* event) {
    if (event->source() != this) return;
    QListWidgetItem* target = itemAt(event->position().toPoint());
    // The view's own drag code clears or removes the selected entries when a drag ends as a move.
    event->setDropAction(Qt::IgnoreAction);  // the owner moves the entries itself
    event->accept();
    if (OnDropOn) OnDropOn(target);
}

}  // namespace qe
