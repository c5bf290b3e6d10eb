// Lines typed by keyboard through the estimate window as a user types them: the keys go to the
// widget with the focus, through the application's Enter hook, and the tests look at where the
// cursor lands, what was stored and what was said.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/QEHani.h"
#include "shell/EnterKeyHook.h"
#include "shell/MessageBoxPresenter.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

class LineKeysTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        mHook = InstallEnterKeyHook(nullptr);
        AppendRow(dbm().TblHme, {{u"fCD"_s, 1}, {u"fMei"_s, u"材料"_s}, {u"fHinsyu"_s, 100}});
        AppendRow(dbm().TblHin, {{u"fCD"_s, 1001},
                                 {u"fMei"_s, u"合板"_s},
                                 {u"fTani"_s, u"枚"_s},
                                 {u"fTanka"_s, 1200},
                                 {u"fGenka"_s, 1000}});
        AppendRow(dbm().TblHin, {{u"fCD"_s, 1999},
                                 {u"fMei"_s, u"雑品"_s},
                                 {u"fTani"_s, u"式"_s},
                                 {u"fTanka"_s, 0}});
    }
    void TearDown() override {
        delete mHook;
        EditorTest::TearDown();
    }

    // A shown, active estimate window on its lines page with the default columns, the grid
    // focused in row-select browsing.
    TFrmMis* open(const std::vector<std::pair<QString, QVariant>>& header = {}) {
        TFrmMis* w = NewEstimate(header);
        QStringList fields;
        for (const PatternColumn& p : DefaultGridPattern(1)) fields << p.field;
        grid::WriteRows(dbm().DbPrv, w->Name(), 1, GridLayoutOf(fields));
        w->CreateMeiGrid(1);
        w->resize(1200, 600);
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        w->K2Click(1);
        w->DBGrd1->setFocus();
        QApplication::processEvents();
        return w;
    }
    static QWidget* focus(TFrmMis& w) {
        QWidget* f = QApplication::focusWidget();
        return f ? f : w.DBGrd1;
    }
    static void key(TFrmMis& w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QString text;
        if (k == Qt::Key_Return) text = u"\r"_s;
        if (k == Qt::Key_Tab) text = u"\t"_s;
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(focus(w), &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(focus(w), &release);
    }
    static void type(TFrmMis& w, const QString& text) {
        for (QChar c : text) {
            const int k = c.unicode() < 128 ? c.toUpper().unicode() : 0;
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(c));
            QApplication::sendEvent(focus(w), &press);
        }
    }
    // Types the cells of one line from the code column on, each followed by Tab; empty texts
    // pass their column.
    static void typeCells(TFrmMis& w, const QStringList& cells) {
        for (const QString& c : cells) {
            type(w, c);
            key(w, Qt::Key_Tab);
        }
    }
    static QString field(TFrmMis& w) { return w.DBGrd1->SelectedField(); }
    int posted(TFrmMis& w, int kouNo) {
        db::Table t(dbm().DbPrv, u"M9MEISAI.DB"_s);
        t.Open();
        t.SetRange({w.Name(), kouNo}, {w.Name(), kouNo});
        return t.RecordCount();
    }
    QString stored(TFrmMis& w, int kouNo, int gyoNo, const QString& f) {
        db::Table t(dbm().DbPrv, u"M9MEISAI.DB"_s);
        t.Open();
        if (!t.FindKey({w.Name(), kouNo, gyoNo})) return u"<none>"_s;
        return t.FieldByName(f).AsString();
    }
    void setDrv(const QString& name, const QVariant& value) {
        db::Table& drv = dbm().TblDrv;
        drv.Open();
        drv.First();
        drv.Edit();
        drv.FieldByName(name).SetValue(value);
        drv.Post();
    }
    // One item line typed from browsing: Enter, code 1001, Tab to the quantity, 2.
    void itemLine(TFrmMis& w) {
        key(w, Qt::Key_Return);
        typeCells(w, {u"1001"_s, {}});
        type(w, u"2"_s);
    }

    EnterKeyHook* mHook = nullptr;
};

}  // namespace

