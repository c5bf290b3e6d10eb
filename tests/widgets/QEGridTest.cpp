#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "support/DataModuleFixture.h"
#include "support/InputMethod.h"
#include "support/MessageScript.h"
#include "support/UserKeys.h"
#include "widgets/ChoiceList.h"
#include "widgets/FocusReturn.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

// A grid over 50 lines of one item, 200 pixels high.
class GridTest : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        mLines = std::make_unique<db::Table>(dbm().DbPrv, u"M9MEISAI.DB"_s);
        mLines->Open();
        for (int i = 1; i <= 50; ++i) {
            mLines->Append();
            mLines->FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
            mLines->FieldByName(u"fKouNo"_s).SetAsInteger(0);
            mLines->FieldByName(u"fGyoNo"_s).SetAsInteger(i);
            mLines->FieldByName(u"fMei"_s).SetAsString(u"名称"_s + QString::number(i));
            mLines->Post();
        }
        mModel = std::make_unique<db::TableModel>(*mLines);
        mGrid = std::make_unique<TQEGrid>();
        mGrid->SetModel(mModel.get());
        showFields({u"fGyoNo"_s, u"fMei"_s});
        mGrid->resize(300, 200);
        mGrid->show();
        mLines->First();
    }
    // Columns of these fields, in this order.
    void showFields(const QStringList& fields) {
        std::vector<GridColumn> cols(size_t(fields.size()));
        for (size_t i = 0; i < cols.size(); ++i) cols[i].field = fields[qsizetype(i)];
        mGrid->SetColumns(cols);
    }
    // Edited cells, the names offering a list of choices.
    void showChoices() {
        std::vector<GridColumn> cols(2);
        cols[0].field = u"fGyoNo"_s;
        cols[1].field = u"fMei"_s;
        cols[1].pickList = {u"1 甲"_s, u"2 乙"_s, u"3 丙"_s};
        mGrid->SetColumns(cols);
        mGrid->SetEditing(true);
        mGrid->SetAlwaysShowEditor(true);
    }
    // The grid in a shown, active window, where the keyboard and popups reach it as on a screen.
    void showInActiveWindow() {
        mWindow = std::make_unique<QWidget>();
        mGrid->setParent(mWindow.get());
        mWindow->resize(400, 300);
        mWindow->show();
        mWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mWindow.get()));
    }
    void TearDown() override {
        mGrid.reset();
        mWindow.reset();
        mModel.reset();
        mLines.reset();
        DataModuleTest::TearDown();
    }
    void wheel(int delta) {
        const QPoint at = mGrid->viewport()->rect().center();
        QWheelEvent e(at, mGrid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(mGrid->viewport(), &e);
    }
    void goRow(int row) { mGrid->setCurrentIndex(mModel->index(row, 1)); }
    // The grid editing cells, each opening as it becomes current: the name cell of the row.
    QLineEdit* openName(int row) {
        mGrid->SetEditing(true);
        mGrid->SetAlwaysShowEditor(true);
        goRow(row);
        return mGrid->InplaceEditor();
    }
    int row() const { return mGrid->currentIndex().row(); }

    std::unique_ptr<db::Table> mLines;
    std::unique_ptr<db::TableModel> mModel;
    std::unique_ptr<QWidget> mWindow;  // set by showInActiveWindow
    std::unique_ptr<TQEGrid> mGrid;
};

}  // namespace

TEST_F(GridTest, EachWheelNotchMovesTheCurrentRowByOneWithoutScrolling) {
    struct Case {
        int delta;
        int rowAfter;
    };
    const Case cases[] = {{120, 9}, {-120, 11}, {0, 11}, {240, 9}, {-1, 11}};
    for (const Case& c : cases) {
        goRow(10);
        mGrid->verticalScrollBar()->setValue(7);  // rows 9 to 11 are in view
        const int scroll = mGrid->verticalScrollBar()->value();
        wheel(c.delta);
        EXPECT_EQ(row(), c.rowAfter) << c.delta;
        EXPECT_EQ(mGrid->verticalScrollBar()->value(), scroll) << c.delta;
        // The cursor follows the grid.
        EXPECT_EQ(mLines->FieldByName(u"fGyoNo"_s).AsInteger(), c.rowAfter + 1) << c.delta;
    }
}

TEST_F(GridTest, EditorOperationsOutsideEditingDoNothing) {
    QApplication::clipboard()->setText(u"before"_s);
    mGrid->SetEditing(true);  // a cell may be edited, but none is
    EXPECT_FALSE(mGrid->EditorMode());
    EXPECT_EQ(mGrid->SelLength(), -1);
    EXPECT_FALSE(mGrid->CanUndo());
    mGrid->CopyToClipBoard();
    mGrid->CutToClipBoard();
    mGrid->PasteFromClipboard();
    mGrid->Undo();
    mGrid->SelectAll();
    mGrid->ClearSelection();
    mGrid->SetEditorColor(Qt::yellow);
    EXPECT_EQ(QApplication::clipboard()->text(), u"before"_s);
    EXPECT_EQ(mLines->FieldByName(u"fMei"_s).AsString(), u"名称1"_s);
}

TEST_F(GridTest, EditorOperationsReachTheCellEditor) {
    mGrid->SetEditing(true);
    goRow(0);
    mGrid->edit(mGrid->currentIndex());
    ASSERT_TRUE(mGrid->EditorMode());
    QLineEdit* e = mGrid->InplaceEditor();
    e->setText(u"abc"_s);
    mGrid->SelectAll();
    EXPECT_EQ(mGrid->SelLength(), 3);
    mGrid->CopyToClipBoard();
    EXPECT_EQ(QApplication::clipboard()->text(), u"abc"_s);
    mGrid->ClearSelection();
    EXPECT_TRUE(e->text().isEmpty());
    EXPECT_TRUE(mGrid->CanUndo());
    mGrid->Undo();
    EXPECT_EQ(e->text(), u"abc"_s);
    mGrid->SetEditorColor(QColor(Qt::yellow));
    EXPECT_EQ(e->palette().color(QPalette::Base), QColor(Qt::yellow));
}

