// A grid's cell as a user works in it: entered with its editor open, and a text pasted over it.
#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "support/UserKeys.h"
#include "widgets/QEGrid.h"

namespace qe::test {

using namespace Qt::Literals::StringLiterals;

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

// A text cell of a grid that shows its editor always, typed on after each ✓ as a user goes on:
// clicked, End, a letter and ✓, twice. After the post the cell stands open again with the
// keyboard; the second click, on that current cell two pixels in from its left edge, puts the
// caret before the text. `stored` reads the field from the row as its file holds it.
inline void TypeOnAfterEachPost(TQEGrid* grid, int row, const QString& field,
                                QAbstractButton* post, const std::function<QString()>& stored) {
    const QString start = stored();
    const QModelIndex cell = grid->model()->index(row, grid->FindColumn(field));
    ClickCell(grid, row, field);
    pressKey(Qt::Key_End);
    typeHere(u"a"_s);
    clickOn(post);
    EXPECT_EQ(stored(), start + u"a"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->EditorIndex() == cell; }))
        << "no cell open after the post";
    EXPECT_TRUE(grid->InplaceEditor() &&
                QApplication::focusWidget() == grid->InplaceEditor());
    ClickCell(grid, row, field, 2);
    QLineEdit* e = grid->InplaceEditor();
    ASSERT_TRUE(e) << "the click opened no cell";
    EXPECT_EQ(grid->EditorIndex(), cell);
    EXPECT_EQ(QApplication::focusWidget(), e);
    EXPECT_EQ(e->cursorPosition(), 0);
    EXPECT_FALSE(e->hasSelectedText());
    pressKey(Qt::Key_End);
    typeHere(u"b"_s);
    clickOn(post);
    EXPECT_EQ(stored(), start + u"ab"_s);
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
