// The estimate printed as a tree: summary pages with the lines of items that hold sub-items in
// place and indented, then pages of their own for the items reached only as link lines.
#include <gtest/gtest.h>

#include "data/QETbl.h"
#include "db/Table.h"
#include "print/QEQr1s.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "ReportRun.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Line number and name per row, 10 rows on every page.
ProLayout treeLayout() {
    ProLayout layout;
    layout.header().u16(35, 10).u16(37, 10);
    // The name is the only thing placed, so the texts of a page are exactly its row names in
    // printing order, and the tests can compare whole pages.
    for (int page : {1, 2}) layout.dataLabel(2, page, 26, 150, 0, 800, 50);
    return layout;
}

class TreeReport : public DataModuleTest {
  protected:
    // Prints the estimate as a tree onto a recording canvas, with the indent in millimetres. The
    // result is null when the layout cannot be saved, so tests check it before use.
    std::unique_ptr<RecordingCanvas> run(EstimateFixture& est, double indentMm = 5) {
        PrintRequest r;
        r.kind = ReportKind::Estimate;
        r.options.Tree = true;
        r.estimate = &est.window();
        r.options.Indent = Currency::fromDouble(indentMm);
        return RunToCanvas(dbm(), est.misNo(), treeLayout(), r);
    }
    void named(EstimateFixture& est, int kouNo, const QString& name) {
        est.amountLine(kouNo, u"100"_s, {}, {{u"fMei"_s, name}});
    }
    // Adds to item kouNo a line that stands for the item child; the summary follows such lines
    // downwards. Item 0 is the top of the estimate.
    void link(EstimateFixture& est, int kouNo, int child, const QString& name) {
        est.linkLine(kouNo, child, u"1"_s, {}, {{u"fMei"_s, name}});
    }
    // Tells whether the item's lines print on pages of their own; the flag is read back from the
    // estimate after the run.
    bool ownPages(EstimateFixture& est, int kouNo) {
        return est.itemValue(kouNo, u"fPrtSouFlg"_s).toBool();
    }
};

}  // namespace

TEST_F(TreeReport, ItemsWithSubItemsPrintInPlaceAndTheOthersOnTheirOwnPages) {
    EstimateFixture est(dbm());
    est.header();
    // The second number is the parent. Item 1 holds 2 and 3, so its lines print in place; 2, 3 and
    // 4 hold nothing and get pages.
    est.item(1, 0).item(2, 1).item(3, 1).item(4, 0);
    link(est, 0, 1, u"A"_s);
    link(est, 0, 4, u"B"_s);
    link(est, 1, 2, u"A1"_s);
    link(est, 1, 3, u"A2"_s);
    named(est, 1, u"A行"_s);
    named(est, 2, u"A1行"_s);
    named(est, 3, u"A2行"_s);
    named(est, 4, u"B行"_s);
    auto c = run(est);
    ASSERT_TRUE(c);
    // One summary page and one page each for items 2, 3 and 4.
    ASSERT_EQ(c->pageCount(), 4);
    EXPECT_EQ(PageTexts(*c, 0), (QStringList{u"A"_s, u"A1"_s, u"A2"_s, u"A行"_s, u"B"_s}));
    // The item pages follow the items' print order (here by parent: B before A1 and A2).
    QStringList own;
    for (int p = 1; p <= 3; ++p) own << PageTexts(*c, p);
    EXPECT_EQ(own, (QStringList{u"B行"_s, u"A1行"_s, u"A2行"_s}));
    const int step = TextLeft(FindText(*c, 0, u"A1"_s)) - TextLeft(FindText(*c, 0, u"A"_s));
    // 5 / 25.4 * 600 = 118.1 dots; the tolerance of 1 allows for rounding each position.
    EXPECT_NEAR(step, 118, 1);  // 5 mm at 600 dpi
    // The indent follows the depth of the item a line belongs to, so an ordinary line and a link
    // line of item 1 start at the same place.
    EXPECT_EQ(TextLeft(FindText(*c, 0, u"A行"_s)), TextLeft(FindText(*c, 0, u"A1"_s)));
    EXPECT_EQ(TextLeft(FindText(*c, 0, u"B"_s)), TextLeft(FindText(*c, 0, u"A"_s)));
    EXPECT_FALSE(ownPages(est, 1));
    for (int k : {2, 3, 4}) EXPECT_TRUE(ownPages(est, k)) << k;
}

