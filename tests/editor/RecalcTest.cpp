// The full recalculation of the estimate window and the zero-line deletion that ends with it.
#include "EditorFixture.h"
#include "ScriptedQuestions.h"
#include "data/QETbl.h"
#include "editor/BulkChange.h"
#include "store/Qeio8.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// Checks the recalculation started by K11Click, and the zero-line deletion started by M1Click,
// against amounts worked out by hand. A test opens a window on a new estimate, writes rows with
// deliberately stale amounts through the fixture, shows item 0 and then calls the command. Answers
// to the option questions have to be queued beforehand, since an empty queue counts as cancel. The
// results are read back from the stored lines, item rows and header, and the totals check serves
// as a second opinion.
class RecalcTest : public EditorTest {
  protected:
    // A window on a new estimate and a fixture writing its rows.
    TFrmMis* open(std::unique_ptr<EstimateFixture>& est,
                  const std::vector<std::pair<QString, QVariant>>& header = {}) {
        TFrmMis* w = NewEstimate(header);
        est = std::make_unique<EstimateFixture>(dbm(), w->Name(), false);
        return w;
    }
    // To be called once all rows are written: the fixture writes past the window, which sees them
    // only after the refresh and the rebuilt tree.
    void show(TFrmMis& w) {
        w.TblKen().Refresh();
        w.BuildTree();
        w.SetMeisai(0);
    }
    ScriptedQuestions questions;
};

TEST_F(RecalcTest, AnEmptyEstimateRecalculatesToZeroTotals) {
    struct Case {
        int nyuKu;
        double nyukinAfter;
    };
    // The header starts with stale totals and no lines behind them. All of them go to 0, except
    // that with fNyuKu 1 the payment of 77 is left as entered.
    for (const Case c : {Case{0, 0}, Case{1, 77}}) {
        std::unique_ptr<EstimateFixture> est;
        TFrmMis* w = open(est, {{u"fKin"_s, 500},
                                {u"fGenka"_s, 300},
                                {u"fZei"_s, 50},
                                {u"fNyuKu"_s, c.nyuKu},
                                {u"fNyukin"_s, 77}});
        show(*w);
        // With Other the recalculation goes ahead although no answer is queued.
        w->K11Click(TFrmMis::RecalcSender::Other);
        EXPECT_EQ(est->headerFloat(u"fKin"_s), 0) << c.nyuKu;
        EXPECT_EQ(est->headerFloat(u"fGenka"_s), 0) << c.nyuKu;
        EXPECT_EQ(est->headerFloat(u"fZei"_s), 0) << c.nyuKu;
        EXPECT_EQ(est->headerFloat(u"fNyukin"_s), c.nyukinAfter) << c.nyuKu;
        EXPECT_EQ(w->LKin->text(), u"0"_s);
    }
}

TEST_F(RecalcTest, LinesItemsAndTheHeaderFollowTheInputsDepthFirst) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    est->item(1, 0);
    est->item(2, 1);
    // Item 0 links to item 1 with quantity 2, and item 1 to item 2 with quantity 3. A child's
    // total becomes the price of the line linking to it, so children have to be finished before
    // their parents.
    est->linkLine(0, 1, u"2"_s);
    est->linkLine(1, 2, u"3"_s);
    // Stale amounts everywhere: only quantities and prices count.
    est->amountLine(2, u"999"_s, {}, {{u"fMSu"_s, u"4"_s}, {u"fMTan"_s, u"25"_s}});
    est->amountLine(1, u"1"_s, {}, {{u"fMTan"_s, u"50"_s}});
    est->amountLine(0, u"0"_s, {}, {{u"fMTan"_s, u"7"_s}, {u"fMSu"_s, u"3"_s}});
    est->payment(0, u"40"_s);
    est->comment(0, u"memo"_s, {{u"fKin"_s, u"123"_s}});
    show(*w);
    w->K11Click(TFrmMis::RecalcSender::Other);
    // 4 x 25 = 100; the stale 999 is ignored.
    EXPECT_EQ(est->lineText(2, 1, u"fKin"_s), u"100"_s);
    EXPECT_EQ(est->itemFloat(2, u"fTKin"_s), 100);
    EXPECT_EQ(est->lineText(1, 1, u"fMTan"_s), u"100"_s);  // the child's total
    EXPECT_EQ(est->lineText(1, 1, u"fKin"_s), u"300"_s);
    // The link line's 3 x 100 = 300 plus the plain line's 50.
    EXPECT_EQ(est->itemFloat(1, u"fTKin"_s), 350);
    // The child's 350 times quantity 2.
    EXPECT_EQ(est->lineText(0, 1, u"fKin"_s), u"700"_s);
    // 700 + 21; the payment adds to the payments only, the comment to nothing.
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 721);
    EXPECT_EQ(est->headerFloat(u"fNyukin"_s), 40);
    // -1 means that the check found no disagreement.
    EXPECT_EQ(dbm().CheckGoukei(w->Name()), -1);
}

