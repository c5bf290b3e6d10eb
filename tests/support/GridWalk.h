// The rules a data grid keeps after any step of a random walk (support/RandomWalk.h), shared by
// the walks over the estimate's line grid and the master grids: an open cell is the grid's own and
// stands on the cursor's row with the keyboard, and what was typed into it is what its row holds
// once the cell is left, unless the program said why not.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "db/Table.h"
#include "db/TableModel.h"
#include "support/RandomWalk.h"
#include "support/UserKeys.h"
#include "widgets/QEGrid.h"

namespace qe::test {

using namespace Qt::Literals::StringLiterals;

// The value of a sum, difference, product or quotient of decimal numbers with brackets, as a
// number cell takes a formula; nothing for any other text.
class Formula {
  public:
    static std::optional<double> Value(const QString& text) {
        Formula f(text);
        const std::optional<double> v = f.sum();
        return v && f.mAt == f.mText.size() ? v : std::nullopt;
    }

  private:
    explicit Formula(const QString& text) : mText(text) {}
    bool take(QChar c) {
        if (mAt < mText.size() && mText[mAt] == c) return ++mAt, true;
        return false;
    }
    std::optional<double> sum() {
        std::optional<double> v = product();
        while (v)
            if (take(u'+')) {
                const auto r = product();
                v = r ? std::optional(*v + *r) : std::nullopt;
            } else if (take(u'-')) {
                const auto r = product();
                v = r ? std::optional(*v - *r) : std::nullopt;
            } else {
                break;
            }
        return v;
    }
    std::optional<double> product() {
        std::optional<double> v = factor();
        while (v)
            if (take(u'*')) {
                const auto r = factor();
                v = r ? std::optional(*v * *r) : std::nullopt;
            } else if (take(u'/')) {
                const auto r = factor();
                v = r && *r != 0 ? std::optional(*v / *r) : std::nullopt;
            } else {
                break;
            }
        return v;
    }
    std::optional<double> factor() {
        if (take(u'-')) {
            const auto v = factor();
            return v ? std::optional(-*v) : std::nullopt;
        }
        if (take(u'(')) {
            const auto v = sum();
            return v && take(u')') ? v : std::nullopt;
        }
        const qsizetype start = mAt;
        while (mAt < mText.size() && (mText[mAt].isDigit() || mText[mAt] == u'.')) ++mAt;
        bool ok = false;
        const double v = mText.mid(start, mAt - start).toDouble(&ok);
        return ok ? std::optional(v) : std::nullopt;
    }

    QString mText;
    qsizetype mAt = 0;
};

// A stored text as the typed one shows it: numbers (and a formula's value) compare as numbers.
inline bool SameAsTyped(const QString& stored, const QString& typed) {
    if (stored == typed) return true;
    // A number field left empty holds zero.
    const std::optional<double> want =
        typed.trimmed().isEmpty() ? std::optional<double>(0) : Formula::Value(typed);
    bool ok = false;
    const QString text = stored.trimmed();
    const double have = text.toDouble(&ok);
    if (!want || !ok) return false;
    // The field keeps as many decimals as it shows: the value rounded to them, from the currency
    // value (four decimals) it is worked out as.
    const qsizetype point = text.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(text.size() - point - 1);
    return std::abs(have - *want) <= 0.5 * std::pow(10.0, -decimals) + 0.5e-4 + 1e-9;
}

// The open cell is the grid's own, on the model's current row, and a grid with an open cell
// does not hold the keyboard itself, where typed keys would miss the cell. A grid that browses
// its rows shows no line edit at all.
inline QStringList CheckOpenCell(const TQEGrid& grid) {
    QStringList out;
    QLineEdit* editor = grid.InplaceEditor();
    for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (e != editor && e->isVisibleTo(grid.viewport()))
            out << (grid.Editing()
                        ? u"a line edit stands open in the grid that is not its open cell"_s
                        : u"the grid browses its rows with a line edit open in it"_s);
    if (!editor || !editor->isVisibleTo(grid.viewport())) return out;
    const int row = grid.indexAt(editor->geometry().center()).row();
    const int current = grid.Model()->CurrentRow();
    if (row != current)
        out << u"the open cell stands on row %1, the model's current row is %2"_s.arg(row).arg(
            current);
    if (row != grid.currentIndex().row())
        out << u"the open cell stands on row %1, the grid's cursor on row %2"_s.arg(row).arg(
            grid.currentIndex().row());
    if (QApplication::focusWidget() == &grid && grid.isVisible())
        out << u"the grid holds the keyboard while its cell is open"_s;
    return out;
}

// Where a click on a cell went: the cell, and the point in the grid's viewport.
struct CellClick {
    QPersistentModelIndex cell;
    QPoint at;
};

// A dialog answered by a click on its button, the keyboard then going back to `back` as a modal
// run on a display leaves it: the dialog's result, -1 while it stays up.
inline int AnswerByClick(QDialog& d, QPushButton* button, QWidget* back) {
    if (!clickKeyboardInto(button)) return QDialog::Rejected;
    clickOn(button);
    const int result = d.isVisible() ? -1 : d.result();
    back->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(back));
    return result;
}