// A character CP932 cannot hold never reaches the cell: the editor keeps its text, the field
// its value, and the message names the character.
TEST_F(GridTest, APasteCp932CannotHoldLeavesTheCellAsItWas) {
    mGrid->SetEditing(true);
    goRow(0);
    mGrid->edit(mGrid->currentIndex());
    ASSERT_TRUE(mGrid->EditorMode());
    QLineEdit* e = mGrid->InplaceEditor();
    e->end(false);
    MessageScript script;
    QApplication::clipboard()->setText(u"한"_s);
    mGrid->PasteFromClipboard();
    EXPECT_EQ(e->text(), u"名称1"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(script.texts(), QStringList{u"\r\n「한」(U+D55C) は使用できない文字です"_s});
    QApplication::clipboard()->setText(u"〜\t鉄筋"_s);
    mGrid->PasteFromClipboard();
    ASSERT_TRUE(mGrid->CommitEditor());
    mLines->Post();
    EXPECT_EQ(mLines->FieldByName(u"fMei"_s).AsString(), u"名称1〜 鉄筋"_s);
}

// The grid answers the input method by its current column, so that a key typed on a cell opens
// its editor with what the column takes; the editor answers by its own column.
TEST_F(GridTest, TheGridAndItsCellEditorTakeTheInputMethodAsTheirColumnDoes) {
    std::vector<GridColumn> cols(2);
    cols[0].field = u"fGyoNo"_s;
    cols[0].ime = ImeMode::Off;
    cols[1].field = u"fMei"_s;
    cols[1].ime = ImeMode::Hiragana;
    mGrid->SetColumns(cols);
    mGrid->SetEditing(true);
    for (int column : {0, 1, 0}) {
        mGrid->setCurrentIndex(mModel->index(0, column));
        const bool takes = column == 1;
        EXPECT_EQ(TakesInputMethod(mGrid.get()), takes) << column;
        mGrid->edit(mGrid->currentIndex());
        ASSERT_TRUE(mGrid->InplaceEditor()) << column;
        EXPECT_EQ(TakesInputMethod(mGrid->InplaceEditor()), takes) << column;
        ASSERT_TRUE(mGrid->CommitEditor());
    }
}

TEST_F(GridTest, BrowsingSelectsWholeRowsAndEditingOneCell) {
    EXPECT_FALSE(mGrid->Editing());
    EXPECT_EQ(mGrid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(mGrid->selectionMode(), QAbstractItemView::ExtendedSelection);
    mGrid->SetEditing(true);
    EXPECT_EQ(mGrid->selectionBehavior(), QAbstractItemView::SelectItems);
    EXPECT_EQ(mGrid->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(GridTest, ColumnEnterAndExitFollowTheCurrentColumn) {
    QStringList log;
    mGrid->OnColEnter = [&] { log << u"enter "_s + mGrid->SelectedField(); };
    mGrid->OnColExit = [&] { log << u"exit "_s + mGrid->SelectedField(); };
    mGrid->SetEditing(true);
    mGrid->setCurrentIndex(mModel->index(3, 0));
    log.clear();
    mGrid->setCurrentIndex(mModel->index(4, 0));  // same column: nothing
    mGrid->SetSelectedIndex(1);
    EXPECT_EQ(log, (QStringList{u"exit fMei"_s, u"enter fMei"_s}));
}

}  // namespace qe::test

namespace qe::test {

TEST_F(GridTest, TitlesAreOneLineHighAndTheCursorRowIsSelectedWhileBrowsing) {
    EXPECT_GE(mGrid->horizontalHeader()->sizeHint().height(), mGrid->fontMetrics().height());
    mLines->Next();
    mLines->Next();
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(mGrid->SelectedRows(), std::vector<int>{2});
}

}  // namespace qe::test

namespace qe::test {

TEST_F(GridTest, DownOnTheLastRowPostsItAndAppendsAVisibleRowThatEscTakesAway) {
    mGrid->SetEditing(true);
    // The window's post puts the line under its estimate and item.
    mLines->BeforePost = [](db::Table& t) {
        t.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
        t.FieldByName(u"fKouNo"_s).SetAsInteger(0);
    };
    mLines->Last();
    auto key = [&](QWidget* to, int k, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(to, &e);
    };
    key(mGrid.get(), Qt::Key_Down);
    ASSERT_EQ(mLines->State(), db::DataSetState::Insert);
    EXPECT_EQ(mModel->rowCount(), 51);
    EXPECT_EQ(row(), 50);
    // Typed on the new row: the row number, then the name.
    mGrid->setCurrentIndex(mModel->index(50, 0));
    key(mGrid.get(), Qt::Key_5, u"5"_s);
    ASSERT_TRUE(mGrid->InplaceEditor());
    key(mGrid->InplaceEditor(), Qt::Key_1, u"1"_s);
    mGrid->setCurrentIndex(mModel->index(50, 1));  // leaving the cell hands the text over
    key(mGrid.get(), Qt::Key_A, u"a"_s);
    key(mGrid.get(), Qt::Key_Down);
    EXPECT_EQ(mModel->rowCount(), 52);  // 51 stored and the next new one
    EXPECT_EQ(row(), 51);
    EXPECT_EQ(mModel->data(mModel->index(50, 0)).toString(), u"51"_s);
    EXPECT_EQ(mModel->data(mModel->index(50, 1)).toString(), u"a"_s);
    EXPECT_EQ(mLines->RecordCount(), 51);
    key(mGrid.get(), Qt::Key_Escape);
    EXPECT_EQ(mLines->State(), db::DataSetState::Browse);
    EXPECT_EQ(mModel->rowCount(), 51);
    EXPECT_EQ(row(), 50);
    // The row the cursor went back to is drawn as the current one.
    EXPECT_EQ(mGrid->currentIndex().row(), 50);
    EXPECT_TRUE(mGrid->selectionModel()->isSelected(mGrid->currentIndex()));
}

}  // namespace qe::test

namespace qe::test {

// The ink of each title: where it begins and ends within its section, in header pixels.
TEST_F(GridTest, ATitleWiderThanItsColumnIsDrawnNarrowerAndWhole) {
    QFont f(u"IPAPGothic"_s);
    f.setPointSize(9);
    mGrid->setFont(f);
    std::vector<GridColumn> cols(3);
    const struct {
        const char16_t* title;
        int width;
    } kTitles[] = {{u"行番号", 28}, {u"行区分", 22}, {u"名称", 120}};
    for (size_t i = 0; i < cols.size(); ++i) {
        cols[i].field = i == 0 ? u"fGyoNo"_s : u"fMei"_s;
        cols[i].title = QString::fromUtf16(kTitles[i].title);
        cols[i].width = kTitles[i].width;
    }
    mGrid->SetColumns(cols);
    QApplication::processEvents();
    QHeaderView* header = mGrid->horizontalHeader();
    const QImage img = header->viewport()->grab().toImage();
    for (int i = 0; i < 3; ++i) {
        const int left = header->sectionViewportPosition(i), width = header->sectionSize(i);
        int first = -1, last = -1;
        for (int x = left; x < left + width; ++x)
            for (int y = 2; y < img.height() - 2; ++y)
                if (img.pixelColor(x, y).value() < 90) {
                    if (first < 0) first = x - left;
                    last = x - left;
                    break;
                }
        const QString title = QString::fromUtf16(kTitles[i].title);
        ASSERT_GE(first, 0) << title.toStdString();
        // Cut text runs to the section's edges; a whole one keeps its margin.
        EXPECT_GE(first, 2) << title.toStdString();
        EXPECT_LE(last, width - 3) << title.toStdString();
        const int ink = last - first + 1;
        EXPECT_GE(ink, std::min(width - 4, header->fontMetrics().horizontalAdvance(title)) * 8 / 10)
            << title.toStdString();
    }
}

}  // namespace qe::test

#include <QTest>

#include "platform/Msg.h"
#include "support/MessageScript.h"
#include "support/UserKeys.h"

namespace qe::test {

namespace {

// An item master in a grid that edits as the master screens do: a new row with the code
// last, so that Tab on its cell posts the row. Its rules: an item's class must exist, a
// unit code must be one of the units, a kind lies within 0 to 9999.
class RefusalGrid : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        mItems = std::make_unique<db::Table>(dbm().DbHin, u"M10HINMEI.DB"_s);
        mItems->Open();
        mItems->Append();
        mItems->FieldByName(u"fCD"_s).SetAsInteger(1001);
        mItems->Post();
        db::Field& code = mItems->FieldByName(u"fCD"_s);
        code.SetRequired(true);
        code.SetDisplayLabel(u"コード"_s);
        code.OnValidate = [](db::Field& f) {
            if (f.IsNull() || f.AsInteger() / 1000 == 1) return;
            Msg::warning(u"分類 '"_s + QString::number(f.AsInteger() / 1000) +
                         u"' を先に登録してください"_s);
            throw SilentAbort{};
        };
        mItems->FieldByName(u"fTani"_s).OnValidate = [](db::Field& f) {
            if (f.AsString().isEmpty() || f.AsString() == u"1"_s || f.AsString() == u"2"_s)
                return;
            Msg::warning(u"単位コード '"_s + f.AsString() + u"' は登録されていません"_s);
            throw SilentAbort{};
        };
        db::Field& kind = mItems->FieldByName(u"fHinsyu"_s);
        kind.SetDisplayLabel(u"品種"_s);
        kind.SetMinValue(0);
        kind.SetMaxValue(9999);
        mModel = std::make_unique<db::TableModel>(*mItems);
        mGrid = std::make_unique<TQEGrid>();
        mGrid->SetModel(mModel.get());
        std::vector<GridColumn> cols;
        for (const char16_t* f : {u"fHinban", u"fTani", u"fTanka", u"fHinsyu", u"fRi1", u"fCD"}) {
            GridColumn c;
            c.field = QString::fromUtf16(f);
            cols.push_back(c);
        }
        mGrid->SetColumns(cols);
        mGrid->SetEditing(true);
        mGrid->SetAlwaysShowEditor(true);
        mGrid->resize(600, 200);
        mGrid->show();
        mGrid->activateWindow();
    }
    void TearDown() override {
        mGrid.reset();
        mModel.reset();
        mItems.reset();
        DataModuleTest::TearDown();
    }
    // Types into the open editor, replacing what is selected, then presses Tab.
    void typeAndTab(const QString& text) {
        QLineEdit* e = mGrid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        if (e->hasSelectedText()) e->del();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }

    std::unique_ptr<db::Table> mItems;
    std::unique_ptr<db::TableModel> mModel;
    std::unique_ptr<TQEGrid> mGrid;
};

}  // namespace

TEST_F(RefusalGrid, ARefusedValueKeepsItsEditorOnTheCellAndTheNextValueLandsThere) {
    struct Case {
        const char* name;
        const char16_t* field;
        QString bad;
        QString message;  // a part of the message shown
        QString good;
        QString stored;
    };
    const Case cases[] = {
        {"number", u"fTanka", u"abc"_s, u"'abc' は浮動小数点数ではありません"_s, u"500"_s, u"500"_s},
        {"integer", u"fRi1", u"x1"_s, u"'x1'"_s, u"3"_s, u"3"_s},
        {"range", u"fHinsyu", u"10000"_s, u"有効な範囲は 0 から 9999 までです"_s, u"12"_s,
         u"12"_s},
        {"lookup", u"fTani", u"41"_s, u"単位コード '41'"_s, u"2"_s, u"2"_s},
        {"class", u"fCD", u"5001"_s, u"分類 '5' を先に登録してください"_s, u"1002"_s, u"1002"_s},
        {"required", u"fCD", u""_s, u"フィールド 'コード' の値が必要です"_s, u"1003"_s,
         u"1003"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString field = QString::fromUtf16(c.field);
        const int column = mGrid->FindColumn(field);
        mItems->Last();
        mItems->Append();
        mItems->FieldByName(u"fHinban"_s).SetAsString(QString::fromUtf8(c.name));
        const int count = mItems->RecordCount();
        const int row = mModel->InsertRow();
        ASSERT_GE(row, 0);
        mGrid->setCurrentIndex(mModel->index(row, column));
        ASSERT_NE(mGrid->InplaceEditor(), nullptr);
        MessageScript messages;
        typeAndTab(c.bad);
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_TRUE(messages.shown()[0].text.contains(c.message))
            << messages.shown()[0].text.toStdString();
        // The editor stays on the cell with the refused text selected; nothing was posted.
        EXPECT_EQ(mGrid->currentIndex(), mModel->index(row, column));
        QLineEdit* e = mGrid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->text(), c.bad);
        EXPECT_EQ(e->selectedText(), c.bad);
        EXPECT_EQ(mItems->RecordCount(), count);
        EXPECT_EQ(mItems->State(), db::DataSetState::Insert);
        messages.clear();
        typeAndTab(c.good);
        EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(u'|').toStdString();
        if (field == u"fCD"_s) {
            // The code is the last cell: Tab posted the row with it and began the next.
            if (mItems->Editing()) mItems->Cancel();
            EXPECT_EQ(mItems->RecordCount(), count + 1);
            ASSERT_TRUE(mItems->Locate(u"fHinban"_s, {QString::fromUtf8(c.name)}));
        } else {
            EXPECT_EQ(mGrid->currentIndex(), mModel->index(row, column + 1));
        }
        EXPECT_EQ(mItems->FieldByName(field).AsString(), c.stored);
        if (mItems->Editing()) mItems->Cancel();
    }
}

}  // namespace qe::test

namespace qe::test {

TEST_F(GridTest, ADraggedColumnWidthOutlivesAReloadOfTheRows) {
    const int before = mGrid->ColumnWidth(1);
    mGrid->horizontalHeader()->resizeSection(1, before + 57);  // as a drag of its edge does
    mModel->Reload();
    EXPECT_EQ(mGrid->ColumnWidth(1), before + 57);
    EXPECT_EQ(mGrid->Columns()[1].width, before + 57);
    // New columns bring their own widths.
    std::vector<GridColumn> cols(2);
    cols[0].field = u"fGyoNo"_s;
    cols[1].field = u"fMei"_s;
    cols[1].width = 90;
    mGrid->SetColumns(cols);
    EXPECT_EQ(mGrid->ColumnWidth(1), 90);
    // The same columns again with another width: the width changes, the others stay.
    cols[0].width = 33;
    mGrid->SetColumns(cols);
    EXPECT_EQ(mGrid->ColumnWidth(0), 33);
    EXPECT_EQ(mGrid->ColumnWidth(1), 90);
    mModel->Reload();
    EXPECT_EQ(mGrid->ColumnWidth(0), 33);
}

}  // namespace qe::test

#include <QTabWidget>

namespace qe::test {

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages around the grid, from the cell editor too, and
// never move the cursor within the grid.
TEST_F(GridTest, CtrlTabTurnsThePageAroundTheGridWithTheTypedTextHandedOver) {
    QTabWidget pages;
    auto* other = new QWidget;
    mGrid->SetEditing(true);
    pages.addTab(mGrid.get(), u"grid"_s);
    pages.addTab(other, u"other"_s);
    pages.show();
    pages.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pages));
    for (bool editor : {false, true}) {
        pages.setCurrentIndex(0);
        goRow(2);
        QWidget* at = mGrid.get();
        if (editor) {
            mGrid->edit(mGrid->currentIndex());
            ASSERT_NE(mGrid->InplaceEditor(), nullptr);
            mGrid->InplaceEditor()->setFocus();
            QTest::keyClicks(mGrid->InplaceEditor(), u"x"_s);
            at = mGrid->InplaceEditor();
        } else {
            mGrid->setFocus();
        }
        QTest::keyClick(at, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(pages.currentIndex(), 1) << editor;
        EXPECT_EQ(mGrid->currentIndex(), mModel->index(2, 1)) << editor;
    }
    EXPECT_EQ(mModel->data(mModel->index(2, 1)).toString(), u"x"_s);  // typed over the selection
    pages.removeTab(0);
    mGrid->setParent(nullptr);
}

}  // namespace qe::test

