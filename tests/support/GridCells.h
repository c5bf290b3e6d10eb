// A grid's cell as a user works in it: entered with its editor open, and a text pasted over it.
#pragma once
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "widgets/QEGrid.h"

namespace qe::test {

// Enters the cell of the row and field and opens its editor; null when the cell opens none.
inline QLineEdit* OpenCell(TQEGrid* grid, int row, const QString& field) {
    grid->setCurrentIndex(grid->model()->index(row, grid->FindColumn(field)));
    if (!grid->InplaceEditor()) grid->edit(grid->currentIndex());
    return grid->InplaceEditor();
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