TEST_F(TreeReport, ThreeLevelsIndentTwoStepsAndStepBackAfterTheirLinkLines) {
    EstimateFixture est(dbm());
    est.header();
    // A chain of 1, 2 and 5: items 1 and 2 open in place, while 5 has no sub-items and gives the
    // second page.
    est.item(1, 0).item(2, 1).item(5, 2);
    link(est, 0, 1, u"A"_s);
    named(est, 0, u"Z後"_s);
    link(est, 1, 2, u"A1"_s);
    named(est, 1, u"A後"_s);
    link(est, 2, 5, u"A11"_s);
    named(est, 2, u"A1後"_s);
    named(est, 5, u"深"_s);
    auto c = run(est);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->pageCount(), 2);
    // Each item's remaining lines come after everything its link line opened, so the depths run 0,
    // 1, 2, 2, 1, 0.
    EXPECT_EQ(PageTexts(*c, 0),
              (QStringList{u"A"_s, u"A1"_s, u"A11"_s, u"A1後"_s, u"A後"_s, u"Z後"_s}));
    EXPECT_EQ(PageTexts(*c, 1), QStringList{u"深"_s});
    const int x0 = TextLeft(FindText(*c, 0, u"A"_s));
    const int step = TextLeft(FindText(*c, 0, u"A1"_s)) - x0;
    EXPECT_GT(step, 0);
    EXPECT_EQ(TextLeft(FindText(*c, 0, u"A11"_s)), x0 + 2 * step);
    EXPECT_EQ(TextLeft(FindText(*c, 0, u"A1後"_s)), x0 + 2 * step);
    EXPECT_EQ(TextLeft(FindText(*c, 0, u"A後"_s)), x0 + step);
    EXPECT_EQ(TextLeft(FindText(*c, 0, u"Z後"_s)), x0);
}

TEST_F(TreeReport, ACycleEndsTheSummaryAfterItsLinkLine) {
    EstimateFixture est(dbm());
    est.header();
    // Item 3 is never linked and prints nothing, but as a sub-item it makes item 2 open in place.
    // Without it, item 2 would go to its own page and the link back would not be followed.
    est.item(1, 0).item(2, 1).item(3, 2);
    link(est, 0, 1, u"L1"_s);
    link(est, 1, 2, u"L2"_s);
    link(est, 2, 1, u"again"_s);  // item 2 links back to its own parent
    named(est, 2, u"never"_s);
    auto c = run(est);
    ASSERT_TRUE(c);
    // The line after the link back is dropped, and no item page follows, since neither item 1 nor
    // item 2 has one.
    ASSERT_EQ(c->pageCount(), 1);
    EXPECT_EQ(PageTexts(*c, 0), (QStringList{u"L1"_s, u"L2"_s, u"again"_s}));
}

TEST_F(TreeReport, AnEmptyIndentLeavesEveryNameAtItsPlace) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0).item(2, 1);
    link(est, 0, 1, u"A"_s);
    link(est, 1, 2, u"A1"_s);
    named(est, 2, u"A1行"_s);
    // With an indent of 0, A1 is still one level down but starts where A does.
    auto c = run(est, 0);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->pageCount(), 2);
    EXPECT_EQ(TextLeft(FindText(*c, 0, u"A1"_s)), TextLeft(FindText(*c, 0, u"A"_s)));
}

TEST_F(TreeReport, ASummaryEndingOnThePagesLastRowStartsTheItemPagesAtOnce) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0).item(2, 1);
    link(est, 0, 1, u"A"_s);
    link(est, 1, 2, u"A1"_s);
    // A, A1 and these eight lines make 10 rows, just what the page holds.
    for (int i = 0; i < 8; ++i) named(est, 1, u"A行%1"_s.arg(i));  // 10 summary rows
    named(est, 2, u"A1行"_s);
    auto c = run(est);
    ASSERT_TRUE(c);
    // A page begun too early after the full one would make this 3.
    ASSERT_EQ(c->pageCount(), 2);
    EXPECT_EQ(PageTexts(*c, 0).size(), 10);
    EXPECT_EQ(PageTexts(*c, 1), QStringList{u"A1行"_s});
}
