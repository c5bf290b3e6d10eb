// The estimate report on the recording canvas: pages per item, cover sheet, carry-over rows,
// foot texts and totals, names split and grouped, page numbers, page ranges and the refusal
// of patterns without rows.
#include <gtest/gtest.h>

#include <functional>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "print/PrintRun.h"
#include "print/QEQr1.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/QtPrint.h"
#include "support/ReportFormFixture.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// 20 rows on every page; line number, name and amount per row; page number in the head;
// foot text, cumulative, page and last-page totals in the foot.
ProLayout estimateLayout(int rows1 = 20, int rows2 = 20) {
    // The two header values are the rows of an item's first page and of its following pages.
    // Passing 0 for the first makes it a cover page.
    ProLayout layout;
    layout.header().u16(35, rows1).u16(37, rows2);
    for (int page : {1, 2}) {
        // The head label is drawn first on a page, so tests can read the page number as entry 0 of
        // pageTexts.
        layout.dataLabel(1, page, 2, 1500, 100, 300, 50);
        layout.dataLabel(2, page, 24, 0, 0, 100, 50);
        layout.dataLabel(2, page, 26, 150, 0, 800, 50);
        // Amounts with thousands separators (byte 163).
        layout.dataLabel(2, page, 30, 1000, 0, 400, 50, QEAlign::Right).u8(163, 1);
        // Code 32 is the foot text, 33 the cumulative total, 34 the page total and 141 the total
        // shown on the last page. Tests tell the totals apart by counting equal strings, so a
        // further amount label here would change those counts.
        layout.dataLabel(3, page, 32, 0, 0, 400, 50);
        layout.dataLabel(3, page, 33, 500, 0, 400, 50, QEAlign::Right).u8(163, 1);
        layout.dataLabel(3, page, 34, 1000, 0, 400, 50, QEAlign::Right).u8(163, 1);
        layout.dataLabel(3, page, 141, 1500, 0, 400, 50, QEAlign::Right).u8(163, 1);
    }
    return layout;
}

// Fixture that takes an estimate and a layout through the whole path: save the layout, open a
// print run, load the layout into a form, check its rows, print. The returned canvas outlives the
// form, so tests inspect it after the run has closed.
class EstimateReport : public DataModuleTest {
  protected:
    // Prints est with the layout on a recording canvas; setup runs before the layout loads.
    std::unique_ptr<RecordingCanvas> run(EstimateFixture& est, const ProLayout& layout,
                                         const std::function<void(TFrmQr1&)>& setup = {},
                                         const ReportOptions& options = {}) {
        EXPECT_TRUE(layout.save(u"est.rp8"_s));
        // Declared before the form, so the run scope is destroyed after it.
        const PrintRunScope scope(dbm(), est.misNo(), options);
        TFrmQr1 form(dbm());
        ApplyReportOptions(form, options);
        // Set before setup is called, so that a test can switch it off again, as the page range
        // test does.
        form.PrevFlg = true;
        if (setup) setup(form);
        LoadReportLayout(form, u"est.rp8"_s, 96);
        form.CheckPatternRows(u"est.rp8"_s);
        auto canvas = std::make_unique<RecordingCanvas>();
        form.PrintMyReport(*canvas);
        // A run left in another state fails the test here, but the canvas is still returned and
        // the test's own checks go on.
        EXPECT_EQ(form.Tag, RunState::Running);
        return canvas;
    }
    // Item 0 with n ordinary lines of 100 each, named "品名1" ...
    void lines(EstimateFixture& est, int n, int kouNo = 0) {
        // Counting from 1 makes the name give the row: with 20 rows to a page, 品名20 closes page
        // one and 品名21 opens page two.
        for (int i = 1; i <= n; ++i)
            est.amountLine(kouNo, u"100"_s, {}, {{u"fMei"_s, u"品名%1"_s.arg(i)}});
    }
};

// The texts of one page (from 0), in drawing order.
QStringList pageTexts(const RecordingCanvas& c, int page) {
    // The result is a list, so contains and count match whole texts: "2" is not found inside
    // "2,000".
    QStringList out;
    for (const DrawnItem& d : c.texts())
        if (d.page == page) out << d.text;
    return out;
}

}  // namespace

