// The material summary and the purchase order: the summary grid as shown, printed row by row
// (the summary) or as numbered item rows of one supplier with running totals (the order).
#include <gtest/gtest.h>

#include "data/QETbl.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "ReportRun.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A grid row from its cells 0 to 11 (the rest empty).
QStringList gridRow(std::initializer_list<const char16_t*> cells) {
    // Only the leading cells need naming. The padding to 22 lets callers assign later cells by
    // index, as itemRow does with row[8], without running past the end of the list.
    QStringList row;
    for (const char16_t* c : cells) row << QString::fromUtf16(c);
    while (row.size() < 22) row << QString();
    return row;
}

// The quantity is fixed at 1, so kin serves as both the price (cell 5) and the amount (cell 6). A
// test that needs the two to differ overwrites cell 6 afterwards. gen goes to cell 8 and matters
// to the order's foot.
QStringList itemRow(const QString& code, const QString& name, const QString& kin,
                    const QString& gen = u"0"_s) {
    QStringList row = gridRow({});
    row[0] = code;
    row[1] = name;
    row[2] = u"1"_s;
    row[4] = u"個"_s;
    row[5] = kin;
    row[6] = kin;
    row[8] = gen;
    return row;
}

// Code, name, quantity, price and amount per row (side by side); page number in the head.
ProLayout gridLayout(char kind, int rows1, int rows2, bool page2Detail = true) {
    ProLayout layout;
    layout.header().u8(3, kind).u16(35, rows1).u16(37, rows2);
    // Seven fields sit in each row, but the two reports fill them differently. A summary item
    // gives five texts, while an order item also gives its number and, where one is known, its
    // kind. The text counts in the tests below depend on this list.
    const int codes[] = {24, 67, 68, 26, 27, 29, 30};
    for (int page : {1, 2}) {
        layout.dataLabel(1, page, 2, 1500, 100, 300, 50);
        // Page 2 keeps its page number label either way; only its row labels are left out here.
        if (page == 2 && !page2Detail) continue;
        int x = page == 2 ? 50 : 0;  // page 2's row sits 5 mm further right
        for (int code : codes) {
            layout.dataLabel(2, page, code, x, 0, 150, 50).u8(163, 0);
            // Steps of 160 against a width of 150 leave 1 mm between neighbouring cells, so they
            // do not overlap.
            x += 160;
        }
    }
    return layout;
}

class GridReports : public DataModuleTest {
  protected:
    std::unique_ptr<RecordingCanvas> run(ReportKind kind, const ProLayout& layout,
                                         const std::vector<QStringList>& rows,
                                         const ReportOptions& options = {},
                                         const QString& supplier = {}) {
        // The estimate is created on the first call and kept, so a test that runs several layouts
        // in a loop prints the same one each time. Its title is what the order's foot shows later.
        if (!est) {
            est = std::make_unique<EstimateFixture>(dbm());
            est->header({{u"fKMei"_s, u"件名A"_s}});
            est->amountLine(0, u"100"_s);
        }
        PrintRequest r;
        r.kind = kind;
        r.options = options;
        r.grid.rows = rows;
        r.supplier = supplier;
        // The request holds a pointer into est, which therefore has to outlive the run. Being a
        // member of the fixture, it does.
        r.estimate = &est->window();
        return RunToCanvas(dbm(), est->misNo(), layout, r);
    }
    std::unique_ptr<EstimateFixture> est;
};

// Codes run from 1001 and names from 品1. The tests count printed rows by filtering for 品, so no
// other text in these layouts may contain that character.
std::vector<QStringList> items(int n, const QString& kin = u"100"_s) {
    std::vector<QStringList> rows;
    for (int i = 1; i <= n; ++i) rows.push_back(itemRow(QString::number(1000 + i), u"品%1"_s.arg(i), kin));
    return rows;
}

}  // namespace

