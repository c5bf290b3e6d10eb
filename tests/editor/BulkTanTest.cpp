// The bulk changes of prices, quantities and labour factors on an estimate window: what they
// change and leave, the recomputed totals, the checks, the kept option and one undoable run.
#include <QFile>

#include "EditorFixture.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "editor/BulkChange.h"
#include "editor/QETan.h"
#include "platform/RegistryStore.h"
#include "store/Qeio8.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// Drives the bulk change dialogs against a real estimate window and reads the outcome back from
// the stored rows. estimate() writes two items and their lines through EstimateFixture, totals
// them and opens item 1. A test then fills a dialog's edits and combo directly and calls
// Button2Click, so no dialog is shown. The run works on the window's line table and leaves a
// snapshot file that UndoBulkChange restores from. SetUp puts the rounding globals and that file
// into a known state, because both outlive a single test.
class BulkTanTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // A snapshot left by an earlier test would make the check that no snapshot was written
        // fail.
        QFile::remove(UndoSnapshotFile(1));
        gTanSyo = 1;
        gSuSyo = 3;
        gSuHa = 1;
    }
    // Item 1 shown: 1 item line (2 x 1234, factor 0.3333), 2 link line to item 2, 3 subtotal
    // 1-2, 4 comment, 5 item line at price 0 with factor 0.
    TFrmMis* estimate(std::unique_ptr<EstimateFixture>& est, const QString& hasu = u"1"_s) {
        TFrmMis* w = NewEstimate({{u"fHasu"_s, hasu}});
        est = std::make_unique<EstimateFixture>(dbm(), w->Name(), false);
        est->item(1, 0);
        est->item(2, 1);
        est->linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"内装工事"_s}});
        // The stored amount already fits the figures, 2 x 1234 = 2468, so a later difference comes
        // from the run under test.
        est->line(1, {{u"fHinCD"_s, u"1001"_s},
                      {u"fGyoKu"_s, 0},
                      {u"fMSu"_s, u"2"_s},
                      {u"fGSu"_s, u"4"_s},
                      {u"fMTan"_s, u"1234"_s},
                      {u"fMGen"_s, u"1000"_s},
                      {u"fKake"_s, 0.3333},
                      {u"fKin"_s, u"2468"_s},
                      {u"fZai"_s, 2468}});
        est->linkLine(1, 2, u"1"_s);
        est->setLine(1, 2, {{u"fMTan"_s, u"500"_s}, {u"fKin"_s, u"500"_s}});
        est->amountLine(2, u"500"_s);
        est->subtotal(1, 1, 2);
        est->comment(1, u"注"_s);
        est->line(1, {{u"fHinCD"_s, u"1002"_s},
                      {u"fGyoKu"_s, 0},
                      {u"fMSu"_s, u"3"_s},
                      {u"fGSu"_s, u""_s},
                      {u"fMTan"_s, u"0"_s},
                      {u"fKin"_s, u"0"_s}});
        {
            // The subtotal is worked out first, then item 2 before item 1, since item 1 links to
            // it.
            dbm().SyoukeiPageCalc(w->Name(), 1, 0, false);
            dbm().KouKinCalc(w->Name(), 2, &w->TblKen());
            dbm().KouKinCalc(w->Name(), 1, &w->TblKen());
        }
        // The rows were added through the fixture, so the header table is read again before the
        // tree and the line view are built.
        w->TblKen().Refresh();
        w->BuildTree();
        w->SetMeisai(1);
        return w;
    }
    // The ends are passed as typed text: two empty strings cover the whole item, and a last line
    // beyond the end, such as 999, is accepted.
    static void range(TFrmTan& d, const QString& first, const QString& last) {
        d.Edit1->setText(first);
        d.Edit2->setText(last);
    }
};

