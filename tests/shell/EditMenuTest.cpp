// What a paste brings and what undo and Esc take back, in the program as it runs: the main
// window with an estimate, Qt's texts in Japanese, the estimate window's shortcuts, the keys
// delivered to the window that has the keyboard and the menus opened by mouse and by keys.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "FileFixture.h"
#include "editor/DBControls.h"
#include "platform/CodePage.h"
#include "support/UserKeys.h"
#include "widgets/QEGrid.h"

namespace qe::test {

namespace {

class EditMenuTest : public JapaneseProgramTest {
  protected:
    // Opens the main window's menu by Alt and its letter, then chooses an item by its letter.
    void chooseByKeys(Qt::Key menu, Qt::Key item) {
        pressKey(menu, Qt::AltModifier);
        ASSERT_TRUE(shownMenu());
        pressKey(item);
        menuClosed(&main());
    }
    // The edit's own menu, as a right click opens it, and its item chosen by its letter; the
    // menu that opened.
    QMenu* chooseInOwnMenu(QWidget* edit, Qt::Key item) {
        QMenu* menu = openContextMenu(edit);
        if (!menu) return nullptr;
        pressKey(item);
        menuClosed(&main());
        return menu;
    }
    // The lines page on item 1, with two headings after its lines.
    static void showItemWithHeadings(TFrmMis& w) {
        w.ShowPage(1);
        w.SetMeisai(1);
        for (const char16_t* name : {u"見出しA", u"見出しB"}) {
            w.TblMei().Append();
            w.TblMei().FieldByName(u"fHinCD"_s).SetText(u"91000"_s);
            w.TblMei().FieldByName(u"fMei"_s).SetText(QString::fromUtf16(name));
            w.TblMei().Post();
        }
    }
};

}  // namespace

// 編集 → 貼り付け and 切り取り act at the cover edit's caret and on its selection, by the mouse
// and by Alt+E: opening the menu leaves the edit's text, caret, selection and undo as they were.
TEST_F(EditMenuTest, TheEditMenuActsAtTheCoverEditsCaretAndOnItsSelection) {
    TFrmMis* w = OpenShown(u"edit.tq9"_s);
    ASSERT_TRUE(w);
    TDBEdit* place = w->Edit(u"EditKouBasyo"_s);
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "mouse" : "keys");
        ASSERT_TRUE(clickKeyboardInto(place));
        place->selectAll();
        typeText(place, u"abcdef"_s);
        place->setCursorPosition(2);
        QApplication::clipboard()->setText(u"XYZ"_s);
        if (byMouse)
            chooseFromMenuBar(&main(), u"編集(&E)"_s, u"貼り付け(&P)"_s);
        else
            chooseByKeys(Qt::Key_E, Qt::Key_P);
        EXPECT_EQ(place->text(), u"abXYZcdef"_s);
        EXPECT_EQ(QApplication::focusWidget(), place);
        typeKey(place, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(place->text(), u"abcdef"_s);

        place->setSelection(2, 2);
        if (byMouse)
            chooseFromMenuBar(&main(), u"編集(&E)"_s, u"切り取り(&T)"_s);
        else
            chooseByKeys(Qt::Key_E, Qt::Key_T);
        EXPECT_EQ(place->text(), u"abef"_s);
        EXPECT_EQ(QApplication::clipboard()->text(), u"cd"_s);
        ASSERT_TRUE(place->UpdateRecord());
        EXPECT_EQ(w->TblKen().FieldByName(u"fKBasyo"_s).AsString(), u"abef"_s);
    }
}

// In cell editing the Edit menu's paste is the open cell's own, by the mouse and by Alt+E, P: the
// menu bar taking the keyboard closes no cell.
TEST_F(EditMenuTest, TheEditMenuPastesIntoTheOpenLineCell) {
    TFrmMis* w = OpenShown(u"edit.tq9"_s);
    ASSERT_TRUE(w);
    QLineEdit* name = OpenLineCell(*w, u"fMei"_s);
    ASSERT_TRUE(name);
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "mouse" : "keys");
        name->selectAll();
        typeText(name, u"外壁改修工事"_s);
        name->setSelection(2, 1);
        QApplication::clipboard()->setText(u"XYZ"_s);
        if (byMouse)
            chooseFromMenuBar(&main(), u"編集(&E)"_s, u"貼り付け(&P)"_s);
        else
            chooseByKeys(Qt::Key_E, Qt::Key_P);
        ASSERT_EQ(w->DBGrd1->InplaceEditor(), name);
        EXPECT_EQ(name->text(), u"外壁XYZ修工事"_s);
        EXPECT_TRUE(name->hasFocus());
    }
    pressKey(Qt::Key_Escape);
    pressKey(Qt::Key_Escape);
}