// A dialog run modally in a loop of its own, as the program's own run does, `answer` acting on
// it from inside that loop once it is shown: what the program let go before the dialog (an
// editor it closed) stays until the dialog is over. A dialog the answer left up is cancelled.
inline int RunModalAnswered(QDialog& d, const std::function<void()>& answer) {
    QTimer::singleShot(0, &d, [&d, &answer] {
        answer();
        if (d.isVisible()) {
            ADD_FAILURE() << "the answer left the dialog " << d.windowTitle().toStdString();
            d.reject();
        }
    });
    return d.exec();
}

// A click on one of the grid's cells shown on the screen; the cell clicked, for the step's name.
inline QString ClickAShownCell(TQEGrid& g, WalkRng& rng, CellClick* clicked = nullptr) {
    std::vector<QModelIndex> cells;
    const QRect shown = g.viewport()->rect();
    for (int r = 0; r < g.model()->rowCount(); ++r)
        for (int c = 0; c < g.model()->columnCount(); ++c) {
            const QModelIndex i = g.model()->index(r, c);
            if (!g.isColumnHidden(c) && shown.contains(g.visualRect(i).center()))
                cells.push_back(i);
        }
    if (cells.empty()) return u"(no cell shown)"_s;
    const QModelIndex cell = OneOf(rng, cells);
    const QPoint at = g.visualRect(cell).center();
    if (clicked) *clicked = {cell, at};
    clickOn(g.viewport(), at);
    return u"row %1 %2"_s.arg(cell.row()).arg(g.Columns()[size_t(cell.column())].field);
}

// The grid as the rules see it, for a failure's report.
inline QString DescribeGrid(const TQEGrid& grid) {
    db::Table& t = grid.Model()->GetTable();
    const QLineEdit* editor = grid.InplaceEditor();
    const QWidget* focus = QApplication::focusWidget();
    const char* states[] = {"inactive", "browsed", "edited", "inserted"};
    return u"the grid %1 on row %2 (the model's %3) in %4, cell %5, row %6, keyboard in %7"_s
        .arg(grid.Editing() ? u"edits"_s : u"browses"_s)
        .arg(grid.currentIndex().row())
        .arg(grid.Model()->CurrentRow())
        .arg(grid.SelectedField().isEmpty() ? u"no column"_s : grid.SelectedField())
        .arg(editor ? u"open '"_s + editor->text() + u"'"_s : u"closed"_s)
        .arg(QString::fromLatin1(states[std::clamp(int(t.State()), 0, 3)]))
        .arg(QString::fromLatin1(focus ? focus->metaObject()->className() : "nothing"));
}

// Whether the grid's current cell takes keys: the grid edits, and the cell is editable.
inline bool EditableCell(const TQEGrid& grid) {
    const QModelIndex i = grid.currentIndex();
    return grid.Editing() && i.isValid() && (grid.model()->flags(i) & Qt::ItemIsEditable);
}

// Whether the keyboard is in the grid or its open cell.
inline bool GridHasKeyboard(const TQEGrid& grid) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == &grid || grid.isAncestorOf(focus));
}

// A grid whose cells open as soon as they are entered has its cell open while its row is in
// editing and the grid has the keyboard; one whose editor is always shown (a master grid's) also
// while its row is browsed: after every post and move, and as its screen opens.
inline QStringList CheckAlwaysOpenCell(const TQEGrid& grid, bool alwaysShown = false) {
    const bool editing = grid.Model()->GetTable().Editing();
    if (!grid.AlwaysShowEditor() || !EditableCell(grid) || grid.InplaceEditor() ||
        !(editing || alwaysShown) || !GridHasKeyboard(grid))
        return {};
    return {u"the row is %1 and no cell of the grid is open"_s.arg(editing ? u"in editing"_s
                                                                           : u"browsed"_s)};
}