TEST_F(BulkTanTest, UnitPricesChangeOnlyItemLinesAndTheTotalsFollow) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, u"3"_s);  // rounded up
    // 2468 + 500; the subtotal line is not counted a second time.
    ASSERT_EQ(est->itemFloat(1, u"fTKin"_s), 2968);
    TFrmTan1 d(*w, TFrmTan1::Target::UnitPrice);
    range(d, u""_s, u""_s);
    d.Edit3->setText(u"110"_s);
    d.Edit4->setText(u"2"_s);
    d.Button2Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // 1234 x 110 % = 1357.4, rounded up at two digits to 1400.
    EXPECT_EQ(est->lineText(1, 1, u"fMTan"_s), u"1400"_s);
    // The amount follows the new price: 2 x 1400.
    EXPECT_EQ(est->lineText(1, 1, u"fKin"_s), u"2800"_s);
    EXPECT_EQ(est->lineText(1, 2, u"fMTan"_s), u"500"_s);  // link line
    EXPECT_EQ(est->lineText(1, 3, u"fMSu"_s), u"1"_s);     // subtotal range
    EXPECT_EQ(est->lineText(1, 3, u"fKin"_s), u"3300"_s);  // subtotal recomputed
    EXPECT_EQ(est->lineText(1, 5, u"fMTan"_s), u"0"_s);
    EXPECT_EQ(est->itemFloat(1, u"fTKin"_s), 3300);
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 3300);
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(w->EditMeiFlg());
    // The run must leave the table's post handlers in place, or later edits by hand would no
    // longer trigger them.
    EXPECT_TRUE(w->TblMei().BeforePost && w->TblMei().AfterPost);
    // One undo takes back the price and the recomputed totals together: 3300 returns to 2968.
    ASSERT_TRUE(UndoBulkChange(*w));
    EXPECT_EQ(est->lineText(1, 1, u"fMTan"_s), u"1234"_s);
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 2968);
}

// Each case breaks one rule: a range that runs backwards, a percentage that is not whole, and a
// digit above 6. The dialog must show exactly one message and not be accepted.
TEST_F(BulkTanTest, ChecksStopBeforeAnythingChanges) {
    struct Case {
        const char16_t* first;
        const char16_t* last;
        const char16_t* percent;
        const char16_t* digit;
        const char16_t* message;
    };
    const Case cases[] = {
        {u"4", u"2", u"100", u"", u"\r\n行範囲指定の誤り"},
        {u"1", u"5", u"12.5", u"", u"\r\n'12.5' は整数値ではありません"},
        {u"1", u"5", u"100", u"7", u"\r\n端数処理桁は 0 から 6 の範囲が許されます"},
    };
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    for (const Case& c : cases) {
        // Created anew in each pass, so texts() holds the message of this case alone.
        MessageScript messages;
        TFrmTan1 d(*w, TFrmTan1::Target::Cost);
        range(d, QString::fromUtf16(c.first), QString::fromUtf16(c.last));
        d.Edit3->setText(QString::fromUtf16(c.percent));
        d.Edit4->setText(QString::fromUtf16(c.digit));
        d.Button2Click();
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(c.message)});
        EXPECT_NE(d.result(), QDialog::Accepted);
    }
    EXPECT_FALSE(w->SaveFlg());
    // No snapshot means that the checks come before the undo file is written, not just before the
    // first line is changed.
    EXPECT_FALSE(QFile::exists(UndoSnapshotFile(1)));
    EXPECT_EQ(est->lineText(1, 1, u"fMGen"_s), u"1000"_s);
}

TEST_F(BulkTanTest, TheOptionLeavesZeroLinesAndIsKeptForTheNextRun) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    {
        // The dialog lives in its own block, so the later one can get the option only from the
        // stored value.
        TFrmTan3 d(*w, TFrmTan3::Target::CostQuantity);
        EXPECT_EQ(d.Combo1->currentIndex(), 1);
        EXPECT_TRUE(d.CbOption1->isChecked());  // ticked when never stored
        d.Combo1->setCurrentIndex(0);
        // The caption names the value that is tested for zero, so it follows the source chosen in
        // Combo1.
        EXPECT_EQ(d.CbOption1->text(), u"見積数＝0の行は処理しない"_s);
        d.CbOption1->setChecked(false);
        range(d, u"1"_s, u"999"_s);
        d.Edit3->setText(u"50"_s);
        d.Edit4->setText(u"0"_s);
        d.Button2Click();
    }
    // The cost quantity from the estimate quantity, half up to whole units.
    EXPECT_EQ(est->lineText(1, 1, u"fGSu"_s), u"1"_s);
    EXPECT_EQ(est->lineText(1, 5, u"fGSu"_s), u"2"_s);
    EXPECT_EQ(est->lineText(1, 1, u"fMSu"_s), u"2"_s);
    // The default passed here is 1, so a 0 can only have been stored by the run.
    EXPECT_EQ(RegistryStore().ReadInteger(u"TanHenOp1GSu"_s, 1), 0);
    TFrmTan3 again(*w, TFrmTan3::Target::CostQuantity);
    EXPECT_FALSE(again.CbOption1->isChecked());
}

