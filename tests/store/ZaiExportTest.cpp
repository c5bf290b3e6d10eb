// The material-summary and purchase-order exports: their settings files, and the text, CSV,
// HTML and workbook writers over a summary grid as the estimate window shows it.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <map>

#include "data/QETbl.h"
#include "excel/XlsBook.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "store/QEExpHat_Write.h"
#include "store/QEExpZai_Write.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/TestFiles.h"
#include "support/XlsxReader.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QStringList row(const std::map<int, QString>& cells) {
    QStringList r(22, QString());
    for (const auto& [c, text] : cells) r[c] = text;
    return r;
}

// A summary by item: a kind heading, two item rows, a kind subtotal and the totals row.
ZaiGridView grid() {
    ZaiGridView g;
    g.widths = {44, 273, 53, 52, 32,  62,  71, 63, 70, 61,  55,
                60, 60,  60, 97, 110, 107, 67, 63, 42, 148, 40};
    g.rows = {
        row({{0, u"100"_s}, {1, u"電気材料"_s}}),
        row({{0, u"1001"_s},       {1, u"ケーブル, \"VVF\" <2C>"_s},
             {2, u"1,234.5"_s},    {3, u"1,234.5"_s},
             {4, u"m,本"_s},       {5, u"1,200"_s},
             {6, u"1,481,400"_s},  {7, u"900"_s},
             {8, u"1,111,050"_s},  {9, u"370,350"_s},
             {10, u"25.0"_s},      {11, u"1,234.0000"_s},
             {12, u"1,300"_s},     {13, u"950"_s},
             {14, u"H-1&2"_s},     {15, u"E,1"_s},
             {16, u"E2"_s},        {17, u"1,500"_s},
             {18, u"1,851,750"_s}, {21, u"100"_s}}),
        // A lump-sum row: its cost quantity and cost are left empty by the grid.
        row({{0, u"1002"_s},
             {1, u"工事費"_s},
             {2, u"1"_s},
             {4, u"式"_s},
             {5, u"18,600"_s},
             {6, u"18,600"_s},
             {10, u"0.0"_s},
             {21, u"120"_s}}),
        row({{1, u"小　分　類  計"_s}, {6, u"1,500,000"_s}, {8, u"1,111,050"_s}}),
        row({{1, u"合　  　    計"_s}, {6, u"1,500,000"_s}, {8, u"1,111,050"_s}}),
    };
    return g;
}

ExpRows pick(const ExpRows& from, std::initializer_list<const char16_t*> keys) {
    ExpRows r;
    for (const char16_t* k : keys)
        for (const ExpRow& item : from)
            if (item.key == QStringView(k)) r.push_back(item);
    EXPECT_EQ(r.size(), keys.size());
    return r;
}

QStringList zaiKeysOf(const ExpRows& r) {
    QStringList k;
    for (const ExpRow& x : r) k << x.key;
    return k;
}

class ZaiExportTest : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        est = std::make_unique<EstimateFixture>(dbm());
        est->header({{u"fMisNo2"_s, u"M-12"_s}, {u"fKMei"_s, u"<倉庫>&新築"_s}});
    }
    QStringList zaiText(const ExportSettings& s) {
        LinesSink out;
        EXPECT_TRUE(TZaiExport(dbm(), u"FrmMis"_s, s, grid()).ExportText(out, s.kind));
        return out.lines;
    }
    QStringList hatText(const ExportSettings& s) {
        LinesSink out;
        TPurchaseOrderExport(dbm(), u"FrmMis"_s, s, grid()).ExportText(out, s.kind);
        return out.lines;
    }
    std::unique_ptr<EstimateFixture> est;
    QTemporaryDir dir;
};

}  // namespace

// ---- settings ----

TEST(ZaiExportLists, DetailItemsFollowTheGridColumns) {
    ASSERT_EQ(ZaiDetailItems().size(), 19u);
    EXPECT_EQ(ZaiHeaderItems().size(), 34u);
    EXPECT_EQ(ZaiDetailColumn(u"68"_s), 0);
    EXPECT_EQ(ZaiDetailColumn(u"25"_s), 14);
    EXPECT_EQ(ZaiDetailColumn(u"326"_s), 18);
    EXPECT_EQ(ZaiDetailColumn(u"fMei"_s), -1);
    EXPECT_EQ(HatHeaderItems().size(), 35u);
    EXPECT_EQ(HatLineItems().size(), 20u);
}

