// The item-master list on the recording canvas: a page per class, empty numbered rows to the
// end of a class, item texts by code, page numbers and the refusal of layouts without rows.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <functional>
#include <map>

#include "lists/QEQr4.h"
#include "print/PrintRun.h"
#include "ListFixture.h"
#include "support/MessageScript.h"
#include "support/ReportFormFixture.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// An item-master layout: page number and class name in the head, row number, code, name,
// price and set mark in the rows; rows per page as asked.
ProLayout itemLayout(int rows = 5) {
    ProLayout layout;
    // Values 35 and 37 hold the row counts of the first page and of the following pages. Both get
    // the same count here, so a test that needs them to differ writes the header again on the
    // layout it gets back.
    layout.header().u8(3, '4').u16(35, rows).u16(37, rows);
    // Pattern 1 serves a list's first page and pattern 2 the pages after it, so the shared labels
    // go on both. A label that a test adds to pattern 1 alone can be looked for on the first page
    // only.
    for (int page : {1, 2}) {
        layout.dataLabel(1, page, 2, 1500, 100, 300, 50);
        layout.dataLabel(1, page, 127, 100, 100, 600, 50);
        layout.dataLabel(2, page, 24, 0, 0, 100, 50);
        layout.dataLabel(2, page, 68, 120, 0, 200, 50);
        layout.dataLabel(2, page, 26, 350, 0, 500, 50);
        layout.dataLabel(2, page, 29, 900, 0, 300, 50, QEAlign::Right);
        layout.dataLabel(2, page, 176, 1250, 0, 200, 50);
    }
    return layout;
}

// Fixture that fills the item and class tables and prints the list through the same steps each
// time: save the layout, load it, check its rows, set the code range, print. A test gets back only
// the recording, since the form is gone when run returns.
class ItemList : public DataModuleTest {
  protected:
    // No class is stored with the item. The tests rely on the thousands of the code for it: 1001
    // prints under class 1 and 2001 under class 2, so the choice of code also decides the page.
    void item(int cd, const QString& mei, double tanka = 100, const QString& set = {}) {
        db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        AddRow(hin, {{u"fCD", cd}, {u"fMei", mei}, {u"fTanka", tanka}, {u"fSetFlg", set}});
    }
    void itemClass(int cd, const QString& mei) {
        db::Table hme(dbm().DbHin, u"M9HIMST.DB"_s);
        AddRow(hme, {{u"fCD", cd}, {u"fHinsyu", 1}, {u"fMei", mei}});
    }
    // With str and end both 0 the list covers every item. Each call saves over the same layout
    // file and builds a new form, so a test may call run repeatedly with different layouts on the
    // same data.
    std::unique_ptr<RecordingCanvas> run(const ProLayout& layout, int32_t str = 0, int32_t end = 0,
                                         const std::function<void(TFrmQr4&)>& setup = {}) {
        EXPECT_TRUE(layout.save(u"item.rp8"_s));
        TFrmQr4 form(dbm());
        form.PrevFlg = true;
        LoadReportLayout(form, u"item.rp8"_s, 96);
        // The hook runs after the layout is loaded and before the check and the print, so a test
        // can change what the loaded form holds, including the preview flag set above.
        if (setup) setup(form);
        form.CheckPatternRows(u"item.rp8"_s);
        form.HaniSet(str, end);
        auto canvas = std::make_unique<RecordingCanvas>();
        form.PrintMyReport(*canvas);
        // A run that reaches its end leaves the state at Running; there is no separate state for
        // success to look for.
        EXPECT_EQ(form.Tag, RunState::Running);
        return canvas;
    }
};

}  // namespace

// Never a blank sheet: the head and the numbered empty rows of one page, with no class.
TEST_F(ItemList, AnEmptyRangePrintsOnePageOfItsHeadAndEmptyRows) {
    // Item 1001 and its class lie outside the range 5000 to 5999. They are there so that the list
    // has something it could print by mistake.
    item(1001, u"釘"_s);
    itemClass(1, u"金物"_s);
    auto c = run(itemLayout(), 5000, 5999);
    EXPECT_EQ(c->pageCount(), 1);
    const QStringList texts = pageTexts(*c, 0);
    for (int row = 1; row <= 5; ++row)
        EXPECT_TRUE(texts.contains(QString::number(row))) << row << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(u"釘"_s));
    EXPECT_FALSE(texts.contains(u"金物"_s));
    EXPECT_TRUE(c->finished());
}