TEST(ItemName, SplitsAtTheUnderscoresItsLabelsAskFor) {
    struct Case {
        const char16_t* mei;
        bool has150, has323, ub;
        const char16_t *name, *spec, *spec2;
    };
    // Label 150 asks for the second part and 323 for the third; what is not split off stays in the
    // last part taken. With ub, underscores left over become blanks: A_B_C_D gives A, B and "C D".
    // Without label 150 nothing is split, even if 323 is present, so A_B becomes "A B".
    const Case cases[] = {
        {u"A_B_C", true, true, false, u"A", u"B", u"C"},
        {u"A_B_C", true, false, false, u"A", u"B_C", u""},
        {u"A_B_C", true, false, true, u"A", u"B C", u""},
        {u"A_B_C_D", true, true, true, u"A", u"B", u"C D"},
        {u"A_B", false, true, true, u"A B", u"", u""},
        {u"A_B", false, false, false, u"A_B", u"", u""},
        {u"ABC", true, true, true, u"ABC", u"", u""},
    };
    for (const Case& c : cases) {
        const ItemNameParts p = SplitItemName(QString::fromUtf16(c.mei), c.has150, c.has323, c.ub);
        EXPECT_EQ(p.name, QString::fromUtf16(c.name)) << QString::fromUtf16(c.mei).toStdString();
        EXPECT_EQ(p.spec, QString::fromUtf16(c.spec)) << QString::fromUtf16(c.mei).toStdString();
        EXPECT_EQ(p.spec2, QString::fromUtf16(c.spec2)) << QString::fromUtf16(c.mei).toStdString();
    }
}

TEST_F(EstimateReport, AnItemOverTwoPagesShowsItsFootTextsAndHidesTheRunningTotalOnPageOne) {
    EstimateFixture est(dbm());
    est.header();
    lines(est, 25);
    ProLayout layout = estimateLayout();
    // Header texts 54 and 84 are the foot texts for a page the item runs beyond and for its last
    // page. Byte 193 set to 1 hides the cumulative total on the former.
    layout.header().text(54, 30, u"次頁へ"_s).text(84, 30, u"合計"_s).u8(193, 1);
    auto c = run(est, layout);
    ASSERT_EQ(c->pageCount(), 2);
    const QStringList p1 = pageTexts(*c, 0), p2 = pageTexts(*c, 1);
    EXPECT_TRUE(p1.contains(u"品名20"_s));
    EXPECT_FALSE(p1.contains(u"品名21"_s));
    EXPECT_TRUE(p1.contains(u"次頁へ"_s));
    EXPECT_TRUE(p1.contains(u"2,000"_s));   // page total
    // After page one the cumulative and page totals are both 20 x 100 = 2,000, so only the count
    // shows that one of them is missing.
    EXPECT_EQ(p1.count(u"2,000"_s), 1);     // and no cumulative total beside it
    EXPECT_TRUE(p2.contains(u"品名25"_s));
    EXPECT_TRUE(p2.contains(u"合計"_s));
    EXPECT_TRUE(p2.contains(u"500"_s));
    EXPECT_EQ(p2.count(u"2,500"_s), 2);     // cumulative and last-page total
    EXPECT_EQ(p2.count(u"100"_s), 5);       // 5 lines, 15 empty rows
}

TEST_F(EstimateReport, ACoverPageHoldsTheHeadOnlyAndTheLinesStartOnPageTwo) {
    EstimateFixture est(dbm());
    est.header();
    lines(est, 3);
    // With no rows on page one, the three lines move to page two, and the cover still counts in
    // the page numbers.
    ProLayout layout = estimateLayout(0, 20);
    layout.label(1, 1, u"御見積書"_s, 100, 100, 500, 80);
    auto c = run(est, layout);
    ASSERT_EQ(c->pageCount(), 2);
    EXPECT_TRUE(pageTexts(*c, 0).contains(u"御見積書"_s));
    EXPECT_FALSE(pageTexts(*c, 0).contains(u"品名1"_s));
    EXPECT_TRUE(pageTexts(*c, 1).contains(u"品名1"_s));
    EXPECT_TRUE(pageTexts(*c, 1).contains(u"2"_s));  // page number
}

TEST_F(EstimateReport, TheNextPageOfAnItemBeginsWithTheCarryOverRow) {
    EstimateFixture est(dbm());
    est.header();
    lines(est, 25);
    ProLayout layout = estimateLayout();
    layout.header().text(114, 30, u"前頁より"_s);
    auto c = run(est, layout);
    ASSERT_EQ(c->pageCount(), 2);
    const QStringList p2 = pageTexts(*c, 1);
    const qsizetype carry = p2.indexOf(u"前頁より"_s);
    // Must stop the test on failure: indexOf gives -1 for a missing text, and carry + 1 would then
    // read the page's first entry.
    ASSERT_GE(carry, 0);
    // The row's amount is what page one added up to, 20 x 100, and is drawn directly after its
    // text.
    EXPECT_EQ(p2.value(carry + 1), u"2,000"_s);
    EXPECT_EQ(p2.value(carry + 3), u"品名21"_s);  // line number, then the name
    EXPECT_TRUE(p2.contains(u"品名25"_s));
    EXPECT_FALSE(pageTexts(*c, 0).contains(u"前頁より"_s));
}