TEST(ZaiExportSettings, BothFilesRoundTripWithTheirOwnKeys) {
    QTemporaryDir dir;
    struct Case {
        const ExpRows& header;
        const ExpRows& lines;
    };
    const Case cases[] = {{ZaiHeaderItems(), ZaiDetailItems()}, {HatHeaderItems(), HatLineItems()}};
    for (const Case& c : cases) {
        const QString file = dir.filePath(u"settings.dat"_s);
        ExportSettings s;
        s.kind = 1;
        s.hyousi = false;
        s.header = {c.header[2], c.header[0]};
        s.lines = {c.lines[5], {u"名 \"称\",x"_s, c.lines[1].key}};
        WriteExportSettings(file, s);
        EXPECT_EQ(ReadExportSettings(file, {}, zaiKeysOf(c.header), zaiKeysOf(c.lines)), s);
        // The other export's keys are not this one's.
        const ExportSettings foreign =
            ReadExportSettings(file, {}, zaiKeysOf(c.header), zaiKeysOf(ExpHeaderItems()));
        EXPECT_TRUE(foreign.lines.empty());
    }
    const QString file = dir.filePath(u"ExpZai50.dat"_s);
    ExportSettings s = ZaiExportDefaults();
    s.lines = pick(ZaiDetailItems(), {u"26", u"30"});
    WriteExportSettings(file, s);
    EXPECT_TRUE(readAll(file).contains(toCp932(u"2003\r\n項目名,品名,金額\r\n,26,30\r\n"_s)));
}

TEST(ZaiExportSettings, TheFilesLieWhereTheirExportsLookForThem) {
    EXPECT_EQ(ExpHatFileName(), programFile(u"ExpHat30.dat"_s));
    EXPECT_EQ(ExpZaiFileName(), ExpMeiFileName().chopped(12) + u"ExpZai50.dat"_s);
}

// ---- material-summary writers ----

TEST_F(ZaiExportTest, TextReadsDisplayedNumbersBackAndLeavesEmptyCellsEmpty) {
    ExportSettings s;
    s.header = pick(ZaiHeaderItems(), {u"fMisNo2", u"fKMei"});
    s.lines = pick(ZaiDetailItems(), {u"68", u"26", u"27", u"45", u"28", u"30", u"49", u"50"});
    const QStringList lines = zaiText(s);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], u"M-12"_s);
    EXPECT_EQ(lines[1], u"<倉庫>&新築"_s);
    EXPECT_EQ(lines[2], u"100\t電気材料\t\t\t\t\t\t"_s);
    EXPECT_EQ(lines[3], u"1001\tケーブル, \"VVF\" <2C>\t1234.5\t1234.5\tm,本\t1481400\t25\t1234"_s);
    EXPECT_EQ(lines[4], u"1002\t工事費\t1\t\t式\t18600\t0\t"_s);  // empty stays empty
    EXPECT_EQ(lines[6], u"\t合　  　    計\t\t\t\t1500000\t\t"_s);
}

TEST_F(ZaiExportTest, CsvQuotesOutsideTextThroughTheOneWriter) {
    ExportSettings s;
    s.kind = kExpCsv;
    s.hyousi = false;
    s.lines = pick(ZaiDetailItems(), {u"68", u"26", u"28", u"177", u"29", u"47"});
    const QStringList lines = zaiText(s);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1], u"1001,\"ケーブル, \"\"VVF\"\" <2C>\",\"m,本\",\"E,1\",1200,1111050"_s);
    EXPECT_EQ(lines[2], u"1002,工事費,式,,18600,"_s);
}

TEST_F(ZaiExportTest, NetAmountFollowsTheTaxProcessing) {
    struct Case {
        const char16_t* zSyori;
        double kin, zei, souKin;
        const char16_t *text, *html;
        double xls;  // 0: an empty cell
    };
    const Case cases[] = {
        {u"1", 10000, 0, 0, u"10000", u"10,000", 10000},
        {u"2", 11000, 1000, 0, u"10000", u"10,000", 10000},
        // Prices with tax: the net comes out of the gross, not out of fKin - fZei.
        {u"3", 10000, 0, 11000, u"10000", u"10,000", 10000},
        {u"1", 0, 0, 0, u"0", u"0", 0},
    };
    ExportSettings s;
    s.header = pick(ZaiHeaderItems(), {u"fKin"});
    for (const Case& c : cases) {
        est->header({{u"fZSyori"_s, QString::fromUtf16(c.zSyori)},
                     {u"fZRitsu"_s, 10},
                     {u"fZHasu"_s, u"1"_s},
                     {u"fKin"_s, c.kin},
                     {u"fZei"_s, c.zei},
                     {u"fSouKin"_s, c.souKin}});
        const QString label = QString::fromUtf16(c.zSyori) + u' ' + QString::number(c.kin);
        TZaiExport e(dbm(), u"FrmMis"_s, s, {});
        LinesSink text, html;
        e.ExportText(text, kExpText);
        EXPECT_EQ(text.lines, QStringList{QString::fromUtf16(c.text)}) << label.toStdString();
        e.ExportHtml(html);
        EXPECT_TRUE(html.lines.contains(u"<tr><th>税抜金額</th><td>"_s +
                                        QString::fromUtf16(c.html) + u"</td></tr>"_s))
            << label.toStdString();
        xls::Book book;
        e.ExportXls(book);
        const xls::CellValue* v = book.SheetAt(0).Value(0, 1);
        if (c.xls == 0)
            EXPECT_TRUE(!v || std::holds_alternative<std::monostate>(*v)) << label.toStdString();
        else
            EXPECT_EQ(std::get<double>(*v), c.xls) << label.toStdString();
    }
}