// Five items fill the five rows of class 1 exactly, so the page break for a full page and the one
// for a new class fall on the same spot. They must make one break: seven items in two classes give
// two pages, not three.
TEST_F(ItemList, EveryClassStartsAPageAndAFullClassLeavesNoEmptyPage) {
    itemClass(1, u"金物"_s);
    itemClass(2, u"木材"_s);
    for (int i = 1; i <= 5; ++i) item(1000 + i, u"釘%1"_s.arg(i));  // exactly one page
    item(2001, u"角材"_s);
    item(2002, u"板"_s);
    auto c = run(itemLayout(5));
    ASSERT_EQ(c->pageCount(), 2);
    const QStringList p1 = pageTexts(*c, 0), p2 = pageTexts(*c, 1);
    EXPECT_TRUE(p1.contains(u"金物"_s));
    EXPECT_TRUE(p1.contains(u"釘5"_s));
    EXPECT_FALSE(p1.contains(u"角材"_s));
    EXPECT_TRUE(p2.contains(u"木材"_s));
    EXPECT_TRUE(p2.contains(u"角材"_s) && p2.contains(u"板"_s));
    // The page number is code 2 in the head and comes first among the page's texts.
    // QStringList::value gives an empty string for a page without texts, so the check fails there
    // instead of reading out of bounds.
    EXPECT_EQ(p2.value(0), u"2"_s);  // page number
    // The last page of a class runs to its row count; empty rows keep their numbers.
    for (const QString& n : {u"1"_s, u"3"_s, u"4"_s, u"5"_s}) EXPECT_TRUE(p2.contains(n)) << n.toStdString();
    // 2003 would be the code after the last item of the class. Rows 3 to 5 carry a row number but
    // must not count the item code onwards.
    EXPECT_FALSE(p2.contains(u"2003"_s));
}

// Class 3 has no record in the class table. Its page must still print item 3001, and must not
// carry over the name left from class 1 on the page before.
TEST_F(ItemList, AClassMissingFromTheClassTablePrintsNoClassName) {
    itemClass(1, u"金物"_s);
    item(1001, u"釘"_s);
    item(3001, u"砂"_s);
    auto c = run(itemLayout());
    ASSERT_EQ(c->pageCount(), 2);
    EXPECT_TRUE(pageTexts(*c, 0).contains(u"金物"_s));
    EXPECT_FALSE(pageTexts(*c, 1).contains(u"金物"_s));
    EXPECT_TRUE(pageTexts(*c, 1).contains(u"砂"_s));
}

TEST_F(ItemList, ItemNamesSplitAtTheUnderscoresTheirLabelsAskFor) {
    struct Case {
        bool with150, with323;
        QStringList shown;
    };
    // The name is cut only as often as there are labels to take the parts. With 150 alone, A_B_C
    // gives A and B_C, the second underscore staying in the text; with neither label the name
    // prints whole.
    const Case cases[] = {
        {true, true, {u"A"_s, u"B"_s, u"C"_s}},
        {true, false, {u"A"_s, u"B_C"_s}},
        {false, false, {u"A_B_C"_s}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QString(u"150 %1 323 %2"_s).arg(k.with150).arg(k.with323).toStdString());
        item(1001, u"A_B_C"_s);
        ProLayout layout = itemLayout();
        if (k.with150) layout.dataLabel(2, 1, 150, 1500, 0, 200, 50);
        if (k.with323) layout.dataLabel(2, 1, 323, 1700, 0, 200, 50);
        auto c = run(layout, 0, 0, [](TFrmQr4& f) { f.HinUBFlg = false; });
        for (const QString& s : k.shown) EXPECT_TRUE(pageTexts(*c, 0).contains(s)) << s.toStdString();
        // The table is emptied so that the next case adds code 1001 afresh and does not find the
        // item of the case before. First puts the cursor on a record before each Delete, until
        // none is left.
        db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        hin.Open();
        while (!hin.IsEmpty()) hin.First(), hin.Delete();
    }
}

