// The estimate export: its item lists and settings file, and the text, CSV, HTML and workbook
// writers over estimates built in the work tables.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "data/QETbl.h"
#include "excel/XlsBook.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "store/QEExp_Lists.h"
#include "store/QEExp_Write.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/TestFiles.h"
#include "support/XlsxReader.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds line columns with the labels LineFieldLabel gives. Keys are not checked against
// ExpLineColumns(), so a mistyped key passes through to the export.
ExpRows rows(std::initializer_list<const char16_t*> keys) {
    ExpRows r;
    for (const char16_t* k : keys)
        r.push_back({LineFieldLabel(QString::fromUtf16(k)), QString::fromUtf16(k)});
    return r;
}

// Picks header items in the order of `keys`, not in the order of ExpHeaderItems(). An unknown key
// is dropped silently and leaves the result shorter.
ExpRows headerRows(std::initializer_list<const char16_t*> keys) {
    ExpRows r;
    for (const char16_t* k : keys)
        for (const ExpRow& h : ExpHeaderItems())
            if (h.key == QStringView(k)) r.push_back(h);
    return r;
}

QStringList keysOf(const ExpRows& r) {
    QStringList k;
    for (const ExpRow& x : r) k << x.key;
    return k;
}

class EstimateExportTest : public DataModuleTest {
  protected:
    // Runs one text export into memory with a new TEstimateExport each time, so a test can change
    // the estimate between calls and see the new state.
    QStringList text(const ExportSettings& s) {
        TEstimateExport e(dbm(), u"FrmMis"_s, s);
        LinesSink out;
        e.ExportText(out, s.kind);
        return out.lines;
    }
    QTemporaryDir dir;
};

}  // namespace

// ---- lists and settings ----

TEST(ExportLists, OfferEveryLineFieldButTheInternalOnesWithTheSupplierName) {
    const QStringList keys = keysOf(ExpLineColumns());
    EXPECT_EQ(keys.first(), u"fKouNo"_s);
    // The supplier name is offered directly after the supplier code it is looked up from.
    EXPECT_EQ(keys.indexOf(u"fHatMei"_s), keys.indexOf(u"fHatCD"_s) + 1);
    for (const char16_t* k : {u"fMisNo", u"fSHin", u"fHikCD", u"fKake1", u"fTanStr", u"fKinStr",
                              u"fImage", u"fRouTan", u"fRouGen", u"fHinSu"})
        EXPECT_FALSE(keys.contains(QString::fromUtf16(k))) << QString::fromUtf16(k).toStdString();
    EXPECT_EQ(ExpHeaderItems().size(), 39u);
}

TEST(ExportLists, DefaultLinesFollowTheGridWithoutItemNumberOrUnstoredFields) {
    // Of these six, fKouNo and fFSiki1 must drop out, and the other four keep the grid's order.
    // fHatMei stays although it is a looked-up name.
    std::vector<GridColumnState> grid;
    for (const char16_t* f : {u"fKouNo", u"fGyoNo", u"fMei", u"fFSiki1", u"fHatMei", u"fKin"})
        grid.push_back({QString::fromUtf16(f)});
    const ExpRows d = ExpDefaultLines(grid);
    EXPECT_EQ(keysOf(d), (QStringList{u"fGyoNo"_s, u"fMei"_s, u"fHatMei"_s, u"fKin"_s}));
    EXPECT_EQ(d[1].title, u"名称"_s);
}

TEST(ExportSettingsFile, WritesTheSectionsAndReadsThemBack) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"ExpMei50.dat"_s);
    ExportSettings s;
    s.kind = 2;
    s.hyousi = false;
    // The two headings and the two line titles below differ in what they need: a title with
    // spaces, a comma or quotes is quoted in the file, with inner quotes doubled, while plain ones
    // stay bare.
    s.header = headerRows({u"fMisNo2", u"fKMei"});
    s.lines = {{u"金  額"_s, u"fKin"_s}, {u"名,\"称\""_s, u"fMei"_s}};
    WriteExportSettings(file, s);
    // The first line is kind and cover flag, here 2 and 0. A section starts with its number, 1 for
    // header and 2 for lines, and three digits for the column count including the leading label
    // column: two items give 1003 and 2003. Below come a row of titles and a row of keys whose
    // first cell is empty. The bytes are in code page 932.
    EXPECT_EQ(readAll(file),
              toCp932(u"2,0\r\n1003\r\n項目名,見積No.,工事名\r\n,fMisNo2,fKMei\r\n"
                      u"2003\r\n項目名,\"金  額\",\"名,\"\"称\"\"\"\r\n,fKin,fMei\r\n"_s));
    const QStringList headerKeys = keysOf(ExpHeaderItems());
    const QStringList lineKeys = keysOf(ExpLineColumns());
    // The defaults passed in are blank, so the kind, titles and keys that match `s` can have come
    // just from the file.
    EXPECT_EQ(ReadExportSettings(file, ExportSettings{}, headerKeys, lineKeys), s);
}

