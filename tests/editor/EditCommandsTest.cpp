// The edit commands on whole lines, undo of a bulk change, the special rows and the
// compound-price mode; the construction-item tree and the print settings of an item.
#include <QAction>
#include <QItemSelectionModel>

#include "EditorFixture.h"
#include "ScriptedQuestions.h"
#include "data/QETbl.h"
#include "db/TableModel.h"
#include "editor/BulkChange.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// Every test calls the handlers that the menus call and then compares the stored lines, the copy
// buffer, the totals, the tree and the undo state. The usual start is the estimate built by open,
// whose total is 2 × 100 + 10 + 20 = 230.
class EditCommandsTest : public EditorTest {
  protected:
    // Item 0: link line to item 1 (quantity 2), lines of 10 and 20; item 1: one line of 100.
    TFrmMis* open(std::unique_ptr<EstimateFixture>& est) {
        // The fixture goes to the caller, who needs it for reading lines, items and the buffer
        // after each command.
        TFrmMis* w = NewEstimate();
        est = std::make_unique<EstimateFixture>(dbm(), w->Name(), false);
        est->item(1, 0);
        est->linkLine(0, 1, u"2"_s, {}, {{u"fMei"_s, u"基礎"_s}, {u"fSHin"_s, 1}});
        est->amountLine(0, u"10"_s, {}, {{u"fMei"_s, u"A"_s}});
        est->amountLine(0, u"20"_s, {}, {{u"fMei"_s, u"B"_s}});
        est->amountLine(1, u"100"_s, {}, {{u"fMei"_s, u"C"_s}});
        // Works out the totals of the lines just written, so that later totals can be compared
        // with a correct start.
        w->K11Click(TFrmMis::RecalcSender::Other);
        // Building the estimate must leave no trace: without these resets, SaveFlg or an available
        // undo could come from the setup and not from the command under test.
        w->MarkSaved();
        w->ClearEditFlags();
        mHost.ClearUndo();
        w->BuildTree();
        // Goes to the lines page, where the edit commands apply, with item 0 shown.
        w->K2Click(1);
        return w;
    }
    // Puts the cursor on a line of the item now shown, so the item has to be chosen first. A
    // failed assertion here ends this helper but not the test that called it.
    static void goLine(TFrmMis& w, int gyoNo) {
        ASSERT_TRUE(
            w.TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w.Name(), w.CurrentKouNo(), gyoNo}));
    }
    static void selectRows(TFrmMis& w, std::initializer_list<int> rows) {
        auto* sel = w.DBGrd1->selectionModel();
        for (int r : rows)
            sel->select(w.DBGrd1->model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Holds the prepared answers to the paste question and counts how often it was asked.
    ScriptedQuestions questions;
};

TEST_F(EditCommandsTest, CopyWithNothingSelectedCopiesTheCurrentLine) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    goLine(*w, 3);
    w->Copy1Click(true);
    // The buffer keeps the lines under their own numbers.
    EXPECT_EQ(est->bufferText(0, 3, u"fMei"_s), u"B"_s);
    EXPECT_TRUE(mHost.PasteReady());
    // Two selected rows, let go after the copy: the cursor's row stays drawn selected.
    selectRows(*w, {0, 1});
    w->Copy1Click(true);
    EXPECT_EQ(est->bufferText(0, 1, u"fMei"_s), u"基礎"_s);
    EXPECT_EQ(est->bufferText(0, 2, u"fMei"_s), u"A"_s);
    EXPECT_EQ(est->bufferText(1, 1, u"fMei"_s), u"C"_s);  // the linked item comes along
    EXPECT_EQ(w->DBGrd1->SelectedRows(), std::vector<int>{w->DBGrd1->currentIndex().row()});
}