// Every code a row can show prints its field of the item, formatted as the list formats it
// (a zero factor shows nothing), whichever other codes the layout holds.
TEST_F(ItemList, EveryItemCodeOfARowPrintsItsField) {
    db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
    // Each field gets a value of its own, so a text printed from the wrong field shows up in the
    // comparison. The name has two underscores because labels 150 and 323 are both in the layout
    // and take D13 and 定尺.
    AddRow(hin,
           {{u"fCD", 1001},         {u"fHinban", u"HB-1"_s}, {u"fMei", u"鉄筋_D13_定尺"_s},
            {u"fTani", u"ｔ"_s},    {u"fTanka", 1234.5},     {u"fGenka", 1000},
            {u"fTeika", 1500},      {u"fHinSu1", 2.5},       {u"fHinsyu", 7},
            {u"fKake1", 0.25},      {u"fKake2", 0.5},        {u"fKake3", 0.125},
            {u"fKake4", 0},         {u"fKake5", 1.5},        {u"fRi1", 5},
            {u"fRi2", 3},           {u"fSetFlg", u"2"_s},    {u"fURL", u"https://example.com/1"_s},
            {u"fTiiki", u"東京"_s}, {u"fExpCD1", u"X1"_s},   {u"fExpCD2", u"X2"_s},
            {u"fHokyu", 1.05},      {u"fDate1", 45000.0}});
    // The codes are deliberately out of numeric order, while the expected texts below follow
    // ascending codes: 25 gives HB-1, 26 gives 鉄筋, 27 gives 2.5 and so on. A new code needs its
    // text at its sorted place, not at the end.
    const int codes[] = {25,  26, 150, 323, 28,  29,  46,  67,  68,  129, 130, 174, 175,
                         300, 76, 78,  176, 306, 305, 177, 301, 277, 325, 27,  180};
    ProLayout layout;
    // One item, one row per page and no labels for row number, page number or class: the page then
    // holds the item's own texts and nothing else, and the whole list can be compared for
    // equality.
    layout.header().u8(3, '4').u16(35, 1).u16(37, 1);
    int left = 0;
    for (int code : codes) {
        layout.dataLabel(2, 1, code, left, 0, 150, 50);
        left += 150;
    }
    auto c = run(layout, 0, 0, [](TFrmQr4& f) { f.HinUBFlg = false; });
    // There are 24 texts for 25 codes, as the zero in fKake4 prints nothing. The date 45000 counts
    // days from 1899-12-30 and so comes out as 2023/03/15.
    const QStringList all = (u"HB-1|鉄筋|2.5|ｔ|1234.5|1000.0|7|1001|5|3|0.2500|0.5000|D13|0.1250|"
                             u"子品番|X1|2023/03/15|1.05|1.5000|X2|東京|https://example.com/1|定尺|"
                             u"1500.0"_s)
                                .split(u'|');
    EXPECT_EQ(pageTexts(*c, 0), all) << pageTexts(*c, 0).join(u'|').toStdString();

    ProLayout few;
    few.header().u8(3, '4').u16(35, 1).u16(37, 1);
    few.dataLabel(2, 1, 129, 0, 0, 150, 50);
    few.dataLabel(2, 1, 180, 200, 0, 150, 50);
    auto d = run(few);
    EXPECT_EQ(pageTexts(*d, 0), (QStringList{u"0.2500"_s, u"2023/03/15"_s}));
}

// Mark 2 prints 子品番, and only one of the other two items may print ｾｯﾄ. The counts of exactly one
// catch a mark that is also printed on a neighbouring row.
TEST_F(ItemList, SetMarksAndZeroPrices) {
    item(1001, u"甲"_s, 0, u"1"_s);
    item(1002, u"乙"_s, 250, u"2"_s);
    item(1003, u"丙"_s, 0, u"3"_s);
    for (int tan0 : {0, 1}) {
        ProLayout layout = itemLayout();
        // Value 52 of the header decides about zero prices: at 0 they are printed, at 1 the price
        // stays blank. The price of 250 has to show either way.
        layout.header().u8(52, tan0);
        auto c = run(layout);
        const QStringList t = pageTexts(*c, 0);
        EXPECT_EQ(t.count(u"ｾｯﾄ"_s), 1);
        EXPECT_EQ(t.count(u"子品番"_s), 1);
        EXPECT_TRUE(t.contains(u"250"_s) || t.contains(u"250.0"_s)) << t.join(u'|').toStdString();
        // No other text on the page can be a bare 0, because row numbers start at 1 and the item
        // codes at 1001. A match therefore comes from the price column.
        const bool zeroShown = t.contains(u"0"_s) || t.contains(u"0.0"_s);
        EXPECT_EQ(zeroShown, tan0 == 0) << tan0 << " " << t.join(u'|').toStdString();
    }
}

