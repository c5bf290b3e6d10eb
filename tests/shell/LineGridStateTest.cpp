// The line grid's state after what rebuilds it, in the program as it runs: a set item's rows in
// place of its line, a new layout of the columns, the pages and the table-form mode. Its editor
// stands only on the line the cursor is on, the status bar tells the mode it is in, and the
// cell the user was typing in is open again as it was left, undo and all.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <functional>

#include "FileFixture.h"
#include "data/myLib50.h"
#include "shell/QE50drv.h"
#include "support/BoxesOnScreen.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/MeiIni2.h"
#include "widgets/QEGrid.h"

namespace qe::test {

namespace {

class LineGridStateTest : public JapaneseProgramTest {
  public:
    void menu(const char16_t* title, const char16_t* item) {
        chooseFromMenuBar(&main(), QString::fromUtf16(title), QString::fromUtf16(item));
    }

  protected:
    void SetUp() override {
        JapaneseProgramTest::SetUp();
        AddSetItems();
        choosers().setCount = [](double& count) {
            count = 3;
            return true;
        };
    }
    // Item 1 with lines 2 to 4 typed by the keys, the cursor on a new line 5 in the code cell;
    // in table-form input if asked, from the start.
    TFrmMis* openWithLines(const QString& file, bool tableForm = false) {
        TFrmMis* w = OpenShown(file);
        if (!w) return nullptr;
        if (tableForm) menu(u"見積書(&M)", u"表形式で入力(&N)");
        w->ShowPage(1);
        w->SetMeisai(1);
        if (!clickKeyboardInto(w->DBGrd1)) return nullptr;
        pressKey(Qt::Key_Return);  // edit mode, on the code
        for (int i = 0; i < 4; ++i) {
            pressKey(Qt::Key_Down);
            if (i < 3) typeHere(u"2001"_s);
        }
        return w;
    }
    // A click on a line's cell of a field.
    static void clickCell(TQEGrid* g, int row, const QString& field) {
        clickOn(g->viewport(), g->visualRect(g->model()->index(row, g->FindColumn(field))).center());
    }
    static QString lineText(TFrmMis& w, int row, const QString& field) {
        return w.DBGrd1->Model()->Value(row, field).toString().trimmed();
    }
    // The grid's editor stands on the cursor's line, and the status bar says the mode the grid
    // is in: the lines browsed, or a column's entry.
    void expectTrueState(TFrmMis& w) {
        TQEGrid* g = w.DBGrd1;
        if (const QModelIndex at = g->EditorIndex(); at.isValid()) {
            EXPECT_EQ(at.row(), g->Model()->CurrentRow());
        }
        for (const QLineEdit* e : g->viewport()->findChildren<QLineEdit*>()) {
            if (e->isVisible()) {
                EXPECT_EQ(g->indexAt(e->geometry().center()).row(), g->Model()->CurrentRow());
            }
        }
        EXPECT_EQ(main().PanelText(0) == FieldHelpText(38), !g->Editing())
            << main().PanelText(0).toStdString();
    }
};

}  // namespace

// A set's code entered on a line, by every way a line is begun: its rows take the line's place,
// the cursor stands on the last of them, and the grid browses the lines (table-form input keeps
// the cell entry) with no editor left on another line. What is typed next acts on the cursor's
// line, and the first line stays as it was.
TEST_F(LineGridStateTest, ASetsRowsLeaveTheCursorOnTheLastAndNoEditorBehind) {
    struct Case {
        const char* name;
        bool tableForm;
        std::function<void(LineGridStateTest&, TFrmMis&)> begin;  // to a code cell of a line
        int firstChild;                                            // its row
    };
    const auto clickRow = [](TFrmMis& w, int row) {
        TQEGrid* g = w.DBGrd1;
        clickOn(g->viewport(), g->visualRect(g->model()->index(row, 2)).center());
    };
    const Case cases[] = {
        {"a new line below the last", false, [](LineGridStateTest&, TFrmMis&) {}, 4},
        {"a line inserted before the third",
         false,
         [&](LineGridStateTest&, TFrmMis& w) {
             pressKey(Qt::Key_Escape);
             clickRow(w, 2);
             pressKey(Qt::Key_Insert);
         },
         2},
        {"the second line's code typed over",
         false,
         [&](LineGridStateTest&, TFrmMis& w) {
             pressKey(Qt::Key_Escape);
             clickRow(w, 1);
             pressKey(Qt::Key_Return);
         },
         1},
        {"a new line in table-form input", true, [](LineGridStateTest&, TFrmMis&) {}, 4},
        {"a line inserted in table-form input",
         true,
         [&](LineGridStateTest&, TFrmMis& w) {
             pressKey(Qt::Key_Escape);
             clickRow(w, 2);
             pressKey(Qt::Key_Insert);
         },
         2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFrmMis* w = openWithLines(u"set%1.tq9"_s.arg(++n), c.tableForm);
        ASSERT_TRUE(w);
        const QString first = lineText(*w, 0, u"fMei"_s);
        c.begin(*this, *w);
        ASSERT_EQ(w->DBGrd1->SelectedField(), u"fHinCD"_s);
        MessageScript script;
        typeHere(u"5001"_s);
        pressKey(Qt::Key_Return);
        Flush();
        EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
        TQEGrid* g = w->DBGrd1;
        EXPECT_EQ(lineText(*w, c.firstChild, u"fHinCD"_s), u"2002"_s);
        EXPECT_EQ(lineText(*w, c.firstChild + 1, u"fHinCD"_s), u"2001"_s);
        EXPECT_EQ(g->Model()->CurrentRow(), c.firstChild + 1);
        EXPECT_EQ(g->currentIndex().row(), c.firstChild + 1);
        EXPECT_EQ(g->Editing(), c.tableForm);
        if (!c.tableForm) {
            EXPECT_EQ(g->InplaceEditor(), nullptr);
        }
        expectTrueState(*w);
        // The next keys act where the cursor is, and the first line keeps its name.
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Up, Qt::Key_Insert}) {
            typeHere(u"X"_s);
            pressKey(key);
            Flush();
            expectTrueState(*w);
            pressKey(Qt::Key_Escape);
            pressKey(Qt::Key_Escape);
            Flush();
        }
        EXPECT_EQ(lineText(*w, 0, u"fMei"_s), first);
        CloseWindow(w);
    }
}