// After keys typed onto an editable cell of a grid that edits: the cell is open and has them.
inline QStringList CheckTypedIntoCell(const TQEGrid& grid) {
    QLineEdit* editor = grid.InplaceEditor();
    if (!editor) return {u"keys were typed onto an editable cell and no cell is open"_s};
    if (QApplication::focusWidget() != editor)
        return {u"keys were typed into the open cell and the keyboard is elsewhere (%1)"_s.arg(
            QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing")};
    return {};
}

// What was typed into a grid's open cell, followed until the cell is left: then the row, in
// editing or posted, holds the typed text in the cell's field, unless a box said why not or a
// take-back (Esc, undo, a deletion) dropped it. Texts that are looked up (a line's code, a unit's
// number) are not compared.
class TypedCell {
  public:
    explicit TypedCell(std::function<bool(const QString& field, const QString& text)> followed = {})
        : mFollowed(std::move(followed)) {}

    // Before a step: the rows there are, so that a new row's post can be found.
    void BeforeStep(TQEGrid& grid) {
        if (mField.isEmpty() || !mNewRow) return;
        mRowsBefore = rowIds(grid.Model()->GetTable());
    }

    // Before keys are typed: whether they land on an editable cell of the grid with the
    // keyboard, which is then open with them unless the program said why not.
    void BeforeTyping(const TQEGrid& grid) {
        mOntoEditable = EditableCell(grid) && grid.isVisible() && GridHasKeyboard(grid);
    }

    // After every step; typed: the step typed into the grid's current cell.
    QStringList AfterStep(TQEGrid& grid, const WalkStep& step) {
        QStringList out;
        const bool ontoEditable = std::exchange(mOntoEditable, false);
        if (step.action->kind == WalkAction::Kind::Typing && ontoEditable &&
            step.messages.isEmpty())
            out << CheckTypedIntoCell(grid);
        db::Table& t = grid.Model()->GetTable();
        QLineEdit* editor = grid.InplaceEditor();
        const QString editorField = editor ? grid.SelectedField() : QString();
        if (!mField.isEmpty()) {
            // A new row is the same one while no row was added: Down posts it and begins
            // another.
            const bool sameRow =
                mNewRow
                    ? t.State() == db::DataSetState::Insert && rowIds(t) == mRowsBefore
                    : t.State() == db::DataSetState::Edit && t.GetBookmark().rowId == mRow.rowId;
            if (sameRow && editor && editorField == mField) {
                mText = editor->text();
            } else {
                if (step.messages.isEmpty() && step.action->kind != WalkAction::Kind::TakeBack &&
                    (!mFollowed || mFollowed(mField, mText)))
                    for (const QString& f : left(t, sameRow))
                        out << f + u" (the cell now open: %1)"_s.arg(
                                       editor ? editorField + u" '"_s + editor->text() + u"'"_s
                                              : u"none"_s);
                mField.clear();
            }
        }
        if (mField.isEmpty() && editor && step.action->kind == WalkAction::Kind::Typing) {
            mField = editorField;
            mText = editor->text();
            mNewRow = t.State() == db::DataSetState::Insert;
            mRow = t.GetBookmark();
            if (mNewRow) mRowsBefore = rowIds(t);
        }
        return out;
    }

  private:
    static std::set<int64_t> rowIds(db::Table& t) {
        db::Table all(t.GetDatabase(), t.TableName());
        all.Open();
        std::set<int64_t> ids;
        for (const db::Bookmark& b : all.RowBookmarks()) ids.insert(b.rowId);
        return ids;
    }

    // The cell was left: its text is in the row's field, in the row still edited or the row
    // stored.
    QStringList left(db::Table& t, bool sameRow) {
        QString stored;
        QString where;
        if (sameRow) {
            stored = t.FieldByName(mField).AsString();
            where = u"the row in editing"_s;
        } else {
            db::Table all(t.GetDatabase(), t.TableName());
            all.Open();
            db::Bookmark row = mRow;
            if (mNewRow) {
                std::vector<int64_t> added;
                for (const db::Bookmark& b : all.RowBookmarks())
                    if (!mRowsBefore.count(b.rowId)) added.push_back(b.rowId);
                // No new row: it was given up; several: a command wrote more than the row.
                if (added.size() != 1) return {};
                row.rowId = added.front();
            }
            if (!all.BookmarkValid(row)) return {};  // the row went (a command took it)
            all.GotoBookmark(row);
            stored = all.FieldByName(mField).AsString();
            where = mNewRow ? u"the new row stored"_s : u"the row stored"_s;
        }
        if (SameAsTyped(stored, mText)) return {};
        return {u"%1 holds '%2' in %3, the cell showed '%4' when it was left"_s.arg(where, stored,
                                                                                    mField, mText)};
    }

    std::function<bool(const QString&, const QString&)> mFollowed;
    bool mOntoEditable = false;
    QString mField;  // empty: no typed cell followed
    QString mText;
    bool mNewRow = false;
    db::Bookmark mRow;
    std::set<int64_t> mRowsBefore;
};

}  // namespace qe::test