namespace qe::test {

namespace {
QStringList* gWarnings = nullptr;
void keepWarning(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (gWarnings) *gWarnings << text;
}
}  // namespace

// Tab into a column whose enter handler sends the cursor on opens the editor where the cursor
// went, and asks no edit of the cell it left behind: nothing is reported on the console.
TEST_F(GridTest, TabPastASkippedColumnOpensTheNextCellQuietly) {
    showFields({u"fGyoNo"_s, u"fMei"_s, u"fMei"_s});
    mGrid->SetEditing(true);
    mGrid->SetAlwaysShowEditor(true);
    mGrid->OnColEnter = [this] {
        if (mGrid->SelectedIndex() == 1) mGrid->SetSelectedIndex(2);
    };
    goRow(3);
    mGrid->setCurrentIndex(mModel->index(3, 0));
    ASSERT_NE(mGrid->InplaceEditor(), nullptr);
    QStringList warnings;
    gWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    QTest::keyClick(mGrid->InplaceEditor(), Qt::Key_Tab);
    qInstallMessageHandler(previous);
    gWarnings = nullptr;
    EXPECT_EQ(mGrid->currentIndex(), mModel->index(3, 2));
    EXPECT_NE(mGrid->InplaceEditor(), nullptr);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
}


// The list of choices beside a cell opens only when asked: entering the cell by Tab or by a
// click, typing into it and moving on open none, so that Up and Down move between rows and typed
// text goes into the cell as in any other column.
TEST_F(GridTest, AListOfChoicesOpensOnlyWhenAsked) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    showChoices();
    auto noList = [this](const char* after) {
        QApplication::processEvents();
        QLineEdit* e = mGrid->InplaceEditor();
        ASSERT_NE(e, nullptr) << after;
        ASSERT_NE(ChoiceList::Of(e), nullptr) << after;
        EXPECT_FALSE(ChoiceList::Of(e)->IsOpen()) << after;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << after;
    };
    mGrid->setCurrentIndex(mModel->index(5, 0));
    goRow(5);
    clickKeyboardInto(mGrid->InplaceEditor());
    mGrid->setCurrentIndex(mModel->index(5, 0));
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(mGrid->currentIndex(), mModel->index(5, 1));
    noList("Tab");
    pressKey(Qt::Key_Down);
    EXPECT_EQ(mGrid->currentIndex(), mModel->index(6, 1));
    EXPECT_EQ(mModel->data(mModel->index(5, 1)).toString(), u"名称6"_s);
    noList("Down");
    clickOn(mGrid->viewport(), mGrid->visualRect(mModel->index(3, 1)).center());
    ASSERT_EQ(mGrid->currentIndex(), mModel->index(3, 1));
    noList("a click");
    typeHere(u"x"_s);
    noList("typing");
    EXPECT_TRUE(mGrid->InplaceEditor()->text().endsWith(u'x'));
    pressKey(Qt::Key_Up);
    EXPECT_EQ(mModel->data(mModel->index(3, 1)).toString().right(1), u"x"_s);
    noList("a post");
}