TEST_F(RecalcTest, TaxInclusivePricesBecomeNetOnlyFromTheMenuWithTaxMode3) {
    struct Case {
        TFrmMis::RecalcSender sender;
        const char* zSyori;
        const char* mTan;
        double souTan;
        const char* mTanAfter;
        double souTanAfter;
    };
    // The figures 1000 and 1100 imply a tax of 10 per cent. In the first case the net price 0 is
    // replaced by 1000, worked out from the inclusive 1100. In the other two the net price is the
    // input and fSouTan is filled in from it, so a missing inclusive price must not wipe out the
    // net one.
    const Case cases[] = {
        {TFrmMis::RecalcSender::Menu, "3", "0", 1100, "1000", 1100},
        {TFrmMis::RecalcSender::Other, "3", "1000", 0, "1000", 1100},
        {TFrmMis::RecalcSender::Menu, "1", "1000", 0, "1000", 1100},
    };
    for (const Case& c : cases) {
        std::unique_ptr<EstimateFixture> est;
        TFrmMis* w = open(est, {{u"fZSyori"_s, QString::fromLatin1(c.zSyori)}});
        est->item(1, 0);
        est->linkLine(0, 1);
        est->amountLine(1, QString::fromLatin1(c.mTan), {}, {{u"fSouTan"_s, c.souTan}});
        show(*w);
        // Menu needs an accepting answer, as an empty queue would cancel and leave the prices
        // alone.
        questions.recalc.push_back({true, 0});
        w->K11Click(c.sender);
        EXPECT_EQ(est->lineText(1, 1, u"fMTan"_s), QString::fromLatin1(c.mTanAfter)) << c.zSyori;
        EXPECT_EQ(est->lineFloat(1, 1, u"fSouTan"_s), c.souTanAfter) << c.zSyori;
        // The link line keeps its child's totals, so the totals agree.
        EXPECT_EQ(est->lineText(0, 1, u"fMTan"_s), u"1000"_s) << c.zSyori;
        EXPECT_EQ(dbm().CheckGoukei(w->Name()), -1) << c.zSyori;
    }
}

TEST_F(RecalcTest, CancelInTheOptionsChangesNothing) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    est->amountLine(0, u"5"_s, {}, {{u"fMTan"_s, u"9"_s}});
    show(*w);
    w->K11Click(TFrmMis::RecalcSender::Menu);  // the script cancels
    EXPECT_EQ(questions.asked, 1);
    // A recalculation would have made this 9. The cancel comes before anything is written, so
    // there is no undo step and no save mark either.
    EXPECT_EQ(est->lineText(0, 1, u"fKin"_s), u"5"_s);
    EXPECT_FALSE(w->SaveFlg());
    EXPECT_FALSE(UndoAvailable(*w));
}