TEST_F(EditCommandsTest, PasteOnTheLastLineAsksWhereAndElsewhereGoesBeforeTheLine) {
    struct Case {
        int onRow;
        std::optional<PastePlace> answer;
        int pastedRow;
    };
    const Case cases[] = {
        {3, PastePlace::AfterLast, 4},
        {3, PastePlace::BeforeCurrent, 3},
        {2, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        std::unique_ptr<EstimateFixture> est;
        TFrmMis* w = open(est);
        goLine(*w, 2);
        w->Copy1Click(true);  // "A"
        goLine(*w, c.onRow);
        if (c.answer) questions.paste.push_back(*c.answer);
        // Counted anew for each case, as the script is shared by all of them.
        questions.asked = 0;
        w->Paste1Click(true);
        EXPECT_EQ(questions.asked, c.answer ? 1 : 0) << c.onRow;
        EXPECT_EQ(est->lineCount(0), 4) << c.onRow;
        EXPECT_EQ(est->lineText(0, c.pastedRow, u"fMei"_s), u"A"_s) << c.onRow;
        // The cursor ends on the pasted line.
        EXPECT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), c.pastedRow) << c.onRow;
        // The copied line "A" is worth 10, so the total goes from 230 to 240.
        EXPECT_EQ(est->headerFloat(u"fKin"_s), 240) << c.onRow;
        EXPECT_TRUE(w->SaveFlg());
        EXPECT_TRUE(UndoAvailable(*w));
    }
}

TEST_F(EditCommandsTest, PasteWithSeveralLinesSelectedDoesNothing) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    goLine(*w, 2);
    w->Copy1Click(true);
    selectRows(*w, {0, 1});
    w->Paste1Click(true);
    // Still three lines and no save flag: the command gave up before it changed anything, although
    // the buffer was filled.
    EXPECT_EQ(est->lineCount(0), 3);
    EXPECT_FALSE(w->SaveFlg());
}

TEST_F(EditCommandsTest, DeletingEveryLineOfAnItemLeavesItEmptyWithItsNode) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    // Moves to item 1 through the tree, as the commands below work on the item shown.
    w->Tree1->setCurrentItem(w->TreeNodeOf(1));
    ASSERT_EQ(w->CurrentKouNo(), 1);
    MessageScript script;
    script.answer(MsgResult::Yes);
    w->SelectAll1Click(true);
    w->Delete1Click(true);
    EXPECT_EQ(script.texts(), QStringList{u"明細を削除しますか？"_s});
    EXPECT_EQ(est->lineCount(1), 0);
    EXPECT_EQ(est->itemFloat(1, u"fTKin"_s), 0);
    // The link line in item 0 stays, with an amount of 2 × 0 = 0, which leaves 10 + 20 = 30 for
    // the estimate.
    EXPECT_EQ(est->lineText(0, 1, u"fKin"_s), u"0"_s);
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 30);
    // The node hangs on that link line and not on the item's own lines, so it outlives them.
    EXPECT_NE(w->TreeNodeOf(1), nullptr);
    EXPECT_EQ(w->LGyo->text(), u"0"_s);
}

TEST_F(EditCommandsTest, DeleteAsksFirstAndCutDoesNot) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    goLine(*w, 2);
    {
        MessageScript script;
        // No must leave all three lines in place.
        script.answer(MsgResult::No);
        w->Delete1Click(true);
        EXPECT_EQ(est->lineCount(0), 3);
    }
    MessageScript none;
    w->Cut1Click(true);
    EXPECT_TRUE(none.shown().empty());
    EXPECT_EQ(est->lineCount(0), 2);
    // The lines behind the cut one move up, so "B" goes from 3 to 2, while the buffer keeps "A"
    // under its old number 2.
    EXPECT_EQ(est->lineText(0, 2, u"fMei"_s), u"B"_s);
    EXPECT_EQ(est->bufferText(0, 2, u"fMei"_s), u"A"_s);
}

TEST_F(EditCommandsTest, DeletingALinkLineTakesItsItemAndItsNode) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    goLine(*w, 1);
    MessageScript script;
    script.answer(MsgResult::Yes);
    w->Delete1Click(true);
    EXPECT_EQ(est->lineCount(1), 0);
    EXPECT_EQ(w->TreeNodeOf(1), nullptr);
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 30);
}

