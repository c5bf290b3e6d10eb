// The line grid's state after what rebuilds it, in the program as it runs: a set item's rows in
// place of its line, a new layout of the columns, the pages and the table-form mode. Its editor
// stands only on the line the cursor is on, the status bar tells the mode it is in, and the
// cell the user was typing in is open again as it was left, undo and all.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "FileFixture.h"
#include "data/GridLayout.h"
#include "data/myLib50.h"
#include "shell/QE50drv.h"
#include "support/BoxesOnScreen.h"
#include "support/GridWalk.h"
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
        TFrmMis* w = OpenOnNewLine(u"set%1.tq9"_s.arg(++n), 3, c.tableForm);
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

// Each command that lays the grid out without the field of the cell the user was typing in, in
// row-select browsing and in table-form input, or of the cell the cursor stands on with its editor
// closed: the text stays in its line, the grid browses that line with no cell open and the status
// bar says so, and a digit typed next changes no field of the line.
TEST_F(LineGridStateTest, ALayoutWithoutTheOpenCellsFieldLeavesItsLineBrowsed) {
    // The columns of the usual pattern without 名称.
    std::vector<PatternColumn> noName = DefaultGridPattern(1);
    std::erase_if(noName, [](const PatternColumn& c) { return c.field == u"fMei"_s; });
    QDir ini(dbm().DbIni.Path());
    struct Route {
        const char* name;
        FieldValues header;
        bool resetFirst;  // 明細表示を初期設定に戻す first: the tax-inclusive columns come in
        QString field;  // the cell typed into, which the command takes out of the layout
        QString typed;
        std::function<void(LineGridStateTest&, TFrmMis&)> run;
    };
    const Route routes[] = {
        {"明細表示設定", {}, false, u"fMei"_s, u"Z"_s,
         [](LineGridStateTest& t, TFrmMis&) {
             choosers().runModal = AnswerDialogs<TFrmMIni>([](TFrmMIni& d) {
                 const QList<QListWidgetItem*> name =
                     d.LstSel->findItems(u"名称"_s, Qt::MatchExactly);
                 if (name.size() != 1) return int(QDialog::Rejected);
                 d.LstSel->setCurrentItem(name.front());
                 d.BtnOutClick();
                 d.BtnOK2Click();
                 return d.result();
             });
             t.menu(u"見積書(&M)", u"明細表示設定(&V)...");
         }},
        {"a display pattern", {}, false, u"fMei"_s, u"Z"_s,
         [&](LineGridStateTest&, TFrmMis& w) {
             ASSERT_TRUE(WriteGridPattern(ini.filePath(GridPatternFileName(11)), noName));
             ASSERT_TRUE(tryChooseFromMenuBar(
                 &main(),
                 {u"見積書(&M)"_s, w.MnMeiPat->title(), w.MenuItem(u"MnPat1"_s)->text()}));
         }},
        {"明細表示を初期設定に戻す", {}, false, u"fMei"_s, u"Z"_s,
         [&](LineGridStateTest& t, TFrmMis&) {
             ASSERT_TRUE(WriteGridPattern(ini.filePath(GridPatternFileName(1)), noName));
             t.menu(u"見積書(&M)", u"明細表示を初期設定に戻す");
         }},
        // Prices no longer tax-inclusive: the cover page takes the tax-inclusive columns away.
        {"消費税処理 on the cover", {{u"fZSyori"_s, u"3"_s}}, true, u"fSouTan"_s, u"5"_s,
         [](LineGridStateTest&, TFrmMis& w) {
             QTabBar* tabs = w.PgcMis->tabBar();
             clickOn(tabs, tabs->tabRect(0).center());
             ASSERT_TRUE(clickKeyboardInto(w.Edit(u"EditSyoSyori"_s)));
             pressKey(Qt::Key_A, Qt::ControlModifier);
             typeHere(u"1"_s);
             pressKey(Qt::Key_Tab);
             clickOn(tabs, tabs->tabRect(1).center());
             ASSERT_EQ(w.PgcMis->currentIndex(), 1);
         }},
    };
    const struct {
        const char* name;
        bool tableForm;
        // Esc took the typing back, a second Esc closed the cell, unless its column shows the
        // editor always
        bool closed;
    } modes[] = {{"", false, false},
                 {", table-form input", true, false},
                 {", table-form input, Esc twice", true, true}};
    int n = 0;
    for (const auto& mode : modes)
        for (const Route& r : routes) {
            SCOPED_TRACE(std::string(r.name) + mode.name);
            TFrmMis* w = OpenShown(u"gone%1.tq9"_s.arg(++n), r.header);
            ASSERT_TRUE(w);
            if (r.resetFirst) menu(u"見積書(&M)", u"明細表示を初期設定に戻す");
            TQEGrid* g = w->DBGrd1;
            if (mode.tableForm) {
                menu(u"見積書(&M)", u"表形式で入力(&N)");
                w->ShowPage(1);
                w->SetMeisai(1);
                ClickLineCell(g, 0, r.field);
                if (!g->InplaceEditor()) pressKey(Qt::Key_F2);
            } else {
                OpenLineCell(*w, r.field);
            }
            QLineEdit* cell = g->InplaceEditor();
            ASSERT_TRUE(cell);
            ASSERT_EQ(QApplication::focusWidget(), cell);
            const QString text = cell->text() + (mode.closed ? u""_s : r.typed);
            pressKey(Qt::Key_End);
            typeHere(r.typed);
            if (mode.closed) {
                pressKey(Qt::Key_Escape);
                pressKey(Qt::Key_Escape);
                // A text column shows its editor always: its cell stands open again.
                ASSERT_EQ(g->InplaceEditor() != nullptr, g->AlwaysShowEditor());
                ASSERT_EQ(g->SelectedField(), r.field);
            }
            {
                MessageScript script;
                r.run(*this, *w);
                EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
            }
            ASSERT_EQ(g->FindColumn(r.field), -1);
            EXPECT_EQ(g->InplaceEditor(), nullptr);
            EXPECT_FALSE(g->Editing());
            EXPECT_EQ(g->Model()->CurrentRow(), 0);
            EXPECT_PRED2(SameAsTyped, w->TblMei().FieldByName(r.field).AsString(), text);
            expectTrueState(*w);
            const auto line = [&] {
                QStringList values;
                for (const GridColumn& c : g->Columns()) values << lineText(*w, 0, c.field);
                return values;
            };
            const QStringList before = line();
            typeHere(u"7"_s);
            EXPECT_EQ(g->InplaceEditor(), nullptr);
            pressKey(Qt::Key_S, Qt::ControlModifier);
            Flush();
            EXPECT_EQ(line(), before);
            const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
            EXPECT_PRED2(SameAsTyped, SavedLineText(file, 1, 1, r.field), text);
            CloseWindow(w);
            ini.remove(GridPatternFileName(1));
            ini.remove(GridPatternFileName(11));
        }
}