// The edit's own menu pastes through the program's paste: what does not fit is cut where it
// arrives as one step that Ctrl+Z takes back. An open line cell's menu is the grid's pop-up menu,
// whose paste does the same, and Esc takes back that cell alone, keeping a quantity typed before
// it and a new row with its code.
TEST_F(EditMenuTest, TheEditsOwnMenuPastesAsTheProgramDoes) {
    TFrmMis* w = OpenShown(u"edit.tq9"_s);
    ASSERT_TRUE(w);
    TDBEdit* place = w->Edit(u"EditKouBasyo"_s);
    ASSERT_TRUE(clickKeyboardInto(place));
    place->selectAll();
    typeText(place, u"新宿区西新宿"_s);
    QApplication::clipboard()->setText(QString(30, QChar(u'え')));
    chooseInOwnMenu(place, Qt::Key_P);
    EXPECT_EQ(place->text(), u"新宿区西新宿"_s + QString(26, QChar(u'え')));
    w->Edit1Click();  // the menu as it opens
    EXPECT_TRUE(w->MenuItem(u"Undo1"_s)->isEnabled());
    typeKey(place, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(place->text(), u"新宿区西新宿"_s);

    QLineEdit* quantity = OpenLineCell(*w, u"fMSu"_s);
    ASSERT_TRUE(quantity);
    typeText(quantity, u"77"_s);
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    QLineEdit* name = w->DBGrd1->InplaceEditor();
    ASSERT_TRUE(name);
    ASSERT_EQ(w->DBGrd1->SelectedField(), u"fMei"_s);
    const QString before = name->text();
    QApplication::clipboard()->setText(QString(80, QChar(u'え')));
    EXPECT_EQ(chooseInOwnMenu(name, Qt::Key_P), w->PopMn2);
    EXPECT_EQ(cp932Length(name->text()), 80);
    typeKey(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->text(), before);
    typeKey(name, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(cp932Length(name->text()), 80);
    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(w->TblMei().Editing());
    EXPECT_EQ(w->TblMei().FieldByName(u"fMei"_s).AsString(), before);
    w->TblMei().Post();
    EXPECT_EQ(w->TblMei().FieldByName(u"fMSu"_s).AsString(), u"77"_s);

    // A new row: its code typed, then the paste into its name and Esc.
    ASSERT_TRUE(clickKeyboardInto(w->DBGrd1));
    pressKey(Qt::Key_Insert);
    ASSERT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    typeText(w->DBGrd1, u"91003"_s);
    pressKey(Qt::Key_Return);
    ASSERT_EQ(w->DBGrd1->SelectedField(), u"fMei"_s);
    name = w->DBGrd1->InplaceEditor();
    ASSERT_TRUE(name);
    chooseInOwnMenu(name, Qt::Key_P);
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    EXPECT_EQ(w->TblMei().FieldByName(u"fHinCD"_s).AsString(), u"91003"_s);
    pressKey(Qt::Key_Escape);
}

// Up takes back the new row that Down began, and the grid goes back to browsing its rows with the
// line selected, as after any cancel; a typed character there moves nothing, and Enter edits the
// line from its code, which the next key replaces in an editor that has the keyboard.
TEST_F(EditMenuTest, DownAndUpBrowseTheLineAgainAndEnterEditsItFromItsCode) {
    TFrmMis* w = OpenShown(u"edit.tq9"_s);
    ASSERT_TRUE(w);
    QLineEdit* name = OpenLineCell(*w, u"fMei"_s);
    ASSERT_TRUE(name);
    pressKey(Qt::Key_Down);
    ASSERT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    pressKey(Qt::Key_Up);
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Browse);
    EXPECT_FALSE(w->DBGrd1->Editing());
    EXPECT_EQ(w->DBGrd1->SelectedRows(), std::vector<int>{0});
    const QModelIndex at = w->DBGrd1->currentIndex();
    const QString code = w->TblMei().FieldByName(u"fHinCD"_s).AsString();
    pressKey(Qt::Key_9);
    EXPECT_EQ(w->DBGrd1->currentIndex(), at);
    EXPECT_EQ(w->TblMei().FieldByName(u"fHinCD"_s).AsString(), code);

    pressKey(Qt::Key_Return);
    EXPECT_TRUE(w->DBGrd1->Editing());
    EXPECT_EQ(w->DBGrd1->SelectedField(), u"fHinCD"_s);
    pressKey(Qt::Key_9);
    QLineEdit* cell = w->DBGrd1->InplaceEditor();
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->hasFocus());
    EXPECT_EQ(cell->text(), u"9"_s);
    pressKey(Qt::Key_Escape);
    pressKey(Qt::Key_Escape);
}

}  // namespace qe::test