// Page 1 takes 20 of the 25 rows and page 2 the remaining 5, well below its own limit of 30.
TEST_F(GridReports, TheSummaryFillsItsPagesAndTheLastOneDownToTheFoot) {
    auto c = run(ReportKind::Material, gridLayout('2', 20, 30), items(25));
    ASSERT_TRUE(c);
    ASSERT_EQ(c->pageCount(), 2);
    EXPECT_EQ(PageTexts(*c, 0).filter(u"品"_s).size(), 20);
    EXPECT_EQ(PageTexts(*c, 1).filter(u"品"_s).size(), 5);
    EXPECT_TRUE(PageTexts(*c, 1).contains(u"品25"_s));
    EXPECT_EQ(PageTexts(*c, 1).value(0), u"2"_s);  // page number, then five rows only
    // That makes 26 texts. PageTexts also returns empty texts, so this count would show it if the
    // 25 unused rows were drawn as blanks.
    EXPECT_EQ(PageTexts(*c, 1).size(), 1 + 5 * 5);  // code, name, quantity, price, amount
}

TEST_F(GridReports, SummaryCellsPrintByTheirKinds) {
    struct Case {
        QStringList row;
        int rSu0, rKin0;
        QStringList texts;
    };
    // A heading has a code, a name and a unit but no numbers. It must give two texts even with
    // both switches at 0, where an item prints its zeros.
    QStringList heading = gridRow({u"10", u"鉄筋"});
    heading[4] = u"式"_s;
    QStringList zeroPrice = itemRow(u"1001"_s, u"無償"_s, u"0"_s);
    // The thousands comma is dropped on the way: 1,234 is expected as 1234.0 for the price and
    // 1234 for the amount.
    QStringList grouped = itemRow(u"1002"_s, u"大"_s, u"1,234"_s);
    QStringList zeroAmount = itemRow(u"1003"_s, u"零"_s, u"5"_s);
    zeroAmount[6] = u"0"_s;
    // The two zeroPrice cases differ only in rSu0: at 1 the zero price gives no text at all,
    // leaving four, and at 0 it prints as 0.0. In the last case rKin0 is 1 and the zero amount is
    // still drawn, but as an empty text, so five remain.
    const Case cases[] = {
        {heading, 0, 0, {u"10"_s, u"鉄筋"_s}},
        {zeroPrice, 1, 0, {u"1001"_s, u"無償"_s, u"1.000"_s, u"0"_s}},
        {zeroPrice, 0, 0, {u"1001"_s, u"無償"_s, u"1.000"_s, u"0.0"_s, u"0"_s}},
        {grouped, 0, 1, {u"1002"_s, u"大"_s, u"1.000"_s, u"1234.0"_s, u"1234"_s}},
        {zeroAmount, 0, 1, {u"1003"_s, u"零"_s, u"1.000"_s, u"5.0"_s, u""_s}},
    };
    int n = 0;
    for (const Case& k : cases) {
        ProLayout layout = gridLayout('2', 20, 20);
        layout.header().u8(51, k.rSu0).u8(53, k.rKin0);
        auto c = run(ReportKind::Material, layout, {k.row});
        ASSERT_TRUE(c);
        QStringList texts = PageTexts(*c, 0);
        texts.removeFirst();  // the page number
        // Both lists are sorted, so the order in which cells are drawn does not matter, while a
        // missing or doubled text still fails.
        texts.sort();
        QStringList expected = k.texts;
        expected.sort();
        EXPECT_EQ(texts, expected) << "case " << n;
        ++n;
    }
}