// The status bar tells the grid's mode after a page round trip with a cell open in table-form
// input, and after table-form input is turned off.
TEST_F(LineGridStateTest, TheStatusBarFollowsTheGridsMode) {
    TFrmMis* w = OpenOnNewLine(u"mode.tq9"_s, 3);
    ASSERT_TRUE(w);
    pressKey(Qt::Key_Escape);
    menu(u"見積書(&M)", u"表形式で入力(&N)");
    TQEGrid* g = w->DBGrd1;
    ClickLineCell(g, 2, u"fMei"_s);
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


// A page round trip, 表紙 and back to 明細 by their tabs: the line the cursor is on is drawn
// selected at once, in row-select browsing its row and in table-form input its cell, and nothing
// else is.
TEST_F(LineGridStateTest, APageRoundTripDrawsTheCursorsLineSelected) {
    int n = 0;
    for (const bool tableForm : {false, true}) {
        SCOPED_TRACE(tableForm ? "table-form input" : "row-select browsing");
        TFrmMis* w = OpenOnNewLine(u"drawn%1.tq9"_s.arg(++n), 3, tableForm);
        ASSERT_TRUE(w);
        TQEGrid* g = w->DBGrd1;
        pressKey(Qt::Key_Escape);  // the new line goes
        pressKey(Qt::Key_Up);
        pressKey(Qt::Key_Up);
        ASSERT_EQ(g->Model()->CurrentRow(), 1);
        ASSERT_EQ(g->Editing(), tableForm);
        QTabBar* tabs = w->PgcMis->tabBar();
        clickOn(tabs, tabs->tabRect(0).center());
        ASSERT_EQ(w->PgcMis->currentIndex(), 0);
        clickOn(tabs, tabs->tabRect(1).center());
        ASSERT_EQ(w->PgcMis->currentIndex(), 1);
        const QItemSelectionModel* selection = g->selectionModel();
        const QModelIndex at = g->currentIndex();
        EXPECT_EQ(at.row(), 1);
        if (tableForm) {
            EXPECT_EQ(selection->selectedIndexes(), QModelIndexList{at});
        } else {
            EXPECT_EQ(g->SelectedRows(), std::vector<int>{1});
            EXPECT_TRUE(selection->isRowSelected(1, {}));
        }
        w->MarkSaved();
        CloseWindow(w);
    }
}

// A command that lets the lines chosen go (a copy, a deletion) leaves the cursor's line drawn
// selected, as a move does, not undrawn until the next move.
TEST_F(LineGridStateTest, ACommandThatLetsTheChosenLinesGoKeepsTheCursorsLineDrawn) {
    const struct {
        const char* name;
        MsgResult answer;
    } commands[] = {{"copy", MsgResult::Ok}, {"delete", MsgResult::Yes}};
    int n = 0;
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        TFrmMis* w = OpenOnNewLine(u"chosen%1.tq9"_s.arg(++n), 3);
        ASSERT_TRUE(w);
        TQEGrid* g = w->DBGrd1;
        pressKey(Qt::Key_Escape);  // the new line goes
        pressKey(Qt::Key_Up);
        pressKey(Qt::Key_Up);
        pressKey(Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_FALSE(g->Editing());
        ASSERT_EQ(g->SelectedRows(), (std::vector<int>{1, 2}));
        MessageScript script;
        script.answer(c.answer);
        pressKey(c.answer == MsgResult::Yes ? Qt::Key_Delete : Qt::Key_C, Qt::ControlModifier);
        Flush();
        const int at = g->currentIndex().row();
        EXPECT_EQ(at, g->Model()->CurrentRow());
        EXPECT_EQ(g->SelectedRows(), std::vector<int>{at});
        w->MarkSaved();
        CloseWindow(w);
    }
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
    ClickLineCell(g, 0, u"fHinCD"_s);
    typeHere(u"2001"_s);
    pressKey(Qt::Key_Return);
    Flush();
    ClickLineCell(g, 0, u"fMei"_s);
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
    TFrmMis* w = OpenOnNewLine(u"refused.tq9"_s, 3);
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
            ClickLineCell(g, 0, field);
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

// The keyboard given back to the grid goes to its open cell (a random session, cut down to its
// six steps): line 1 copied and pasted, table-form input, a click on line 2's 単位, a click on
// the tree's item already shown, 明細表示設定 → OK, Tab from the tree. The letter typed next goes
// into the unit, and Up stores it.
TEST_F(LineGridStateTest, TabFromTheTreeGivesTheKeyboardToTheOpenCell) {
    TFrmMis* w = OpenShown(u"tab.tq9"_s);
    ASSERT_TRUE(w);
    choosers().runModal = AnswerDialogs<TFrmMIni>([](TFrmMIni& d) {
        if (!clickKeyboardInto(d.BtnOK2)) return int(QDialog::Rejected);
        clickOn(d.BtnOK2);
        return d.isVisible() ? -1 : d.result();
    });
    w->ShowPage(1);
    w->SetMeisai(1);
    TQEGrid* g = w->DBGrd1;
    ASSERT_TRUE(clickKeyboardInto(g));
    pressKey(Qt::Key_C, Qt::ControlModifier);
    pressKey(Qt::Key_V, Qt::ControlModifier);
    Flush();
    ASSERT_GE(g->model()->rowCount(), 2);
    menu(u"見積書(&M)", u"表形式で入力(&N)");
    ClickLineCell(g, 1, u"fTani"_s);
    QLineEdit* cell = g->InplaceEditor();
    ASSERT_TRUE(cell);
    const QString unit = cell->text();
    QTreeWidgetItem* shown = w->Tree1->currentItem();
    ASSERT_TRUE(shown);
    clickOn(w->Tree1->viewport(), w->Tree1->visualItemRect(shown).center());
    ASSERT_EQ(QApplication::focusWidget(), w->Tree1);
    menu(u"見積書(&M)", u"明細表示設定(&V)...");
    Flush();
    pressKey(Qt::Key_Tab);
    cell = g->InplaceEditor();
    ASSERT_TRUE(cell);
    EXPECT_EQ(g->SelectedField(), u"fTani"_s);
    EXPECT_EQ(QApplication::focusWidget(), cell);
    typeHere(u"Z"_s);
    EXPECT_TRUE(cell->text().contains(u'Z')) << cell->text().toStdString();
    const QString typed = cell->text();
    pressKey(Qt::Key_Up);
    Flush();
    EXPECT_EQ(g->model()->rowCount(), 2);
    EXPECT_EQ(lineText(*w, 1, u"fTani"_s), typed.trimmed());
    expectTrueState(*w);
}

}  // namespace qe::test