TEST(ExportSettingsFile, EmptyListsRoundTripAsTheDefaultsAndThePlaceholder) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"ExpMei50.dat"_s);
    ExportSettings s;
    WriteExportSettings(file, s);
    // An empty header list writes no section at all, whereas an empty line list writes 2002: the
    // label column and one blank placeholder. That difference decides what is read back.
    EXPECT_EQ(readAll(file), "0,1\r\n2002\r\n" + toCp932(u"項目名,\r\n,\r\n"_s));
    ExportSettings defaults;
    defaults.header = ExpHeaderItems();
    defaults.lines = rows({u"fMei"});
    const ExportSettings back =
        ReadExportSettings(file, defaults, keysOf(ExpHeaderItems()), keysOf(ExpLineColumns()));
    EXPECT_EQ(back.header.size(), 39u);  // no header section: the defaults are back
    // The placeholder section was found, so the list is empty by choice and the fMei default must
    // not return.
    EXPECT_TRUE(back.lines.empty());
}

TEST(ExportSettingsFile, DamagedFilesReadAsTheDefaultsAndUnknownKeysAreDropped) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"ExpMei50.dat"_s);
    ExportSettings defaults;
    // A kind and lists unlike those of a new ExportSettings make sure that a damaged file returns
    // these defaults and not just a blank object.
    defaults.kind = 1;
    defaults.header = headerRows({u"fKMei"});
    defaults.lines = rows({u"fMei"});
    const QStringList hk = keysOf(ExpHeaderItems()), lk = keysOf(ExpLineColumns());
    struct Case {
        const char* bytes;
        bool isDefault;
    };
    // A kind that is no number, a section line with letters in it and a section with no rows
    // behind it each discard the whole file. A kind that is merely out of range does not: 9 is
    // brought down to 3 and the cover flag 0 is still used.
    const Case cases[] = {
        {"x,1\r\n", true},
        {"0,1\r\n1abc\r\n", true},
        {"0,1\r\n2001\r\n", true},
        {"9,0\r\n", false},
    };
    for (const Case& c : cases) {
        writeFile(file, c.bytes);
        const ExportSettings r = ReadExportSettings(file, defaults, hk, lk);
        EXPECT_EQ(r == defaults, c.isDefault) << c.bytes;
    }
    writeFile(file, "9,0\r\n");
    EXPECT_EQ(ReadExportSettings(file, defaults, hk, lk).kind, 3);
    // The count 4 covers the label cell and three keys. The middle key is not in `lk` and is
    // dropped, and the repeated fMei is kept once, so one column is left.
    writeFile(file, "0,1\r\n2004\r\na,b,c,d\r\n,fMei,fMisNo;drop table,fMei\r\n");
    EXPECT_EQ(keysOf(ReadExportSettings(file, defaults, hk, lk).lines), QStringList{u"fMei"_s});
}