TEST_F(ZaiExportTest, HtmlEscapesEveryTextAndShowsCellsAsDisplayed) {
    ExportSettings s;
    s.kind = kExpHtml;
    s.header = pick(ZaiHeaderItems(), {u"fKMei", u"fHasu"});
    s.lines = pick(ZaiDetailItems(), {u"68", u"26", u"45", u"25"});
    TZaiExport e(dbm(), u"FrmMis"_s, s, grid(), {{u"fHasu"_s, u"切捨て<1>"_s}}, u"001 A&B"_s);
    LinesSink out;
    ASSERT_TRUE(e.ExportHtml(out));
    const QString page = out.lines.join(u'\n');
    EXPECT_TRUE(out.lines[0].contains(u"<title>&lt;倉庫&gt;&amp;新築</title>"_s));
    EXPECT_TRUE(page.contains(u"<tr><th>端数</th><td>切捨て&lt;1&gt;</td></tr>"_s));
    EXPECT_TRUE(page.contains(u"001 A&amp;B<br>"_s));
    EXPECT_TRUE(page.contains(
        u"<tr><th width=44>品ｺｰﾄﾞ</th><th width=273>品名</th><th width=52>原価数量</th>"
        u"<th width=97>品番</th></tr>"_s));
    EXPECT_TRUE(page.contains(
        u"<tr><td ALIGN=right width=44>1001</td>"
        u"<td ALIGN=left width=273>ケーブル, &quot;VVF&quot; &lt;2C&gt;</td>"
        u"<td ALIGN=right width=52>1,234.5</td><td ALIGN=left width=97>H-1&amp;2</td></tr>"_s));
    EXPECT_TRUE(page.contains(u"<td ALIGN=right width=52> </td>"_s));  // an empty cell
    EXPECT_FALSE(page.contains(u"<2C>"_s));
    EXPECT_EQ(out.lines.last(), u"</body></html>"_s);
}

TEST_F(ZaiExportTest, WorkbookKeepsNumbersAsShownAndTextsAsText) {
    ExportSettings s;
    s.kind = kExpXls;
    s.header = pick(ZaiHeaderItems(), {u"fKMei", u"fTeiKin"});
    s.lines = pick(ZaiDetailItems(), {u"68", u"26", u"27", u"28", u"49", u"50", u"177"});
    const QString file = dir.filePath(u"zai.xlsx"_s);
    ASSERT_TRUE(TZaiExport(dbm(), u"FrmMis"_s, s, grid()).ExportFile(file));
    const auto book = ReadXlsx(file);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->size(), 2u);
    const XlsxSheet& h = (*book)[0];
    EXPECT_EQ(h.name, u"件名"_s);
    EXPECT_EQ(h.at(0, 1)->text, u"<倉庫>&新築"_s);
    EXPECT_FALSE(h.at(1, 1));  // a list price of 0 is an empty cell
    const XlsxSheet& d = (*book)[1];
    EXPECT_EQ(d.name, u"材料集計"_s);
    EXPECT_EQ(d.at(0, 1)->text, u"品名"_s);
    EXPECT_EQ(d.at(2, 0)->text, u"1001"_s);
    EXPECT_EQ(d.at(2, 1)->text, u"ケーブル, \"VVF\" <2C>"_s);
    EXPECT_DOUBLE_EQ(d.at(2, 2)->number, 1234.5);
    EXPECT_EQ(d.at(2, 2)->numberFormat, u"#,##0.0"_s);
    EXPECT_EQ(d.at(2, 3)->text, u"m,本"_s);
    EXPECT_EQ(d.at(2, 4)->numberFormat, u"0.0"_s);
    EXPECT_EQ(d.at(2, 5)->numberFormat, u"#,##0.0000"_s);
    EXPECT_EQ(d.at(2, 6)->text, u"E,1"_s);
    EXPECT_FALSE(d.at(1, 2));  // the heading row has no quantity
    EXPECT_EQ(d.at(5, 1)->text, u"合　  　    計"_s);
    EXPECT_NEAR(d.columnWidths.at(1), 273 / 8 + 1 + 0.7109375, 0.01);
}