TEST_F(RecalcTest, ALinkToAMissingItemKeepsItsPricesAndItsLinesAreStillRecalculated) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    // Item 4 has lines but no item row.
    est->linkLine(0, 4, u"2"_s, {}, {{u"fMTan"_s, u"30"_s}});
    est->amountLine(4, u"0"_s, {}, {{u"fMTan"_s, u"8"_s}});
    show(*w);
    w->K11Click(TFrmMis::RecalcSender::Other);
    // With no item row there is no child total to take over, so the stored price 30 stays and
    // gives 2 x 30 = 60. The lines stored under item 4 are still worked out from their own price.
    EXPECT_EQ(est->lineText(0, 1, u"fMTan"_s), u"30"_s);
    EXPECT_EQ(est->lineText(0, 1, u"fKin"_s), u"60"_s);
    EXPECT_EQ(est->lineText(4, 1, u"fKin"_s), u"8"_s);
}

TEST_F(RecalcTest, ACircleOfLinksEndsAndEveryItemIsRecalculatedOnce) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    est->item(3, 0);
    est->item(5, 3);
    est->linkLine(0, 3);
    est->linkLine(3, 5);
    est->amountLine(3, u"0"_s, {}, {{u"fMTan"_s, u"10"_s}});
    est->linkLine(5, 3, u"1"_s, {}, {{u"fMTan"_s, u"7"_s}});  // 5 links back to 3
    est->amountLine(5, u"0"_s, {}, {{u"fMTan"_s, u"20"_s}});
    show(*w);
    w->K11Click(TFrmMis::RecalcSender::Other);
    EXPECT_EQ(est->lineText(5, 1, u"fMTan"_s), u"7"_s);  // as a link to a missing item
    // The way down is 0, 3, 5. The link from 5 back to 3 finds an item still in progress, so its
    // price 7 is kept: 7 + 20 = 27 for item 5, then 27 + 10 = 37 for item 3 and the header.
    EXPECT_EQ(est->itemFloat(5, u"fTKin"_s), 27);
    EXPECT_EQ(est->itemFloat(3, u"fTKin"_s), 37);
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 37);
}

TEST_F(RecalcTest, ALongChainOfItemsAddsUpToTheHeader) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    // Each item holds nothing but a link to the next, so the 100 at the bottom must arrive
    // unchanged at every level. The depth guards against a limit on nesting in the walk.
    constexpr int kDepth = 150;
    for (int k = 1; k <= kDepth; ++k) {
        est->item(k, k - 1);
        est->linkLine(k - 1, k);
    }
    est->amountLine(kDepth, u"100"_s);
    show(*w);
    w->K11Click(TFrmMis::RecalcSender::Other);
    EXPECT_EQ(est->itemFloat(kDepth / 2, u"fTKin"_s), 100);
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 100);
}

TEST_F(RecalcTest, AnErrorInTheWalkLeavesTheEstimateAndTheHandlersAsTheyWere) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    est->amountLine(0, u"5"_s, {}, {{u"fMTan"_s, u"9"_s}});
    // The bad line comes second on purpose: the first has already been worked out when the walk
    // fails, so its old amount 5, not 9, shows that the change was rolled back.
    est->amountLine(0, u"1"_s, {}, {{u"fMSu"_s, u"many"_s}});  // no number: the walk fails
    show(*w);
    EXPECT_THROW(w->K11Click(TFrmMis::RecalcSender::Other), AppError);
    EXPECT_EQ(est->lineText(0, 1, u"fKin"_s), u"5"_s);  // all or nothing
    // The handlers on both tables and the controls must be restored on the error path too, or
    // later edits in the window would go unchecked.
    EXPECT_TRUE(w->TblMei().BeforePost);
    EXPECT_TRUE(w->TblMei().AfterPost);
    EXPECT_TRUE(w->TblKen().FieldByName(u"fZRitsu"_s).OnValidate);
    EXPECT_TRUE(w->TblKen().FieldByName(u"fZHasu"_s).OnValidate);
    EXPECT_FALSE(w->TblMei().ControlsDisabled());
    EXPECT_EQ(w->TblMei().RecordCount(), 2);  // the shown item's range is back
}

