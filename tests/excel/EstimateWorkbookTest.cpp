// The estimate workbook: the settings file, the print-heading choice and heading row, the page
// plan of the layouts, the lines, the cover and the failures, read back from the written file.
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "excel/ExpExl.h"
#include "excel/NumberMask.h"
#include "excel/XlsBook.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/TestFiles.h"
#include "support/XlsxReader.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// paper is the layout number from 0 to 7, the same digit that starts the settings file. The
// options not named here keep their defaults.
ExpExlOptions layout(int paper, bool breaks = true, bool borders = true) {
    ExpExlOptions o;
    o.paper = paper;
    o.pageBreak = breaks;
    o.keisen = borders;
    return o;
}

// A line of kind 0 with quantity, unit, price and amount as texts.
FieldValues priced(const QString& name, const QString& su, const QString& tani, const QString& tan,
                   const QString& kin, int kind = kGyoNormal) {
    // The amount is stored as given and not worked out from quantity and price, so a test can pair
    // 1.5 x 1000.25 with 1500. Code 1001 counts as an item, not a link, in the choice of the print
    // heading.
    return {{u"fHinCD"_s, u"1001"_s}, {u"fGyoKu"_s, kind}, {u"fMei"_s, name}, {u"fMSu"_s, su},
            {u"fTani"_s, tani},       {u"fMTan"_s, tan},   {u"fKin"_s, kin}};
}

// Each test gets an estimate with a title and a customer but without a company and lines. write()
// exports it and reads the file back, so the expectations apply to what was stored in the workbook
// and not to the writer's own state.
class EstimateWorkbookTest : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        est = std::make_unique<EstimateFixture>(dbm());
        est->header({{u"fHyodai"_s, u"御見積書"_s}, {u"fTei1"_s, u"山田建設"_s},
                     {u"fKeisyo"_s, u"御中"_s}, {u"fTMei"_s, u"佐藤"_s}});
    }
    void TearDown() override {
        // The estimate works on the data module that the base class takes down, so it has to go
        // first.
        est.reset();
        DataModuleTest::TearDown();
    }
    // n lines of item kouNo, amounts 1000 each.
    void lines(int kouNo, int n) {
        // Names start at 品1 in each call, so a second call for the same item repeats them. Code
        // and amount are the same on each line, which makes sums easy to follow: 8 lines give
        // 8000.
        for (int i = 0; i < n; ++i)
            est->line(kouNo, priced(u"品%1"_s.arg(i + 1), u"1"_s, u"個"_s, u"1000"_s, u"1000"_s));
    }
    void company(const FieldValues& extra = {}) {
        FieldValues v{{u"fCD"_s, 1},          {u"fMei1"_s, u"北辰設備"_s},
                      {u"fMei2"_s, u"株式会社"_s}, {u"fYubin"_s, u"100-0001"_s},
                      {u"fAdd1"_s, u"東京都"_s},   {u"fTel1"_s, u"03-1111"_s},
                      {u"fTel2"_s, u"03-2222"_s}};
        // extra follows the standard values, and for a field named twice the later value stands:
        // an empty fYubin in extra clears the postal code.
        v.insert(v.end(), extra.begin(), extra.end());
        AppendRow(dbm().TblSya, v);
        est->header({{u"fSyaCD"_s, 1}});
    }
    QString file(const QString& name = u"out.xlsx"_s) { return dir.filePath(name); }
    std::vector<XlsxSheet> write(const ExpExlOptions& o) {
        // Exports go to the same file, so each call replaces the workbook of the one before. After
        // a failed read the empty result makes at(0) in the callers throw, which fails the test
        // there.
        TExcelWriter(dbm(), est->misNo(), o).ExportFile(file());
        auto book = ReadXlsx(file());
        if (!book) {
            ADD_FAILURE() << "no workbook";
            return {};
        }
        return *book;
    }

    std::unique_ptr<EstimateFixture> est;
    QTemporaryDir dir;
};

}  // namespace

// ---- settings file ----

TEST_F(EstimateWorkbookTest, SettingsFileRoundTripsAsEightCp932Lines) {
    ExpExlOptions o = layout(5);
    o.siki = true;
    o.pageBreak = false;
    o.hyodai = 0;
    o.hyodaiText = u"内訳"_s;
    o.mMoji[1] = u"二行目"_s;
    o.zenyo = u"前頁より"_s;
    SaveExpExlSettings(file(u"M7expexl.dat"_s), o);
    // The first line packs the layout and five flags: 5, then borders 1, page break 0, sheet per
    // item 0, siki 1 and speed1 0. Three sentences, the carry-over text, the total text and the
    // previous-page text follow. The last line joins the title choice 0 and its text.
    EXPECT_EQ(readAll(file(u"M7expexl.dat"_s)),
              toCp932(u"510010\r\n下記の通りお見積り申し上げます。\r\n二行目\r\n\r\n"
                      u"次　葉　繰　越\r\n合　　計\r\n前頁より\r\n0内訳\r\n"_s));
    ExpExlOptions back = LoadExpExlSettings(file(u"M7expexl.dat"_s));
    EXPECT_EQ(back, o);
}

TEST_F(EstimateWorkbookTest, SettingsReadKeepsDefaultsForMissingOrMalformedLines) {
    // A null moji1 stands for the default sentence, which is kept when the file has no second
    // line.
    struct Case {
        const char16_t* content;
        int paper;
        bool keisen, pageBreak, sheet, siki, speed1;
        int hyodai;
        const char16_t* hyodaiText;
        const char16_t* moji1;
        const char16_t* moji3;
    };
    // A bad character drops the first line as a whole: 51a010 gives layout 0 and the default
    // flags, not layout 5. Five characters are enough, four are not, and the lines after a dropped
    // one are still read.
    const Case cases[] = {
        // three lines: layout, flags and two sentences; the rest keeps the defaults
        {u"701101\r\n一\r\n二\r\n", 7, false, true, true, false, true, 2, u"", u"一", u""},
        // a first line of four characters is skipped, the second still read
        {u"5111\r\n一\r\n", 0, true, true, false, false, false, 2, u"", u"一", u""},
        // five characters: the last flag stays off
        {u"31111\r\n", 3, true, true, true, true, false, 2, u"", nullptr, u""},
        // no layout digit, or flags other than 0 and 1: defaults
        {u"x10010\r\n", 0, true, true, false, false, false, 2, u"", nullptr, u""},
        {u"810010\r\n", 0, true, true, false, false, false, 2, u"", nullptr, u""},
        {u"51a010\r\n", 0, true, true, false, false, false, 2, u"", nullptr, u""},
        // line 8: the digit and the text; the digit alone empties the text; 3 is no choice
        {u"010000\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n0表題\r\n", 0, true, false, false, false,
         false, 0, u"表題", u"a", u"c"},
        {u"010000\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n1\r\n", 0, true, false, false, false, false, 1,
         u"", u"a", u"c"},
        {u"010000\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n3表題\r\n", 0, true, false, false, false,
         false, 2, u"", u"a", u"c"},
        // a title longer than its edit is cut
        {u"010000\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n0１２３４５６７８９０ＡＢＣ\r\n", 0, true, false,
         false, false, false, 0, u"１２３４５６７８９０ＡＢ", u"a", u"c"},
    };
    for (const Case& c : cases) {
        writeFile(file(u"M7expexl.dat"_s), toCp932(QString::fromUtf16(c.content)));
        const ExpExlOptions o = LoadExpExlSettings(file(u"M7expexl.dat"_s));
        const std::string at = QString::fromUtf16(c.content).toStdString();
        EXPECT_EQ(o.paper, c.paper) << at;
        EXPECT_EQ(o.keisen, c.keisen) << at;
        EXPECT_EQ(o.pageBreak, c.pageBreak) << at;
        EXPECT_EQ(o.sheet, c.sheet) << at;
        EXPECT_EQ(o.siki, c.siki) << at;
        EXPECT_EQ(o.speed1, c.speed1) << at;
        EXPECT_EQ(o.hyodai, c.hyodai) << at;
        EXPECT_EQ(o.hyodaiText, QString::fromUtf16(c.hyodaiText)) << at;
        EXPECT_EQ(o.mMoji[0], c.moji1 ? QString::fromUtf16(c.moji1) : ExpExlOptions{}.mMoji[0])
            << at;
        EXPECT_EQ(o.mMoji[2], QString::fromUtf16(c.moji3)) << at;
    }
    // A missing file is no error and gives the defaults throughout.
    EXPECT_EQ(LoadExpExlSettings(file(u"none.dat"_s)), ExpExlOptions{});
}

TEST(ExpExlHelpers, NumbersRoundAsTheMasksAndShowTheirOwnDecimals) {
    struct Case {
        const char16_t* value;
        int decimals;
        double shown;
        int shownDecimals;
    };
    // Halves go away from zero on both sides, so -1000.25 gives -1000.3. As a double 2.675 lies a
    // little below its decimal value and still has to give 2.68. 99.96 to one decimal becomes 100
    // and then shows no decimal, and 0.0004 becomes 0.
    const Case cases[] = {{u"1000.25", 1, 1000.3, 1}, {u"-1000.25", 1, -1000.3, 1},
                          {u"2.675", 2, 2.68, 2},     {u"12.5", 3, 12.5, 1},
                          {u"3", 3, 3, 0},            {u"0.0004", 3, 0, 0},
                          {u"99.96", 1, 100, 0},      {u"1234.5", 0, 1235, 0}};
    for (const Case& c : cases) {
        const Currency v = Currency::parse(QString::fromUtf16(c.value));
        // The same value goes in as Currency and as double, and both ways must agree.
        for (const xls::ShownNumber n : {xls::RoundShown(v, c.decimals),
                                         xls::RoundShown(v.toDouble(), c.decimals)}) {
            EXPECT_DOUBLE_EQ(n.value, c.shown) << QString::fromUtf16(c.value).toStdString();
            EXPECT_EQ(n.decimals, c.shownDecimals) << QString::fromUtf16(c.value).toStdString();
        }
    }
    EXPECT_EQ(xls::GroupedMask(0), u"#,##0"_s);
    EXPECT_EQ(xls::GroupedMask(3), u"#,##0.000"_s);
    // Without fixed decimals the mask has # where the zeros were, so empty places stay away.
    EXPECT_EQ(xls::GroupedMask(2, false), u"#,###.##"_s);
}