TEST_F(ZaiExportTest, WithoutTheCoverTheOnlySheetIsTheDetail) {
    ExportSettings s;
    s.kind = kExpXls;
    s.hyousi = false;
    s.header = ZaiHeaderItems();
    s.lines = pick(ZaiDetailItems(), {u"30"});
    xls::Book book;
    ASSERT_TRUE(TZaiExport(dbm(), u"FrmMis"_s, s, grid()).ExportXls(book));
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.SheetAt(0).Name(), u"明細1"_s);
    EXPECT_EQ(std::get<QString>(*book.SheetAt(0).Value(0, 0)), u"金額"_s);
}

TEST_F(ZaiExportTest, AMissingHeaderIsReportedAndWritesNothing) {
    MessageScript messages;
    const QString file = dir.filePath(u"a.txt"_s);
    writeFile(file, "old\r\n");
    ExportSettings s = ZaiExportDefaults();
    EXPECT_FALSE(TZaiExport(dbm(), u"NoSuch"_s, s, grid()).ExportFile(file));
    EXPECT_EQ(messages.texts(), QStringList{u"ファイルの出力に失敗しました。"_s});
    EXPECT_EQ(readAll(file), QByteArray("old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"a.txt"_s});
    EXPECT_FALSE(TZaiExport(dbm(), u"NoSuch"_s, s, grid()).MailBody());
}

// ---- purchase-order writers ----

TEST_F(ZaiExportTest, PurchaseOrderTakesItsTotalsFromTheLastRowAndNeverWritesIt) {
    AppendRow(dbm().TblHsy, {{u"fCD"_s, 100}, {u"fMei"_s, u"電気材料"_s}});
    AppendRow(dbm().TblSya,
              {{u"fCD"_s, 2}, {u"fMei1"_s, u"山田電設"_s}, {u"fURL"_s, u"http://x"_s}});
    est->header({{u"fSyaCD"_s, 2}});
    ExportSettings s;
    s.header = pick(HatHeaderItems(), {u"145", u"321", u"1", u"14", u"44", u"3"});
    s.lines = pick(HatLineItems(), {u"24", u"67", u"128", u"68", u"26", u"27", u"45", u"30"});
    struct Case {
        int kind;
        QStringList expected;
    };
    const Case cases[] = {
        {kExpText,
         {u"山田電設"_s, u"http://x"_s, u"M-12"_s, u"1,500,000"_s, u"1,111,050"_s, u"年月日"_s,
          u"1\t100\t電気材料\t1001\tケーブル, \"VVF\" <2C>\t1,234.5\t1,234.5\t1,481,400"_s,
          u"2\t120\t\t1002\t工事費\t1\t\t18,600"_s}},
        {kExpCsv,
         {u"山田電設"_s, u"http://x"_s, u"M-12"_s, u"1500000"_s, u"1111050"_s, u"年月日"_s,
          u"1,100,電気材料,1001,\"ケーブル, \"\"VVF\"\" <2C>\",1234.5,1234.5,1481400"_s,
          u"2,120,,1002,工事費,1,0,18600"_s}},
    };
    for (const Case& c : cases) {
        s.kind = c.kind;
        EXPECT_EQ(hatText(s), c.expected) << c.kind;
    }
    // The check box is honoured: no header block without it.
    s.hyousi = false;
    s.kind = kExpText;
    EXPECT_EQ(hatText(s).size(), 2);
}

TEST_F(ZaiExportTest, PurchaseOrderPageIsEscapedWithItsOwnCellWidths) {
    ExportSettings s;
    s.kind = kExpHtml;
    s.header = pick(HatHeaderItems(), {u"15", u"14"});
    s.lines = pick(HatLineItems(), {u"24", u"26", u"25", u"29"});
    const QString file = dir.filePath(u"order"_s);
    TPurchaseOrderExport(dbm(), u"FrmMis"_s, s, grid()).ExportFile(file);
    const QString page = fromCp932(readAll(file));
    EXPECT_TRUE(page.contains(u"<title>&lt;倉庫&gt;&amp;新築</title>"_s));
    EXPECT_TRUE(page.contains(u"<tr><th>見積金額</th><td>1,500,000</td></tr>\r\n"_s));
    EXPECT_TRUE(
        page.contains(u"<tr><th width=30>行番号</th><th width=300>品名</th>"
                      u"<th width=120>品番</th><th width=80>単価</th></tr>"_s));
    EXPECT_TRUE(
        page.contains(u"<tr><td ALIGN=right width=30>1</td>"
                      u"<td ALIGN=left width=300>ケーブル, &quot;VVF&quot; &lt;2C&gt;</td>"
                      u"<td ALIGN=left width=120>H-1&amp;2</td>"
                      u"<td ALIGN=right width=80>1,200</td></tr>"_s));
    EXPECT_EQ(page.count(u"<tr><td"_s), 2);  // headings, subtotals and totals are no lines
    EXPECT_TRUE(page.endsWith(u"</table></body></html>\r\n"_s));
}