TEST_F(RecalcTest, UndoAfterTheRecalculationBringsBackTheLinesBeforeIt) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    est->amountLine(0, u"5"_s, {}, {{u"fMTan"_s, u"9"_s}});
    show(*w);
    questions.recalc.push_back({true, 0});
    w->K11Click(TFrmMis::RecalcSender::Menu);
    ASSERT_EQ(est->lineText(0, 1, u"fKin"_s), u"9"_s);
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(UndoAvailable(*w));
    w->Undo1Click();
    // Back to the stored 5 rather than a newly calculated amount: undo restores the rows
    // themselves.
    EXPECT_EQ(est->lineText(0, 1, u"fKin"_s), u"5"_s);
}

// The totals check passes after the recalculation, whatever state the totals were in.
TEST_F(RecalcTest, AfterTheRecalculationTheTotalsCheckPasses) {
    using Build = std::function<void(EstimateFixture&)>;
    // Each builder fills a fresh estimate with a different mix of line kinds. Only agreement
    // between lines, items and header is checked, not the amounts, so a new case needs no
    // worked-out result.
    const std::vector<std::pair<const char*, Build>> estimates = {
        {"flat",
         [](EstimateFixture& e) {
             e.amountLine(0, u"1"_s, u"1"_s, {{u"fMTan"_s, u"120"_s}, {u"fMGen"_s, u"80"_s}});
             e.amountLine(0, u"1"_s, {}, {{u"fMSu"_s, u"2.5"_s}, {u"fMTan"_s, u"33"_s}});
         }},
        {"subtotal and tax",
         [](EstimateFixture& e) {
             e.amountLine(0, u"100"_s);
             e.amountLine(0, u"200"_s);
             e.subtotal(0, 1, 2);
             e.tax(0, 1, 2);
         }},
        {"nested with costs",
         [](EstimateFixture& e) {
             e.item(1, 0);
             e.item(2, 1);
             e.linkLine(0, 1, u"2"_s, u"3"_s);
             e.linkLine(1, 2, u"1.5"_s);
             e.amountLine(2, u"1"_s, u"1"_s, {{u"fMTan"_s, u"333"_s}, {u"fMGen"_s, u"111"_s}});
             e.amountLine(1, u"1"_s, u"1"_s, {{u"fMTan"_s, u"10"_s}, {u"fMGen"_s, u"9"_s}});
             e.subtotal(1, 1, 2);
         }},
        {"per-cent unit and payment",
         [](EstimateFixture& e) {
             e.header({{u"fTaniPer"_s, 1}});
             e.amountLine(0, u"1"_s, {},
                          {{u"fMSu"_s, u"15"_s}, {u"fMTan"_s, u"2000"_s}, {u"fTani"_s, u"%"_s}});
             e.payment(0, u"300"_s);
         }},
    };
    for (const auto& [name, build] : estimates) {
        std::unique_ptr<EstimateFixture> est;
        TFrmMis* w = open(est);
        build(*est);
        // Wrong header totals on purpose, so that the check cannot pass on values that were right
        // from the start.
        est->header({{u"fKin"_s, 1}, {u"fGenka"_s, 2}});
        show(*w);
        w->K11Click(TFrmMis::RecalcSender::Other);
        EXPECT_EQ(dbm().CheckGoukei(w->Name()), -1) << name;
    }
}

// ---- zero lines ----