// Alt+Down, F4 and the cell's button open the list; Up and Down walk it, Enter puts the entry in
// the cell as typed, Esc closes it and leaves the cell. The cell keeps the keyboard throughout.
TEST_F(GridTest, TheListOfChoicesTakesItsKeysWhileOpen) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    showChoices();
    const struct {
        const char* name;
        std::function<void(QLineEdit*)> open;
    } ways[] = {
        {"Alt+Down", [](QLineEdit*) { pressKey(Qt::Key_Down, Qt::AltModifier); }},
        {"F4", [](QLineEdit*) { pressKey(Qt::Key_F4); }},
        {"the button",
         [](QLineEdit* e) {
             QWidget* button = nullptr;
             for (QObject* o : e->actions().constLast()->associatedObjects())
                 if (auto* w = qobject_cast<QWidget*>(o); w && w != e) button = w;
             ASSERT_NE(button, nullptr);
             clickOn(button);
         }},
    };
    int row = 2;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        goRow(++row);
        QLineEdit* e = mGrid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        clickKeyboardInto(e);
        ChoiceList* choices = ChoiceList::Of(e);
        ASSERT_NE(choices, nullptr);
        way.open(e);
        ASSERT_TRUE(choices->IsOpen());
        EXPECT_TRUE(choices->List()->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), e);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Down);
        EXPECT_EQ(mGrid->currentIndex(), mModel->index(row, 1));
        pressKey(Qt::Key_Return);
        EXPECT_FALSE(choices->IsOpen());
        EXPECT_EQ(e->text(), u"2 乙"_s);
        EXPECT_EQ(mGrid->currentIndex(), mModel->index(row, 1));
        // Esc closes an open list and nothing else.
        pressKey(Qt::Key_F4);
        pressKey(Qt::Key_Escape);
        EXPECT_FALSE(choices->IsOpen());
        EXPECT_EQ(mGrid->InplaceEditor(), e);
        EXPECT_EQ(e->text(), u"2 乙"_s);
        ASSERT_TRUE(mGrid->CommitEditor());
        EXPECT_EQ(mModel->data(mModel->index(row, 1)).toString(), u"2 乙"_s);
    }
}

// An open list closes on a click elsewhere, and the click acts as it would without the list: a
// click on another row's cell moves there at once, a button clicked beside the grid runs.
TEST_F(GridTest, AClickElsewhereClosesTheListAndActs) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    showChoices();
    mGrid->setGeometry(0, 0, 300, 200);
    auto* button = new QPushButton(u"ボタン"_s, mWindow.get());
    button->setGeometry(310, 10, 80, 30);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    const struct {
        const char* name;
        std::function<void()> click;
        std::function<bool()> acted;
    } ways[] = {
        {"another row",
         [&] { clickOn(mGrid->viewport(), mGrid->visualRect(mModel->index(1, 1)).center()); },
         [&] { return mGrid->currentIndex() == mModel->index(1, 1); }},
        {"a button", [&] { clickOn(button); }, [&] { return clicks == 1; }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        goRow(3);
        QPointer<QLineEdit> e = mGrid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        clickKeyboardInto(e);
        pressKey(Qt::Key_F4);
        QPointer<ChoiceList> choices = ChoiceList::Of(e);
        ASSERT_TRUE(choices && choices->IsOpen());
        way.click();
        QApplication::processEvents();
        EXPECT_TRUE(way.acted());
        EXPECT_TRUE(!choices || !choices->IsOpen());
        EXPECT_EQ(mWindow->findChildren<QListWidget*>().size(), 0);
    }
}

// An entry chosen from the list goes into the cell whole, as the list gives it, past the typing
// rules of a half-width column of four bytes, for the field's own text rule to map. It is the
// user's change: the cell counts as changed, Ctrl+Z takes the choice back and Ctrl+Y does it
// again. What is typed next is held to the rules again.
TEST_F(GridTest, AChosenEntryGoesInWholeAsTheUsersChange) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    std::vector<GridColumn> cols(2);
    cols[0].field = u"fGyoNo"_s;
    cols[1].field = u"fTani"_s;  // 4 bytes
    cols[1].halfWidth = true;
    cols[1].pickList = {u"２本"_s, u"平方メートル"_s};
    mGrid->SetColumns(cols);
    mGrid->SetEditing(true);
    mGrid->SetAlwaysShowEditor(true);
    int row = 2;
    for (const QString& entry : cols[1].pickList) {
        SCOPED_TRACE(entry.toStdString());
        goRow(++row);
        QPointer<QLineEdit> e = mGrid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        clickKeyboardInto(e);
        ASSERT_EQ(e->text(), QString());
        pressKey(Qt::Key_F4);
        ASSERT_TRUE(ChoiceList::Of(e)->IsOpen());
        for (int i = 0; i <= cols[1].pickList.indexOf(entry); ++i) pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Return);
        EXPECT_EQ(e->text(), entry);
        EXPECT_TRUE(e->isModified());
        typeHere(u"x"_s);
        EXPECT_EQ(e->text(), entry);
        pressKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(e->text(), QString());
        pressKey(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(e->text(), entry);
        // Esc takes the choice back with the cell.
        pressKey(Qt::Key_Escape);
        EXPECT_TRUE(!e || e->text().isEmpty());
        EXPECT_EQ(mModel->data(mModel->index(row, 1)).toString(), QString());
    }
    // Typed, full-width digits come in half-width as before.
    goRow(++row);
    QLineEdit* e = mGrid->InplaceEditor();
    ASSERT_NE(e, nullptr);
    clickKeyboardInto(e);
    typeHere(u"２本"_s);
    EXPECT_EQ(e->text(), u"2本"_s);
    pressKey(Qt::Key_F4);
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Return);
    ASSERT_EQ(e->text(), u"２本"_s);
    ASSERT_TRUE(mGrid->CommitEditor());
    EXPECT_EQ(mModel->data(mModel->index(row, 1)).toString(), u"２本"_s);
}

}  // namespace qe::test