TEST_F(GridReports, TheFollowingPagesDetailBandServesOnlyWhenTheLayoutHasOne) {
    for (bool own : {true, false}) {
        // Two rows to a page put 品3 at the top of page 2, where its left edge shows which page's
        // row labels were used.
        ProLayout layout = gridLayout('2', 2, 2, own);
        auto c = run(ReportKind::Material, layout, items(3));
        ASSERT_TRUE(c);
        ASSERT_EQ(c->pageCount(), 2);
        const auto first = FindText(*c, 0, u"品1"_s);
        const auto third = FindText(*c, 1, u"品3"_s);
        ASSERT_TRUE(first && third);
        // With its own labels page 2 starts 50 further right. Without them it uses page 1's
        // labels, and 品3 is not to the right of 品1.
        EXPECT_EQ(TextLeft(*third) > TextLeft(*first), own) << own;
    }
}

TEST_F(GridReports, NegativeColoursFollowEachSummaryRowsOwnCells) {
    std::vector<QStringList> rows = items(3);
    // Only the amount turns negative and the price stays 100, yet the row's name must change
    // colour too. The third row shows that the colour does not carry over.
    rows[1][6] = u"-100"_s;
    ReportOptions o;
    o.FuSW = 1;
    // Red is the low byte of this number: 0x0000FF is expected as Qt::red below.
    o.FuColor = 0x0000FF;
    auto c = run(ReportKind::Material, gridLayout('2', 20, 20), rows, o);
    ASSERT_TRUE(c);
    const char16_t* const names[] = {u"品1", u"品2", u"品3", u"-100"};
    for (const char16_t* n : names) {
        const auto d = FindText(*c, 0, QString::fromUtf16(n));
        ASSERT_TRUE(d) << QString::fromUtf16(n).toStdString();
        // This compares pointers, not characters. It works because n is copied from names itself.
        const bool negativeRow = n == names[1] || n == names[3];
        EXPECT_EQ(d->textColor == QColor(Qt::red), negativeRow) << QString::fromUtf16(n).toStdString();
    }
}

TEST_F(GridReports, TheOrderNumbersItsItemRowsUnderTheirKind) {
    std::vector<QStringList> rows;
    rows.push_back(gridRow({u"12", u"鋼材"}));
    rows.push_back(itemRow(u"1201"_s, u"形鋼"_s, u"100"_s));
    rows.push_back(gridRow({u"", u"小計"}));
    rows.push_back(itemRow(u"1301"_s, u"板"_s, u"100"_s));
    // An item without a code is left out of the order: it gets neither a line nor a number.
    QStringList noCode = itemRow(u""_s, u"無"_s, u"5"_s);
    rows.push_back(noCode);
    rows.push_back(gridRow({u"", u"合計"}));
    auto c = run(ReportKind::Order, gridLayout('5', 20, 20), rows);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->pageCount(), 1);
    QStringList texts = PageTexts(*c, 0);
    texts.removeFirst();
    // Row 1: number, kind, code, name, quantity, price, amount; row 2 has no kind after the
    // subtotal.
    EXPECT_EQ(texts.size(), 7 + 6);
    // The kind comes from the heading's code and stands on the first item only, because the
    // subtotal ends it. Numbers count printed items, not grid rows: 1301 is the fourth grid row
    // but gets number 2.
    EXPECT_EQ(texts.count(u"12"_s), 1);
    for (const QString& t : {u"1"_s, u"2"_s, u"1201"_s, u"1301"_s}) EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    EXPECT_FALSE(texts.contains(u"無"_s));
    EXPECT_FALSE(texts.contains(u"合計"_s));
}

