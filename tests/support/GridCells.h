// A grid's cell as a user works in it: entered with its editor open, and a text pasted over it.
#pragma once
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "support/UserKeys.h"
#include "widgets/QEGrid.h"

namespace qe::test {

// Enters the cell of the row and field and opens its editor; null when the cell opens none.
inline QLineEdit* OpenCell(TQEGrid* grid, int row, const QString& field) {
    grid->setCurrentIndex(grid->model()->index(row, grid->FindColumn(field)));
    if (!grid->InplaceEditor()) grid->edit(grid->currentIndex());
    return grid->InplaceEditor();
}

// A click on the cell of the row and field as on a screen: `x` pixels in from its left edge, or
// on its centre when x is negative.
inline void ClickCell(TQEGrid* grid, int row, const QString& field, int x = -1) {
    const QRect cell = grid->visualRect(grid->model()->index(row, grid->FindColumn(field)));
    clickOn(grid->viewport(), x < 0 ? cell.center() : QPoint(cell.left() + x, cell.center().y()));
}

// Pastes text over the whole text of the open cell; what the cell then holds.
inline QString PasteOverCell(TQEGrid* grid, const QString& text) {
    QLineEdit* e = grid->InplaceEditor();
    if (!e) return {};
    e->selectAll();
    QApplication::clipboard()->setText(text);
    grid->PasteFromClipboard();
    return e->text();
}

}  // namespace qe::test