TEST_F(EditCommandsTest, UndoTwiceTogglesAndTypingInBetweenEndsIt) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    goLine(*w, 2);
    w->Cut1Click(true);
    ASSERT_EQ(est->lineCount(0), 2);
    w->Undo1Click(true);
    EXPECT_EQ(est->lineCount(0), 3);
    EXPECT_EQ(est->lineText(0, 2, u"fMei"_s), u"A"_s);
    // Undo also puts the cursor back on the line that was cut.
    EXPECT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), 2);
    // A second undo takes back the first, so the cut is in force again, and a third restores the
    // line once more.
    w->Undo1Click(true);
    EXPECT_EQ(est->lineCount(0), 2);
    w->Undo1Click(true);
    EXPECT_EQ(est->lineCount(0), 3);
    // A line put into editing ends the undo of the bulk change.
    w->TblMei().Edit();
    EXPECT_FALSE(UndoAvailable(*w));
    w->TblMei().Cancel();
    // With the snapshot no longer valid this does nothing; had it still toggled, two lines would
    // be left.
    w->Undo1Click(true);
    EXPECT_EQ(est->lineCount(0), 3);
    // The menu items get their enabled state when the menu opens, so the handler has to run before
    // the check.
    w->Edit1Click();
    EXPECT_FALSE(w->MenuItem(u"Undo1"_s)->isEnabled());
}

TEST_F(EditCommandsTest, UndoInAnotherWindowIsRefusedAndItsEstimateUnchanged) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* a = open(est);
    goLine(*a, 2);
    // This cut belongs to the first window, and so does the undo that it leaves.
    a->Cut1Click(true);
    TFrmMis* b = NewEstimate();
    EstimateFixture other(dbm(), b->Name(), false);
    other.amountLine(0, u"10"_s);
    b->K2Click(1);
    mHost.SetUndoReady();  // as if the switch had not cleared it
    b->Undo1Click(true);
    // The second estimate keeps its one line, and the first keeps its two: the cut is not undone
    // from here either.
    EXPECT_EQ(other.lineCount(0), 1);
    EXPECT_EQ(est->lineCount(0), 2);
    EXPECT_FALSE(b->SaveFlg());
}

TEST_F(EditCommandsTest, TheEditMenuFollowsThePageModeAndFlags) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    // Reads the state as the last opening of a menu left it, hence the handler call before each
    // group of checks.
    auto on = [w](const char16_t* n) { return w->MenuItem(QString::fromUtf16(n))->isEnabled(); };
    w->Edit1Click();
    EXPECT_TRUE(on(u"Copy1"));
    EXPECT_FALSE(on(u"Paste1"));  // nothing copied yet
    EXPECT_FALSE(on(u"Undo1"));
    w->Copy1Click(true);
    goLine(*w, 2);
    w->Cut1Click(true);
    w->Edit1Click();
    EXPECT_TRUE(on(u"Paste1"));
    EXPECT_TRUE(on(u"Undo1"));
    // Several selected rows rule out pasting, as in the paste test above, but copying and
    // inserting stay possible.
    selectRows(*w, {0, 1});
    w->PopMn2Popup();
    EXPECT_FALSE(on(u"Paste2"));
    EXPECT_TRUE(on(u"Copy2"));
    EXPECT_TRUE(on(u"MnGIns2"));
    // On another page of the window there are no lines to work on, so copy and delete go off.
    w->K2Click(2);
    w->Edit1Click();
    EXPECT_FALSE(on(u"Copy1"));
    EXPECT_FALSE(on(u"Delete1"));
}

TEST_F(EditCommandsTest, SpecialRowsNeedLinesOnlyForSubtotalAndTax) {
    TFrmMis* empty = NewEstimate();
    empty->K2Click(1);
    // An estimate without lines has nothing to sum up: the table stays in Browse.
    empty->MnSyouClick();
    EXPECT_EQ(empty->TblMei().State(), db::DataSetState::Browse);
    // The remark row needs no line before it, so it opens a new one.
    empty->MnRemClick();
    EXPECT_EQ(empty->TblMei().State(), db::DataSetState::Insert);
    EXPECT_EQ(empty->TblMei().FieldByName(u"fHinCD"_s).AsString(), u"91003"_s);
    // Drops the inserted row, which was never posted.
    empty->TblMei().Cancel();

    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    goLine(*w, 3);
    w->MnSyouClick();
    // On an existing line the command turns that line into the special row instead of inserting
    // one, and it leaves the line open with the cursor in the name column.
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Edit);
    EXPECT_EQ(w->TblMei().FieldByName(u"fHinCD"_s).AsString(), u"91001"_s);
    EXPECT_EQ(w->DBGrd1->SelectedField(), u"fMei"_s);
}

