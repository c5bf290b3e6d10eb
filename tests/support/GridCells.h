// A grid's cell as a user works in it: entered with its editor open, and a text pasted over it.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "support/UserKeys.h"
#include "widgets/DBNavigator.h"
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

// A text cell of a grid that shows its editor always, typed on after each command of its
// navigator as a user goes on: clicked, End and a letter, then ✓, ✕ and ✓. Each click, on
// another cell or on the current one after ✓, is two pixels in from the cell's left edge and opens
// the cell with the caret before its text; after ✓ and ✕ the cell stands open again with the
// keyboard, ✕ having taken back what was typed. `stored` reads the field from the row as its file
// holds it.
inline void TypeOnAfterEachPost(TQEGrid* grid, int row, const QString& field,
                                TDBNavigator* navigator, const std::function<QString()>& stored) {
    const QString start = stored();
    const QModelIndex cell = grid->model()->index(row, grid->FindColumn(field));
    const auto typeAfter = [&](const char* what, const QString& text, bool click) {
        SCOPED_TRACE(what);
        if (click) {
            ClickCell(grid, row, field, 2);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return grid->EditorIndex() == cell; }))
                << "no cell open";
        }
        QLineEdit* e = grid->InplaceEditor();
        ASSERT_TRUE(e) << "no cell open";
        EXPECT_EQ(grid->EditorIndex(), cell);
        EXPECT_EQ(QApplication::focusWidget(), e);
        if (click) {
            EXPECT_EQ(e->cursorPosition(), 0);
            EXPECT_FALSE(e->hasSelectedText());
        }
        pressKey(Qt::Key_End);
        typeHere(text);
        EXPECT_EQ(e->text(), stored() + text);
    };
    ASSERT_NE(grid->currentIndex(), cell) << "the cell is to be clicked from another";
    typeAfter("a click on the cell", u"a"_s, true);
    clickOn(navigator->Button(NavBtn::Post));
    EXPECT_EQ(stored(), start + u"a"_s);
    typeAfter("a click on the cell after ✓", u"b"_s, true);
    clickOn(navigator->Button(NavBtn::Cancel));
    EXPECT_EQ(stored(), start + u"a"_s);
    typeAfter("✕", u"b"_s, false);
    clickOn(navigator->Button(NavBtn::Post));
    EXPECT_EQ(stored(), start + u"ab"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->EditorIndex() == cell; }))
        << "no cell open after the last ✓";
    EXPECT_TRUE(grid->InplaceEditor() && QApplication::focusWidget() == grid->InplaceEditor());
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