// The commands that lay the line grid out again, dialogs answered as on a screen: the cell is
// open again with the keyboard, so the next letter goes on where the typing stopped, and its undo
// takes back the letters typed before the command as well as after.
TEST_F(LineGridStateTest, ANewLayoutKeepsTheCellsKeyboardAndUndo) {
    TFrmMis* w = OpenShown(u"undo.tq9"_s);
    ASSERT_TRUE(w);
    // OK clicked in the dialog shown; the keyboard comes back by the program alone.
    const auto clickOk = [](QDialog&, QPushButton* ok) {
        if (!clickKeyboardInto(ok)) return int(QDialog::Rejected);
        clickOn(ok);
        return ok->window()->isVisible() ? -1 : static_cast<QDialog*>(ok->window())->result();
    };
    choosers().runModal = [&](QDialog& d) {
        if (auto* view = dynamic_cast<TFrmMIni*>(&d)) return clickOk(d, view->BtnOK2);
        if (auto* drv = dynamic_cast<TFrmDrv*>(&d)) return clickOk(d, drv->BtnOK);
        return int(QDialog::Rejected);
    };
    struct Command {
        const char* name;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"明細表示設定", [&] { menu(u"見積書(&M)", u"明細表示設定(&V)..."); }},
        {"初期設定", [&] { menu(u"マスタ登録(&N)", u"初期設定(&I)..."); }},
        {"明細表示を初期設定に戻す", [&] { menu(u"見積書(&M)", u"明細表示を初期設定に戻す"); }},
        {"複合単価", [&] { menu(u"見積書(&M)", u"複合単価(&F)"); }},
        {"a pattern", [&] { w->MenuItem(u"MnPat1"_s)->trigger(); }},
        {"the usual pattern", [&] { w->MenuItem(u"MnPat0"_s)->trigger(); }},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        QLineEdit* cell = OpenLineCell(*w, u"fMei"_s);
        ASSERT_TRUE(cell);
        const QString before = cell->text();
        cell->end(false);
        typeHere(u"B"_s);
        {
            MessageScript script;
            c.run();
            EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
        }
        QLineEdit* was = cell;
        cell = w->DBGrd1->InplaceEditor();
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell, was);
        EXPECT_EQ(QApplication::focusWidget(), cell);
        typeHere(u"C"_s);
        EXPECT_EQ(cell->text(), before + u"BC"_s);
        expectTrueState(*w);
        pressKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(cell->text(), before + u"B"_s);
        pressKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(cell->text(), before);
        pressKey(Qt::Key_Escape);
        pressKey(Qt::Key_Escape);
    }
}