TEST(ExportFileName, GetsTheKindsExtensionOnlyWhenItHasNone) {
    struct Case {
        const char16_t* chosen;
        int kind;
        const char16_t* out;
    };
    // An extension already present stays even when it does not fit the kind, as with a.txt for
    // kind 1. The exception is .xls in either case for kind 3, which becomes .xlsx. A dot in a
    // folder name, as in b.c, does not count as an extension.
    const Case cases[] = {
        {u"/t/a", 0, u"/t/a.txt"},      {u"/t/a", 1, u"/t/a.csv"},
        {u"/t/a", 2, u"/t/a.htm"},      {u"/t/a", 3, u"/t/a.xlsx"},
        {u"/t/a.txt", 1, u"/t/a.txt"},  {u"/t/a.xls", 3, u"/t/a.xlsx"},
        {u"/t/a.XLS", 3, u"/t/a.xlsx"}, {u"/t/b.c/a", 0, u"/t/b.c/a.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportTargetName(QString::fromUtf16(c.chosen), c.kind), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.chosen).toStdString();
}

// ---- writers ----

TEST_F(EstimateExportTest, HeaderAmountsFollowTheTaxProcessing) {
    struct Case {
        const char16_t* zSyori;
        const char16_t* zHasu;
        double kin, zei, souKin;
        const char16_t *net, *tax, *gross;
    };
    // In the first row tax is added to the amount: 10001 gives a tax of 1000 and a gross of 11001.
    // In the second the amount contains the tax, so net is 110000 - 10000 = 100000. In the third
    // the gross comes from fSouKin, and the tax of 10000 is the gap to the amount.
    const Case cases[] = {
        {u"1", u"2", 10001, 0, 0, u"10001", u"1000", u"11001"},
        {u"2", u"1", 110000, 10000, 0, u"100000", u"10000", u"110000"},
        {u"3", u"1", 100000, 0, 110000, u"100000", u"10000", u"110000"},
    };
    EstimateFixture est(dbm());
    ExportSettings s;
    // With no line columns set, the output is just these three values: net, tax and gross.
    s.header = headerRows({u"fKin", u"fZei", u"fGenka"});
    for (const Case& c : cases) {
        est.header({{u"fZSyori"_s, QString::fromUtf16(c.zSyori)},
                    {u"fZHasu"_s, QString::fromUtf16(c.zHasu)},
                    {u"fKin"_s, c.kin},
                    {u"fZei"_s, c.zei},
                    {u"fSouKin"_s, c.souKin}});
        EXPECT_EQ(text(s), (QStringList{QString::fromUtf16(c.net), QString::fromUtf16(c.tax),
                                        QString::fromUtf16(c.gross)}))
            << QString::fromUtf16(c.zSyori).toStdString();
    }
}

TEST_F(EstimateExportTest, CsvQuotesThroughTheOneWriterAndLinkLinesShowZeros) {
    EstimateFixture est(dbm());
    est.header().item(1, 0);
    // The supplier row must be in TblHat before the export, which turns code 7 of the first line
    // into this name.
    AppendRow(dbm().TblHat, {{u"fCD"_s, 7}, {u"fMei"_s, u"山田,鈴木商会"_s}});
    est.amountLine(0, u"1234.5"_s, {},
                   {{u"fMei"_s, u"A,\"B\""_s}, {u"fMSu"_s, u"2.5"_s}, {u"fHatCD"_s, 7}});
    // These values are deliberately not zero: on a link line the rate, master and total fields
    // must come out as 0 whatever is stored, while on the amount lines they stay empty.
    est.linkLine(0, 1, u"1"_s, {},
                 {{u"fMei"_s, u"子"_s},
                  {u"fKake"_s, 1.5},
                  {u"fMasTan"_s, 9},
                  {u"fMasGen"_s, 9},
                  {u"fMKake1"_s, 2},
                  {u"fMKake2"_s, 2},
                  {u"fRitsu1"_s, 5},
                  {u"fSouTan"_s, 9},
                  {u"fSouKin"_s, 9}});
    // The subtotal leaves no row in the result, which has two rows for item 0 and one for item 1.
    est.subtotal(0, 1, 2);
    est.amountLine(1, u"10"_s);
    ExportSettings s;
    s.kind = kExpCsv;
    s.hyousi = false;
    s.lines = rows({u"fMei", u"fMSu", u"fHatMei", u"fKake", u"fMasTan", u"fMasGen", u"fMKake1",
                    u"fMKake2", u"fRitsu1", u"fSouTan", u"fSouKin", u"fKin"});
    const QString file = dir.filePath(u"a.csv"_s);
    TEstimateExport(dbm(), u"FrmMis"_s, s).ExportFile(file);
    // Just cells with a comma or quotes are quoted, so the second row starts with a bare name. It
    // has eight zeros from fKake to fSouKin and an empty fKin. No title row is written.
    EXPECT_EQ(readAll(file), toCp932(u"\"A,\"\"B\"\"\",2.5,\"山田,鈴木商会\",,,,,,,,,1234.5\r\n"
                                     u"子,1,,0,0,0,0,0,0,0,0,\r\n"
                                     u",1,,,,,,,,,,10\r\n"_s));
}

TEST_F(EstimateExportTest, TextSeparatesWithTabsAndWritesTheHeaderItemsFirst) {
    EstimateFixture est(dbm());
    // The tab inside the name would read as a column separator, so it comes out as a space.
    est.header({{u"fKMei"_s, u"見本\t工事"_s}, {u"fMisNo2"_s, u"M-1"_s}});
    est.amountLine(0, u"100"_s, {}, {{u"fMei"_s, u"a,b"_s}});
    est.comment(0, u"注記"_s);
    ExportSettings s;
    s.header = headerRows({u"fMisNo2", u"fKMei", u"fHasu"});
    s.lines = rows({u"fMei", u"fKin"});
    // The text for fHasu is handed in by the caller through CoverTexts rather than set in the
    // estimate.
    TEstimateExport e(dbm(), u"FrmMis"_s, s, CoverTexts{{u"fHasu"_s, u"四捨五入"_s}});
    LinesSink out;
    e.ExportText(out, kExpText);
    // Header values come one to a line in the order of `s.header`, without their titles. The
    // comment line is left out, and the comma in "a,b" needs no quotes because tabs separate the
    // cells.
    EXPECT_EQ(out.lines, (QStringList{u"M-1"_s, u"見本 工事"_s, u"四捨五入"_s, u"a,b\t100"_s}));
}

TEST_F(EstimateExportTest, HtmlEscapesDataAndDeclaresItsCharset) {
    EstimateFixture est(dbm());
    est.header({{u"fKMei"_s, u"<script>"_s}});
    est.item(1, 0);
    // This name appears twice on the page, in its table cell and in the heading of item 1, and
    // both places must escape it.
    est.linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"<b>&"_s}});
    est.amountLine(1, u"1234567"_s, {}, {{u"fMSu"_s, u"2.5"_s}, {u"fMTan"_s, u"1234.56"_s}});
    est.comment(1, u"注記"_s);
    ExportSettings s;
    s.kind = kExpHtml;
    s.header = headerRows({u"fKMei", u"fGenka"});
    s.lines = rows({u"fMei", u"fMSu", u"fMTan", u"fKin"});
    TEstimateExport e(dbm(), u"FrmMis"_s, s);
    LinesSink out;
    e.ExportHtml(out);
    const QString page = out.lines.join(u'\n');
    // The whole head is a single output line, which is why charset and title are both looked for
    // in the first one.
    EXPECT_TRUE(out.lines[0].contains(u"charset=Shift_JIS"_s));
    EXPECT_TRUE(out.lines[0].contains(u"<title>&lt;script&gt;</title>"_s));
    EXPECT_FALSE(page.contains(u"<script>"_s));
    EXPECT_TRUE(page.contains(u"<tr><th>工事名</th><td>&lt;script&gt;</td></tr>"_s));
    EXPECT_TRUE(page.contains(u"<td ALIGN=left width=300>&lt;b&gt;&amp;</td>"_s));
    EXPECT_TRUE(page.contains(u"1 &lt;b&gt;&amp;<br>"_s));
    EXPECT_TRUE(page.contains(u"<td ALIGN=right width=60>2.5</td>"_s));
    // The price 1234.56 is rounded to one decimal and grouped, giving 1,234.6; the quantity 2.5
    // and the whole amount get no extra digits.
    EXPECT_TRUE(page.contains(u"<td ALIGN=right width=80>1,234.6</td>"_s));
    EXPECT_TRUE(page.contains(u"<td ALIGN=right width=80>1,234,567</td>"_s));
    EXPECT_TRUE(page.contains(u"注記"_s));  // comment lines belong to the page
    EXPECT_EQ(out.lines.last(), u"</body></html>"_s);
}