TEST_F(ItemList, NoPageNumberBeforeTheFirstNumberedPage) {
    // The codes 1001, 2001 and 3001 fall in three classes, which gives three pages from three
    // items.
    for (int i = 1; i <= 3; ++i) item(i * 1000 + 1, u"品%1"_s.arg(i));
    ProLayout layout = itemLayout();
    layout.header().u16(41, 2).u16(43, 1).u16(45, 1);  // from page 2, starting at 1, "(n)"
    auto c = run(layout);
    ASSERT_EQ(c->pageCount(), 3);
    // The bracket is searched for in the joined texts, so a page number in any form with an
    // opening bracket is found, whatever number it holds.
    EXPECT_FALSE(pageTexts(*c, 0).join(u'|').contains(u"("_s));
    EXPECT_EQ(pageTexts(*c, 1).value(0), u"(1)"_s);
    // The count starts at the first numbered page, not at the first page of the list: page 2 shows
    // (1) and page 3 shows (2).
    EXPECT_EQ(pageTexts(*c, 2).value(0), u"(2)"_s);
}

// Six items in six classes make six pages. Asking for 3 to 4 gives two sheets, a last page of 0
// runs to the end (3 to 6, four sheets), and a first page of 0 starts at the beginning.
TEST_F(ItemList, APageRangePrintsOnlyItsPagesOnItsOwnSheets) {
    for (int i = 1; i <= 6; ++i) item(i * 1000 + 1, u"品%1"_s.arg(i));
    struct Case {
        int first, last, sheets;
        const char16_t* firstItem;
    };
    const Case cases[] = {{3, 4, 2, u"品3"}, {3, 0, 4, u"品3"}, {0, 2, 2, u"品1"}};
    for (const Case& k : cases) {
        auto c = run(itemLayout(), 0, 0, [&](TFrmQr4& f) {
            f.PrevFlg = false;
            f.Qr0_PrinterSettings_FirstPage = uint16_t(k.first);
            f.Qr0_PrinterSettings_LastPage = uint16_t(k.last);
        });
        EXPECT_EQ(c->pageCount(), k.sheets) << k.first << "-" << k.last;
        // Page 0 of the recording is the first sheet put out, not page 1 of the list. For a range
        // from page 3 it must already hold 品3, so skipped pages leave no blank sheets behind.
        EXPECT_TRUE(pageTexts(*c, 0).contains(QString::fromUtf16(k.firstItem))) << k.first;
    }
}

TEST_F(ItemList, ALayoutWithoutRowsIsRefusedBeforeOutput) {
    // Following pages without rows of their own take those of the first.
    struct Case {
        int rows1, rows2;
        bool refused;
    };
    const Case cases[] = {{0, 5, true}, {0, 0, true}, {5, 0, false}};
    for (const Case& k : cases) {
        ProLayout layout = itemLayout();
        layout.header().u16(35, k.rows1).u16(37, k.rows2);
        ASSERT_TRUE(layout.save(u"zero.rp8"_s));
        // Created before the check so that it collects the message the check shows, and anew for
        // each case so that its texts start empty.
        MessageScript messages;
        TFrmQr4 form(dbm());
        LoadReportLayout(form, u"zero.rp8"_s, 96);
        if (!k.refused) {
            EXPECT_NO_THROW(form.CheckPatternRows(u"zero.rp8"_s)) << k.rows1 << "/" << k.rows2;
            EXPECT_TRUE(messages.texts().isEmpty());
            continue;
        }
        // The user has already been told by the message, so the check ends with SilentAbort. The
        // message names the layout file, and exactly one is expected even when both patterns have
        // no rows.
        EXPECT_THROW(form.CheckPatternRows(u"zero.rp8"_s), SilentAbort) << k.rows1 << "/" << k.rows2;
        EXPECT_EQ(messages.texts(),
                  QStringList{u"\r\n明細の行数が0のページがあるため印刷できません\r\nzero.rp8"_s});
    }
}