TEST_F(EditCommandsTest, CompoundPriceModeMarksThePriceColumns) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    const int col = w->DBGrd1->FindColumn(u"fMTan"_s);
    ASSERT_GE(col, 0);
    // Taken before the mode is switched on, so that the test can check both the added mark and its
    // complete removal.
    const QString plain = w->DBGrd1->Columns()[size_t(col)].title;
    w->MnFukClick();
    EXPECT_TRUE(w->MenuItem(u"MnFuk"_s)->isChecked());
    EXPECT_EQ(w->DBGrd1->Columns()[size_t(col)].title, plain + u"（複合）"_s);
    w->MnFukClick();
    EXPECT_FALSE(w->MenuItem(u"MnFuk"_s)->isChecked());
    EXPECT_EQ(w->DBGrd1->Columns()[size_t(col)].title, plain);
}

// ---- the tree ----

TEST_F(EditCommandsTest, TheLinesPageFirstShowsTheEstimateAndTheTreeMovesBetweenItems) {
    TFrmMis* w = NewEstimate();
    EstimateFixture est(dbm(), w->Name(), false);
    est.item(1, 0);
    est.linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"基礎"_s}, {u"fSHin"_s, 1}});
    est.amountLine(1, u"5"_s);
    w->BuildTree();
    w->K2Click(1);
    EXPECT_EQ(w->LKouNo->text(), u"0"_s);
    // Item 0 is the estimate itself and carries the title for the total; the other items carry the
    // one for an item's sum.
    EXPECT_EQ(w->LTitle1->text(), u"合  計"_s);
    QTreeWidgetItem* node = w->TreeNodeOf(1);
    ASSERT_NE(node, nullptr);
    // The node keeps its item number under Qt::UserRole.
    EXPECT_EQ(node->data(0, Qt::UserRole).toInt(), 1);
    w->Tree1->setCurrentItem(node);
    EXPECT_EQ(w->LKouNo->text(), u"1"_s);
    EXPECT_EQ(w->LTitle1->text(), u"項目計"_s);
    // The name shown is the one given on the link line in item 0.
    EXPECT_EQ(w->LKouName->text(), u"基礎"_s);
    EXPECT_EQ(w->LGyo->text(), u"1"_s);
}

TEST_F(EditCommandsTest, MovingInTheTreeWhileALineIsEditedIsRefused) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    goLine(*w, 2);
    // Opens the line without changing it; that alone is enough to block the move.
    w->TblMei().Edit();
    MessageScript script;
    w->Tree1->setCurrentItem(w->TreeNodeOf(1));
    EXPECT_EQ(script.texts(), QStringList{u"\r\n明細編集中は工事項目の移動はできません"_s});
    EXPECT_EQ(w->LKouNo->text(), u"0"_s);
    // The tree had already moved its current node, so the refusal has to set it back to the item
    // still shown, and the edit goes on.
    EXPECT_EQ(w->Tree1->currentItem(), w->TreeNodeOf(0));
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Edit);
}

TEST_F(EditCommandsTest, UpAndDownTheHierarchy) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    w->MnUeKaiClick();  // at the estimate level: nothing
    EXPECT_EQ(w->LKouNo->text(), u"0"_s);
    goLine(*w, 1);
    w->MnSitaKaiClick();
    EXPECT_EQ(w->LKouNo->text(), u"1"_s);
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Edit);  // the first line opens
    // An open line blocks moving between items, so it is closed before going up.
    w->TblMei().Cancel();
    goLine(*w, 1);
    w->MnUeKaiClick();
    EXPECT_EQ(w->LKouNo->text(), u"0"_s);
    // Going up lands on the line that leads to the item just left.
    EXPECT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), 1);  // on the link line
}