TEST_F(LineKeysTest, EnterMovesAsTheWindowsStateAsks) {
    struct Case {
        const char* name;
        bool tableForm;
        bool inserting;  // a new line, else the line already stored
        int errIX;       // 999: no pending error
        const char16_t* landsOn;
        int lastKey;
        int rowsAfter;  // lines stored afterwards
    };
    const Case cases[] = {
        {"row mode, new line", false, true, 999, u"fMSu", Qt::Key_Tab, 0},
        {"row mode, stored line", false, false, 999, u"fMSu", Qt::Key_Tab, 1},
        {"table form, new line", true, true, 999, u"fMSu", Qt::Key_Tab, 0},
        {"table form, stored line", true, false, 999, u"fHinCD", Qt::Key_Down, 1},
        {"pending error", false, false, 3, u"fMei", Qt::Key_Return, 1},
    };
    for (const Case& c : cases) {
        TFrmMis* w = open();
        w->MenuItem(u"MnDEdit"_s)->setChecked(c.tableForm);
        if (!c.inserting) {
            itemLine(*w);
            key(*w, Qt::Key_Down);    // posts the line; a new one waits
            key(*w, Qt::Key_Escape);  // and goes
            ASSERT_EQ(posted(*w, 0), 1) << c.name;
            ASSERT_EQ(w->TblMei().State(), db::DataSetState::Browse) << c.name;
            if (!c.tableForm) {
                ASSERT_EQ(w->wEditFLG, 0) << c.name;
                key(*w, Qt::Key_Return);  // into edit mode on the stored line
            }
        } else {
            key(*w, Qt::Key_Return);
            type(*w, u"1001"_s);
            key(*w, Qt::Key_Tab);
        }
        w->DBGrd1->SetSelectedIndex(w->DBGrd1->FindColumn(u"fMei"_s));
        ASSERT_EQ(field(*w), u"fMei"_s) << c.name;
        w->errIX = c.errIX;
        key(*w, Qt::Key_Return);
        EXPECT_EQ(w->LastKey, c.lastKey) << c.name;
        EXPECT_EQ(field(*w), QString::fromUtf16(c.landsOn)) << c.name;
        EXPECT_EQ(posted(*w, 0), c.rowsAfter) << c.name;
        if (c.tableForm && !c.inserting) {
            EXPECT_EQ(w->TblMei().State(), db::DataSetState::Insert);
        }
        w->errIX = 999;
        delete w;
    }
}

TEST_F(LineKeysTest, ANewLineReadsANumberTheSameWayWhicheverWayItWasBegun) {
    // Item 0 of an estimate that puts construction items first: a number is an item number.
    struct Case {
        const char* name;
        std::function<void(LineKeysTest&, TFrmMis&)> begin;
    };
    const Case cases[] = {
        {"Down posting the last line",
         [](LineKeysTest&, TFrmMis& w) { key(w, Qt::Key_Down); }},
        {"Enter with table-form input",
         [](LineKeysTest&, TFrmMis& w) {
             key(w, Qt::Key_Down);  // posts, the new line waits
             key(w, Qt::Key_Escape);
             w.MenuItem(u"MnDEdit"_s)->setChecked(true);
             w.wEditFLG = 1;
             w.DBGrd1->SetEditing(true);
             key(w, Qt::Key_Return);
         }},
        {"Insert from browsing",
         [](LineKeysTest&, TFrmMis& w) {
             key(w, Qt::Key_Down);
             key(w, Qt::Key_Up);  // the new line goes, the grid browses
             key(w, Qt::Key_Insert);
         }},
        {"the insert item of the menu",
         [](LineKeysTest&, TFrmMis& w) {
             key(w, Qt::Key_Down);
             key(w, Qt::Key_Up);
             w.MenuItem(u"MnGIns2"_s)->trigger();
         }},
    };
    for (const Case& c : cases) {
        TFrmMis* w = open({{u"fYusen"_s, u"1"_s}});
        itemLine(*w);
        c.begin(*this, *w);
        ASSERT_EQ(w->TblMei().State(), db::DataSetState::Insert) << c.name;
        EXPECT_EQ(field(*w), u"fHinCD"_s) << c.name;
        EXPECT_EQ(w->KouFLG, 0) << c.name;
        delete w;
    }
}

