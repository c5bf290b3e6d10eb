// The row-range dialogs and the range sort on an estimate window: the range choices, the
// quantity sum into the edited line, and the sort as one undoable change.
#include <QFile>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/BulkChange.h"
#include "editor/QEHani.h"
#include "editor/QESort.h"
#include "store/Qeio8.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// Runs the row-range dialogs and the range sort against an estimate whose item 1 is shown with
// lines of known quantity and price. The fixture writes the rows straight to the database, the
// window is refreshed from them, and then a dialog is built on the window and its handlers are
// called directly, without an event loop. Results are read back through the fixture, and changes
// that succeed or fail are followed by an undo. The last test goes through RunSort instead, where
// the host's modal hook answers both dialogs in turn.
class RangeSortTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // A snapshot left over from an earlier test must not pass for one made by this test.
        QFile::remove(UndoSnapshotFile(1));
    }
    // Item 1 shown, with the lines given as (code, quantity, unit, price).
    struct Line {
        const char16_t* code;
        const char16_t* q;
        const char16_t* unit;
        const char16_t* price;
    };
    // Hands the fixture back through est, which the caller must keep as long as it reads rows.
    // Item 1 hangs under item 0 by a link line of quantity 1, so the header total equals the
    // item's total. Each line's amount is quantity times price: "2" at "100" gives 200.
    TFrmMis* estimate(std::unique_ptr<EstimateFixture>& est, std::initializer_list<Line> lines) {
        TFrmMis* w = NewEstimate();
        est = std::make_unique<EstimateFixture>(dbm(), w->Name(), false);
        est->item(1, 0);
        est->linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"内装工事"_s}});
        for (const Line& l : lines) {
            const QString code = QString::fromUtf16(l.code);
            const double kin =
                QString::fromUtf16(l.q).toDouble() * QString::fromUtf16(l.price).toDouble();
            est->line(1, {{u"fHinCD"_s, code},
                          {u"fSHin"_s, code.toInt()},
                          {u"fHinsyu"_s, 100},
                          {u"fGyoKu"_s, 0},
                          {u"fMSu"_s, QString::fromUtf16(l.q)},
                          {u"fGSu"_s, QString::fromUtf16(l.q)},
                          {u"fTani"_s, QString::fromUtf16(l.unit)},
                          {u"fMTan"_s, QString::fromUtf16(l.price)},
                          {u"fKin"_s, QString::number(kin)},
                          {u"fZai"_s, kin}});
        }
        { dbm().KouKinCalc(w->Name(), 1, &w->TblKen()); }
        // The rows were written past the window, so its table is refreshed and the tree rebuilt
        // before item 1 is shown.
        w->TblKen().Refresh();
        w->BuildTree();
        w->SetMeisai(1);
        return w;
    }
    // True when both post handlers are set and the controls are enabled, the state the window
    // needs for normal editing after a sort, whether it succeeded or threw.
    static bool handlersAttached(TFrmMis& w) {
        return w.TblMei().BeforePost && w.TblMei().AfterPost && !w.TblMei().ControlsDisabled();
    }
};

TEST_F(RangeSortTest, AboveTheFirstLineGivesZeroAndAllLinesPassAsTheCount) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, {{u"1001", u"1", u"m", u"10"}, {u"1002", u"1", u"m", u"10"}});
    ASSERT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 1, 1}));
    MessageScript messages;
    TFrmHani1 d(*w);
    d.Rg1Click(1);
    EXPECT_EQ(d.Edit1->text(), u"1"_s);
    EXPECT_EQ(d.Edit2->text(), u"0"_s);
    EXPECT_FALSE(d.Edit2->isEnabled());
    d.Button1Click();
    EXPECT_EQ(messages.texts(), QStringList{u"行に 0 は指定できません。"_s});
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Error);
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.Rg1Click(2);
    // 999 stands for the last line and is accepted although the item has only two.
    EXPECT_EQ(d.Edit2->text(), u"999"_s);
    d.Button1Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The range shown when the dialog opens, and the one refused, are selected: the digits typed
// next replace them.
TEST_F(RangeSortTest, TheRangeDialogsFirstLineIsReplacedByWhatIsTyped) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, {{u"1001", u"1", u"m", u"10"}, {u"1002", u"1", u"m", u"10"}});
    MessageScript messages;
    TFrmHani1 d(*w);
    d.SetMaxGyo(2);
    d.Edit1->setText(u"1"_s);
    d.Edit2->setText(u"2"_s);
    d.show();
    EXPECT_EQ(d.Edit1->selectedText(), u"1"_s);
    d.Edit1->setText(u"3"_s);
    d.Button1Click();
    EXPECT_EQ(messages.texts(), QStringList{u"指定範囲が明細の最大行を超えています。"_s});
    EXPECT_EQ(d.Edit1->selectedText(), u"3"_s);
    d.close();
}