TEST_F(EstimateReport, TheFootTotalAddsTaxAndUnitPriceTextsButNoSubtotal) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    est.linkLine(0, 1);
    est.amountLine(1, u"1000"_s);
    est.amountLine(1, u"2000"_s);
    // The subtotal repeats 1000 + 2000 and must not be added again. The item's total is 3000 + 300
    // tax + 50 = 3350; counting the subtotal would give 6350.
    est.subtotal(1, 1, 2, {{u"fKin"_s, u"3000"_s}});
    est.tax(1, 1, 2, {{u"fKin"_s, u"300"_s}});
    est.line(1, {{u"fGyoKu"_s, kGyoTanStr}, {u"fKin"_s, u"50"_s}, {u"fTanStr"_s, u"一式"_s},
                 {u"fKinStr"_s, u"別途"_s}});
    // Has to run before the link line is read: it works out item 1 and leaves the amount in item
    // 0's line. The test then holds the report's own adding up against that figure.
    dbm().KouKinCalc(est.misNo(), 1);
    const QString engine = est.lineText(0, 1, u"fKin"_s);  // the link line's amount
    ProLayout layout = estimateLayout();
    // With one page for the item, the cumulative, page and item totals all come to the same
    // amount, hence the count of 3 below.
    layout.header().u8(193, 0);
    auto c = run(est, layout);
    ASSERT_EQ(c->pageCount(), 2);  // item 0, then item 1
    const QStringList p2 = pageTexts(*c, 1);
    EXPECT_TRUE(p2.contains(u"3,000"_s));  // the subtotal prints its amount
    EXPECT_EQ(engine, u"3350"_s);
    EXPECT_EQ(p2.count(u"3,350"_s), 3);  // cumulative, page and item total
}

TEST_F(EstimateReport, NamesSplitIntoTheirLabelsAndRepeatedNamesGroupPerPage) {
    EstimateFixture est(dbm());
    est.header();
    est.amountLine(0, u"100"_s, {}, {{u"fMei"_s, u"A_B_C"_s}});
    // Together with the split name this makes 25 lines. Page one holds A_B_C and 19 equal names,
    // so one name and 18 marks; page two holds the other 5, so one name and 4 marks.
    for (int i = 0; i < 24; ++i) est.amountLine(0, u"100"_s, {}, {{u"fMei"_s, u"同"_s}});
    ProLayout layout = estimateLayout();
    // The presence of these labels is what makes the report split the name; without them A_B_C
    // would print whole.
    for (int page : {1, 2}) {
        layout.dataLabel(2, page, 150, 150, 0, 800, 50);
        layout.dataLabel(2, page, 323, 150, 0, 800, 50);
    }
    layout.record(1).text(193, 32, u"〃"_s);
    ReportOptions options;
    options.GrpMeiFlg = true;
    auto c = run(est, layout, {}, options);
    ASSERT_EQ(c->pageCount(), 2);
    const QStringList p1 = pageTexts(*c, 0), p2 = pageTexts(*c, 1);
    for (const QString& part : {u"A"_s, u"B"_s, u"C"_s}) EXPECT_EQ(p1.count(part), 1) << part.toStdString();
    EXPECT_EQ(p1.count(u"同"_s), 1);
    EXPECT_EQ(p1.count(u"〃"_s), 18);
    EXPECT_EQ(p2.count(u"同"_s), 1);  // the first row of a page names it again
    EXPECT_EQ(p2.count(u"〃"_s), 4);
}

TEST_F(EstimateReport, PageNumbersFollowTheLayoutsPattern) {
    EstimateFixture est(dbm());
    est.header();
    lines(est, 30);
    ProLayout layout = estimateLayout();
    // Numbering starts on the second page, with 1, and the pattern sets the dashes around it.
    layout.header().u16(41, 2).u16(43, 1).u16(45, 2);  // PgSta 2, PgInt 1, PgPat 2
    auto c = run(est, layout);
    ASSERT_EQ(c->pageCount(), 2);
    EXPECT_FALSE(pageTexts(*c, 0).contains(u"-1-"_s));
    EXPECT_EQ(pageTexts(*c, 1).value(0), u"-1-"_s);
}