TEST_F(LineKeysTest, AFreeTypedLineWithoutACodeIsRefusedAndKept) {
    MessageScript script;
    TFrmMis* w = open({{u"fYusen"_s, u"2"_s}});
    key(*w, Qt::Key_Return);
    key(*w, Qt::Key_Tab);  // no code
    typeCells(*w, {u"養生費"_s, u"1"_s, {}, u"式"_s});
    type(*w, u"8000"_s);
    key(*w, Qt::Key_Down);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.shown()[0].text.contains(u"コード"_s));
    EXPECT_EQ(posted(*w, 0), 0);
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    EXPECT_EQ(w->TblMei().FieldByName(u"fMei"_s).AsString(), u"養生費"_s);
    EXPECT_EQ(field(*w), u"fHinCD"_s);
    // The code typed now completes the line.
    type(*w, u"1999"_s);
    key(*w, Qt::Key_Down);
    EXPECT_EQ(posted(*w, 0), 1);
    EXPECT_EQ(stored(*w, 0, 1, u"fMei"_s), u"雑品"_s);  // the code fills the line afresh
}

TEST_F(LineKeysTest, WithADefaultCodeTheTypedCellsKeepTheirColumns) {
    setDrv(u"fAHinCD"_s, 1999);
    MessageScript script;
    TFrmMis* w = open({{u"fYusen"_s, u"2"_s}});
    key(*w, Qt::Key_Return);
    key(*w, Qt::Key_Tab);
    typeCells(*w, {u"養生費"_s, u"1"_s, {}, u"式"_s});
    type(*w, u"8000"_s);
    key(*w, Qt::Key_Down);
    EXPECT_TRUE(script.shown().empty());
    ASSERT_EQ(posted(*w, 0), 1);
    EXPECT_EQ(stored(*w, 0, 1, u"fHinCD"_s), u"1999"_s);
    EXPECT_EQ(stored(*w, 0, 1, u"fMei"_s), u"養生費"_s);
    EXPECT_EQ(stored(*w, 0, 1, u"fTani"_s), u"式"_s);
    EXPECT_EQ(stored(*w, 0, 1, u"fMTan"_s).toDouble(), 8000);
    EXPECT_EQ(stored(*w, 0, 1, u"fKin"_s).toDouble(), 8000);
    EXPECT_EQ(stored(*w, 0, 1, u"fBikou"_s), QString());
}