TEST(ExpExlHelpers, TaxRateTextAndLengths) {
    EXPECT_EQ(TaxRateText(10), u"消費税10%"_s);
    EXPECT_EQ(TaxRateText(8.5), u"消費税8.5%"_s);
    EXPECT_EQ(TaxRateText(0), u"消費税0%"_s);
    // 72 points to 25.4 mm: 10 x 72 / 25.4 = 28.346, and 7 mm give 19.843.
    EXPECT_NEAR(MmToPoints(10), 28.35, 0.005);
    EXPECT_NEAR(MmToPoints(7), 19.84, 0.005);
    ExpExlOptions o;
    EXPECT_EQ(WidthFactor(o), 1.0);
    o.printMargin = true;
    // The printing margin narrows columns to 95 percent; a column of 27 characters becomes 25.65.
    EXPECT_EQ(WidthFactor(o), 0.95);
}

// ---- print heading and heading row ----

TEST_F(EstimateWorkbookTest, PrintHeadingIsTheItemsOwnElseTheDefaultByItsFirstLine) {
    dbm().DbTbl.EmptyTable(u"M8PRH.db"_s);  // only the headings of this test
    auto heading = [&](int cd, const QString& hinM) {
        AppendRow(dbm().TblPrh, {{u"fCD"_s, cd}, {u"fHinM"_s, hinM}});
    };
    heading(98, u"項目"_s);
    heading(99, u"品名"_s);
    // first is the code of the item's first line, and nullopt an item without lines. code and
    // found are what the search must settle on: 98 is the default for items that begin with links,
    // 99 for those that begin with item lines.
    struct Case {
        int kouNo, pNo;
        std::optional<QString> first;
        bool withFive;
        int yusen;
        int code;
        bool found;
    };
    // A record numbered as pNo wins over the defaults. For the root without lines fYusen decides,
    // 1 for 98 and 2 for 99; for another item without lines it is 99 even with fYusen 1.
    const Case cases[] = {
        {1, 5, u"1001"_s, true, 1, 5, true},    // its own record
        {1, 5, u"1001"_s, false, 1, 99, true},  // no record 5: the default of its first line
        {1, 0, u"12"_s, false, 1, 98, true},    // begins with a link
        {1, 0, u"1001"_s, false, 1, 99, true},  // begins with an item
        {1, 0, u""_s, false, 1, 99, true},      // an empty code links nowhere
        {0, 0, std::nullopt, false, 1, 98, true},  // the root without lines
        {0, 0, std::nullopt, false, 2, 99, true},
        {3, 0, std::nullopt, false, 1, 99, true},  // another item without lines
    };
    for (const Case& c : cases) {
        if (c.withFive) heading(5, u"五"_s);
        dbm().TblDrv.Open();
        // The test needs one record in this table: an existing one is edited, and one is added
        // when the table is empty.
        if (dbm().TblDrv.IsEmpty()) dbm().TblDrv.Append(); else dbm().TblDrv.Edit();
        dbm().TblDrv.FieldByName(u"fYusen"_s).SetAsString(QString::number(c.yusen));
        dbm().TblDrv.Post();
        // A new writer for each case, since a heading found once stays in the writer; the last
        // part of this test relies on that.
        TExcelWriter w(dbm(), est->misNo(), layout(1));
        w.FindPrintHeading({c.kouNo, c.pNo}, c.first);
        EXPECT_EQ(w.HeadingCode(), c.code) << c.kouNo << "/" << c.pNo;
        EXPECT_EQ(w.ReadPrhFlg(), c.found) << c.kouNo << "/" << c.pNo;
        if (c.withFive) {
            EXPECT_EQ(w.Heading().hinM, u"五"_s);
            // Record 5 goes again, or the second case, which expects no such record, would find
            // it.
            ASSERT_TRUE(dbm().TblPrh.FindKey({5}));
            dbm().TblPrh.Delete();
        }
    }
    // No record at all: the flag is off and the headings stay those of the item before.
    dbm().TblPrh.Open();
    // Record 98 comes first in the table, so First and Delete remove it and 99 remains.
    dbm().TblPrh.First();
    dbm().TblPrh.Delete();  // 98
    TExcelWriter w(dbm(), est->misNo(), layout(1));
    w.FindPrintHeading({1, 0}, u"1001"_s);  // 99
    w.FindPrintHeading({1, 0}, u"5"_s);     // 98: gone
    EXPECT_FALSE(w.ReadPrhFlg());
    EXPECT_EQ(w.Heading().hinM, u"品名"_s);
}

TEST_F(EstimateWorkbookTest, HeadingRowPutsEachTitleInItsLayoutsColumn) {
    dbm().DbTbl.EmptyTable(u"M8PRH.db"_s);  // only the headings of this test
    AppendRow(dbm().TblPrh, {{u"fCD"_s, 99},      {u"fHinM"_s, u"名称"_s}, {u"fHin2M"_s, u"仕様"_s},
                             {u"fSuM"_s, u"数量"_s}, {u"fTaniM"_s, u"単位"_s}, {u"fTanM"_s, u"単価"_s},
                             {u"fKinM"_s, u"金額"_s}, {u"fBiM"_s, u"備考"_s}});
    struct Case {
        int paper;
        const char* spec;  // the 規格 heading's cell, or nullptr
        const char* remarks;  // nullptr: no remarks heading
        const char* last;
        char quantity;  // the first of quantity, unit, price and amount
    };
    // Layouts 0 and 7 have a column for the specification in D, and 3 and 4 have none for remarks.
    // Layout 6 has its quantity in G, two columns further right than the others.
    const Case cases[] = {{0, "D1", "J1", "J1", 'E'},      {1, nullptr, "J1", "J1", 'E'},
                          {2, nullptr, "I1", "I1", 'E'},   {3, nullptr, nullptr, "H1", 'E'},
                          {4, nullptr, nullptr, "H1", 'E'}, {5, nullptr, "I1", "I1", 'E'},
                          {6, nullptr, "K1", "K1", 'G'},   {7, "D1", "I1", "I1", 'E'}};
    for (const Case& c : cases)
        for (const bool speed : {false, true}) {
            ExpExlOptions o = layout(c.paper);
            o.speed1 = speed;
            TExcelWriter w(dbm(), est->misNo(), o);
            w.FindPrintHeading({0, 0}, u"1001"_s);
            xls::Book book;
            xls::Sheet& s = book.AddSheet(u"S"_s);
            w.WriteHeadingRow(s, 1);
            book.Save(file());
            const XlsxSheet r = ReadXlsx(file())->at(0);
            const std::string at = std::to_string(c.paper) + (speed ? " speed" : "");
            EXPECT_EQ(r.text(u"B1"_s), u"名称"_s) << at;
            EXPECT_EQ(r.text(u"D1"_s), c.spec ? u"仕様"_s : QString()) << at;
            const QStringList titles = {u"数量"_s, u"単位"_s, u"単価"_s, u"金額"_s};
            // Quantity, unit, price and amount stand side by side, so one letter fixes all four: E
            // gives E1 to H1, G gives G1 to J1.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(r.text(QChar(c.quantity + i) + u"1"_s), titles[i]) << at;
            for (char col = 'B'; col <= 'L'; ++col) {
                const QString cell = QChar(col) + u"1"_s;
                // Both sides are compared for each column from B to L: the remarks title must be
                // in its own cell and in no other, and nowhere when the layout has none.
                EXPECT_EQ(r.text(cell) == u"備考"_s, c.remarks && cell == QLatin1String(c.remarks))
                    << at << " " << col;
            }
            // With speed1 the first title is left aligned instead of centred; the last column
            // keeps its centring.
            EXPECT_EQ(r.at(u"B1"_s)->hAlign, speed ? u"left"_s : u"center"_s) << at;
            EXPECT_EQ(r.at(QString::fromLatin1(c.last))->hAlign, u"center"_s) << at;
            EXPECT_EQ(r.at(QString::fromLatin1(c.last))->borderRight, u"thin"_s) << at;
            EXPECT_EQ(r.at(u"B1"_s)->borderLeft, u"thin"_s) << at;
            EXPECT_EQ(r.at(QChar(c.quantity) + u"1"_s)->borderTop, u"thin"_s) << at;
        }
}

// The heading table is not emptied here, so the records that come with a new data folder are what
// the page shows.
TEST_F(EstimateWorkbookTest, AFreshDataFolderGivesTheDetailPagesHeadingsInAJapaneseFont) {
    company();
    lines(0, 3);
    const std::vector<XlsxSheet> book = write(layout(1));
    ASSERT_FALSE(book.empty());
    int headingRow = -1;
    // The heading row is looked up by its text, so this test does not depend on where the layout
    // puts it. Row numbers in cells count from 0.
    for (const auto& [at, cell] : book[0].cells)
        if (cell.text == u"名称"_s) headingRow = at.first;
    ASSERT_GE(headingRow, 0) << "no heading row";
    QStringList row;
    for (const auto& [at, cell] : book[0].cells)
        if (at.first == headingRow && !cell.text.isEmpty()) row << cell.text;
    for (const QString& title : {u"名称"_s, u"数量"_s, u"単位"_s, u"単価"_s, u"金額"_s, u"備考"_s})
        EXPECT_TRUE(row.contains(title)) << title.toStdString() << " in " << row.join(u' ').toStdString();
    for (const auto& [at, cell] : book[0].cells) {
        if (cell.text.isEmpty()) continue;
        EXPECT_EQ(cell.fontName, u"ＭＳ Ｐゴシック"_s) << at.first << "/" << at.second;
    }
    const QByteArray styles = XlsxPart(file(), "xl/styles.xml");
    EXPECT_TRUE(styles.contains("<name val=\"ＭＳ Ｐゴシック\"/>")) << styles.left(400).toStdString();
}

// ---- page plan ----