namespace qe::test {

// Columns laid out anew under an open cell: the cell opens again in its field's new column with
// the text as typed (not yet the field's), its caret and selection and the keyboard, so that the
// next key goes on where the typing stood. A field the new layout no longer edits takes the text
// first, so that nothing typed is lost.
TEST_F(GridTest, ANewLayoutKeepsTheOpenCellAsTheUserLeftIt) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    QLineEdit* e = openName(4);
    ASSERT_NE(e, nullptr);
    clickKeyboardInto(e);
    e->end(false);
    typeHere(u"ABC"_s);
    e->setSelection(5, -2);  // "AB" selected backwards, the caret before it
    struct Case {
        const char* name;
        QStringList fields;
        bool readOnlyName;
    };
    const Case cases[] = {
        {"the same columns", {u"fGyoNo"_s, u"fMei"_s}, false},
        {"the name first, a column added", {u"fMei"_s, u"fBikou"_s, u"fGyoNo"_s}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showFields(c.fields);
        QLineEdit* now = mGrid->InplaceEditor();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(mGrid->SelectedField(), u"fMei"_s);
        EXPECT_EQ(mGrid->currentIndex().row(), 4);
        EXPECT_EQ(now->text(), u"名称5ABC"_s);
        EXPECT_EQ(now->selectedText(), u"AB"_s);
        EXPECT_EQ(now->cursorPosition(), 3);
        EXPECT_EQ(QApplication::focusWidget(), now);
        EXPECT_EQ(mLines->FieldByName(u"fMei"_s).AsString(), u"名称5"_s);
    }
    // The next key replaces the selection where it stands.
    typeHere(u"Z"_s);
    QLineEdit* cell = mGrid->InplaceEditor();
    EXPECT_EQ(cell, e) << "the cell is the one the user typed in, with its own undo";
    EXPECT_EQ(cell->text(), u"名称5ZC"_s);
    pressKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell->text(), u"名称5ABC"_s);
    pressKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell->text(), u"名称5"_s);
    typeHere(u"AB"_s);
    // A layout without the name hands the text over before the cell goes, and no other cell
    // opens in its place: the next key does not land in a field the user never went to.
    showFields({u"fGyoNo"_s, u"fBikou"_s});
    EXPECT_EQ(mLines->FieldByName(u"fMei"_s).AsString(), u"名称5AB"_s);
    EXPECT_TRUE(mLines->Editing());
    EXPECT_EQ(mGrid->InplaceEditor(), nullptr);
    EXPECT_EQ(mGrid->currentIndex().row(), 4);
}

// A click on a column's title, which takes no keyboard itself, leaves the open cell with the
// keyboard: the next keys go on where the typing stopped.
TEST_F(GridTest, AClickOnATitleLeavesTheOpenCellItsKeyboard) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    QLineEdit* e = openName(2);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(clickKeyboardInto(e));
    e->end(false);
    typeHere(u"de"_s);
    QHeaderView* titles = mGrid->horizontalHeader();
    clickOn(titles, QPoint(titles->sectionViewportPosition(0) + 5, titles->height() / 2));
    typeHere(u"f"_s);
    EXPECT_EQ(mGrid->InplaceEditor(), e);
    EXPECT_EQ(QApplication::focusWidget(), e);
    EXPECT_EQ(e->text(), u"名称3def"_s);
}

// However the cursor is moved under an open cell (code that walks the rows, the rows read anew,
// the cell's row deleted or another put before it), the editor never stays on a row the cursor
// left: the text typed goes to its own row first, and an editor stands only on the cursor's row.
TEST_F(GridTest, AnEditorNeverStandsOnARowTheCursorLeft) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    mGrid->SetEditing(true);
    mGrid->SetAlwaysShowEditor(true);
    struct Case {
        const char* name;
        std::function<void(db::Table&, db::TableModel&)> move;
        bool typed;  // the name typed into the cell goes to row 5
    };
    const Case cases[] = {
        {"the next row by code", [](db::Table& t, db::TableModel&) { t.Next(); }, true},
        {"a row found by code",
         [](db::Table& t, db::TableModel&) { t.Locate(u"fGyoNo"_s, {20}); }, true},
        {"the rows read anew",
         [](db::Table& t, db::TableModel& m) {
             t.Post();
             t.First();
             m.Reload();
         },
         true},
        {"its row deleted",
         [](db::Table& t, db::TableModel&) {
             t.Cancel();
             t.Delete();
         },
         false},
        {"a row put before it",
         [](db::Table& t, db::TableModel&) {
             t.Post();
             t.Insert();
             t.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
             t.FieldByName(u"fGyoNo"_s).SetAsInteger(0);
             t.Post();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLines->First();
        mLines->Locate(u"fGyoNo"_s, {5});
        goRow(mModel->CurrentRow());
        if (!mGrid->InplaceEditor()) mGrid->edit(mGrid->currentIndex());
        QLineEdit* e = mGrid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(clickKeyboardInto(e));
        e->selectAll();
        typeHere(u"typed"_s);
        c.move(*mLines, *mModel);
        QApplication::processEvents();
        if (const QModelIndex at = mGrid->EditorIndex(); at.isValid()) {
            EXPECT_EQ(at.row(), mModel->CurrentRow());
        }
        for (QLineEdit* open : mGrid->viewport()->findChildren<QLineEdit*>()) {
            if (open->isVisible()) {
                EXPECT_EQ(mGrid->indexAt(open->geometry().center()).row(), mModel->CurrentRow());
            }
        }
        if (mLines->Editing()) mLines->Post();
        db::Table row5(dbm().DbPrv, u"M9MEISAI.DB"_s);
        row5.Open();
        if (row5.Locate(u"fGyoNo"_s, {5})) {
            EXPECT_EQ(row5.FieldByName(u"fMei"_s).AsString(), c.typed ? u"typed"_s : u"名称5"_s);
            row5.Edit();
            row5.FieldByName(u"fMei"_s).SetAsString(u"名称5"_s);
            row5.Post();
        } else {
            EXPECT_FALSE(c.typed);
            row5.Append();
            row5.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
            row5.FieldByName(u"fGyoNo"_s).SetAsInteger(5);
            row5.FieldByName(u"fMei"_s).SetAsString(u"名称5"_s);
            row5.Post();
        }
        mModel->Reload();
    }
}

// A field's rules may move the cursor or end the grid's editing while the cell's text is handed
// to it (a set item replacing its line with the set's rows): the text goes once, to its own row,
// and the grid is left as the rules left it, with no editor on another row. The next keys act
// where the cursor is.
TEST_F(GridTest, RulesThatMoveTheCursorDuringTheHandOverRunOnce) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    int handed = 0;
    mLines->FieldByName(u"fMei"_s).OnSetText = [&](db::Field& f, const QString& text) {
        ++handed;
        f.SetAsString(text);
        if (text != u"SET"_s) return;
        mLines->Post();
        mModel->Reload();
        mLines->Locate(u"fGyoNo"_s, {8});
        mGrid->SetEditing(false);
    };
    QLineEdit* e = openName(2);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(clickKeyboardInto(e));
    e->selectAll();
    typeHere(u"SET"_s);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(handed, 1);
    EXPECT_FALSE(mGrid->Editing());
    EXPECT_EQ(mGrid->InplaceEditor(), nullptr);
    EXPECT_EQ(mGrid->currentIndex().row(), 7);
    EXPECT_EQ(mModel->CurrentRow(), 7);
    EXPECT_EQ(mModel->data(mModel->index(2, 1)).toString(), u"SET"_s);
    // What is typed next reaches no editor left behind on the row the rules came from.
    typeHere(u"X"_s);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(mModel->data(mModel->index(2, 1)).toString(), u"SET"_s);
    EXPECT_EQ(mModel->data(mModel->index(7, 1)).toString(), u"名称8"_s);
    // Rules that move the cursor with the text still being handed over: it goes once.
    handed = 0;
    mLines->FieldByName(u"fMei"_s).OnSetText = [&](db::Field& f, const QString& text) {
        ++handed;
        f.SetAsString(text);
        mLines->Next();
    };
    e = openName(3);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(clickKeyboardInto(e));
    e->selectAll();
    typeHere(u"once"_s);
    EXPECT_TRUE(mGrid->TakeEditorText());
    QApplication::processEvents();
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(mModel->data(mModel->index(3, 1)).toString(), u"once"_s);
    EXPECT_EQ(mModel->CurrentRow(), 4);
    if (const QModelIndex at = mGrid->EditorIndex(); at.isValid()) {
        EXPECT_EQ(at.row(), 4);
    }
}

}  // namespace qe::test