// 明細表示設定 without the column the user was typing in: the text stays in its line, the grid
// browses that line with no cell open, and a digit typed next changes no field the user never
// went to.
TEST_F(LineGridStateTest, ALayoutWithoutTheOpenCellsFieldLeavesItsLineBrowsed) {
    TFrmMis* w = OpenShown(u"gone.tq9"_s);
    ASSERT_TRUE(w);
    choosers().runModal = AnswerDialogs<TFrmMIni>([](TFrmMIni& d) {
        const QList<QListWidgetItem*> name = d.LstSel->findItems(u"名称"_s, Qt::MatchExactly);
        if (name.size() != 1) return int(QDialog::Rejected);
        d.LstSel->setCurrentItem(name.front());
        d.BtnOutClick();
        d.BtnOK2Click();
        return d.result();
    });
    QLineEdit* cell = OpenLineCell(*w, u"fMei"_s);
    ASSERT_TRUE(cell);
    const QString name = cell->text() + u"Z"_s;
    cell->end(false);
    typeHere(u"Z"_s);
    const QString quantity = lineText(*w, 0, u"fMSu"_s);
    menu(u"見積書(&M)", u"明細表示設定(&V)...");
    TQEGrid* g = w->DBGrd1;
    ASSERT_EQ(g->FindColumn(u"fMei"_s), -1);
    EXPECT_EQ(g->InplaceEditor(), nullptr);
    EXPECT_FALSE(g->Editing());
    EXPECT_EQ(g->Model()->CurrentRow(), 0);
    EXPECT_EQ(w->TblMei().FieldByName(u"fMei"_s).AsString(), name);
    expectTrueState(*w);
    typeHere(u"3"_s);
    EXPECT_EQ(w->TblMei().FieldByName(u"fMSu"_s).AsString().trimmed(), quantity);
    pressKey(Qt::Key_S, Qt::ControlModifier);
    Flush();
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    EXPECT_EQ(SavedLineText(file, 1, 1, u"fMei"_s), name);
}

// The status bar tells the grid's mode after a page round trip with a cell open in table-form
// input, and after table-form input is turned off.
TEST_F(LineGridStateTest, TheStatusBarFollowsTheGridsMode) {
    TFrmMis* w = openWithLines(u"mode.tq9"_s);
    ASSERT_TRUE(w);
    pressKey(Qt::Key_Escape);
    menu(u"見積書(&M)", u"表形式で入力(&N)");
    TQEGrid* g = w->DBGrd1;
    clickCell(g, 2, u"fMei"_s);
    QLineEdit* cell = g->InplaceEditor();
    ASSERT_TRUE(cell);
    ASSERT_EQ(QApplication::focusWidget(), cell);
    EXPECT_EQ(main().PanelText(1), FieldKeyHelp(28, true, true));
    typeHere(u"r"_s);
    // The line is being edited from the first key: its keys are those of a line in editing.
    EXPECT_EQ(main().PanelText(1), FieldKeyHelp(28, true, false));
    QTabBar* tabs = w->PgcMis->tabBar();
    clickOn(tabs, tabs->tabRect(0).center());
    clickOn(tabs, tabs->tabRect(1).center());
    ASSERT_EQ(w->PgcMis->currentIndex(), 1);
    EXPECT_TRUE(w->DBGrd1->Editing());
    expectTrueState(*w);
    EXPECT_NE(main().PanelText(0), FieldHelpText(38));
    // The page change posted the line, which waits in table-form input.
    EXPECT_FALSE(w->TblMei().Editing());
    EXPECT_EQ(main().PanelText(1), FieldKeyHelp(28, true, true));
    typeHere(u"s"_s);
    EXPECT_EQ(main().PanelText(1), FieldKeyHelp(28, true, false));
    pressKey(Qt::Key_Escape);
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(main().PanelText(1), FieldKeyHelp(28, true, true));
    menu(u"見積書(&M)", u"表形式で入力(&N)");
    EXPECT_FALSE(w->DBGrd1->Editing());
    EXPECT_EQ(w->DBGrd1->InplaceEditor(), nullptr);
    expectTrueState(*w);
}