TEST_F(EstimateWorkbookTest, A4PagesCarryOverAndCloseAtTheirFixedRows) {
    dbm().DbTbl.EmptyTable(u"M8PRH.db"_s);  // no heading record
    // Rows 22 to 29 take 8 lines of the first page, so 品9 and 品10 go to the second page and the
    // first closes with a carry-over of 8000.
    lines(0, 10);
    ExpExlOptions o = layout(1);
    o.zenyo = u"前葉より"_s;
    const XlsxSheet s = write(o).at(0);
    EXPECT_EQ(s.text(u"J1"_s), u"P. 1"_s);
    EXPECT_EQ(s.text(u"B21"_s), QString());  // no heading record: empty titles
    EXPECT_EQ(s.text(u"B22"_s), u"品1"_s);
    EXPECT_EQ(s.text(u"B29"_s), u"品8"_s);
    EXPECT_EQ(s.text(u"B30"_s), u"次　葉　繰　越"_s);
    EXPECT_EQ(s.text(u"H30"_s), u"8000"_s);
    EXPECT_EQ(s.at(u"H30"_s)->numberFormat, u"#,##0"_s);
    // Page starts count rows from 1: the second page begins in row 32, and the break at 62 closes
    // the second page behind its last row.
    EXPECT_EQ(s.pageStarts, (std::vector<int>{32, 62}));
    // A page of rows 32 to 61 is 526.5 points high; A4 across holds 498.3 between the margins.
    EXPECT_EQ(s.scale, 94);
    EXPECT_EQ(s.text(u"J32"_s), u"P. 2"_s);
    EXPECT_EQ(s.text(u"D33"_s), QString());
    // Keys of rowHeights count from 0, unlike the cell names: 32 is row 33, the title row, and 59
    // further down is row 60, the total row.
    EXPECT_EQ(s.rowHeights.at(32), 30.75);
    EXPECT_EQ(s.at(u"D33"_s)->fontSize, 26);
    // The previous-page row repeats the carried sum and takes a line's place, so the first line of
    // this page stands in row 37.
    EXPECT_EQ(s.text(u"B36"_s), u"前葉より"_s);
    EXPECT_EQ(s.text(u"H36"_s), u"8000"_s);
    EXPECT_EQ(s.text(u"B37"_s), u"品9"_s);
    EXPECT_EQ(s.text(u"B38"_s), u"品10"_s);
    // The total stays in row 60 although the lines end in row 38; the rows between are filled up
    // empty.
    EXPECT_EQ(s.text(u"B60"_s), u"合　　計"_s);
    EXPECT_EQ(s.text(u"H60"_s), u"10000"_s);
    EXPECT_TRUE(s.merges.contains(u"B60:D60"_s));
    EXPECT_TRUE(s.merges.contains(u"B37:D37"_s));
    EXPECT_TRUE(s.merges.contains(u"I37:J37"_s));
    EXPECT_TRUE(s.merges.contains(u"D33:G33"_s));
    EXPECT_EQ(s.rowHeights.at(59), 17.25);
    // The grid: outlines of the page end, column rules, rules between lines.
    EXPECT_EQ(s.at(u"B60"_s)->borderTop, u"thin"_s);
    EXPECT_EQ(s.at(u"J60"_s)->borderRight, u"thin"_s);
    EXPECT_EQ(s.at(u"H60"_s)->borderLeft, u"hair"_s);
    EXPECT_EQ(s.at(u"B37"_s)->borderLeft, u"thin"_s);
    EXPECT_EQ(s.at(u"E37"_s)->borderLeft, u"hair"_s);
    EXPECT_EQ(s.at(u"J37"_s)->borderRight, u"thin"_s);
    EXPECT_EQ(s.at(u"C37"_s)->borderBottom, u"hair"_s);
    EXPECT_EQ(s.at(u"C37"_s)->vAlign, u"center"_s);
    EXPECT_EQ(s.at(u"B37"_s)->numberFormat, u"@"_s);
}

TEST_F(EstimateWorkbookTest, AnItemThatFillsThePageEndsThereAndEmptyItemsWriteNothing) {
    est->item(1, 0).item(2, 0);
    est->linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"第一工事"_s}});
    est->linkLine(0, 2, u"1"_s, {}, {{u"fMei"_s, u"第二工事"_s}});
    lines(2, 3);
    // Item 0 has exactly 8 lines (its 2 links and 6 more); item 1 has none.
    lines(0, 6);
    // Eight lines fill rows 22 to 29 to the last, and row 30 then closes with the total instead of
    // a carry-over. Item 1 has nothing to show, so page 2 belongs to item 2.
    const XlsxSheet s = write(layout(1)).at(0);
    EXPECT_EQ(s.text(u"B30"_s), u"合　　計"_s);
    EXPECT_EQ(s.text(u"J32"_s), u"P. 2"_s);  // the next item's page
    EXPECT_EQ(s.text(u"B34"_s), u"第二工事"_s);  // its section name is its link's
    EXPECT_EQ(s.text(u"B36"_s), u"品1"_s);
    EXPECT_EQ(s.text(u"B60"_s), u"合　　計"_s);
    // Item 2's own 3 lines of 1000; sums start again with each item.
    EXPECT_EQ(s.text(u"H60"_s), u"3000"_s);
    EXPECT_EQ(s.pageStarts, (std::vector<int>{32, 62}));
}

TEST_F(EstimateWorkbookTest, AFirstItemWithoutLinesLeavesTheNextUnderTheCover) {
    est->item(1, 0);
    lines(1, 2);
    const XlsxSheet s = write(layout(1)).at(0);
    // Item 0 has no lines here: item 1 starts with its headings in row 21, no page head.
    EXPECT_EQ(s.text(u"J20"_s), QString());
    EXPECT_EQ(s.text(u"B22"_s), u"品1"_s);
    // Item 1 is closed at row 30, the end of the first page, as item 0 would have been.
    EXPECT_EQ(s.text(u"B30"_s), u"合　　計"_s);
}

TEST_F(EstimateWorkbookTest, SheetPerItemGivesAnEmptyItemItsOwnEmptySheet) {
    est->item(1, 0).item(2, 0);
    est->linkLine(0, 1);
    est->linkLine(0, 2);
    lines(2, 1);
    ExpExlOptions o = layout(5);
    o.sheet = true;
    const std::vector<XlsxSheet> book = write(o);
    ASSERT_EQ(book.size(), 3u);
    // The sheet of an item without lines has no cells but still gets its paper size.
    EXPECT_TRUE(book[1].cells.empty());
    EXPECT_EQ(book[1].paperSize, 13);
    const XlsxSheet& s = book[2];
    EXPECT_EQ(s.text(u"I1"_s), u"P. 2"_s);  // page numbers go on across sheets
    // On a sheet of its own an item has its first line in row 5 and its total in row 26, which
    // leaves 21 rows for lines.
    EXPECT_EQ(s.text(u"B5"_s), u"品1"_s);
    EXPECT_EQ(s.text(u"B26"_s), u"合　　計"_s);
}

TEST_F(EstimateWorkbookTest, B5PagesHoldSevenThenTwentyOneLinesOrFewerWithMargins) {
    lines(0, 30);
    struct Case {
        bool margins;
        int firstEnd, secondStart, secondEnd;
    };
    // The first page has its lines from row 18 up to the closing row: 18 to 24 are 7 lines, and 18
    // to 22 are 5 with margins. The second page holds 21 lines without margins and 19 with them.
    for (const Case c : {Case{false, 25, 27, 52}, Case{true, 23, 25, 48}}) {
        ExpExlOptions o = layout(5);
        o.printMargin = c.margins;
        const XlsxSheet s = write(o).at(0);
        const QString end = u"B%1"_s.arg(c.firstEnd);
        EXPECT_EQ(s.text(end), u"次　葉　繰　越"_s) << c.margins;
        EXPECT_EQ(s.text(u"I%1"_s.arg(c.secondStart)), u"P. 2"_s) << c.margins;
        EXPECT_EQ(s.text(u"B%1"_s.arg(c.secondEnd)), u"次　葉　繰　越"_s) << c.margins;
        EXPECT_EQ(s.at(end)->fontSize, 10) << c.margins;
        EXPECT_EQ(s.at(u"B17"_s)->fontSize, 10) << c.margins;  // heading row
        EXPECT_EQ(s.at(u"B18"_s)->fontSize, 11) << c.margins;  // the sheet's size
        EXPECT_EQ(s.paperSize, 13);
        EXPECT_EQ(s.orientation, u"landscape"_s);
        // 27 and 25.65 characters, with the padding the file adds.
        EXPECT_NEAR(s.columnWidths.at(3), c.margins ? 26.4258 : 27.7109, 0.001);
        // Margins are stored in inches. With the printing margin they come from millimetres, 10 /
        // 25.4, otherwise from points, 34 / 72.
        EXPECT_NEAR(s.marginTop, c.margins ? 10 / 25.4 : 34 / 72.0, 0.001) << c.margins;
        EXPECT_NEAR(s.marginLeft, c.margins ? 7 / 25.4 : 40 / 72.0, 0.001) << c.margins;
    }
}

TEST_F(EstimateWorkbookTest, WithoutBreaksAnItemIsOneBlock) {
    lines(0, 30);
    const XlsxSheet s = write(layout(1, false)).at(0);
    EXPECT_EQ(s.text(u"J1"_s), QString());
    // 30 lines from row 22 end in row 51 and the total follows directly, with no page number, no
    // breaks and no scaling.
    EXPECT_EQ(s.text(u"B51"_s), u"品30"_s);
    EXPECT_EQ(s.text(u"B52"_s), u"合　　計"_s);
    EXPECT_TRUE(s.pageStarts.empty());
    EXPECT_EQ(s.scale, 100);
}

// ---- lines ----