TEST_F(RecalcTest, ZeroLinesGoAndTheRangesFollow) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    est->amountLine(0, u"0"_s, {}, {{u"fMSu"_s, u"0"_s}, {u"fMTan"_s, u"50"_s}});  // 1
    est->subtotal(0, 1, 1);                                                        // 2
    est->amountLine(0, u"10"_s, {}, {{u"fMei"_s, u"A"_s}});                        // 3
    est->amountLine(0, u"20"_s, {}, {{u"fMei"_s, u"B"_s}});                        // 4
    est->subtotal(0, 3, 4);                                                        // 5
    est->amountLine(0, u"0"_s, {}, {{u"fMTan"_s, u"0"_s}, {u"fMei"_s, u"C"_s}});   // 6
    show(*w);
    // The values are accept, delete zero quantities, delete zero prices; here only the quantity
    // rule is on.
    questions.zeroLines.push_back({true, true, false});
    w->M1Click();
    ASSERT_EQ(est->lineCount(0), 4);
    EXPECT_EQ(est->lineText(0, 1, u"fMei"_s), u"A"_s);
    EXPECT_EQ(est->lineText(0, 2, u"fMei"_s), u"B"_s);
    // A subtotal keeps its first and last line in fMSu and fGSu. With two lines removed above it,
    // the range 3 to 4 becomes 1 to 2 and still sums 10 + 20 = 30.
    EXPECT_EQ(est->lineText(0, 3, u"fMSu"_s), u"1"_s);
    EXPECT_EQ(est->lineText(0, 3, u"fGSu"_s), u"2"_s);
    EXPECT_EQ(est->lineText(0, 3, u"fKin"_s), u"30"_s);
    EXPECT_EQ(est->lineText(0, 4, u"fMei"_s), u"C"_s);  // a zero price is kept here
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 30);
    EXPECT_TRUE(UndoAvailable(*w));
    EXPECT_TRUE(w->SaveFlg());
}

TEST_F(RecalcTest, ZeroLinesOfLinkedItemsGoAndUnselectedRulesDeleteNothing) {
    struct Case {
        bool quantity, price;
        int parentLines, childLines;
    };
    // The parent has its link line and one line with quantity 0 and price 3, which only the
    // quantity rule removes. The child has a line of 4, one with price 0, and one with both at 0.
    // The price rule alone thus takes two child lines and leaves 1, the quantity rule alone takes
    // one and leaves 2.
    const Case cases[] = {
        {true, true, 1, 1}, {false, false, 2, 3}, {false, true, 2, 1}, {true, false, 1, 2}};
    for (const Case& c : cases) {
        std::unique_ptr<EstimateFixture> est;
        TFrmMis* w = open(est);
        est->item(1, 0);
        est->linkLine(0, 1);
        est->amountLine(0, u"0"_s, {}, {{u"fMSu"_s, u"0"_s}, {u"fMTan"_s, u"3"_s}});
        est->amountLine(1, u"4"_s);
        est->amountLine(1, u"0"_s, {}, {{u"fMTan"_s, u"0"_s}});
        est->amountLine(1, u"0"_s, {}, {{u"fMSu"_s, u"0"_s}, {u"fMTan"_s, u"0"_s}});
        show(*w);
        questions.zeroLines.push_back({true, c.quantity, c.price});
        w->M1Click();
        EXPECT_EQ(est->lineCount(0), c.parentLines) << c.quantity << c.price;
        EXPECT_EQ(est->lineCount(1), c.childLines) << c.quantity << c.price;
        // The deleted lines were worth 0, so the total is 4 whichever rules are chosen.
        EXPECT_EQ(est->headerFloat(u"fKin"_s), 4) << c.quantity << c.price;
    }
}

TEST_F(RecalcTest, CancelledOrEmptyZeroLineDeletionChangesNothing) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = open(est);
    show(*w);
    questions.zeroLines.push_back({true, true, false});
    w->M1Click();  // the shown item has no lines
    w->M1Click();  // cancelled
    // The question is put even when there are no lines to delete; the first call used up the
    // queued answer, which makes the second a cancel.
    EXPECT_EQ(questions.asked, 2);
    EXPECT_FALSE(w->SaveFlg());
    EXPECT_FALSE(UndoAvailable(*w));
}

}  // namespace

}  // namespace qe::test