namespace qe::test {

// Down from a line edited in the middle of an item, then Up: the grid browses with each line it
// lands on selected whole.
TEST_F(EditMenuTest, DownAndUpFromAMiddleLineShowTheWholeRowSelected) {
    TFrmMis* w = OpenShown(u"edit.tq9"_s);
    ASSERT_TRUE(w);
    showItemWithHeadings(*w);
    ASSERT_TRUE(clickKeyboardInto(w->DBGrd1));
    w->TblMei().First();
    w->TblMei().Next();
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(w->DBGrd1->Editing());
    pressKey(Qt::Key_Down);
    EXPECT_FALSE(w->DBGrd1->Editing());
    EXPECT_EQ(w->DBGrd1->SelectedRows(), std::vector<int>{2});
    pressKey(Qt::Key_Up);
    EXPECT_EQ(w->DBGrd1->SelectedRows(), std::vector<int>{1});
}

}  // namespace qe::test

namespace qe::test {

// 行挿入 from the open cell's menu inserts no line while the line is edited: the cell keeps its
// text, its selection and its caret, and what is typed next goes on where it stood.
TEST_F(EditMenuTest, InsertingARowFromAnOpenCellsMenuLeavesTheCellAsItWas) {
    TFrmMis* w = OpenShown(u"insert.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    QLineEdit* name = OpenLineCell(*w, u"fMei"_s);
    ASSERT_TRUE(name);
    name->end(false);
    typeText(name, u"XYZ"_s);
    const QString typed = name->text();
    const int lines = w->TblMei().RecordCount();
    const int end = int(typed.size());
    struct Case {
        const char* name;
        int start, length;  // the selection; a caret where length is 0
    };
    for (const Case& c : {Case{"a selection", end - 3, 2}, Case{"the caret at the end", end, 0}}) {
        SCOPED_TRACE(c.name);
        if (c.length > 0)
            name->setSelection(c.start, c.length);
        else
            name->setCursorPosition(c.start);
        EXPECT_EQ(chooseInOwnMenu(name, Qt::Key_I), w->PopMn2);
        ASSERT_EQ(w->DBGrd1->InplaceEditor(), name);
        EXPECT_EQ(QApplication::focusWidget(), name);
        EXPECT_EQ(name->text(), typed);
        EXPECT_EQ(name->selectionStart(), c.length > 0 ? c.start : -1);
        EXPECT_EQ(name->selectedText().size(), c.length);
        EXPECT_EQ(name->cursorPosition(), c.start + c.length);
        EXPECT_EQ(w->TblMei().RecordCount(), lines);
        EXPECT_TRUE(w->TblMei().Editing());
    }
    typeHere(u"Q"_s);
    pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(SavedLineText(file, 1, 1, u"fMei"_s), typed + u"Q"_s);
    EXPECT_EQ(w->TblMei().RecordCount(), lines);
}

// A click on another line's cell ends the edit of a typed line as Down does: the line is posted and
// the grid browses with the line it lands on selected whole.
TEST_F(EditMenuTest, AClickThatEndsALinesEditShowsTheWholeRowSelected) {
    TFrmMis* w = OpenShown(u"click.tq9"_s);
    ASSERT_TRUE(w);
    showItemWithHeadings(*w);
    QLineEdit* name = OpenLineCell(*w, u"fMei"_s);
    ASSERT_TRUE(name);
    const int editedRow = w->DBGrd1->currentIndex().row();
    name->end(false);
    typeText(name, u"XYZ"_s);
    const QString typed = name->text();
    TQEGrid* g = w->DBGrd1;
    const int row = (editedRow + 2) % 3;
    clickOn(g->viewport(), g->visualRect(g->model()->index(row, g->FindColumn(u"fMSu"_s))).center());
    EXPECT_FALSE(g->Editing());
    EXPECT_FALSE(w->TblMei().Editing());
    EXPECT_EQ(g->currentIndex().row(), row);
    EXPECT_EQ(g->SelectedRows(), std::vector<int>{row});
    EXPECT_EQ(g->selectionModel()->selectedIndexes().size(), g->model()->columnCount());
    EXPECT_EQ(g->model()->index(editedRow, g->FindColumn(u"fMei"_s)).data().toString(), typed);
}

}  // namespace qe::test
