// The cost detail: the values of a row by line kind, factors and subtotal ranges, the item's
// foot totals, and its pages per item with page numbers, patterns and cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <map>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/Table.h"
#include "printui/PrtMsg.h"
#include "print/QEQr3.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "ReportRun.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRowCodes[] = {24, 26, 150, 323, 27, 29, 30, 47, 74, 96, 143};
constexpr int kFootCodes[] = {103, 104, 105, 106, 107, 125};

// A cost-detail layout: every row code and foot code on pages 1 and 2, side by side.
ProLayout costLayout(int rows1 = 10, int rows2 = 10) {
    // The kind digit '3' goes into header byte 3, and the rows per page of designs 1 and 2 go to
    // offsets 35 and 37. Tests that need other page sizes change these values through the
    // parameters or the header.
    ProLayout layout;
    layout.header().u8(3, '3').u16(35, rows1).u16(37, rows2);
    for (int page : {1, 2}) {
        // Labels are 150 wide and start 160 apart, which leaves a gap of 10, so neighbouring texts
        // do not share a place.
        int x = 0;
        for (int code : kRowCodes) {
            layout.dataLabel(2, page, code, x, 0, 150, 50);
            x += 160;
        }
        x = 0;
        for (int code : kFootCodes) {
            layout.dataLabel(3, page, code, x, 0, 150, 50);
            x += 160;
        }
        // Code 2 in the heading prints the page number, which the page number test looks for as
        // "(1)".
        layout.dataLabel(1, page, 2, 1500, 100, 300, 50);
    }
    return layout;
}

using Captions = std::map<int, QString>;

// Offers two ways into the report. rows() drives the form by hand and reads label captions without
// painting, for checks of single values. pages() runs the complete report onto a recording canvas,
// for checks of page breaks and of what lands on which page.
class CostDetail : public DataModuleTest {
  protected:
    // The captions of the row labels for every line of item 0, and the foot's after them.
    std::vector<Captions> rows(EstimateFixture& est, int16_t bukake = 0, Captions* foot = nullptr) {
        const QString file = programFile(u"cost.rp8"_s);
        EXPECT_TRUE(costLayout().save(file));
        // Declared before the form, so it is destroyed after it and the run's scope stays open for
        // as long as the form works on the tables.
        const PrintRunScope scope(dbm(), est.misNo(), {}, nullptr, ReportKind::Cost);
        TFrmQr3 form(dbm());
        // Set before any row is filled, because the switch decides which value a link line shows
        // as its factor.
        form.BukakeSW = bukake;
        LoadReportLayout(form, file, 96);
        std::vector<Captions> out;
        // With no item to select the result is empty. The callers assert the size before they
        // index it.
        if (!form.SelectNextKou()) return out;
        db::Table& mei = dbm().TblMei;
        // The form reads the line on which TblMei stands, so moving this cursor is what moves the
        // form from row to row.
        for (; !mei.Eof(); mei.Next()) {
            form.SetMeisaiLabels();
            Captions c;
            // The same labels are refilled for the next line, so the captions are copied out now.
            // The name's number 21 joins section 2 and page 1 of the layout, and 31 below is
            // section 3 of page 1.
            for (int code : kRowCodes) c[code] = form.FindLabel(DataLabelName(21, code))->Caption();
            out.push_back(c);
        }
        if (foot) {
            // Filled after the loop, when the last line has been through the form, so the totals
            // cover the entire item.
            form.SetFootLabels();
            for (int code : kFootCodes) (*foot)[code] = form.FindLabel(DataLabelName(31, code))->Caption();
        }
        return out;
    }
    std::unique_ptr<RecordingCanvas> pages(EstimateFixture& est, const ProLayout& layout,
                                           RunState* state = nullptr,
                                           const PrintRunHooks& hooks = {}) {
        PrintRequest r;
        r.kind = ReportKind::Cost;
        r.estimate = &est.window();
        return RunToCanvas(dbm(), est.misNo(), layout, r, state, hooks);
    }
};

}  // namespace