// The first number counts the items in the chosen range and the second all items in the table.
// With 1001, 1002 and 2001, the range 1001 to 1999 gives 2/3, and a range without items gives 0/3
// on its one page.
TEST_F(ItemList, TheHeadCountsTheItemsInTheRangeAgainstAllItems) {
    for (int cd : {1001, 1002, 2001}) item(cd, u"品%1"_s.arg(cd));
    dbm().TblHin.Open();
    struct Case {
        int32_t str, end;
        const char16_t* count;
    };
    const Case cases[] = {{1001, 1999, u"2/3"}, {0, 0, u"3/3"}, {5000, 5999, u"0/3"}};
    for (const Case& k : cases) {
        ProLayout layout = itemLayout();
        layout.dataLabel(1, 1, 131, 800, 100, 300, 50);
        int32_t end = k.end;
        auto c = run(layout, k.str, end);
        EXPECT_TRUE(AllTexts(*c).contains(QString::fromUtf16(k.count))) << k.str;
    }
}

TEST_F(ItemList, TheHeadNamesTheItemMasterAndToday) {
    item(1001, u"釘"_s);
    db::Table hik(dbm().DbIni, u"M9hink.DB"_s);
    AddRow(hik, {{u"fCD", 7}, {u"fMei", u"春季単価"_s}});
    {
        // The table's existing first record is edited to point at code 7, the record added above.
        // The inner block ends the life of this table object before the list is printed.
        db::Table drv(dbm().DbIni, u"M11drv.DB"_s);
        drv.Open();
        drv.First();
        drv.Edit();
        drv.FieldByName(u"fHikCD"_s).SetAsInteger(7);
        drv.Post();
    }
    ProLayout layout = itemLayout();
    const int codes[] = {98, 132, 39, 40, 41, 42};
    for (int i = 0; i < 6; ++i) layout.dataLabel(1, 1, codes[i], 100 + 250 * i, 300, 240, 50);
    auto c = run(layout);
    const QDate today = QDate::currentDate();
    const QStringList texts = pageTexts(*c, 0);
    // The year is that of the Reiwa era, whose year 1 is 2019, hence the 2018 taken off: 2025
    // gives 7.
    for (const QString& t : {u"7"_s, u"春季単価"_s, u"令和"_s, QString::number(today.year() - 2018),
                             QString::number(today.month()), QString::number(today.day())})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
}

// A red picture of 40 x 30 as an item's JPEG bytes; empty when it could not be made.
QByteArray redJpeg() {
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // QImage::save returns false when Qt has no writer for the format. The callers test for the
    // empty array first, so they stop there and not at a missing picture later.
    return red.save(&buffer, "JPG") ? jpeg : QByteArray();
}

TEST_F(ItemList, AnItemsPictureShowsOnItsOwnRowOnly) {
    const QByteArray jpeg = redJpeg();
    ASSERT_FALSE(jpeg.isEmpty());
    db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
    AddRow(hin, {{u"fCD", 1001}, {u"fMei", u"写真付き"_s}, {u"fImage", jpeg}});
    AddRow(hin, {{u"fCD", 1002}, {u"fMei", u"写真なし"_s}});
    ProLayout layout = itemLayout();
    layout.dataLabel(2, 1, 293, 1500, 0, 200, 70);
    // The picture component belonging to label 293: values 9, 17, 25 and 33 are its left, top,
    // width and height. Here they repeat the label's frame; the alignment test sets them apart
    // from it.
    layout.record(5).u8(1, 2).u8(5, 1).u16(9, 1500).u16(17, 0).u16(25, 200).u16(33, 70).text(
        41, 32, u"KPr21293"_s).u8(173, 1);
    auto c = run(layout);
    QList<DrawnItem> images;
    for (const DrawnItem& d : c->items())
        if (d.kind == DrawnItem::Image) images << d;
    // Exactly one image proves that the second item, which has no picture, does not show the one
    // from the row above.
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].imageSize, QSize(40, 30));
    ASSERT_EQ(TextsOf(*c, u"写真付き"_s).size(), 1);
    // On the first row, level with its item's name.
    EXPECT_NEAR(images[0].rect.top(), TextsOf(*c, u"写真付き"_s)[0].from.y(), 30);
}