TEST_F(EstimateWorkbookTest, LinesShowTheirKindsNumbersAndNames) {
    // The lines land in rows 22 to 29 in the order they are added here, so the row in an
    // expectation names its line, and the 8 of them just fill the page.
    est->line(0, priced(u"配管工事_VP50"_s, u"1.5"_s, u"m"_s, u"1000.25"_s, u"1500"_s));
    // The unit has blanks around it and must still be taken as 式: with quantity 1 such a line
    // shows no unit price.
    est->line(0, priced(u"配管＿VP50"_s, u"1"_s, u" 式 "_s, u"2000"_s, u"2000"_s));
    est->line(0, priced(u"小計"_s, u""_s, u""_s, u""_s, u"3500"_s, kGyoSyoukei));
    est->line(0, priced(u"消費税"_s, u"1"_s, u"式"_s, u"350"_s, u"350"_s, kGyoZei));
    est->line(0, priced(u"注記"_s, u"2"_s, u"本"_s, u"100"_s, u"200"_s, kGyoChuki));
    FieldValues text = priced(u"別途"_s, u"1"_s, u"式"_s, u"0"_s, u"500"_s, kGyoTanStr);
    text.push_back({u"fTanStr"_s, u"別途"_s});
    text.push_back({u"fKinStr"_s, u"見積"_s});
    est->line(0, text);
    est->line(0, priced(u"工事名"_s, u"9"_s, u"m"_s, u"9"_s, u"9"_s, kGyoKouMei));
    est->line(0, priced(u"0012"_s, u"0"_s, u"0012"_s, u"0"_s, u"0"_s));

    ExpExlOptions o = layout(0);
    // Splits names at the underscore into name and specification: 配管工事_VP50 gives B22 and D22.
    o.siki = true;
    const XlsxSheet split = write(o).at(0);
    EXPECT_EQ(split.text(u"B22"_s), u"配管工事"_s);
    EXPECT_EQ(split.text(u"D22"_s), u"VP50"_s);
    EXPECT_TRUE(split.merges.contains(u"B22:C22"_s));
    EXPECT_EQ(split.text(u"E22"_s), u"1.5"_s);
    // The mask takes as many decimals as the rounded number shows, one for 1.5 and none for a
    // whole number.
    EXPECT_EQ(split.at(u"E22"_s)->numberFormat, u"#,##0.0"_s);
    EXPECT_EQ(split.text(u"G22"_s), u"1000.3"_s);  // rounded as the mask rounds
    EXPECT_EQ(split.at(u"G22"_s)->numberFormat, u"#,##0.0"_s);
    EXPECT_EQ(split.text(u"B23"_s), u"配管＿VP50"_s);  // the full-width bar does not split
    EXPECT_EQ(split.text(u"D23"_s), QString());
    EXPECT_EQ(split.text(u"G23"_s), QString());  // 1 式: no price
    EXPECT_EQ(split.text(u"H24"_s), u"3500"_s);  // subtotal: amount only
    EXPECT_EQ(split.text(u"E24"_s), QString());
    EXPECT_EQ(split.text(u"E25"_s), QString());  // tax: no quantity ...
    EXPECT_EQ(split.text(u"G25"_s), QString());
    EXPECT_EQ(split.text(u"E26"_s), u"2"_s);     // comment: all numbers
    EXPECT_EQ(split.text(u"G27"_s), u"別途"_s);  // price text
    EXPECT_EQ(split.text(u"H27"_s), u"見積"_s);
    EXPECT_EQ(split.text(u"E28"_s), QString());  // item name: the name only
    EXPECT_EQ(split.text(u"B28"_s), u"工事名"_s);
    EXPECT_EQ(split.text(u"B29"_s), u"0012"_s);  // texts stay texts
    // Written as a number, 0012 would lose its zeros and read 12.
    EXPECT_FALSE(split.at(u"B29"_s)->isNumber);
    EXPECT_EQ(split.text(u"F29"_s), u"0012"_s);
    EXPECT_EQ(split.text(u"H29"_s), QString());  // 0: empty
    // Summed: 1500 + 2000 + 350 + 500 (not the subtotal, comment or item name).
    EXPECT_EQ(split.text(u"H30"_s), u"4350"_s);

    o.paper = 1;
    o.siki = false;
    const XlsxSheet whole = write(o).at(0);
    EXPECT_EQ(whole.text(u"B22"_s), u"配管工事 VP50"_s);
    EXPECT_TRUE(whole.merges.contains(u"B22:D22"_s));
    EXPECT_EQ(whole.text(u"G23"_s), u"2000"_s);
    // With this flag off the underscore stays in the name.
    o.hinUBFlg = false;
    EXPECT_EQ(write(o).at(0).text(u"B22"_s), u"配管工事_VP50"_s);
}

TEST_F(EstimateWorkbookTest, ACancelledSumStartsTheNextPageWithoutAPreviousPageRow) {
    // Four pairs of 100 and -100 fill the 8 rows of the first page and add up to 0. Nothing is
    // carried, so although zenyo is set, the ninth line stands in row 36, where the previous-page
    // row would be.
    for (int i = 0; i < 4; ++i) {
        est->line(0, priced(u"増"_s, u"1"_s, u"個"_s, u"100"_s, u"100"_s));
        est->line(0, priced(u"減"_s, u"1"_s, u"個"_s, u"-100"_s, u"-100"_s));
    }
    lines(0, 1);
    ExpExlOptions o = layout(1);
    o.zenyo = u"前葉より"_s;
    const XlsxSheet s = write(o).at(0);
    EXPECT_EQ(s.text(u"H30"_s), QString());  // a sum of 0 shows empty
    EXPECT_EQ(s.text(u"B36"_s), u"品1"_s);
}

// ---- cover ----

TEST_F(EstimateWorkbookTest, TheCoverDateGivesTheYearInTheEra) {
    struct Case {
        QVariant era, year, offset, month, day;
        const char16_t* text;
    };
    // The year shown is fYY2 less fWa2: 2026 - 2018 = 8 and 1989 - 1988 = 1. A null year, month or
    // day leaves its place empty while the 年, 月 and 日 stay.
    const Case cases[] = {
        {u"令和"_s, 2026, 2018, 12, 15, u"令和8年12月15日"},
        {u"平成"_s, 1989, 1988, 1, 8, u"平成1年1月8日"},
        {u""_s, 2026, 0, 4, 1, u"2026年4月1日"},         // no era: the Gregorian year
        {u"令和"_s, 2018, 2018, 5, 1, u"令和年5月1日"},  // year 0 is shown as nothing
        {u"令和"_s, QVariant(), 2018, QVariant(), QVariant(), u"令和年月日"},
    };
    for (const Case& c : cases) {
        est->header({{u"fNengo2"_s, c.era},
                     {u"fYY2"_s, c.year},
                     {u"fWa2"_s, c.offset},
                     {u"fMM2"_s, c.month},
                     {u"fDD2"_s, c.day}});
        EXPECT_EQ(CoverDateText(est->window().TblKen()), QString::fromUtf16(c.text));
    }
}

TEST_F(EstimateWorkbookTest, CoverShowsAmountsCompanyAndStampBoxes) {
    company({{u"fTNo"_s, u"  T1234567890123 "_s}});
    // The net amount is fKin less fZei, 110000 - 10000 = 100000, and the cover lists net, tax and
    // gross in C9 to C11.
    est->header({{u"fZSyori"_s, u"2"_s}, {u"fKin"_s, 110000}, {u"fZei"_s, 10000},
                 {u"fNengo2"_s, u"令和"_s}, {u"fYY2"_s, u"7"_s}, {u"fMM2"_s, u"4"_s},
                 {u"fDD2"_s, u"1"_s}, {u"fJyo1"_s, u"工事名"_s}, {u"fKMei"_s, u"本社改修"_s}});
    lines(0, 1);
    const XlsxSheet a4 = write(layout(1)).at(0);
    EXPECT_EQ(a4.text(u"D2"_s), u"御見積書"_s);
    EXPECT_EQ(a4.text(u"J2"_s), u"令和7年4月1日"_s);
    EXPECT_EQ(a4.text(u"B4"_s), QString());  // no second customer line: the first moves down
    EXPECT_EQ(a4.text(u"B5"_s), u"山田建設 御中"_s);
    EXPECT_EQ(a4.text(u"C9"_s), u"100000"_s);
    EXPECT_EQ(a4.text(u"C10"_s), u"10000"_s);
    EXPECT_EQ(a4.text(u"C11"_s), u"110000"_s);
    EXPECT_EQ(a4.at(u"C9"_s)->numberFormat, u"¥#,##0;¥-#,##0"_s);
    EXPECT_EQ(a4.at(u"C11"_s)->fontSize, 20);
    EXPECT_EQ(a4.text(u"B10"_s), u"消費税10%"_s);
    EXPECT_EQ(a4.text(u"H9"_s), u"北辰設備"_s);
    EXPECT_EQ(a4.text(u"G11"_s), u"〒100-0001"_s);
    EXPECT_EQ(a4.text(u"H13"_s), u"TEL 03-1111"_s);
    EXPECT_EQ(a4.text(u"J13"_s), u"FAX 03-2222"_s);
    EXPECT_EQ(a4.text(u"I14"_s), u"佐藤"_s);
    EXPECT_EQ(a4.text(u"I5"_s), u"T1234567890123"_s);
    EXPECT_TRUE(a4.merges.contains(u"I5:J5"_s));
    EXPECT_EQ(a4.at(u"B5"_s)->borderBottom, u"medium"_s);
    EXPECT_EQ(a4.at(u"C18"_s)->borderBottom, u"dashed"_s);
    EXPECT_EQ(a4.text(u"C18"_s), u"本社改修"_s);
    ASSERT_EQ(a4.pictures.size(), 1u);
    EXPECT_EQ(a4.pictures[0].row, 14);
    EXPECT_EQ(a4.pictures[0].col, 8);
    // Pictures are sized in EMU, 12700 to a point, so the stamp boxes are about 109 by 37 points.
    EXPECT_NEAR(a4.pictures[0].cx / 12700.0, 109, 1);
    EXPECT_NEAR(a4.pictures[0].cy / 12700.0, 37, 1);

    // Layout 5 keeps the customer and the honorific in two rows and has no stamp boxes.
    const XlsxSheet b5 = write(layout(5)).at(0);
    EXPECT_EQ(b5.text(u"B3"_s), u"山田建設"_s);
    EXPECT_EQ(b5.text(u"B4"_s), u" 御中"_s);
    EXPECT_EQ(b5.at(u"B8"_s)->hAlign, u"distributed"_s);
    // The postal code stays in F10; the merge shows it in E10.
    EXPECT_TRUE(b5.merges.contains(u"E10:F10"_s));
    EXPECT_EQ(b5.text(u"F10"_s), u"〒100-0001"_s);
    EXPECT_EQ(b5.text(u"E10"_s), u"〒100-0001"_s);
    EXPECT_EQ(b5.at(u"E10"_s)->hAlign, u"right"_s);
    EXPECT_TRUE(b5.merges.contains(u"H4:I4"_s));
    EXPECT_TRUE(b5.pictures.empty());
    EXPECT_EQ(b5.rowHeights.at(1), 28.5);
}