namespace qe::test {

// A table closed under an open cell editor (a pane switched off, a screen put back) takes no
// text any more: the editor goes with what was typed in it, and nothing is handed to the
// closed table, which would answer in the engine's own English words.
TEST_F(GridTest, AnEditorWhoseTableClosesHandsNothingOver) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    mGrid->SetEditing(true);
    mGrid->SetAlwaysShowEditor(true);
    mGrid->setCurrentIndex(mModel->index(2, 0));
    goRow(2);
    QLineEdit* e = mGrid->InplaceEditor();
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, u"x"_s);
    MessageScript messages;
    mLines->Close();
    QApplication::processEvents();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(mGrid->InplaceEditor(), nullptr);
}

// Its focused editor goes with the grid and takes the focus with it: no handler of the window
// around runs for that, since the grid's own members are already gone.
TEST_F(GridTest, AGridDestroyedWhileItsCellEditorHasTheFocusRunsNoHandler) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    QLineEdit* e = openName(2);
    ASSERT_NE(e, nullptr);
    e->setFocus();
    QTest::keyClicks(e, u"x"_s);
    ASSERT_EQ(QApplication::focusWidget(), e);
    QStringList ran;
    mGrid->OnExit = [&] { ran << u"OnExit"_s; };
    mGrid->OnColExit = [&] { ran << u"OnColExit"_s; };
    mGrid->OnEnter = [&] { ran << u"OnEnter"_s; };
    mGrid->OnColEnter = [&] { ran << u"OnColEnter"_s; };
    mGrid.reset();
    QApplication::processEvents();
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u' ').toStdString();
}

}  // namespace qe::test

namespace qe::test {

// An access key nothing takes (Alt+N for the main menu while a modal master is up) is not
// typed into the cell as a letter.
TEST_F(GridTest, AnAltKeyIsNotTypedIntoTheCell) {
    mGrid->SetEditing(true);
    goRow(2);
    mGrid->edit(mGrid->currentIndex());
    QLineEdit* e = mGrid->InplaceEditor();
    ASSERT_NE(e, nullptr);
    e->setText(u"名称3"_s);
    e->end(false);
    for (const auto& [key, text] : {std::pair{Qt::Key_N, u"n"_s}, {Qt::Key_S, u"s"_s}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier, text);
        QApplication::sendEvent(e, &press);
    }
    EXPECT_EQ(e->text(), u"名称3"_s);
    QTest::keyClicks(e, u"x"_s);
    EXPECT_EQ(e->text(), u"名称3x"_s);
}

}  // namespace qe::test

namespace qe::test {

// A text typed on the last row and taken back by Esc leaves the row untouched: Down still
// appends a new row there, and what is typed next goes into it rather than over the last one.
TEST_F(GridTest, DownAfterATextTakenBackOnTheLastRowStillAppends) {
    mGrid->SetEditing(true);
    mGrid->SetAlwaysShowEditor(true);
    mLines->BeforePost = [](db::Table& t) {
        t.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
        t.FieldByName(u"fKouNo"_s).SetAsInteger(0);
    };
    mGrid->setCurrentIndex(mModel->index(49, 0));
    goRow(49);
    QLineEdit* e = mGrid->InplaceEditor();
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClicks(e, u"xyz"_s);
    ASSERT_EQ(mLines->State(), db::DataSetState::Edit);
    // The typed text is taken back, the cell standing open again with the row's own.
    QTest::keyClick(e, Qt::Key_Escape);
    ASSERT_EQ(mLines->State(), db::DataSetState::Browse);
    e = mGrid->InplaceEditor();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->text(), u"名称50"_s);
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(mLines->State(), db::DataSetState::Insert);
    EXPECT_EQ(mModel->rowCount(), 51);
    EXPECT_EQ(row(), 50);
    EXPECT_EQ(mModel->data(mModel->index(49, 1)).toString(), u"名称50"_s);
}

}  // namespace qe::test