// Table-form input: a code typed on the first line and Return, which posts it and begins a new
// line, then a click on the first line's name: the one cell open is the grid's own, on the line
// the cursor is on, and it has the keyboard.
TEST_F(LineGridStateTest, AClickBackFromANewLineOpensTheGridsOwnCell) {
    TFrmMis* w = OpenShown(u"back.tq9"_s);
    ASSERT_TRUE(w);
    menu(u"見積書(&M)", u"表形式で入力(&N)");
    w->ShowPage(1);
    w->SetMeisai(1);
    TQEGrid* g = w->DBGrd1;
    clickCell(g, 0, u"fHinCD"_s);
    typeHere(u"2001"_s);
    pressKey(Qt::Key_Return);
    Flush();
    clickCell(g, 0, u"fMei"_s);
    Flush();
    QLineEdit* cell = g->InplaceEditor();
    ASSERT_TRUE(cell);
    EXPECT_EQ(g->EditorIndex().row(), 0);
    EXPECT_EQ(g->Model()->CurrentRow(), 0);
    for (const QLineEdit* e : g->viewport()->findChildren<QLineEdit*>()) {
        if (e->isVisible()) {
            EXPECT_EQ(e, cell);
        }
    }
    EXPECT_EQ(QApplication::focusWidget(), cell);
    expectTrueState(*w);
}


// A new line with a name and no code, and a click on another line, which the line refuses once:
// the grid stays on the new line's code and is in its entry, not that of the cell the click aimed
// at, when the keyboard comes back from the box.
TEST_F(LineGridStateTest, ARefusedClickLeavesTheCodesEntryInPlace) {
    TFrmMis* w = openWithLines(u"refused.tq9"_s);
    ASSERT_TRUE(w);
    TQEGrid* g = w->DBGrd1;
    pressKey(Qt::Key_Tab);
    typeHere(u"X"_s);
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(g->SelectedField(), u"fHinCD"_s);
    ASSERT_TRUE(w->TblMei().Editing());
    ASSERT_TRUE(w->MenuItem(u"MnToksyu"_s)->isEnabled());
    const QString codeHelp = main().PanelText(0);
    // A name, which opens its cell as it is entered; a line number, which takes no entry.
    for (const QString& field : {u"fMei"_s, u"fGyoNo"_s}) {
        SCOPED_TRACE(field.toStdString());
        {
            MessageScript script;
            const BoxesOnScreen boxes;
            clickCell(g, 0, field);
            Flush();
            EXPECT_EQ(script.shown().size(), 1u) << script.texts().join(u'|').toStdString();
        }
        EXPECT_EQ(g->Model()->CurrentRow(), 4);
        EXPECT_EQ(g->SelectedField(), u"fHinCD"_s);
        EXPECT_TRUE(w->MenuItem(u"MnToksyu"_s)->isEnabled());
        EXPECT_FALSE(g->AlwaysShowEditor());
        EXPECT_EQ(main().PanelText(0), codeHelp);
        expectTrueState(*w);
    }
    typeHere(u"2002"_s);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(lineText(*w, 4, u"fHinCD"_s), u"2002"_s);
}

}  // namespace qe::test