TEST_F(EstimateReport, APageRangePrintsOnlyItsPages) {
    EstimateFixture est(dbm());
    est.header();
    lines(est, 100);  // five pages
    auto c = run(est, estimateLayout(), [](TFrmQr1& f) {
        f.PrevFlg = false;
        f.Qr0_PrinterSettings_FirstPage = 3;
        f.Qr0_PrinterSettings_LastPage = 4;
    });
    ASSERT_EQ(c->pageCount(), 2);
    EXPECT_EQ(pageTexts(*c, 0).value(0), u"3"_s);
    EXPECT_TRUE(pageTexts(*c, 0).contains(u"品名41"_s));
    EXPECT_EQ(pageTexts(*c, 1).value(0), u"4"_s);
    EXPECT_TRUE(pageTexts(*c, 1).contains(u"品名80"_s));
    EXPECT_FALSE(pageTexts(*c, 1).contains(u"品名81"_s));
}

TEST_F(EstimateReport, APatternLeftWithoutRowsIsRefused) {
    // A pattern without rows of its own takes those of the following pages.
    struct Case {
        int rows1, rows2, pattern, patternRows;
        bool refused;
    };
    // In the third case the pattern has 5 rows of its own, but the layout's ordinary pages still
    // have none, so it is refused. The fourth falls back on the 20 rows of the following pages,
    // and the last is a plain cover page.
    const Case cases[] = {{0, 0, 0, 0, true}, {0, 0, 3, 0, true}, {0, 0, 3, 5, true},
                          {20, 20, 3, 0, false}, {0, 20, 0, 0, false}};
    int n = 0;
    for (const Case& k : cases) {
        // Each case needs its own estimate number, Z1 to Z5, because all of them share one
        // database.
        EstimateFixture est(dbm(), u"Z%1"_s.arg(++n));
        est.header();
        est.item(1, 0, {{u"fLayout"_s, k.pattern}});
        est.linkLine(0, 1);
        est.amountLine(1, u"100"_s);
        ProLayout layout = estimateLayout(k.rows1, k.rows2);
        if (k.pattern) layout.patterns(k.pattern, 500, 0, 80, 200, k.patternRows);
        ASSERT_TRUE(layout.save(u"zero.rp8"_s));
        // Collects the messages shown while it lives, so it must exist before the check. A refusal
        // shows its text first and then throws SilentAbort.
        MessageScript messages;
        const PrintRunScope scope(dbm(), est.misNo(), {});
        TFrmQr1 form(dbm());
        LoadReportLayout(form, u"zero.rp8"_s, 96);
        if (!k.refused) {
            EXPECT_NO_THROW(form.CheckPatternRows(u"zero.rp8"_s)) << n;
            EXPECT_TRUE(messages.texts().isEmpty()) << n;
            continue;
        }
        EXPECT_THROW(form.CheckPatternRows(u"zero.rp8"_s), SilentAbort) << n;
        EXPECT_EQ(messages.texts(),
                  QStringList{u"\r\n明細の行数が0のページがあるため印刷できません\r\nzero.rp8"_s})
            << n;
    }
}

TEST_F(EstimateReport, AnItemWhoseLinesBeginAtRowTwoPrints) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    est.linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"基礎工事"_s}});
    est.amountLine(1, u"100"_s, {}, {{u"fMei"_s, u"三行目"_s}});
    est.amountLine(1, u"200"_s, {}, {{u"fMei"_s, u"二行目"_s}});
    // Moves the first line to row 3, so the item has rows 2 and 3 but no row 1, and its stored
    // order differs from its row order.
    est.setLine(1, 1, {{u"fGyoNo"_s, 3}});
    ProLayout layout = estimateLayout();
    // Placed for page 1 only, yet expected on the second canvas page: item 1 begins there, and the
    // layout's pages count within an item. The name comes from the link line in item 0.
    layout.dataLabel(1, 1, 35, 100, 300, 800, 50);
    auto c = run(est, layout);
    ASSERT_EQ(c->pageCount(), 2);
    EXPECT_TRUE(pageTexts(*c, 1).contains(u"二行目"_s));
    EXPECT_TRUE(pageTexts(*c, 1).contains(u"三行目"_s));
    EXPECT_TRUE(pageTexts(*c, 1).contains(u"基礎工事"_s));  // the item's name, code 035
}