TEST_F(EditCommandsTest, GoingDownIntoAnEmptyItemStaysBrowsing) {
    TFrmMis* w = NewEstimate();
    EstimateFixture est(dbm(), w->Name(), false);
    est.item(2, 0);
    est.linkLine(0, 2, u"1"_s, {}, {{u"fSHin"_s, 2}});
    w->BuildTree();
    w->K2Click(1);
    goLine(*w, 1);
    w->MnSitaKaiClick();
    EXPECT_EQ(w->LKouNo->text(), u"2"_s);
    // Without a line there is nothing to open, and no empty one is inserted.
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Browse);
}

TEST_F(EditCommandsTest, PrintSettingsShowTheHeaderAndLayout) {
    struct Case {
        int prtFlg, pNo, layout;
        const char* head;
        const char* pNoText;
    };
    // Page number 0 shows as automatic, 98 as by item, 99 as by detail and any other, such as 7,
    // as itself, here with the layout behind it. An item that is not printed has no page text,
    // which the null pointer stands for.
    const Case cases[] = {
        {0, 0, 0, "明細ﾍｯﾀﾞ：", "自動"},      {0, 98, 0, "明細ﾍｯﾀﾞ：", "項目"},
        {0, 99, 0, "明細ﾍｯﾀﾞ：", "明細"},     {0, 7, 3, "明細ﾍｯﾀﾞ：", "7  ﾚｲｱｳﾄ：3"},
        {1, 0, 0, "内訳印刷しない", nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<EstimateFixture> est;
        TFrmMis* w = open(est);
        est->setItem(1, {{u"fPrtFlg"_s, c.prtFlg}, {u"fPNo"_s, c.pNo}, {u"fLayout"_s, c.layout}});
        // The fixture writes past the window's own table, which has to be read again before the
        // item is shown.
        w->TblKbn().Refresh();
        w->Tree1->setCurrentItem(w->TreeNodeOf(1));
        EXPECT_EQ(w->LMHead->text(), QString::fromUtf8(c.head));
        if (c.pNoText) {
            EXPECT_EQ(w->LPNo->text(), QString::fromUtf8(c.pNoText));
        }
        // isHidden tells whether the label itself was hidden, whereas isVisible would also depend
        // on the window being on screen.
        EXPECT_EQ(w->LPNo->isHidden(), c.pNoText == nullptr);
    }
}

TEST_F(EditCommandsTest, NotPrintingAnItemMarksEveryItemBelowAndPrintAllClearsThem) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    // Adds a level below item 1, so that the setting has something to spread to; the tree is built
    // again to include it.
    est->item(2, 1);
    est->linkLine(1, 2, u"1"_s, {}, {{u"fSHin"_s, 2}});
    w->BuildTree();
    w->Tree1->setCurrentItem(w->TreeNodeOf(1));
    w->MnPrtYesClick(true);
    EXPECT_EQ(est->itemValue(1, u"fPrtFlg"_s).toInt(), 1);
    EXPECT_EQ(est->itemValue(2, u"fPrtFlg"_s).toInt(), 1);
    // The tree shows the not-printed image on the item and the item below it.
    for (int k : {1, 2}) EXPECT_EQ(w->TreeNodeOf(k)->data(0, Qt::UserRole + 1).toInt(), 52) << k;
    EXPECT_EQ(w->LMHead->text(), u"内訳印刷しない"_s);
    // The check marks are brought up to date when the popup opens.
    w->PopMn3Popup();
    EXPECT_TRUE(w->MenuItem(u"MnPrtNo2"_s)->isChecked());
    EXPECT_FALSE(w->MenuItem(u"MnPrtYes2"_s)->isChecked());
    // Prints all again: one call clears the flag, the image and the header text on both levels,
    // and the estimate counts as changed.
    w->A1Click();
    EXPECT_EQ(est->itemValue(1, u"fPrtFlg"_s).toInt(), 0);
    EXPECT_EQ(est->itemValue(2, u"fPrtFlg"_s).toInt(), 0);
    for (int k : {1, 2}) EXPECT_EQ(w->TreeNodeOf(k)->data(0, Qt::UserRole + 1).toInt(), 0) << k;
    EXPECT_EQ(w->LMHead->text(), u"明細ﾍｯﾀﾞ："_s);
    EXPECT_TRUE(w->SaveFlg());
}

}  // namespace

}  // namespace qe::test