namespace qe::test {

// A cell the user changed and put back by an undo is still one the user touched: Esc takes that
// cell back and keeps what was typed in another cell of the row; a second Esc takes the row.
TEST_F(GridTest, EscAfterAnUndoTakesBackTheCellAndASecondEscTheRow) {
    showFields({u"fGyoNo"_s, u"fMei"_s, u"fBikou"_s});
    showInActiveWindow();
    mGrid->SetEditing(true);
    mGrid->SetAlwaysShowEditor(true);
    mGrid->setCurrentIndex(mModel->index(2, 2));
    QLineEdit* remark = mGrid->InplaceEditor();
    ASSERT_NE(remark, nullptr);
    typeText(remark, u"abc"_s);
    typeKey(remark, Qt::Key_Backtab, Qt::ShiftModifier);
    QLineEdit* name = mGrid->InplaceEditor();
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(mGrid->currentIndex().column(), 1);
    typeKey(name, Qt::Key_End);
    typeText(name, u"x"_s);
    typeKey(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->text(), u"名称3"_s);
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(mLines->State(), db::DataSetState::Edit);
    EXPECT_EQ(mModel->data(mModel->index(2, 2)).toString(), u"abc"_s);
    EXPECT_EQ(mModel->data(mModel->index(2, 1)).toString(), u"名称3"_s);
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(mLines->State(), db::DataSetState::Browse);
    EXPECT_EQ(mModel->data(mModel->index(2, 2)).toString(), QString());
}

// A post refused by a rule that sends the cursor to the column to correct: the status hint is
// that column's, not the one of the column the user left.
TEST_F(GridTest, ARefusedPostThatMovesTheCursorShowsTheHintOfTheColumnItMovedTo) {
    std::vector<GridColumn> cols = mGrid->Columns();
    cols[0].hint = u"行番号の入力"_s;
    cols[1].hint = u"名称の入力"_s;
    mGrid->SetColumns(cols);
    QString hint;
    mGrid->OnHint = [&](const QString& h) { hint = h; };
    mGrid->SetEditing(true);
    mLines->BeforePost = [this](db::Table&) {
        mGrid->SetSelectedIndex(0);
        throw SilentAbort{};
    };
    for (int key : {Qt::Key_Down, Qt::Key_Up}) {
        mGrid->setCurrentIndex(mModel->index(3, 0));
        mGrid->setCurrentIndex(mModel->index(3, 1));
        ASSERT_EQ(hint, u"名称の入力"_s);
        mLines->Edit();
        mLines->FieldByName(u"fMei"_s).SetAsString(u"直し"_s);
        QTest::keyClick(mGrid.get(), Qt::Key(key));
        QApplication::processEvents();
        EXPECT_EQ(mLines->State(), db::DataSetState::Edit) << key;
        EXPECT_EQ(mGrid->currentIndex().row(), 3) << key;
        EXPECT_EQ(mGrid->SelectedIndex(), 0) << key;
        EXPECT_EQ(hint, u"行番号の入力"_s) << key;
        mLines->Cancel();
    }
}

}  // namespace qe::test

namespace qe::test {

// Tab past the last cell goes on as in any data-aware grid: to the next row's first cell, and
// from the last row to a new row, whether the row was changed, left as it was or sorted
// elsewhere by its post. Ctrl+Tab leaves a grid that no page control surrounds.
TEST_F(GridTest, TabPastTheLastCellGoesToTheNextRowAndFromTheLastRowToANewOne) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    mGrid->SetEditing(true);
    mGrid->SetAlwaysShowEditor(true);
    struct Case {
        const char* name;
        int row;           // -1: the last
        QString typed;     // into the last cell; empty: nothing typed
        QString gyo;       // typed into the first cell before; empty: nothing
        bool newRow;
    };
    const Case cases[] = {
        {"another row", 4, u"x"_s, {}, false},
        {"the last row changed", -1, u"y"_s, {}, true},
        {"the last row as it was", -1, {}, {}, true},
        {"the last row sorted first", -1, u"z"_s, u"0"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int last = mModel->rowCount() - 1;
        const int row = c.row < 0 ? last : c.row;
        const int rows = mLines->RecordCount();
        if (!c.gyo.isEmpty()) {
            mGrid->setCurrentIndex(mModel->index(row, 0));
            ASSERT_NE(mGrid->InplaceEditor(), nullptr);
            mGrid->InplaceEditor()->selectAll();
            QTest::keyClicks(mGrid->InplaceEditor(), c.gyo);
        }
        mGrid->setCurrentIndex(mModel->index(row, 0));
        mGrid->setCurrentIndex(mModel->index(row, 1));
        QLineEdit* e = mGrid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        e->setFocus();
        if (!c.typed.isEmpty()) {
            e->selectAll();
            QTest::keyClicks(e, c.typed);
        }
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_EQ(mLines->RecordCount(), rows);
        if (c.newRow) {
            EXPECT_EQ(mLines->State(), db::DataSetState::Insert);
            EXPECT_EQ(mGrid->currentIndex().row(), mModel->rowCount() - 1);
            mLines->Cancel();
        } else {
            EXPECT_EQ(mGrid->currentIndex(), mModel->index(row + 1, 0));
        }
        if (!c.typed.isEmpty()) {
            EXPECT_TRUE(mLines->Locate(u"fMei"_s, {c.typed}));
        }
    }

    QLineEdit after(mWindow.get());
    after.show();
    mGrid->setFocus();
    mGrid->setCurrentIndex(mModel->index(1, 1));
    QWidget* at = mGrid->InplaceEditor() ? static_cast<QWidget*>(mGrid->InplaceEditor())
                                         : static_cast<QWidget*>(mGrid.get());
    QTest::keyClick(at, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), &after);
}

}  // namespace qe::test

namespace qe::test {

// Once Esc has closed the cell editor, the next character typed on the cell begins its text
// anew, as typed into an editor standing with its text selected: after a text taken back, and
// after an untouched new row taken away, with the cursor back on the row above.
TEST_F(GridTest, ACharacterTypedAfterEscReplacesTheCellsText) {
    mGrid->SetEditing(true);
    mGrid->SetAlwaysShowEditor(true);
    showInActiveWindow();
    const struct {
        const char* name;
        std::function<void()> escape;
    } cases[] = {
        {"a typed text taken back",
         [&] {
             mGrid->setCurrentIndex(mModel->index(49, 0));
             QLineEdit* e = mGrid->InplaceEditor();
             ASSERT_NE(e, nullptr);
             e->selectAll();
             QTest::keyClicks(e, u"9"_s);
             QTest::keyClick(e, Qt::Key_Escape);
         }},
        {"an untouched new row taken away",
         [&] {
             mGrid->setCurrentIndex(mModel->index(49, 0));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
             ASSERT_EQ(mLines->State(), db::DataSetState::Insert);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             ASSERT_EQ(mLines->State(), db::DataSetState::Browse);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.escape();
        QApplication::processEvents();  // the closed editor goes
        ASSERT_EQ(mGrid->currentIndex(), mModel->index(49, 0));
        QTest::keyClicks(QApplication::focusWidget(), u"7"_s);
        QLineEdit* e = mGrid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->text(), u"7"_s);
        QTest::keyClick(e, Qt::Key_Escape);
        EXPECT_EQ(mModel->data(mModel->index(49, 0)).toString(), u"50"_s);
    }
}

}  // namespace qe::test

namespace qe::test {

// Right and Left leave a cell just entered (its text all selected) or from the end or start of
// its text, also on the keypad; anywhere else in a typed text they move the caret, and at the
// grid's edge they stay in the cell.
TEST_F(GridTest, RightAndLeftLeaveACellJustEnteredOrFromTheEndOfItsText) {
    showFields({u"fGyoNo"_s, u"fMei"_s, u"fTani"_s});
    mGrid->SetEditing(true);
    mGrid->SetAlwaysShowEditor(true);
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    struct Case {
        const char* name;
        int column;     // entered first
        QString typed;  // then typed over its text; empty: nothing
        std::vector<int> keys;
        Qt::KeyboardModifiers mods;
        int columnAfter;
        int caret;  // in the editor after the keys; -1: its text all selected; -2: any
    };
    const int R = Qt::Key_Right, L = Qt::Key_Left, H = Qt::Key_Home;
    const Case cases[] = {
        {"Right from a cell just entered", 1, {}, {R}, Qt::NoModifier, 2, -1},
        {"Left from a cell just entered", 1, {}, {L}, Qt::NoModifier, 0, -1},
        {"Right on the keypad", 0, {}, {R, R}, Qt::KeypadModifier, 2, -1},
        {"Right at the end of a typed text", 1, u"abc"_s, {R}, Qt::NoModifier, 2, -1},
        {"Left within a typed text", 1, u"abc"_s, {L}, Qt::NoModifier, 1, 2},
        {"Left to the start of a typed text, then out", 2, u"ab"_s, {L, L, L}, Qt::NoModifier,
         1, -1},
        {"Right within a text from its start", 1, u"ab"_s, {H, R}, Qt::NoModifier, 1, 1},
        {"Right past the grid's last cell", 2, {}, {R}, Qt::NoModifier, 2, -2},
        {"Left before the grid's first cell", 0, {}, {L}, Qt::NoModifier, 0, -2},
    };
    int row = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++row;
        mGrid->setCurrentIndex(mModel->index(row, c.column));
        QLineEdit* e = mGrid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        e->setFocus();
        e->selectAll();
        const QString text = mModel->data(mModel->index(row, c.column)).toString();
        if (!c.typed.isEmpty()) QTest::keyClicks(e, c.typed);
        for (int k : c.keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(k),
                            k == H ? Qt::NoModifier : c.mods);
        EXPECT_EQ(mGrid->currentIndex(), mModel->index(row, c.columnAfter));
        e = mGrid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), e);
        if (c.caret == -1) {
            EXPECT_EQ(e->selectedText(), e->text());
        } else if (c.caret >= 0) {
            EXPECT_FALSE(e->hasSelectedText());
            EXPECT_EQ(e->cursorPosition(), c.caret);
        }
        // A text typed before leaving was handed over; one left in the cell stays there.
        if (!c.typed.isEmpty())
            EXPECT_EQ(c.columnAfter == c.column ? e->text()
                                                : mModel->data(mModel->index(row, c.column))
                                                      .toString(),
                      c.typed);
        else
            EXPECT_EQ(mModel->data(mModel->index(row, c.column)).toString(), text);
    }
}

}  // namespace qe::test