TEST_F(BulkTanTest, LabourFactorsScaleToFourDecimalsAndZeroFactorsStay) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    TFrmTan4 d(*w);
    range(d, u"1"_s, u"5"_s);
    d.Edit3->setText(u"150"_s);
    d.Button2Click();
    // 0.3333 x 150 % = 0.49995, which is 0.5 at four decimals.
    EXPECT_DOUBLE_EQ(est->lineFloat(1, 1, u"fKake"_s), 0.5);
    EXPECT_DOUBLE_EQ(est->lineFloat(1, 1, u"fBuKin"_s), 1);  // 2 x 0.5
    EXPECT_EQ(est->lineFloat(1, 5, u"fKake"_s), 0);
}

TEST_F(BulkTanTest, AValueThatDoesNotFitStopsTheRunAndUndoStillRestores) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    // Doubling this eleven-digit quantity gives 199999999998, which the field cannot take. It sits
    // on the last line, so the run fails only after passing the others.
    est->setLine(1, 5, {{u"fMSu"_s, u"99999999999"_s}});
    TFrmTan2 d(*w);
    range(d, u"1"_s, u"5"_s);
    d.Edit3->setText(u"200"_s);
    EXPECT_THROW(d.Button2Click(), AppError);
    // The handlers and the display of the table must come back on the error path too, otherwise
    // the window would stay dead after the message.
    EXPECT_TRUE(w->TblMei().BeforePost && w->TblMei().AfterPost);
    EXPECT_FALSE(w->TblMei().ControlsDisabled());
    // The snapshot is written before the lines are changed, so a run that breaks off can still be
    // undone.
    EXPECT_TRUE(UndoAvailable(*w));
    EXPECT_EQ(est->lineText(1, 5, u"fMSu"_s), u"99999999999"_s);
    ASSERT_TRUE(UndoBulkChange(*w));
    EXPECT_EQ(est->lineText(1, 1, u"fMSu"_s), u"2"_s);
}

TEST_F(BulkTanTest, TheCompoundValueUsesTheChosenLabourFactorAndMakesACompoundLine) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    // The line's fHinsyu 100 leads to this row, whose fFTanCD 7 leads to the formulas in TblFuk.
    AppendRow(dbm().TblHsy, {{u"fCD"_s, 100}, {u"fMei"_s, u"内装"_s}, {u"fFTanCD"_s, 7}});
    AppendRow(
        dbm().TblFuk,
        {{u"fCD"_s, 7}, {u"fSiki1"_s, u"T*1000"_s}, {u"fSiki2"_s, u"T*10"_s}, {u"fMaru1"_s, 0}});
    dbm().TblHsy.Close();
    dbm().TblFuk.Close();
    // The two factors differ, so the price tells which was used: 2 would give 2000, and 0.5 gives
    // 500.
    est->setLine(
        1, 1,
        {{u"fHinsyu"_s, 100}, {u"fKake1"_s, 2}, {u"fMKake2"_s, 0.5}, {u"fKaMei2"_s, u"熟練"_s}});
    TFrmTan1 d(*w, TFrmTan1::Target::UnitPrice);
    // The compound source fixes the percentage at 100 and opens the choice of formula.
    d.Combo1->setCurrentIndex(3);
    EXPECT_TRUE(d.RgFuku->isEnabled());
    EXPECT_TRUE(d.Edit3->isReadOnly());
    EXPECT_EQ(d.Edit3->text(), u"100"_s);
    EXPECT_EQ(d.CbOption1->text(), u"計算された複合値＝0の行は処理しない"_s);
    range(d, u"1"_s, u"1"_s);
    d.Button2Click();
    // fSiki1 with T = 0.5 gives 0.5 x 1000; fSiki2 would have given 5.
    EXPECT_EQ(est->lineText(1, 1, u"fMTan"_s), u"500"_s);
    // The line was an item line with 0 here. The chosen factor and its name are copied to the line
    // along with the new kind.
    EXPECT_EQ(est->lineValue(1, 1, u"fGyoKu"_s).toInt(), 1);
    EXPECT_EQ(est->lineText(1, 1, u"fKaMei0"_s), u"熟練"_s);
    EXPECT_DOUBLE_EQ(est->lineFloat(1, 1, u"fKake"_s), 0.5);
    EXPECT_EQ(est->lineText(1, 1, u"fKin"_s), u"1000"_s);
}

}  // namespace

}  // namespace qe::test