TEST_F(CostDetail, EachRowPrintsTheValuesOfItsKind) {
    EstimateFixture est(dbm());
    est.header({{u"fKinHa"_s, 2}});  // truncating
    // 0.33333 has more decimals than a factor prints, which makes visible where a value is cut
    // before it is added.
    const FieldValues third{{u"fKake"_s, 0.33333}, {u"fHinCD"_s, u"1002"_s}};
    est.line(0, {{u"fHinCD"_s, u"1001"_s}, {u"fGyoKu"_s, kGyoNormal}, {u"fMSu"_s, u"2"_s},
                 {u"fGSu"_s, u"2"_s}, {u"fMTan"_s, u"1500"_s}, {u"fMasTan"_s, u"1200"_s},
                 {u"fKin"_s, u"3000"_s}, {u"fMei"_s, u"ABC_DEF_GHI"_s}});   // 1
    for (int i = 0; i < 3; ++i) est.amountLine(0, u"100"_s, {}, third);     // 2-4
    est.subtotal(0, 2, 4);                                                   // 5
    est.tax(0, 1, 4, {{u"fKin"_s, u"360"_s}});                               // 6
    est.comment(0, u"注記"_s);                                               // 7
    est.comment(0, u"数量付"_s, {{u"fMSu"_s, u"3"_s}, {u"fMTan"_s, u"10"_s}, {u"fKin"_s, u"30"_s}});  // 8
    est.amountLine(0, u"100"_s, {}, {{u"fHatCD"_s, 99}});                    // 9
    est.subtotal(0, 1, 1, {{u"fMSu"_s, u"x"_s}});                           // 10
    // The range runs to 1000 although the item has eleven lines. The expected factor is zero, not
    // a sum over the lines that do exist.
    est.subtotal(0, 2, 1000);                                               // 11
    const auto r = rows(est);
    // An assertion rather than an expectation, because the cases below index up to row 11 and a
    // shorter list would be read past its end.
    ASSERT_EQ(r.size(), 11u);
    struct Case {
        int row, code;
        const char16_t* text;
    };
    // Row 1 has a margin of (1500 - 1200) * 2 = 600, and its name is split at the underscores over
    // codes 26, 150 and 323. Row 5 sums three factors to 0.9990, which is 3 * 0.333, although each
    // of those rows prints 0.3333. A value that does not apply prints as one space, not as an
    // empty text. Row 8 is a comment with figures, and those do print.
    const Case cases[] = {
        {1, 96, u"600"},   {1, 26, u"ABC"},    {1, 150, u"DEF"},   {1, 323, u"GHI"},
        {1, 24, u"1"},     {2, 74, u"0.3333"}, {5, 74, u"0.9990"}, {5, 30, u"0"},
        {6, 30, u"360"},   {6, 74, u" "},      {6, 27, u" "},      {7, 26, u"注記"},
        {7, 27, u" "},     {7, 29, u" "},      {7, 30, u" "},      {8, 27, u"3.000"},
        {8, 29, u"10.0"},    {8, 30, u"30"},     {9, 143, u" "},     {10, 74, u"0.0000"},
        {11, 74, u"0.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r[size_t(c.row - 1)].at(c.code), QString::fromUtf16(c.text))
            << "row " << c.row << " code " << c.code;
}

TEST_F(CostDetail, ASubtotalAddsItsRangeWhetherItsLinesComeBeforeOrAfterIt) {
    EstimateFixture est(dbm());
    est.header();
    est.amountLine(0, u"100"_s, {},
                   {{u"fKake"_s, 0.5}, {u"fHinCD"_s, u"1002"_s}, {u"fMasTan"_s, u"60"_s}});  // 1
    est.subtotal(0, 1, 3);                                                                   // 2
    est.amountLine(0, u"200"_s, {},
                   {{u"fKake"_s, 0.25}, {u"fHinCD"_s, u"1003"_s}, {u"fMasTan"_s, u"150"_s}});  // 3
    est.subtotal(0, 1, 3);                                                                     // 4
    est.subtotal(0, 3, 3);                                                                     // 5
    est.subtotal(0, 2, 4);                                                                     // 6
    est.subtotal(0, 4, 6);                                                                     // 7
    const auto r = rows(est);
    ASSERT_EQ(r.size(), 7u);
    struct Case {
        int row;
        const char16_t *factor, *margin;
    };
    const Case cases[] = {{2, u"0.7500", u"90"},
                          {4, u"0.7500", u"90"},
                          {5, u"0.2500", u"50"},
                          {6, u"0.2500", u"50"},
                          {7, u"0.0000", u"0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(r[size_t(c.row - 1)].at(74), QString::fromUtf16(c.factor)) << "row " << c.row;
        EXPECT_EQ(r[size_t(c.row - 1)].at(96), QString::fromUtf16(c.margin)) << "row " << c.row;
    }
}

TEST_F(CostDetail, ALinkLinesFactorIsItsItemTotalChosenByTheSwitch) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    // The two candidate values are set far apart, 2.5 and 7, so the printed factor shows which
    // field was read: fMKake4 with the switch at 1, fMasTan with it at 0.
    est.linkLine(0, 1, u"1"_s, {}, {{u"fMKake4"_s, 2.5}, {u"fMasTan"_s, u"7"_s}});
    est.amountLine(1, u"100"_s);
    EXPECT_EQ(rows(est, 1).at(0).at(74), u"2.5000"_s);
    EXPECT_EQ(rows(est, 0).at(0).at(74), u"7.0000"_s);
}

TEST_F(CostDetail, TheFootAddsTheItemsLinesAsTheEngineAddsTheLinkLine) {
    EstimateFixture est(dbm());
    est.header({{u"fKinHa"_s, 2}});
    est.item(1, 0);
    est.linkLine(0, 1);
    const FieldValues third{
        {u"fKake"_s, 0.33333}, {u"fHinCD"_s, u"1002"_s}, {u"fMasTan"_s, u"100"_s}};
    // Three lines of 100 with a cost of 80 and fMasTan equal to the price, so they add to amount
    // and cost but nothing to the margin at code 125.
    for (int i = 0; i < 3; ++i) est.amountLine(1, u"100"_s, u"80"_s, third);
    est.line(1, {{u"fHinCD"_s, u"1001"_s}, {u"fGyoKu"_s, kGyoNormal}, {u"fMSu"_s, u"2"_s},
                 {u"fGSu"_s, u"2"_s}, {u"fMTan"_s, u"1500"_s}, {u"fMasTan"_s, u"1200"_s},
                 {u"fKin"_s, u"3000"_s}, {u"fMGen"_s, u"0"_s}, {u"fGen"_s, 0}});
    est.tax(1, 1, 4, {{u"fKin"_s, u"330"_s}});
    est.line(1, {{u"fGyoKu"_s, kGyoTanStr}, {u"fKin"_s, u"50"_s}, {u"fTanStr"_s, u"一式"_s}});
    // Recalculates item 1 and so updates the amount of the link line in item 0. It has to run
    // before that amount is read, as the foot is compared with it.
    dbm().KouKinCalc(est.misNo(), 1);
    const QString link = est.lineText(0, 1, u"fKin"_s);

    const QString file = programFile(u"cost.rp8"_s);
    ASSERT_TRUE(costLayout().save(file));
    const PrintRunScope scope(dbm(), est.misNo(), {}, nullptr, ReportKind::Cost);
    TFrmQr3 form(dbm());
    LoadReportLayout(form, file, 96);
    ASSERT_TRUE(form.SelectNextKou());  // item 0
    // The test moves the item cursor itself between the two selections, so the second call takes
    // item 1 with the lines under test.
    dbm().TblKbn.Next();
    ASSERT_TRUE(form.SelectNextKou());  // item 1
    for (db::Table& mei = dbm().TblMei; !mei.Eof(); mei.Next()) form.SetMeisaiLabels();
    form.SetFootLabels();
    auto foot = [&](int code) { return form.FindLabel(DataLabelName(31, code))->Caption(); };
    // The foot must agree with the amount the data module worked out on its own: 3 * 100 + 3000 +
    // 330 tax + 50 for the unit-price text = 3680.
    EXPECT_EQ(foot(103), link);           // tax and the unit-price text included
    EXPECT_EQ(foot(103), u"3680"_s);
    EXPECT_EQ(foot(104), u"240"_s);
    // Tax and the unit-price text are both left out: 3300 - 240 = 3060. The rate at 106 is 3060 /
    // 3300 = 92.7 percent.
    EXPECT_EQ(foot(105), u"3060"_s);      // no tax in the gross profit
    EXPECT_EQ(foot(106), u"92.7"_s);
    EXPECT_EQ(foot(107), u"0.9999"_s);    // each line at four decimals
    // (1500 - 1200) * 2 from the normal line, the other three having no margin.
    EXPECT_EQ(foot(125), u"600"_s);
}

TEST_F(CostDetail, ItemsTakeAsManyPagesAsTheirLinesAndTheFootAddsUpToThePage) {
    EstimateFixture est(dbm());
    est.header();
    // Chosen around the ten rows of a page: well below it, exactly full, and one line over. The
    // exactly full item must not bring an empty page after it.
    const int sizes[] = {3, 10, 11};
    for (int k = 1; k <= 3; ++k) {
        est.item(k, 0);
        est.linkLine(0, k);
        for (int i = 0; i < sizes[k - 1]; ++i) est.amountLine(k, u"100"_s);
    }
    auto c = pages(est, costLayout());
    ASSERT_TRUE(c);
    // Item 0 (its three link lines), then 1, 1 and 2 pages.
    ASSERT_EQ(c->pageCount(), 5);
    // Pages are indexed from 0 and index 0 is item 0, so this is item 1 with 3 * 100 = 300.
    EXPECT_TRUE(PageTexts(*c, 1).contains(u"300"_s));
    EXPECT_TRUE(PageTexts(*c, 2).contains(u"1000"_s));
    EXPECT_TRUE(PageTexts(*c, 3).contains(u"1000"_s));   // ten lines so far
    EXPECT_FALSE(PageTexts(*c, 3).contains(u"1100"_s));
    EXPECT_TRUE(PageTexts(*c, 4).contains(u"1100"_s));   // all eleven
    // The count compares whole texts, so the running total "1100" is not taken for a "100".
    EXPECT_EQ(PageTexts(*c, 4).count(u"100"_s), 2);  // one line: its price and amount
}

TEST_F(CostDetail, PageNumbersAndItemPatternsFollowTheLayout) {
    EstimateFixture est(dbm());
    est.header();
    // fLayout 4 makes the item print with pattern 4 instead of the ordinary page design, whose ten
    // rows would need two pages rather than three.
    est.item(1, 0, {{u"fLayout"_s, 4}});
    est.linkLine(0, 1);
    for (int i = 0; i < 15; ++i) est.amountLine(1, u"100"_s, {}, {{u"fMei"_s, u"明細%1"_s.arg(i)}});
    ProLayout layout = costLayout();
    layout.header().u16(41, 3).u16(43, 1).u16(45, 1);  // PgSta 3, PgInt 1, PgPat 1
    layout.patterns(4, 500, 0, 80, 200, 5);            // pattern 4: five rows
    // costLayout puts the page number label on designs 1 and 2, so pattern 4 needs its own here.
    layout.dataLabel(1, 4, 2, 1500, 100, 300, 50);
    auto c = pages(est, layout);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->pageCount(), 4);  // item 0, then three pages of five
    // Numbering begins on the third printed page and starts there at 1, so the two pages before it
    // carry no number.
    EXPECT_FALSE(PageTexts(*c, 0).contains(u"(1)"_s));
    EXPECT_FALSE(PageTexts(*c, 1).contains(u"(1)"_s));
    EXPECT_TRUE(PageTexts(*c, 2).contains(u"(1)"_s));
    for (int p = 1; p <= 3; ++p) {
        const QStringList t = PageTexts(*c, p);
        // The filter matches part of a text, so it counts the names of the lines whatever number
        // follows.
        EXPECT_EQ(t.filter(u"明細"_s).size(), 5) << p;
    }
}

TEST_F(CostDetail, SpaceInAPreviewCancelsAndNothingIsShown) {
    EstimateFixture est(dbm());
    est.header();
    // Thirty lines at ten a page make three pages, which leaves work to cancel when the key
    // arrives.
    for (int i = 0; i < 30; ++i) est.amountLine(0, u"100"_s);
    TFrmPMsg2 progress(nullptr);
    progress.show();
    bool shown = false;
    PrintRunHooks hooks;
    // Connects the progress window to the form of this run as soon as the form exists. The button
    // has no report to stop before that.
    hooks.started = [&](TFrmQr0& form) { progress.PrtForm = &form; };
    // The run blocks the test until it returns, so the key can be sent from inside it alone. Press
    // and release are both needed, because a Qt push button acts on the space bar when the key is
    // released.
    hooks.processEvents = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QApplication::sendEvent(progress.Button1, &press);
        QApplication::sendEvent(progress.Button1, &release);
    };
    // Called if the run reaches the point of showing the preview. The flag proves that a cancelled
    // run does not get there.
    hooks.showPreview = [&](const QString&, const QStringList&, const DeviceValues&) {
        shown = true;
        return false;
    };
    const QString file = programFile(u"cost.rp8"_s);
    ASSERT_TRUE(costLayout().save(file));
    PrintRequest r;
    r.kind = ReportKind::Cost;
    r.estimate = &est.window();
    r.route = PrintRoute::Preview;
    r.layoutFile = file;
    const RunState state = RunEstimateReport(dbm(), est.misNo(), nullptr, r, hooks);
    EXPECT_EQ(state, RunState::Cancelled);
    EXPECT_FALSE(shown);
}