TEST_F(EstimateExportTest, AFailureHalfWayLeavesTheOldFileByteIdentical) {
    EstimateFixture est(dbm());
    est.header();
    for (int i = 0; i < 20; ++i) est.amountLine(0, QString::number(i));
    const QString file = dir.filePath(u"a.txt"_s);
    writeFile(file, "the old export\r\n");
    // Stands in for a disk that fills up: nine lines go through and the tenth throws, well before
    // the 20 amount lines are done.
    struct Failing : SafeTextFile {
        using SafeTextFile::SafeTextFile;
        int n = 0;
        void AddLine(const QString& l) override {
            if (++n == 10) throw AppError(u"disk full"_s);
            SafeTextFile::AddLine(l);
        }
    };
    ExportSettings s;
    s.hyousi = false;
    s.lines = rows({u"fKin"});
    // The file object lives inside the throwing block, so its destructor has run before the folder
    // is checked. Commit() is never reached, and until then the target keeps its old content.
    EXPECT_THROW(
        {
            Failing f(file);
            TEstimateExport(dbm(), u"FrmMis"_s, s).ExportText(f, kExpText);
            f.Commit();
        },
        AppError);
    EXPECT_EQ(readAll(file), QByteArray("the old export\r\n"));
    // The listing proves that no partly written helper file stays behind next to the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"a.txt"_s});
    // The data module's tables are put back.
    EXPECT_FALSE(dbm().TblHat.Active());
}