TEST_F(EstimateWorkbookTest, CoverWithoutCompanyOrMergesKeepsThePersonInCharge) {
    lines(0, 1);
    ExpExlOptions o = layout(5);
    XlsxSheet s = write(o).at(0);
    // The person in charge belongs to the estimate and not to the company, so the label and the
    // name appear without a company record.
    EXPECT_EQ(s.text(u"G13"_s), u"担当："_s);
    EXPECT_EQ(s.text(u"H13"_s), u"佐藤"_s);
    EXPECT_EQ(s.text(u"F10"_s), QString());
    EXPECT_EQ(s.at(u"G13"_s)->fontSize, 11);
    EXPECT_EQ(s.text(u"C8"_s), u"0"_s);  // fZSyori 1 with nothing priced

    company({{u"fTNo"_s, u"T99"_s}});
    o.speed1 = true;
    s = write(o).at(0);
    // H4:I4 is the one merge still made with speed1; the lines and the rest of the cover go
    // without.
    EXPECT_EQ(s.merges, QStringList{u"H4:I4"_s});
}

// ---- portrait layouts and the layout with its cover on a page of its own ----

namespace {

// Column letter and row number as written in a sheet: ref('B', 46) is B46.
QString ref(char col, int row) {
    return QString(QChar(col)) + QString::number(row);
}

}  // namespace

TEST_F(EstimateWorkbookTest, PortraitAndSeparateCoverLayoutsPlaceEveryPageAtItsRows) {
    // Item 0 fills the first page exactly (its last line links to item 1); item 1 starts the
    // next page with its section name and runs on to a third.
    struct Page {
        // Rows count from 1. next is the row where the following page starts, which for a sheet of
        // its own is left at 0.
        int pageNo, title, section, heading, end, next;  // rows; 0: none on the page
    };
    struct Case {
        int paper;
        char last, title;  // the page-number and title columns
        int rowsFirst, rowsLater;
        Page first, second;
        int firstEndMargin;
        std::vector<int> startsMargin;  // the first page starts with CbPrintMargin
        Page ownSheet;                  // item 1 on a sheet of its own (next: 0)
    };
    // The lines of a page lie between heading and end: under layout 2 rows 22 to 45 are the 24 of
    // rowsFirst, and rows 53 to 91 the 39 of rowsLater. A wrong row in the table shows as a count
    // that does not match.
    const Case cases[] = {
        {2, 'I', 'D', 24, 39, {0, 0, 0, 21, 46, 48}, {48, 49, 51, 52, 92, 94}, 44,
         {46, 90, 134}, {1, 2, 4, 5, 45, 0}},
        {3, 'H', 'D', 24, 39, {0, 0, 0, 21, 46, 48}, {48, 49, 51, 52, 92, 94}, 43,
         {45, 88, 131}, {1, 2, 4, 5, 45, 0}},
        {4, 'H', 'D', 17, 30, {0, 0, 0, 21, 39, 41}, {41, 42, 43, 44, 75, 77}, 37,
         {39, 73, 107}, {1, 2, 3, 4, 35, 0}},
        {6, 'K', 'H', 20, 20, {29, 30, 31, 32, 53, 55}, {55, 56, 57, 58, 79, 81}, 51,
         {29, 53, 77}, {1, 2, 3, 4, 25, 0}},
    };
    for (const Case& c : cases) {
        // The old estimate is released before the next is made, and each layout uses a name of its
        // own so that no lines of the round before are in it.
        est.reset();
        est = std::make_unique<EstimateFixture>(dbm(), u"Layout%1"_s.arg(c.paper));
        est->header();
        est->item(1, 0);
        // One line less than fits, because the link added next takes the last row.
        lines(0, c.rowsFirst - 1);
        est->linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"第一工事"_s}});
        // 40 lines are more than rowsLater of any layout here, 39 at most, so item 1 runs over its
        // first page and closes it with a carry-over.
        lines(1, 40);
        ExpExlOptions o = layout(c.paper);
        o.hyodai = 0;
        o.hyodaiText = u"内訳"_s;
        const std::string at = "layout " + std::to_string(c.paper);
        const XlsxSheet s = write(o).at(0);
        auto page = [&](const Page& p, int no, const char* which) {
            const std::string where = at + " " + which;
            if (p.pageNo) {
                EXPECT_EQ(s.text(ref(c.last, p.pageNo)), u"P. %1"_s.arg(no)) << where;
                EXPECT_EQ(s.at(ref(c.last, p.pageNo))->hAlign, u"right"_s) << where;
                EXPECT_EQ(s.text(ref(c.title, p.title)), u"内訳"_s) << where;
                // Item 0 has no link that leads to it and so no section name; item 1 takes the
                // name of its link.
                EXPECT_EQ(s.text(ref('B', p.section)), no == 1 ? QString() : u"第一工事"_s)
                    << where;
                // Layouts 2 and 3 leave a row between title and section, 49 and 51, and that row
                // must be empty.
                if (p.section > p.title + 1) {
                    EXPECT_EQ(s.text(ref('B', p.title + 1)), QString()) << where;
                }
            } else {
                // Layouts 2 to 4 start their lines under the cover, without a page head of their
                // own; column B above the heading must then be empty.
                EXPECT_EQ(s.text(ref('B', p.heading - 1)), QString()) << where;
            }
            EXPECT_EQ(s.text(ref('B', p.end)), no == 1 ? u"合　　計"_s : u"次　葉　繰　越"_s)
                << where;
            // Just above the closing row stands the last line of the page: the link on page 1, and
            // under layout 2 品39 on page 2.
            EXPECT_EQ(s.text(ref('B', p.end - 1)),
                      no == 1 ? u"第一工事"_s : u"品%1"_s.arg(c.rowsLater))
                << where;
            // Searched for rather than compared as a list, since the other breaks, such as the one
            // behind the third page, are in it too.
            EXPECT_TRUE(std::find(s.pageStarts.begin(), s.pageStarts.end(), p.next) !=
                        s.pageStarts.end())
                << where;
        };
        page(c.first, 1, "first page");
        page(c.second, 2, "second page");
        // The first page: the lines between the heading row and the page end.
        EXPECT_EQ(s.text(ref('B', c.first.heading + 1)), u"品1"_s) << at;
        EXPECT_EQ(s.text(ref('B', c.first.end - 2)), u"品%1"_s.arg(c.rowsFirst - 1)) << at;
        EXPECT_EQ(s.text(ref('B', c.second.heading + 1)), u"品1"_s) << at;
        // The cover's page number only where the cover shares its page.
        EXPECT_EQ(s.text(ref(c.last, 1)).startsWith(u"P. "_s), c.paper != 6) << at;

        o.printMargin = true;
        const XlsxSheet m = write(o).at(0);
        // The margins cost the first page two or three rows, so item 0 no longer fits: under
        // layout 2 it closes in row 44 instead of 46, with a carry-over in place of the total.
        EXPECT_EQ(m.text(ref('B', c.firstEndMargin)), u"次　葉　繰　越"_s) << at << " margin";
        // The next check copies three entries, so there must be three.
        ASSERT_GE(m.pageStarts.size(), 3u) << at;
        EXPECT_EQ(std::vector<int>(m.pageStarts.begin(), m.pageStarts.begin() + 3),
                  c.startsMargin)
            << at << " margin";

        o.printMargin = false;
        o.sheet = true;
        const std::vector<XlsxSheet> book = write(o);
        ASSERT_EQ(book.size(), 2u) << at;
        const XlsxSheet& own = book[1];
        const Page& p = c.ownSheet;
        EXPECT_EQ(own.text(ref(c.last, p.pageNo)), u"P. 2"_s) << at << " own sheet";
        EXPECT_EQ(own.text(ref(c.title, p.title)), u"内訳"_s) << at << " own sheet";
        EXPECT_EQ(own.text(ref('B', p.section)), u"第一工事"_s) << at << " own sheet";
        EXPECT_EQ(own.text(ref('B', p.heading + 1)), u"品1"_s) << at << " own sheet";
        EXPECT_EQ(own.text(ref('B', p.end)), u"次　葉　繰　越"_s) << at << " own sheet";
        // Excel's paper code 9 is A4 and 13 is B5.
        EXPECT_EQ(own.paperSize, c.paper == 2 || c.paper == 3 ? 9 : 13) << at;
        EXPECT_EQ(own.orientation, c.paper == 6 ? u"landscape"_s : u"portrait"_s) << at;
    }
}

TEST_F(EstimateWorkbookTest, TheSeparateCoverStandsAloneWithOrWithoutPageBreaks) {
    lines(0, 3);
    ExpExlOptions o = layout(6, false);
    const XlsxSheet s = write(o).at(0);
    // The break behind the cover stays even with page breaks turned off.
    EXPECT_EQ(s.pageStarts, std::vector<int>{29});
    EXPECT_EQ(s.text(u"K29"_s), QString());  // no page numbers without breaks
    EXPECT_EQ(s.text(u"B33"_s), u"品1"_s);
    EXPECT_EQ(s.text(u"B36"_s), u"合　　計"_s);  // one block, no filling up
    EXPECT_EQ(s.rowHeights.at(29), 28.5);         // the title row
    EXPECT_EQ(s.rowHeights.at(35), 17.5);         // the total row
    EXPECT_EQ(s.rowHeights.count(36), 0u);        // not the row after it
    EXPECT_TRUE(s.merges.contains(u"E30:J30"_s));
    EXPECT_TRUE(s.merges.contains(u"B36:F36"_s));
}