TEST_F(LineKeysTest, RightCtrlDAndTheMenuGoDownALinkAndLeftGoesBack) {
    struct Case {
        const char* name;
        std::function<void(TFrmMis&)> down;
    };
    const Case cases[] = {
        {"Right", [](TFrmMis& w) { key(w, Qt::Key_Right); }},
        {"Ctrl+D",
         [](TFrmMis& w) {
             // The window's menus sit in a menu bar, as they do in the main window.
             QMenuBar bar(&w);
             bar.addMenu(w.K1);
             bar.show();
             QApplication::processEvents();
             QTest::keyClick(focus(w), Qt::Key_D, Qt::ControlModifier);
         }},
        {"menu", [](TFrmMis& w) {
             w.K1->aboutToShow();
             EXPECT_TRUE(w.MenuItem(u"MnSitaKai"_s)->isEnabled());
             w.K1->aboutToHide();
             w.MenuItem(u"MnSitaKai"_s)->trigger();
         }},
    };
    for (const Case& c : cases) {
        TFrmMis* w = open({{u"fYusen"_s, u"1"_s}});
        key(*w, Qt::Key_Return);
        typeCells(*w, {u"5"_s, u"仮設工事"_s});
        key(*w, Qt::Key_Down);  // posts the link; the sub-item shows with its heading
        ASSERT_EQ(w->CurrentKouNo(), 5) << c.name;
        key(*w, Qt::Key_Escape);
        key(*w, Qt::Key_Left);  // back to item 0, on the link line
        ASSERT_EQ(w->CurrentKouNo(), 0) << c.name;
        EXPECT_EQ(w->TblMei().FieldByName(u"fHinCD"_s).AsString(), u"5"_s) << c.name;
        EXPECT_EQ(w->wEditFLG, 0) << c.name;
        c.down(*w);
        EXPECT_EQ(w->CurrentKouNo(), 5) << c.name;
        EXPECT_EQ(QApplication::focusWidget() == w->DBGrd1 ||
                      w->DBGrd1->isAncestorOf(QApplication::focusWidget()),
                  true)
            << c.name;
        delete w;
    }
}

TEST_F(LineKeysTest, CtrlDeleteAsksThenDeletesTheSelectedLine) {
    TFrmMis* w = open({{u"fYusen"_s, u"2"_s}});
    itemLine(*w);
    key(*w, Qt::Key_Down);
    typeCells(*w, {u"1001"_s, {}});
    type(*w, u"3"_s);
    key(*w, Qt::Key_Down);
    key(*w, Qt::Key_Escape);
    ASSERT_EQ(posted(*w, 0), 2);
    ASSERT_EQ(w->wEditFLG, 0);
    {
        MessageScript script;
        script.answer(MsgResult::No);
        key(*w, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].text, u"明細を削除しますか？"_s);
        EXPECT_EQ(posted(*w, 0), 2);
    }
    MessageScript script;
    script.answer(MsgResult::Yes);
    key(*w, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(posted(*w, 0), 1);
    EXPECT_EQ(stored(*w, 0, 1, u"fHinCD"_s), u"1001"_s);  // renumbered from 1
}

TEST_F(LineKeysTest, FocusComesBackToTheGridAfterTheLineEntryQuestions) {
    TFrmMis* w = open({{u"fYusen"_s, u"1"_s}});
    MessageScript script;
    // A link line: the tree moves to the sub-item, the typing goes on in the grid.
    key(*w, Qt::Key_Return);
    typeCells(*w, {u"7"_s, u"電気工事"_s});
    key(*w, Qt::Key_Down);
    ASSERT_EQ(w->CurrentKouNo(), 7);
    EXPECT_TRUE(w->DBGrd1->hasFocus() || w->DBGrd1->isAncestorOf(QApplication::focusWidget()));
    // A refused code keeps the cursor on the code, and the next key goes there.
    key(*w, Qt::Key_Down);
    type(*w, u"91002"_s);
    key(*w, Qt::Key_Tab);
    ASSERT_FALSE(script.shown().empty());
    EXPECT_EQ(field(*w), u"fHinCD"_s);
    type(*w, u"1001"_s);
    QLineEdit* editor = w->DBGrd1->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(w->DBGrd1->currentIndex().column(), w->DBGrd1->FindColumn(u"fHinCD"_s));
    EXPECT_EQ(w->DBGrd1->indexAt(editor->geometry().center()).column(),
              w->DBGrd1->FindColumn(u"fHinCD"_s));
    EXPECT_EQ(editor->text(), u"1001"_s);
}

// The program's real boxes, each closed by Enter as soon as it is up, so that the box takes the
// keyboard from the cell editor as it does on screen.
class RealBoxes {
  public:
    RealBoxes()
        : mPrevious(setMessagePresenter([this](MsgKind kind, const QString& text, MsgButtons b) {
              mTexts << text;
              QTimer enter;
              QObject::connect(&enter, &QTimer::timeout, [] {
                  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                      QTest::keyClick(box, Qt::Key_Return);
              });
              enter.start(10);
              return presentMessageBox(kind, text, b);
          })) {}
    ~RealBoxes() { setMessagePresenter(mPrevious); }
    const QStringList& texts() const { return mTexts; }