TEST_F(GridReports, TheOrdersFootCarriesRunningTotalsOverItsPages) {
    ProLayout layout = gridLayout('5', 10, 10);
    for (int page : {1, 2}) {
        layout.dataLabel(3, page, 103, 0, 0, 300, 50);
        layout.dataLabel(3, page, 106, 400, 0, 300, 50);
        layout.dataLabel(3, page, 15, 800, 0, 300, 50);  // the estimate's title
    }
    std::vector<QStringList> rows;
    // Ten rows of 1500 bring page 1 to 15000, and all twelve bring page 2 to 18000. With 1200 in
    // cell 8 the other foot value is (15000 - 12000) / 15000, or 20.0 per cent.
    for (int i = 1; i <= 12; ++i) rows.push_back(itemRow(QString::number(1000 + i), u"品%1"_s.arg(i), u"1500"_s, u"1200"_s));
    rows.push_back(gridRow({u"", u"合計", u"", u"", u"", u"", u"18,000"}));
    auto c = run(ReportKind::Order, layout, rows);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->pageCount(), 2);  // the total row after the last item starts no page
    const QStringList p1 = PageTexts(*c, 0), p2 = PageTexts(*c, 1);
    EXPECT_TRUE(p1.contains(u"15000"_s));
    EXPECT_TRUE(p2.contains(u"18000"_s));
    EXPECT_TRUE(p1.contains(u"20.0"_s));
    EXPECT_TRUE(p2.contains(u"12"_s));  // numbering goes on
    EXPECT_TRUE(p2.contains(u"件名A"_s));
    EXPECT_EQ(p2.filter(u"品"_s).size(), 2);
}

TEST_F(GridReports, TheOrdersHeadNamesAKnownSupplierOnly) {
    {
        db::Table& hat = dbm().TblHat;
        hat.Open();
        hat.Append();
        hat.FieldByName(u"fCD"_s).SetAsInteger(7);
        hat.FieldByName(u"fMei"_s).SetAsString(u"山田商店"_s);
        hat.Post();
        hat.Close();
    }
    // The first element spells out std::pair so that the list's type can be deduced; the second
    // then converts to it.
    for (const auto& [supplier, shown] : {std::pair{u"7 山田商店"_s, true}, {u"8 不明"_s, false}}) {
        ProLayout layout = gridLayout('5', 10, 10);
        layout.dataLabel(1, 1, 142, 0, 100, 300, 50);
        layout.dataLabel(1, 1, 143, 400, 100, 600, 50);
        auto c = run(ReportKind::Order, layout, items(1), {}, supplier);
        ASSERT_TRUE(c);
        EXPECT_EQ(PageTexts(*c, 0).contains(u"山田商店"_s), shown) << supplier.toStdString();
        // The supplier arrives as one string but is shown as two texts, number and name. contains
        // compares whole texts, so a 7 inside another number would not count.
        EXPECT_EQ(PageTexts(*c, 0).contains(u"7"_s), shown) << supplier.toStdString();
    }
}

TEST_F(GridReports, ALayoutWithoutRowsForTheGridIsRefusedBeforeAnyOutput) {
    struct Case {
        ReportKind kind;
        int rows1, rows2, gridRows;
        bool refused;
    };
    // The run is refused only where both counts are 0. In the second case 25 rows need a second
    // page, which takes over the first page's 20. A first page of 0 passes when the following
    // pages have 20.
    const Case cases[] = {
        // Following pages without rows of their own take the first page's.
        {ReportKind::Material, 0, 0, 1, true},   {ReportKind::Material, 20, 0, 25, false},
        {ReportKind::Material, 0, 20, 5, false}, {ReportKind::Order, 0, 0, 3, true},
        {ReportKind::Order, 10, 0, 12, false},
    };
    int n = 0;
    for (const Case& k : cases) {
        // A new script for each case keeps the messages of an earlier refusal out of the
        // comparison.
        MessageScript messages;
        std::unique_ptr<RecordingCanvas> c;
        bool threw = false;
        try {
            c = run(k.kind, gridLayout(k.kind == ReportKind::Order ? '5' : '2', k.rows1, k.rows2),
                    items(k.gridRows));
        } catch (const SilentAbort&) {
            threw = true;
        }
        EXPECT_EQ(threw, k.refused) << n;
        if (k.refused) {
            EXPECT_EQ(messages.texts(),
                      QStringList{u"\r\n明細の行数が0のページがあるため印刷できません\r\nreport.rp8"_s})
                << n;
            // The exception left run before the assignment, so c must still be null.
            EXPECT_FALSE(c) << n;
        }
        ++n;
    }
}