TEST_F(EstimateWorkbookTest, PortraitAndSeparateCoverLinesCarryOverAndKeepTheirColumns) {
    // 63 lines under layout 2: 24 on the first page, a previous-page row and 38 on the second,
    // the last on the third.
    for (int i = 0; i < 63; ++i) {
        FieldValues v = priced(u"品%1"_s.arg(i + 1), u"2"_s, u"個"_s, u"500"_s, u"1000"_s);
        v.push_back({u"fBikou"_s, u"備考%1"_s.arg(i + 1)});
        est->line(0, v);
    }
    ExpExlOptions o = layout(2);
    o.zenyo = u"前葉より"_s;
    const XlsxSheet s = write(o).at(0);
    EXPECT_EQ(s.text(u"B45"_s), u"品24"_s);
    EXPECT_EQ(s.text(u"B46"_s), u"次　葉　繰　越"_s);
    // 24 lines at 1000 each are carried, repeated in H53, and the last page ends with all 63.
    EXPECT_EQ(s.text(u"H46"_s), u"24000"_s);
    EXPECT_EQ(s.text(u"B53"_s), u"前葉より"_s);
    EXPECT_EQ(s.at(u"B53"_s)->hAlign, u"center"_s);
    EXPECT_EQ(s.text(u"H53"_s), u"24000"_s);
    EXPECT_EQ(s.text(u"B54"_s), u"品25"_s);
    EXPECT_EQ(s.text(u"B91"_s), u"品62"_s);
    EXPECT_EQ(s.text(u"B92"_s), u"次　葉　繰　越"_s);
    EXPECT_EQ(s.text(u"B99"_s), u"前葉より"_s);
    // The third page has the rows of the second moved down by 46: 53 becomes 99, and 92 becomes
    // 138.
    EXPECT_EQ(s.text(u"B100"_s), u"品63"_s);
    EXPECT_EQ(s.text(u"B138"_s), u"合　　計"_s);
    EXPECT_EQ(s.text(u"H138"_s), u"63000"_s);

    struct Case {
        int paper;
        int line;          // the first line's row
        char qty, amount;  // its quantity and amount columns
        const char* remarks;  // its remarks cell, or nullptr without line remarks
        const char* pastLast;  // the cell right of the last column
    };
    // Layouts 3 and 4 have no remarks column, so the remark must not turn up in the line at all,
    // and the cell behind the last column must be empty in each layout.
    const Case cases[] = {{2, 22, 'E', 'H', "I22", "J22"},
                          {3, 22, 'E', 'H', nullptr, "I22"},
                          {4, 22, 'E', 'H', nullptr, "I22"},
                          {6, 33, 'G', 'J', "K33", "L33"}};
    for (const Case& c : cases) {
        const XlsxSheet r = write(layout(c.paper)).at(0);
        const std::string at = "layout " + std::to_string(c.paper);
        EXPECT_EQ(r.text(ref('B', c.line)), u"品1"_s) << at;
        EXPECT_EQ(r.text(ref(c.qty, c.line)), u"2"_s) << at;
        EXPECT_EQ(r.text(ref(char(c.qty + 1), c.line)), u"個"_s) << at;
        EXPECT_EQ(r.text(ref(char(c.qty + 2), c.line)), u"500"_s) << at;
        EXPECT_EQ(r.text(ref(c.amount, c.line)), u"1000"_s) << at;
        if (c.remarks) {
            EXPECT_EQ(r.text(QString::fromLatin1(c.remarks)), u"備考1"_s) << at;
        }
        for (char col = 'C'; !c.remarks && col <= 'K'; ++col)
            EXPECT_NE(r.text(ref(col, c.line)), u"備考1"_s) << at << " " << col;
        EXPECT_EQ(r.text(QString::fromLatin1(c.pastLast)), QString()) << at;
        // Names and units get the text format, so Excel leaves a text such as 0012 as it is.
        EXPECT_EQ(r.at(ref('B', c.line))->numberFormat, u"@"_s) << at;
        EXPECT_EQ(r.at(ref(char(c.qty + 1), c.line))->numberFormat, u"@"_s) << at;
    }
}

TEST_F(EstimateWorkbookTest, PortraitAndSeparateCoverPagesHaveTheirOwnSizesAndHeights) {
    est->item(1, 0);
    lines(0, 1);
    est->linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"第一工事"_s}});
    lines(1, 2);
    struct Case {
        int paper;
        const char* title;  // the second page's title cell, its merge and the merge's first
        const char* titleMerge;
        int titleRow, headingRow, endRow;
        double titleHeight, detailHeight, titleSize;
        double lineSize, headingSize, headingPastSize, endSize;  // 0: no size of its own
    };
    // A 0 in the last four numbers means that the cell follows the size of the sheet. Under layout
    // 4 the title cell is D42 but its merge starts at C42, and that is where the text shows.
    const Case cases[] = {
        {2, "D49", "D49:E49", 49, 52, 92, 28.5, 17.25, 24, 0, 0, 0, 0},
        {3, "D49", "D49:E49", 49, 52, 92, 28.5, 16.5, 24, 0, 0, 0, 0},
        {4, "D42", "C42:G42", 42, 44, 75, 26.25, 18.75, 22, 11, 11, 10, 11},
        {6, "H56", "E56:J56", 56, 58, 79, 28.5, 17.5, 24, 11, 11, 11, 11},
    };
    for (const Case& c : cases) {
        ExpExlOptions o = layout(c.paper);
        o.hyodai = 0;
        o.hyodaiText = u"内訳"_s;
        const XlsxSheet s = write(o).at(0);
        const std::string at = "layout " + std::to_string(c.paper);
        const QString title = QString::fromLatin1(c.title);
        const QString merge = QString::fromLatin1(c.titleMerge);
        EXPECT_TRUE(s.merges.contains(merge)) << at;
        // The title shows in the merge's first cell, centred and in its size.
        const QString shownAt = merge.section(u':', 0, 0);
        EXPECT_EQ(s.text(shownAt), u"内訳"_s) << at;
        EXPECT_EQ(s.at(shownAt)->fontSize, c.titleSize) << at;
        EXPECT_EQ(s.at(title)->hAlign, u"center"_s) << at;
        EXPECT_EQ(s.rowHeights.at(c.titleRow - 1), c.titleHeight) << at;
        // Heights are looked up one lower than the row, as their keys count from 0;
        // count(c.endRow) below therefore asks for the row behind the page end.
        for (int r = c.headingRow; r <= c.endRow; ++r)
            EXPECT_EQ(s.rowHeights.at(r - 1), c.detailHeight) << at << " row " << r;
        EXPECT_EQ(s.rowHeights.count(c.endRow), 0u) << at << " the row after the page end";
        EXPECT_TRUE(s.merges.contains(ref('B', c.endRow) + u':' +
                                      ref(c.paper == 6 ? 'F' : 'D', c.endRow)))
            << at;
        // A cell that is not in the file gives -1, which fails the comparison instead of following
        // a null pointer.
        auto size = [&](const QString& cell) { return s.at(cell) ? s.at(cell)->fontSize : -1; };
        // Layout 4 has 10 points on its first sheet, the others tested here 11.
        const double sheet = c.paper == 6 ? 11 : c.paper == 4 ? 10 : 11;
        const char amount = c.paper == 6 ? 'J' : 'H';
        EXPECT_EQ(size(ref('B', c.headingRow + 1)), c.lineSize ? c.lineSize : sheet) << at;
        EXPECT_EQ(size(ref('B', c.headingRow)), c.headingSize ? c.headingSize : sheet) << at;
        EXPECT_EQ(size(ref(amount, c.headingRow)), c.headingPastSize ? c.headingPastSize : sheet)
            << at;
        EXPECT_EQ(size(ref('B', c.endRow)), c.endSize ? c.endSize : sheet) << at;
        EXPECT_EQ(size(ref(amount, c.endRow)), c.endSize ? c.endSize : sheet) << at;
        if (c.paper == 4) {
            // The page number's and section's rows are 18.75 high in 11 points.
            EXPECT_EQ(s.rowHeights.at(40), 18.75);
            EXPECT_EQ(s.at(u"H41"_s)->fontSize, 11);
            EXPECT_EQ(s.rowHeights.at(42), 18.75);
            EXPECT_EQ(s.at(u"B43"_s)->fontSize, 11);
            EXPECT_EQ(s.at(u"C43"_s)->fontSize, 11);
        } else {
            EXPECT_EQ(s.rowHeights.count(c.titleRow - 2), 0u) << at;
        }
    }
}

// Every page number shows whole: its row is at least as tall as Excel makes a row of its
// font (1.2 times the font in steps of 0.75 point), also where the layout sets the row lower.
TEST_F(EstimateWorkbookTest, PageNumberRowsAreTallEnoughForTheirFont) {
    // 90 lines run over more than one page in each layout, so at least two page numbers are
    // checked.
    lines(0, 90);
    for (int paper = 0; paper <= 7; ++paper) {
        int checked = 0;
        for (const XlsxSheet& s : write(layout(paper))) {
            for (const auto& [at, cell] : s.cells) {
                if (!cell.text.startsWith(u"P. "_s)) continue;
                ++checked;
                const auto h = s.rowHeights.find(at.first);
                if (h == s.rowHeights.end()) continue;  // Excel sizes it to the font
                const double font = cell.fontSize > 0 ? cell.fontSize : 11;
                // For 11 points, 13.2 is rounded up to the next step, 18 x 0.75 = 13.5.
                EXPECT_GE(h->second, std::ceil(font * 1.2 / 0.75) * 0.75)
                    << "layout " << paper << " row " << at.first + 1;
            }
        }
        EXPECT_GT(checked, 1) << "layout " << paper;
    }
}