TEST_F(ItemList, AnItemsPictureStandsInItsLabelsFrameByTheLabelsAlignment) {
    const QByteArray jpeg = redJpeg();  // 40 x 30, 4:3
    ASSERT_FALSE(jpeg.isEmpty());
    db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
    AddRow(hin, {{u"fCD", 1001}, {u"fMei", u"写真付き"_s}, {u"fImage", jpeg}});
    // The label's frame: 400 wide, 120 high, from 1500; the picture component: 100 square at
    // 1100. The picture takes the frame's height (160 wide) and stands by the label.
    struct Case { QEAlign align; int left; };
    // The expected left edges in layout units: 1740 for Right, 1620 for Center. With Left the
    // picture keeps the component's own left of 1100 and ignores the label's 1500.
    const Case kCases[] = {{QEAlign::Right, 1500 + 400 - 160},
                           {QEAlign::Center, 1500 + (400 - 160) / 2},
                           {QEAlign::Left, 1100}};
    std::map<int, QRectF> drawn;
    for (const Case& c : kCases) {
        ProLayout layout = itemLayout();
        layout.dataLabel(2, 1, 293, 1500, 0, 400, 120, c.align);
        layout.record(5).u8(1, 2).u8(5, 1).u16(9, 1100).u16(17, 0).u16(25, 100).u16(33, 100).text(
            41, 32, u"KPr21293"_s).u8(173, 1);
        auto canvas = run(layout);
        QList<DrawnItem> images;
        for (const DrawnItem& d : canvas->items())
            if (d.kind == DrawnItem::Image) images << d;
        ASSERT_EQ(images.size(), 1) << int(c.align);
        drawn[int(c.align)] = images[0].rect;
    }
    // Dots per layout unit, from the frame's height that the picture fills.
    const QRectF left = drawn[int(QEAlign::Left)];
    // The picture fills the frame's height of 120 units, so its drawn height gives the scale. This
    // keeps the checks independent of the canvas resolution.
    const double unit = left.height() / 120.0;
    ASSERT_GT(unit, 0);
    for (const Case& c : kCases) {
        const QRectF r = drawn[int(c.align)];
        EXPECT_NEAR(r.width(), 160 * unit, 3) << int(c.align);
        EXPECT_NEAR(r.height(), 120 * unit, 3) << int(c.align);
        EXPECT_NEAR(r.top(), left.top(), 1) << int(c.align);
        // Positions are compared as distances from the left-aligned picture, so page margins
        // cancel out. Right is expected 1740 - 1100 = 640 units further on, Center 520; the 3 dots
        // allow for rounding.
        EXPECT_NEAR(r.left() - left.left(), (c.left - 1100) * unit, 3) << int(c.align);
    }
}

// Nine items of one class with five rows on the first page leave four for the second, which is
// drawn with pattern 2 and its seven rows.
TEST_F(ItemList, LaterPagesDrawTheDetailGridOfTheFollowingPagePattern) {
    // The following pages have a lower head band, more rows and a grid 100 mm further right.
    for (int i = 1; i <= 9; ++i) item(1000 + i, u"品%1"_s.arg(i));
    ProLayout layout = itemLayout(5);
    layout.header().u16(20, 300).u8(194, 1).u8(196, 1).u16(37, 7);
    layout.meisaiGrid(2, 1, 0, 0, 800, 5 * 80, 2, 5, 0);
    layout.meisaiGrid(2, 2, 1000, 0, 800, 7 * 80, 2, 7, 0);
    auto c = run(layout);
    ASSERT_EQ(c->pageCount(), 2);
    struct Seen {
        int rowLines = 0, left = INT_MAX, top = INT_MAX;
    };
    // Indexed by the page of each line; the assertion of two pages above keeps that index within
    // the array.
    Seen seen[2];
    for (const DrawnItem& d : c->items()) {
        if (d.kind != DrawnItem::Line) continue;
        Seen& s = seen[d.page];
        // Only horizontal lines count as row lines, but all lines, vertical ones too, go into the
        // left and top edges. Both end points are looked at because a line may be drawn in either
        // direction.
        if (d.from.y() == d.to.y()) ++s.rowLines;
        s.left = std::min({s.left, d.from.x(), d.to.x()});
        s.top = std::min({s.top, d.from.y(), d.to.y()});
    }
    // Layout units are tenths of a millimetre, so the shift of 1000 is 100 mm: 100 / 25.4 * 600 =
    // 2362 dots, and 20 mm gives 472.
    const int mm100 = 2362, mm20 = 472;  // at 600 dpi
    EXPECT_EQ(seen[0].rowLines, 4 + 2);  // inner rows and the top and bottom edges
    EXPECT_EQ(seen[1].rowLines, 6 + 2);
    EXPECT_NEAR(seen[1].left - seen[0].left, mm100, 2);
    // The second page's grid starts 20 mm higher, since its head band is that much shorter.
    EXPECT_NEAR(seen[0].top - seen[1].top, mm20, 2);
}