  private:
    QStringList mTexts;
    MessagePresenter mPrevious;
};

TEST_F(LineKeysTest, AfterARefusalBoxTheNextCodeGoesIntoTheRefusedCodeCell) {
    TFrmMis* w = open();
    key(*w, Qt::Key_Return);
    typeCells(*w, {u"1001"_s, {}});
    type(*w, u"2"_s);
    key(*w, Qt::Key_Down);
    ASSERT_EQ(posted(*w, 0), 1);
    RealBoxes boxes;
    type(*w, u"91002"_s);
    key(*w, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0],
              u"\r\n消費税行は消費税区分で”自動計算しない”を選択した場合のみ、入力できます。"_s);
    EXPECT_EQ(field(*w), u"fHinCD"_s);
    type(*w, u"1002"_s);
    QLineEdit* editor = w->DBGrd1->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(w->DBGrd1->currentIndex().column(), w->DBGrd1->FindColumn(u"fHinCD"_s));
    EXPECT_EQ(w->DBGrd1->indexAt(editor->geometry().center()).column(),
              w->DBGrd1->FindColumn(u"fHinCD"_s));
    EXPECT_EQ(editor->text(), u"1002"_s);
    key(*w, Qt::Key_Down);
    EXPECT_EQ(stored(*w, 0, 2, u"fHinCD"_s), u"1002"_s);
    EXPECT_EQ(boxes.texts().size(), 1);
}

TEST_F(LineKeysTest, AfterASubtotalPostedWithDownTheNextCodeIsTyped) {
    TFrmMis* w = open();
    key(*w, Qt::Key_Return);
    typeCells(*w, {u"1001"_s, {}});
    type(*w, u"2"_s);
    key(*w, Qt::Key_Down);
    type(*w, u"91001"_s);
    key(*w, Qt::Key_Tab);
    key(*w, Qt::Key_Down);
    ASSERT_EQ(posted(*w, 0), 2);
    RealBoxes boxes;
    type(*w, u"91002"_s);
    key(*w, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts().size(), 1);
    type(*w, u"1001"_s);
    key(*w, Qt::Key_Down);
    EXPECT_EQ(stored(*w, 0, 3, u"fHinCD"_s), u"1001"_s);
}