TEST_F(EstimateWorkbookTest, PortraitAndSeparateCoversFollowTheirCellMaps) {
    struct Case {
        int paper;
        const char *tei1, *tei2, *yubin, *tanto, *tMei;
        // Follows the order of names below: fMei2, fMei1, fMei3, fAdd1, fAdd2.
        QStringList companyCells;  // the own company's cells, first to last
        const char *tel, *telText, *fax;
        const char* registration;  // range; its first cell holds the number
        QStringList speedMerges;   // the merges that CbSpeed1 leaves
        int stampRow, stampCol;
        const char* amount;  // the gross amount's cell
        double amountSize;
        const char* companyMerge;
    };
    const Case cases[] = {
        {2, "B4", "B5", "D11", "F14", "G14", {u"E8"_s, u"E9"_s, u"E10"_s, u"E11"_s, u"G12"_s},
         "E13", "TEL 03-1111", "H13", "H5:I5", {u"H2:I2"_s, u"H5:I5"_s}, 14, 6, "C11", 20, "E8:I8"},
        {3, "B4", "B5", "D11", "F14", "G14", {u"E8"_s, u"E9"_s, u"E10"_s, u"E11"_s, u"G12"_s},
         "E13", "TEL 03-1111  FAX 03-2222", nullptr, "G5:H5", {u"G5:H5"_s}, 14, 6, "C11", 20, "E8:H8"},
        {4, "B4", "B5", "D11", "F14", "G14", {u"E8"_s, u"E9"_s, u"E10"_s, u"E11"_s, u"G12"_s},
         "E13", "TEL 03-1111 FAX 03-2222", nullptr, "G5:H5", {u"G5:H5"_s}, 14, 6, "C11", 18, "E8:H8"},
        {6, "B3", "B4", "E24", "F27", "G27", {u"H20"_s, u"H21"_s, u"H22"_s, u"I24"_s, u"I25"_s},
         "F26", "TEL 03-1111", "I26", "E19:J19",
         {u"G8:I8"_s, u"G9:I9"_s, u"G10:I10"_s, u"E19:J19"_s}, 24, 10, "G10", 20, "E20:J20"},
    };
    lines(0, 1);
    const QStringList names = {u"株式会社"_s, u"北辰設備"_s, u"第二"_s, u"東京都"_s, u"丸の内"_s};
    for (const Case& c : cases) {
        const std::string at = "layout " + std::to_string(c.paper);
        auto cellAt = [](const char* r) { return QString::fromLatin1(r); };
        const QString regFirst = cellAt(c.registration).section(u':', 0, 0);

        // No own company: its cells stay empty and unmerged; the person in charge stays.
        est->header({{u"fSyaCD"_s, 7}, {u"fTei2"_s, u""_s}});
        // No company has the number 7, so the cover finds none.
        XlsxSheet s = write(layout(c.paper)).at(0);
        for (const QString& cell : c.companyCells)
            EXPECT_EQ(s.text(cell), QString()) << at << " " << cell.toStdString();
        EXPECT_EQ(s.text(cellAt(c.yubin)), QString()) << at;
        EXPECT_EQ(s.text(cellAt(c.tel)), QString()) << at;
        EXPECT_FALSE(s.merges.contains(cellAt(c.companyMerge))) << at;
        EXPECT_FALSE(s.merges.contains(cellAt(c.registration))) << at;  // no number, no merge
        EXPECT_EQ(s.text(regFirst), QString()) << at;
        EXPECT_EQ(s.text(cellAt(c.tanto)), u"担当："_s) << at;
        EXPECT_EQ(s.text(cellAt(c.tMei)), u"佐藤"_s) << at;
        // An empty second customer line moves the first down beside the honorific.
        EXPECT_EQ(s.text(cellAt(c.tei1)), QString()) << at;
        EXPECT_EQ(s.text(cellAt(c.tei2)), u"山田建設 御中"_s) << at;
        EXPECT_EQ(s.at(cellAt(c.tei2))->fontSize, c.paper == 4 ? 12 : 14) << at;
        EXPECT_EQ(s.at(cellAt(c.tei2))->borderBottom, u"medium"_s) << at;
        EXPECT_EQ(s.at(cellAt(c.amount))->fontSize, c.amountSize) << at;

        // With the company (no postal code) and a second customer line.
        if (c.paper == 2) company({{u"fMei3"_s, u"第二"_s}, {u"fAdd2"_s, u"丸の内"_s},
                                   {u"fTNo"_s, u"T123"_s}, {u"fYubin"_s, u""_s}});
        // The company was added in the round of layout 2 and stays in the table, so later rounds
        // just point the estimate to number 1 again.
        est->header({{u"fSyaCD"_s, 1}, {u"fTei2"_s, u"工事部"_s}});
        s = write(layout(c.paper)).at(0);
        for (int i = 0; i < c.companyCells.size(); ++i)
            EXPECT_EQ(s.text(c.companyCells[i]), names[i]) << at << " " << i;
        // An empty postal code leaves the mark with blanks behind it, not an empty cell.
        EXPECT_EQ(s.text(cellAt(c.yubin)), u"〒        "_s) << at;
        EXPECT_EQ(s.text(cellAt(c.tel)), QString::fromLatin1(c.telText)) << at;
        // A null fax means that telText holds both numbers in one cell.
        if (c.fax) {
            EXPECT_EQ(s.text(cellAt(c.fax)), u"FAX 03-2222"_s) << at;
        }
        EXPECT_EQ(s.text(cellAt(c.tei1)), u"山田建設"_s) << at;
        EXPECT_EQ(s.text(cellAt(c.tei2)), u"工事部 御中"_s) << at;
        EXPECT_TRUE(s.merges.contains(cellAt(c.registration))) << at;
        EXPECT_TRUE(s.merges.contains(cellAt(c.companyMerge))) << at;
        EXPECT_EQ(s.text(regFirst), u"T123"_s) << at;
        EXPECT_EQ(s.at(regFirst)->numberFormat, u"@"_s) << at;
        ASSERT_EQ(s.pictures.size(), 1u) << at;
        EXPECT_EQ(s.pictures[0].row, c.stampRow) << at;
        EXPECT_EQ(s.pictures[0].col, c.stampCol) << at;
        if (c.paper == 6) {
            // Texts written right of their merges' first cells show in those cells.
            EXPECT_TRUE(s.merges.contains(u"E1:J1"_s));
            EXPECT_EQ(s.text(u"E1"_s), u"御見積書"_s);
            EXPECT_EQ(s.at(u"E1"_s)->fontSize, 26);
            EXPECT_TRUE(s.merges.contains(u"E20:J20"_s));
            EXPECT_EQ(s.text(u"E20"_s), u"株式会社"_s);
            EXPECT_EQ(s.at(u"E20"_s)->hAlign, u"center"_s);
            EXPECT_TRUE(s.merges.contains(u"F24:J24"_s));
            EXPECT_EQ(s.text(u"F24"_s), u"東京都"_s);
            EXPECT_EQ(s.text(u"D24"_s), u"〒        "_s);
            EXPECT_EQ(s.at(u"D24"_s)->hAlign, u"right"_s);
            EXPECT_EQ(s.at(u"E19"_s)->hAlign, u"center"_s);
            EXPECT_EQ(s.at(u"E20"_s)->numberFormat, u"@"_s);
            EXPECT_EQ(s.at(u"C13"_s)->borderBottom, u"thin"_s);  // line style 0: not dashed
            EXPECT_EQ(s.text(u"K29"_s), u"P. 1"_s);  // the first detail page is page 1
        } else {
            EXPECT_EQ(s.at(u"C15"_s)->borderBottom, u"dashed"_s) << at;
            EXPECT_EQ(s.at(u"C19"_s)->borderBottom, u"dashed"_s) << at;
            EXPECT_EQ(s.at(u"C20"_s)->borderBottom, QString()) << at;
        }
        if (c.paper == 4) {
            EXPECT_TRUE(s.merges.contains(u"C2:G2"_s));
            EXPECT_EQ(s.text(u"C2"_s), u"御見積書"_s);
            EXPECT_EQ(s.at(u"C2"_s)->fontSize, 22);
            EXPECT_EQ(s.at(u"C2"_s)->hAlign, u"center"_s);
        }

        // CbSpeed1: only the merges made in any case.
        ExpExlOptions o = layout(c.paper);
        o.speed1 = true;
        s = write(o).at(0);
        // Sorted, because the merges are compared as a set and their order in the file does not
        // matter.
        QStringList merges = s.merges;
        merges.sort();
        QStringList expected = c.speedMerges;
        expected.sort();
        EXPECT_EQ(merges, expected) << at;
        if (c.paper == 6) {
            // Without the merge E1:J1 the title shows where it is written, in H1.
            EXPECT_EQ(s.text(u"H1"_s), u"御見積書"_s);
            EXPECT_EQ(s.at(u"E20"_s)->numberFormat, u"General"_s);  // "@" only with merges
            EXPECT_EQ(s.at(u"H20"_s)->numberFormat, u"@"_s);
        }
        est->header({{u"fSyaCD"_s, 7}});
    }
}

TEST_F(EstimateWorkbookTest, WithoutAPageEndBeforeTheFirstOwnSheetBothShowPageOne) {
    // Item 0 has no lines: no page ends on sheet 1, so item 1's sheet starts with page 1 too.
    est->item(1, 0);
    lines(1, 1);
    ExpExlOptions o = layout(3);
    o.sheet = true;
    const std::vector<XlsxSheet> book = write(o);
    ASSERT_EQ(book.size(), 2u);
    // The page number moves on when a page ends, not when a sheet does.
    EXPECT_EQ(book[0].text(u"H1"_s), u"P. 1"_s);
    EXPECT_EQ(book[0].text(u"B22"_s), QString());
    EXPECT_EQ(book[1].text(u"H1"_s), u"P. 1"_s);
    EXPECT_EQ(book[1].text(u"B6"_s), u"品1"_s);
}

TEST_F(EstimateWorkbookTest, TenPointsReachTheFirstSheetOfTheNarrowLayoutOnly) {
    est->item(1, 0);
    lines(0, 1);
    est->linkLine(0, 1);
    lines(1, 1);
    ExpExlOptions o = layout(4);
    o.sheet = true;
    o.hyodai = 0;
    o.hyodaiText = u"内訳"_s;
    const std::vector<XlsxSheet> book = write(o);
    ASSERT_EQ(book.size(), 2u);
    const XlsxSheet& first = book[0];
    EXPECT_EQ(first.at(u"B6"_s)->fontSize, 10);   // a sentence of the cover
    EXPECT_EQ(first.at(u"F14"_s)->fontSize, 10);  // 担当：
    EXPECT_EQ(first.at(u"C15"_s)->fontSize, 11);
    EXPECT_EQ(first.at(u"E21"_s)->fontSize, 10);  // a heading cell right of D
    EXPECT_EQ(first.at(u"E22"_s)->fontSize, 11);  // a line
    // The second sheet starts from the workbook's 11 points, so the 10 of the first sheet must not
    // be expected there; sizes set cell by cell, such as the title's 22, still apply.
    const XlsxSheet& own = book[1];
    EXPECT_EQ(own.at(u"B4"_s)->fontSize, 11);
    EXPECT_EQ(own.at(u"E4"_s)->fontSize, 11);  // the workbook's standard size
    EXPECT_EQ(own.text(u"C2"_s), u"内訳"_s);
    EXPECT_EQ(own.at(u"C2"_s)->fontSize, 22);
    EXPECT_EQ(own.rowHeights.at(0), 18.75);  // the page number's row
}