TEST_F(EstimateExportTest, WorkbookReadsBackWithTheSameCells) {
    EstimateFixture est(dbm());
    est.header({{u"fKMei"_s, u"見本"_s}, {u"fKin"_s, 10001}, {u"fZHasu"_s, u"2"_s}});
    // Item 1 hangs below item 0 through the link line, and each of the two gets a sheet of its own
    // after the header sheet.
    est.item(1, 0);
    est.linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"子"_s}, {u"fKake"_s, 3}});
    est.tax(0, 1, 1);
    // The amount is overridden, so price and amount differ and a swap of the two columns would
    // show. The quantity ".25" has no leading zero and must still become a number.
    est.amountLine(1, u"1234.5"_s, {},
                   {{u"fMSu"_s, u".25"_s}, {u"fKin"_s, u"1234567"_s}, {u"fMei"_s, u"材"_s}});
    est.amountLine(1, u"0"_s, {}, {{u"fMSu"_s, u"3"_s}, {u"fKin"_s, u"0"_s}});
    ExportSettings s;
    s.kind = kExpXls;
    s.header = headerRows({u"fKMei", u"fGenka", u"fZei"});
    s.lines = rows({u"fMei", u"fMSu", u"fMTan", u"fKin", u"fKake"});
    const QString file = dir.filePath(u"a.xlsx"_s);
    TEstimateExport(dbm(), u"FrmMis"_s, s).ExportFile(file);

    const auto book = ReadXlsx(file);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->size(), 3u);
    const XlsxSheet& h = (*book)[0];
    EXPECT_EQ(h.name, u"件名"_s);
    EXPECT_EQ(h.at(0, 0)->text, u"工事名"_s);
    EXPECT_EQ(h.at(0, 1)->text, u"見本"_s);
    // The amounts are real numbers, not text: 10001 plus the tax of 1000 gives 11001, and the
    // separators come from the cell format.
    EXPECT_EQ(h.at(1, 1)->number, 11001);
    EXPECT_EQ(h.at(1, 1)->numberFormat, u"#,###"_s);
    EXPECT_EQ(h.at(2, 1)->number, 1000);

    const XlsxSheet& m1 = (*book)[1];
    EXPECT_EQ(m1.name, u"明細1"_s);
    // Row 0 of an item sheet holds the column titles, so the data starts in row 1.
    EXPECT_EQ(m1.at(0, 0)->text, u"名称"_s);
    EXPECT_EQ(m1.at(1, 0)->text, u"子"_s);
    // The stored rate of 3 is replaced by 0, as in the CSV export.
    EXPECT_EQ(m1.at(1, 4)->number, 0);  // link line
    EXPECT_FALSE(m1.at(2, 0));          // the tax row is not exported
    const XlsxSheet& m2 = (*book)[2];
    EXPECT_EQ(m2.name, u"明細2"_s);
    EXPECT_DOUBLE_EQ(m2.at(1, 1)->number, 0.25);
    // The format has as many decimal places as the value needs: two for 0.25, one for 1234.5 and
    // none for a whole number.
    EXPECT_EQ(m2.at(1, 1)->numberFormat, u"#,###.##"_s);
    EXPECT_DOUBLE_EQ(m2.at(1, 2)->number, 1234.5);
    EXPECT_EQ(m2.at(1, 2)->numberFormat, u"#,###.#"_s);
    EXPECT_EQ(m2.at(1, 3)->number, 1234567);
    EXPECT_EQ(m2.at(1, 3)->numberFormat, u"#,###"_s);
    EXPECT_EQ(m2.at(2, 1)->numberFormat, u"#,###"_s);  // 3: no bare point
    EXPECT_EQ(m2.at(2, 3)->number, 0);                 // shown empty by its format
    // Widths pass through the file as decimal text, so they are compared with a small tolerance.
    EXPECT_NEAR(m2.columnWidths.at(0), 40.7109375, 0.01);
}

TEST_F(EstimateExportTest, WorkbookWithoutHeaderSheetStartsWithTheFirstItem) {
    EstimateFixture est(dbm());
    est.header();
    est.amountLine(0, u"5"_s);
    ExportSettings s;
    s.kind = kExpXls;
    s.hyousi = false;
    // The header list is full on purpose: with `hyousi` off it must be ignored, and no empty
    // header sheet may take the first place.
    s.header = ExpHeaderItems();
    s.lines = rows({u"fKin"});
    xls::Book book;
    // ExportXls fills a book in memory, so this test reads the cells directly and writes no file.
    TEstimateExport(dbm(), u"FrmMis"_s, s).ExportXls(book);
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.SheetAt(0).Name(), u"明細1"_s);
    // std::get throws when the cell holds another type, so this also checks that the amount was
    // stored as a number.
    EXPECT_EQ(std::get<double>(*book.SheetAt(0).Value(1, 0)), 5);
}