TEST_F(RangeSortTest, TheQuantitySumLeavesTheEditedLineOutAndMatchesTheUnitTrimmed) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, {{u"1001", u"2", u"m", u"10"},
                                {u"1002", u"3", u"m  ", u"10"},
                                {u"1003", u"5", u"ｍ", u"10"},  // another width: another unit
                                {u"50", u"7", u"m", u"0"},      // a link line
                                {u"1004", u"11", u"m", u"10"}});
    ASSERT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 1, 5}));
    w->TblMei().Edit();
    struct Case {
        bool byUnit;
        const char16_t* sum;
    };
    // Without the unit 2 + 3 + 5 = 10: the link line's 7 and the edited line's 11 stay out. With
    // unit "m" 2 + 3 = 5, as "m  " matches once trimmed. The second pass starts with 10 in the
    // edited line, which must not be counted either.
    for (const Case c : {Case{false, u"10"}, Case{true, u"5"}}) {
        TFrmHani5 d(*w);
        d.SetMaxGyo(5);
        d.Edit1->setText(u"1"_s);
        d.Edit2->setText(u"999"_s);
        d.CbTani->setChecked(c.byUnit);
        // setChecked() emits no clicked signal, so the click handler is called by hand.
        d.CbTaniClick();
        d.EdTani->setText(u"m"_s);
        d.Button1Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(w->TblMei().FieldByName(u"fMSu"_s).AsString(), QString::fromUtf16(c.sum));
    }
}

TEST_F(RangeSortTest, SortFoldsAsOneUndoableChangeAndRedisplaysTheItem) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, {{u"1002", u"2", u"m", u"100"},
                                {u"1001", u"1", u"m", u"50"},
                                {u"1002", u"3", u"m", u"100"},
                                {u"1002", u"5", u"m", u"100"}});
    ASSERT_EQ(est->headerFloat(u"fKin"_s), 1050);
    TFrmSort1 d(*w);
    // The open end 999 is cut down to the last line, 4.
    d.SetRange({1, 999});
    EXPECT_EQ(d.LEndGyo->text(), u"4"_s);
    d.Button1Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The three lines of code 1002 fold into one: 2 + 3 + 5 = 10 at 100 makes 1000. With 50 for
    // code 1001 the total stays 1050.
    EXPECT_EQ(est->lineCount(1), 2);
    EXPECT_EQ(est->lineText(1, 2, u"fMSu"_s), u"10"_s);
    EXPECT_EQ(est->lineText(1, 2, u"fKin"_s), u"1000"_s);
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 1050);
    EXPECT_EQ(w->LGyo->text(), u"2"_s);
    EXPECT_TRUE(handlersAttached(*w));
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(w->EditMeiFlg());
    ASSERT_TRUE(UndoBulkChange(*w));
    EXPECT_EQ(est->lineCount(1), 4);
    EXPECT_EQ(est->lineText(1, 1, u"fMSu"_s), u"2"_s);
}

TEST_F(RangeSortTest, ARangeWithASubtotalIsRefusedAndAFailureHalfwayKeepsUndo) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, {{u"1001", u"1", u"m", u"10"}, {u"1001", u"2", u"m", u"10"}});
    est->subtotal(1, 1, 2);
    w->SetMeisai(1);
    {
        MessageScript messages;
        TFrmSort1 d(*w);
        d.SetRange({1, 3});
        d.Button1Click();
        EXPECT_EQ(messages.texts(),
                  QStringList{u"\r\n小計行・消費税行を含む範囲はソートできません"_s});
        EXPECT_FALSE(w->SaveFlg());
        EXPECT_EQ(est->lineCount(1), 3);
    }
    // A summed quantity that no longer fits its field stops the fold halfway.
    est->setLine(1, 1, {{u"fMSu"_s, u"99999999999"_s}});
    TFrmSort1 d(*w);
    d.SetRange({1, 2});
    EXPECT_THROW(d.Button1Click(), AppError);
    EXPECT_TRUE(handlersAttached(*w));
    EXPECT_TRUE(UndoAvailable(*w));
    // The failed fold is rolled back: line count and quantities are those from before, while the
    // undo snapshot is kept and can still be restored.
    EXPECT_EQ(est->lineCount(1), 3);
    EXPECT_EQ(est->lineText(1, 1, u"fMSu"_s), u"99999999999"_s);
    EXPECT_EQ(est->lineText(1, 2, u"fMSu"_s), u"2"_s);
    ASSERT_TRUE(UndoBulkChange(*w));
    EXPECT_EQ(est->lineCount(1), 3);
}

TEST_F(RangeSortTest, TheSortCommandTakesItsRangeFromTheRangeDialog) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, {{u"1003", u"1", u"m", u"10"}, {u"1001", u"1", u"m", u"10"}});
    QStringList asked;
    mHost.modal = [&](QDialog& dialog) {
        asked << dialog.objectName();
        if (auto* hani = dynamic_cast<TFrmHani1*>(&dialog)) {
            // isHidden() rather than isVisible(): the dialog is never shown here, so isVisible()
            // would be false for every control.
            EXPECT_TRUE(hani->Rg1->isHidden());
            hani->Edit1->setText(u"1"_s);
            hani->Edit2->setText(u"2"_s);
            hani->Button1Click();
        } else if (auto* sort = dynamic_cast<TFrmSort1*>(&dialog)) {
            sort->CBox1->setChecked(false);
            sort->Button1Click();
        }
        // Button1Click has set the result, which stands in for the value of a modal run.
        return dialog.result();
    };
    RunSort(*w);
    EXPECT_EQ(asked, (QStringList{u"FrmHani1"_s, u"FrmSort1"_s}));
    EXPECT_EQ(est->lineText(1, 1, u"fHinCD"_s), u"1001"_s);
    EXPECT_EQ(est->lineText(1, 2, u"fHinCD"_s), u"1003"_s);
}

}  // namespace

}  // namespace qe::test