// Ctrl+Tab turns the pages from wherever the focus is, also in the document area, which takes
// Ctrl+Tab for itself before any field sees it.
TEST_F(LineKeysTest, CtrlTabTurnsThePagesFromACoverFieldAndTheGrid) {
    TFrmMis* w = open();
    QMdiArea area;
    area.addSubWindow(w);
    area.resize(1300, 700);
    area.show();
    QApplication::setActiveWindow(&area);
    struct Case {
        int from;
        const char16_t* edit;  // the cover field with the focus, or none: the grid
        int key;
        Qt::KeyboardModifiers mods;
        int page;
    };
    const Case cases[] = {
        {0, u"EditMisNo2", Qt::Key_Tab, Qt::ControlModifier, 1},
        {0, u"EditMisNo2", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {1, nullptr, Qt::Key_Tab, Qt::ControlModifier, 2},
        {1, nullptr, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
    };
    for (const Case& c : cases) {
        w->ShowPage(c.from);
        QWidget* target = c.edit ? static_cast<QWidget*>(w->Edit(QString::fromUtf16(c.edit)))
                                 : static_cast<QWidget*>(w->DBGrd1);
        ASSERT_TRUE(target);
        target->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key(c.key), c.mods);
        QApplication::processEvents();
        EXPECT_EQ(w->PgcMis->currentIndex(), c.page) << c.from << " " << c.key;
    }
    area.removeSubWindow(w);
}

// Down on the last line begins the next line at its code also when the line was entered and
// left untouched (the heading a new sub-item starts with): the code typed next is the new
// line's, never the text of the cell the cursor stood on.
TEST_F(LineKeysTest, DownOnAnUntouchedLastLineBeginsTheNextLine) {
    TFrmMis* w = open({{u"fYusen"_s, u"1"_s}});
    key(*w, Qt::Key_Return);
    typeCells(*w, {u"1"_s, u"基礎工事"_s});
    key(*w, Qt::Key_Down);  // posts the link; the sub-item shows with its heading
    ASSERT_EQ(w->CurrentKouNo(), 1);
    key(*w, Qt::Key_Escape);
    key(*w, Qt::Key_Return);  // into edit mode on the heading
    key(*w, Qt::Key_Tab);     // onto its name
    ASSERT_EQ(field(*w), u"fMei"_s);
    key(*w, Qt::Key_Down);
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    EXPECT_EQ(field(*w), u"fHinCD"_s);
    EXPECT_EQ(w->InsGyoNo, 2);
    type(*w, u"1001"_s);
    key(*w, Qt::Key_Down);
    EXPECT_EQ(stored(*w, 1, 1, u"fMei"_s), u"基礎工事"_s);
    EXPECT_EQ(stored(*w, 1, 2, u"fHinCD"_s), u"1001"_s);
    EXPECT_EQ(stored(*w, 1, 2, u"fMei"_s), u"合板"_s);
    delete w;
}

// Entering the quantity of a subtotal row by Tab or Enter asks for its range of rows; a range
// reaching over the row itself stops just above it, and the row sums what it covers. Down and
// Up pass the column without asking.
TEST_F(LineKeysTest, EnteringASubtotalsQuantityAsksForItsRange) {
    TFrmMis* w = open();
    for (int i = 0; i < 3; ++i) {
        if (i == 0) key(*w, Qt::Key_Return);
        typeCells(*w, {u"1001"_s, {}});
        type(*w, u"2"_s);
        key(*w, Qt::Key_Down);
    }
    ASSERT_EQ(posted(*w, 0), 3);
    QStringList asked;
    mHost.modal = [&](QDialog& d) {
        auto* range = dynamic_cast<TFrmHani1*>(&d);
        if (!range) return int(QDialog::Rejected);
        asked << range->windowTitle() + u' ' + range->Edit1->text() + u'-' + range->Edit2->text();
        range->Edit1->setText(u"2"_s);
        range->Edit2->setText(u"999"_s);
        range->Button1Click();
        return d.result();
    };
    type(*w, u"91001"_s);
    key(*w, Qt::Key_Tab);  // the name
    key(*w, Qt::Key_Tab);  // the quantity: the range is asked
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(u"範囲入力 1-"_s)) << asked[0].toStdString();
    // The grid taking the focus back after the dialog asks nothing again.
    w->Tree1->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(w->DBGrd1->hasFocus());
    w->DBGrd1->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(field(*w), u"fMSu"_s);
    key(*w, Qt::Key_Down);
    EXPECT_EQ(stored(*w, 0, 4, u"fMSu"_s), u"2"_s);
    EXPECT_EQ(stored(*w, 0, 4, u"fGSu"_s), u"3"_s);
    EXPECT_EQ(stored(*w, 0, 4, u"fKin"_s).toDouble(), 2 * 2 * 1200);
    // Down from the line above onto the subtotal row's quantity asks nothing.
    key(*w, Qt::Key_Escape);
    key(*w, Qt::Key_Up);
    key(*w, Qt::Key_Return);
    w->DBGrd1->SetSelectedIndex(w->DBGrd1->FindColumn(u"fMSu"_s));
    ASSERT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), 3);
    key(*w, Qt::Key_Down);
    EXPECT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), 4);
    EXPECT_EQ(field(*w), u"fMSu"_s);
    EXPECT_EQ(asked.size(), 1);
    delete w;
}

}  // namespace qe::test