// ---- failures ----

TEST_F(EstimateWorkbookTest, ANumberThatDoesNotReadStopsWithoutAFile) {
    MessageScript messages;
    lines(0, 1);
    // An old file stands at the target, so the check after the failure shows that the export left
    // it alone.
    writeFile(file(), "old workbook");
    // A number that does not read.
    est->line(0, priced(u"壊れ"_s, u"1.2.3"_s, u"m"_s, u"1"_s, u"1"_s));
    EXPECT_THROW(TExcelWriter(dbm(), est->misNo(), layout(1)).ExportFile(file()), SilentAbort);
    EXPECT_EQ(messages.texts(), QStringList{u"\r\n工事項目 0 の 2 行目の数値が読めません。"_s});
    EXPECT_EQ(readAll(file()), QByteArray("old workbook"));
    // A layout without its record is refused before anything is written.
    est->setLine(0, 2, {{u"fMSu"_s, u"1"_s}});
    // Layouts run from 0 to 7, and these are the values on either side. The bad quantity was
    // corrected before, so the layout is the reason for the error.
    for (const int paper : {8, -1})
        EXPECT_THROW(TExcelWriter(dbm(), est->misNo(), layout(paper)).ExportFile(file(u"x.xlsx"_s)),
                     AppError);
    EXPECT_FALSE(QFile::exists(file(u"x.xlsx"_s)));
}

TEST_F(EstimateWorkbookTest, MoreBreaksThanASheetHoldsAreRefused) {
    MessageScript messages;
    // An item a page: 1,024 items of one line give 1,024 page ends on the first sheet.
    lines(0, 1);
    // Item 0 and items 1 to 1023 make 1024. No link leads to them, and they are written all the
    // same, a page each.
    for (int k = 1; k < 1024; ++k) {
        est->item(k, 0);
        est->line(k, priced(u"品"_s, u"1"_s, u"個"_s, u"1"_s, u"1"_s));
    }
    writeFile(file(), "old workbook");
    EXPECT_THROW(TExcelWriter(dbm(), est->misNo(), layout(1)).ExportFile(file()), SilentAbort);
    EXPECT_EQ(messages.texts(),
              QStringList{u"\r\n1シートの改ページが1023を超えます。「工事項目をシート別に出力」を選ぶか「改ページ」を外してください。"_s});
    EXPECT_EQ(readAll(file()), QByteArray("old workbook"));
    // Nothing but the old file may be in the folder: the export must not leave a half-written one
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"out.xlsx"_s});
    // One item less fits.
    messages.clear();
    // Clearing fFLG takes item 1023 out of the export, which leaves 1023 breaks, the most a sheet
    // takes.
    est->setItem(1023, {{u"fFLG"_s, 0}});
    TExcelWriter(dbm(), est->misNo(), layout(1)).ExportFile(file());
    EXPECT_EQ(ReadXlsx(file())->at(0).pageStarts.size(), 1023u);
}

// ---- read elsewhere ----

namespace {

// The several-item estimate the outside readers look at: 10 lines on item 0 under layout 1.
void tenLines(EstimateFixture& est) {
    // Same rows as in the page plan test: 8 lines and a carry-over of 8000 on page 1, the rest and
    // 10000 on page 2.
    for (int i = 0; i < 10; ++i)
        est.line(0, priced(u"品%1"_s.arg(i + 1), u"1"_s, u"個"_s, u"1000"_s, u"1000"_s));
}

// Runs a program with a time limit; nullopt when it cannot be started.
std::optional<std::pair<int, QString>> run(const QString& program, const QStringList& args,
                                           int timeoutMs) {
    QProcess p;
    // Error output comes in with the normal output, so a failing test can print what the program
    // said.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted()) return std::nullopt;
    if (!p.waitForFinished(timeoutMs)) {
        // After kill the process is waited for, since a QProcess must not be destroyed while its
        // program runs. The exit code -1 marks the timeout.
        p.kill();
        p.waitForFinished();
        return std::make_pair(-1, QString());
    }
    return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAll()));
}

}  // namespace

TEST_F(EstimateWorkbookTest, EveryPartOfTheWorkbookIsWellFormedXml) {
    // The company brings the registration number and the stamp picture into the file, so the
    // drawing parts are checked along with the sheets.
    company({{u"fTNo"_s, u"T1"_s}});
    tenLines(*est);
    for (const int paper : {0, 1, 2, 3, 4, 5, 6, 7}) {
        write(layout(paper));
        const auto bad = PartsNotXml(file());
        // An absent result is kept apart from an empty list, which is the good case.
        ASSERT_TRUE(bad) << paper;
        EXPECT_TRUE(bad->isEmpty()) << paper << " " << bad->join(u' ').toStdString();
    }
}

TEST_F(EstimateWorkbookTest, OpenpyxlReadsCellsMergesHeightsAndBreaks) {
    QString python = u"/usr/bin/python3"_s;
    if (!QFile::exists(python)) python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty()) GTEST_SKIP() << "no python3";
    tenLines(*est);
    write(layout(1));
    // Exit code 77 means that python runs but openpyxl is not installed; the test is then skipped,
    // not failed.
    const QString script = uR"(import sys
try:
    import openpyxl
except ImportError:
    sys.exit(77)
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print("B30", ws["B30"].value)
print("H30", ws["H30"].value)
print("J32", ws["J32"].value)
print("merged", "B30:D30" in [str(r) for r in ws.merged_cells.ranges])
print("height", ws.row_dimensions[33].height)
print("breaks", ",".join(str(b.id) for b in ws.row_breaks.brk))
)"_s;
    const auto r = run(python, {u"-c"_s, script, file()}, 60000);
    if (!r || r->first == 77) GTEST_SKIP() << "no openpyxl";
    ASSERT_EQ(r->first, 0) << r->second.toStdString();
    // A break is stored with the number of the row above it, so the pages that start at 32 and 62
    // appear as 31 and 61.
    EXPECT_EQ(r->second, u"B30 次　葉　繰　越\nH30 8000\nJ32 P. 2\nmerged True\nheight 30.75\n"
                         u"breaks 31,61\n"_s);
}

TEST_F(EstimateWorkbookTest, LibreOfficeConvertsTheWorkbookToPages) {
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (soffice.isEmpty() || pdftotext.isEmpty()) GTEST_SKIP() << "no soffice or pdftotext";
    company();
    tenLines(*est);
    write(layout(1));
    // LibreOffice gets a profile folder of its own, so a running instance or the user's settings
    // do not get in the way.
    QTemporaryDir profile;
    const auto r = run(soffice,
                       {u"-env:UserInstallation=file://"_s + profile.path(), u"--headless"_s,
                        u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, dir.path(), file()},
                       180000);
    // The program was found above, so a failed start is an error here and not a reason to skip.
    ASSERT_TRUE(r);
    ASSERT_EQ(r->first, 0) << r->second.toStdString();
    const auto text = run(pdftotext, {u"-layout"_s, dir.filePath(u"out.pdf"_s), u"-"_s}, 60000);
    ASSERT_TRUE(text);
    // Two pages, as the break cuts them, with the cover, the carry-over and the total.
    const QStringList pages = text->second.split(u'\f', Qt::SkipEmptyParts);
    // pdftotext ends each page with a form feed; the empty piece after the last one is dropped by
    // the split, so the count is that of the pages.
    ASSERT_EQ(pages.size(), 2) << text->second.toStdString();
    // Shown as 8,000, because LibreOffice applies the number format; the file itself holds 8000.
    EXPECT_TRUE(pages[0].contains(u"8,000"_s));
    EXPECT_TRUE(pages[1].trimmed().startsWith(u"P. 2"_s));
    EXPECT_TRUE(text->second.contains(u"御見積書"_s));
    EXPECT_TRUE(text->second.contains(u"北辰設備"_s));
    EXPECT_TRUE(text->second.contains(u"P. 2"_s));
    EXPECT_TRUE(text->second.contains(u"10,000"_s));
}

TEST_F(EstimateWorkbookTest, LibreOfficePrintsTheSeparateCoverOnAPageOfItsOwn) {
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (soffice.isEmpty() || pdftotext.isEmpty()) GTEST_SKIP() << "no soffice or pdftotext";
    company();
    tenLines(*est);
    // Layout 6 takes all 10 lines on its one detail page, which holds 20, so the cover and that
    // page make two.
    write(layout(6));
    QTemporaryDir profile;
    const auto r = run(soffice,
                       {u"-env:UserInstallation=file://"_s + profile.path(), u"--headless"_s,
                        u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, dir.path(), file()},
                       180000);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->first, 0) << r->second.toStdString();
    const auto text = run(pdftotext, {u"-layout"_s, dir.filePath(u"out.pdf"_s), u"-"_s}, 60000);
    ASSERT_TRUE(text);
    const QStringList pages = text->second.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2) << text->second.toStdString();
    EXPECT_TRUE(pages[0].contains(u"御見積書"_s));
    EXPECT_TRUE(pages[0].contains(u"北辰設備"_s));
    // No line may be on the cover's page; the detail page starts the numbering at 1.
    EXPECT_FALSE(pages[0].contains(u"品1"_s));
    EXPECT_TRUE(pages[1].trimmed().startsWith(u"P. 1"_s));
    EXPECT_TRUE(pages[1].contains(u"品10"_s));
    EXPECT_TRUE(pages[1].contains(u"10,000"_s));
}