namespace qe::test {

// A grid that shows its editor always, typed into and posted from outside as the navigator's ✓
// does, then moved from outside as its ▶ does: the cell stands open again on the cursor's row
// with the keyboard. A click on the current cell after the keyboard went elsewhere, or on another
// row's cell, opens it with the caret where the click put it, so End and the letters act in it.
TEST_F(GridTest, ACellShownAlwaysOpensAgainAfterAPostAndAtAClickOnIt) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    auto* other = new QLineEdit(mWindow.get());
    other->setGeometry(0, 250, 100, 24);
    other->show();
    QLineEdit* e = openName(4);
    ASSERT_TRUE(e && clickKeyboardInto(e));
    e->end(false);
    typeHere(u"a"_s);
    const auto openWithKeyboard = [&](int row) {
        return QTest::qWaitFor([&] {
            return mGrid->EditorIndex() == mModel->index(row, 1) &&
                   QApplication::focusWidget() == mGrid->InplaceEditor();
        });
    };
    mLines->Post();
    EXPECT_EQ(mLines->FieldByName(u"fMei"_s).AsString(), u"名称5a"_s);
    EXPECT_TRUE(openWithKeyboard(4)) << "after the post";
    mLines->Next();
    EXPECT_TRUE(openWithKeyboard(5)) << "after the move";

    // A click two pixels into the row's name: its cell open there with the keyboard and the
    // caret before its text.
    const auto clickName = [&](int row) -> QLineEdit* {
        const QRect cell = mGrid->visualRect(mModel->index(row, 1));
        clickOn(mGrid->viewport(), QPoint(cell.left() + 2, cell.center().y()));
        QLineEdit* open = mGrid->InplaceEditor();
        if (!open) return nullptr;
        EXPECT_EQ(mGrid->EditorIndex(), mModel->index(row, 1));
        EXPECT_EQ(QApplication::focusWidget(), open);
        EXPECT_EQ(open->cursorPosition(), 0);
        EXPECT_FALSE(open->hasSelectedText());
        return open;
    };
    ASSERT_TRUE(clickKeyboardInto(other));
    ASSERT_EQ(mGrid->InplaceEditor(), nullptr);
    e = clickName(5);
    ASSERT_TRUE(e);
    pressKey(Qt::Key_End);
    typeHere(u"b"_s);
    EXPECT_EQ(e->text(), u"名称6b"_s);
    // Another cell, on another row, opens at the click in the same way.
    mLines->Post();
    EXPECT_TRUE(clickName(3));
}

// A cell left open while the keyboard was elsewhere in the window (it opened while a dialog was
// up, and the dialog gave the keyboard back where it was): however the grid takes the keyboard
// back, its open cell gets it with its caret where it stood, and the letter typed goes in.
TEST_F(GridTest, TheGridGivesTheKeyboardItTakesToItsOpenCell) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    auto* other = new QLineEdit(mWindow.get());
    other->setGeometry(0, 250, 100, 24);
    other->show();
    auto* label = new QLabel(u"&Grid"_s, mWindow.get());
    label->setBuddy(mGrid.get());
    label->setGeometry(120, 250, 60, 24);
    label->show();
    QWidget::setTabOrder(other, mGrid.get());
    mGrid->SetEditing(true);
    mGrid->SetAlwaysShowEditor(true);
    const struct {
        const char* name;
        std::function<void()> take;
    } cases[] = {
        {"Tab", [] { pressKey(Qt::Key_Tab); }},
        {"its label's shortcut", [] { pressKey(Qt::Key_G, Qt::AltModifier); }},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++row;
        ASSERT_TRUE(clickKeyboardInto(other));
        {
            const FocusReturn back;
            QDialog dialog(mWindow.get());
            dialog.show();
            dialog.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            goRow(row);
            ASSERT_TRUE(mGrid->InplaceEditor());
            mGrid->InplaceEditor()->end(false);
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(mWindow.get()));
        ASSERT_EQ(QApplication::focusWidget(), other);
        QLineEdit* e = mGrid->InplaceEditor();
        ASSERT_TRUE(e);
        c.take();
        EXPECT_EQ(QApplication::focusWidget(), e);
        typeHere(u"Z"_s);
        EXPECT_EQ(e->text(), u"名称"_s + QString::number(row + 1) + u"Z"_s);
    }
}

// A grid that shows its editor always keeps its cell open on a browsed row too, whatever key closes
// the cell for a moment or goes nowhere, and when the grid takes the keyboard from the cell (as a
// screen hands it to its grid after a command): End and the letter typed next act in the cell.
TEST_F(GridTest, ACellShownAlwaysStaysOpenOnABrowsedRow) {
    ASSERT_NO_FATAL_FAILURE(showInActiveWindow());
    const struct {
        const char* name;
        int row;
        std::function<void()> act;
    } cases[] = {
        {"Return on the cell untouched", 4, [] { pressKey(Qt::Key_Return); }},
        {"Esc on the cell untouched", 5, [] { pressKey(Qt::Key_Escape); }},
        {"Esc after typing, the text taken back", 6,
         [] {
             typeHere(u"x"_s);
             pressKey(Qt::Key_Escape);
         }},
        {"Up on the first row", 0, [] { pressKey(Qt::Key_Up); }},
        {"the grid taking the keyboard from its cell", 7, [this] { mGrid->setFocus(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* e = openName(c.row);
        ASSERT_TRUE(e && clickKeyboardInto(e));
        c.act();
        ASSERT_EQ(mLines->State(), db::DataSetState::Browse);
        e = mGrid->InplaceEditor();
        ASSERT_TRUE(e) << "the cell closed";
        EXPECT_EQ(mGrid->EditorIndex(), mModel->index(c.row, 1));
        EXPECT_EQ(QApplication::focusWidget(), e);
        pressKey(Qt::Key_End);
        typeHere(u"b"_s);
        EXPECT_EQ(e->text(), u"名称"_s + QString::number(c.row + 1) + u"b"_s);
        pressKey(Qt::Key_Escape);
    }
}

}  // namespace qe::test
