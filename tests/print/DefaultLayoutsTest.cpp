// The program's own layouts: the writer gives back the bytes it read, every design loads and
// prints its values where the design puts them, and the installation leaves a user's files and
// slots alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "data/QETbl.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeTextFile.h"
#include "print/DefaultLayouts.h"
#include "print/PrintRun.h"
#include "print/ReportFileWriter.h"
#include "print/ReportSlots.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/LayoutFixture.h"
#include "support/MessageScript.h"
#include "support/PdfWords.h"
#include "support/QtPrint.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, so a missing layout shows up as a failed comparison
// of bytes.
QByteArray savedBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every record kind of the 225-byte format with a value in each field the reader reads, laid
// out at the format's offsets independently of the writer.
QByteArray everyKind() {
    // Each add starts a record of 225 bytes, and the chained calls set values at byte offsets
    // within it. Offsets that are not set must also come back unchanged, so the comparison covers
    // the gaps between the fields too.
    LayoutFile f(kProRecordSize);
    f.add(0).u16(1, 800).u8(3, '3').u16(4, 10).u16(6, 2100).u16(8, 2970).u16(10, 150)
        .u16(12, 120).u16(14, 100).u16(16, 90).u16(18, 500).u16(20, 300).u16(22, 80)
        .u16(24, 70).u16(26, 75).u16(28, 70).u16(30, 150).u16(32, 140).u8(34, 1).u16(35, 0)
        .u16(37, 30).u16(41, 2).u16(43, 1).u16(45, 2).u8(48, 1).u8(49, 1).u8(50, 1)
        .u8(51, 1).u8(52, 1).u8(53, 1).text(54, 30, u"次頁へ"_s).text(84, 30, u"合計"_s)
        .text(114, 30, u"前頁より"_s).u8(180, '2').text(181, 12, u"内訳書"_s).u8(193, 1)
        .u8(194, 1).u8(195, 1).u8(196, 1).u8(197, 1).u8(198, 2).u8(199, '.');
    // Three texts of 64 bytes at 1, 65 and 129 and one of 32 at 193 end at byte 225, so this
    // record is used up to its last byte and a text written one byte too long would spill over.
    f.add(1).text(1, 64, u"御見積書"_s).text(65, 64, u"B"_s).text(129, 64, u"C"_s)
        .text(193, 32, u"〃"_s);
    f.add(2).text(1, 64, u"御請求書"_s);
    // A record stores its entries field by field, not entry by entry: all the byte values of one
    // field, then all of the next. With seven places, entry i lies at the field's start plus i for
    // bytes, plus 2 * i for 16-bit and plus 4 * i for 32-bit values. Two of the seven are filled,
    // so the empty places are tested as well.
    auto& shapes = f.add(4);
    for (int i = 0; i < 2; ++i)
        shapes.u8(1 + i, 1 + i).u8(8 + i, 2).u16(15 + 2 * i, 10 + i).u16(29 + 2 * i, 20)
            .u16(43 + 2 * i, 300).u16(57 + 2 * i, 40).i32(71 + 4 * i, 0xEEEEEE).u8(99 + i, 1)
            .i32(106 + 4 * i, 0xFF).u8(134 + i, 2).u8(141 + i, 3).u8(148 + i, 3)
            .u16(155 + 2 * i, 7);
    // Four places per record here. The first is filled in full and the second in part, with its
    // text 32 bytes further on at 73.
    f.add(5).u8(1, 1).u8(5, 1).u16(9, 5).u16(17, 6).u16(25, 70).u16(33, 80)
        .text(41, 32, u"0001"_s).u8(169, 1).u8(173, 1).u16(177, 3).u8(185, 1)
        .u8(2, 2).u8(6, 1).text(73, 32, u"KPr21293"_s);
    f.add(6).u8(1, 1).u8(2, 2).u16(3, 100).u16(5, 200).u16(7, 300).u16(9, 40)
        .text(11, 128, u"名　称"_s).u8(139, 2).text(140, 32, u"ＭＳ 明朝"_s).i32(172, 10)
        .u8(176, 1).u16(177, 20).i32(180, 0x123456);
    // Three places per record, all of them filled, with codes 26, 27 and 28, so a mix-up between
    // neighbouring entries changes the bytes.
    auto& data = f.add(7);
    for (int i = 0; i < 3; ++i)
        data.u8(1 + i, 2).u8(4 + i, 1 + i).u16(7 + 2 * i, 15).u16(13 + 2 * i, 10)
            .u16(19 + 2 * i, 500).u16(25 + 2 * i, 40).u16(31 + 2 * i, 26 + i).u8(37 + i, 1)
            .text(40 + 32 * i, 32, u"ＭＳ ゴシック"_s).i32(136 + 4 * i, 9).u8(148 + i, 2)
            .u16(151 + 2 * i, 20).u8(157 + i, 1).u8(160 + i, 1).u8(163 + i, 1).u8(166 + i, 2)
            .u8(169 + i, 1).i32(172 + 4 * i, 0xFF0000).u16(184 + 2 * i, 4).u16(190 + 2 * i, i);
    auto& lines = f.add(8);
    lines.u8(1, 2).u8(3, 2).u16(5, 0).u16(9, 0).u16(13, 1800).u16(17, 2250)
        .i32(21, 0xFFFFFF).u8(29, 1).u8(63, 3).u8(65, 30).u16(67, 10).u16(71, 212)
        .u16(73, 337);
    // Six pairs of bytes, four apart: pair 0 lies at 39 and 41, pair 5 at 59 and 61. Both halves
    // change with p, so swapped or shifted pairs are noticed.
    for (int p = 0; p < 6; ++p) lines.u8(39 + 4 * p, p + 1).u8(41 + 4 * p, p);
    // Kind 10 occurs three times in a row. Byte 1 is zero in this one and 1 in the next two, so
    // both forms of the record are covered, along with a form that spans more than one record.
    auto& head = f.add(10);
    head.u8(2, 2).u8(3, 1).u16(4, 10).u16(6, 0).u16(8, 1500).u16(10, 600).i32(12, 0xDDDDDD)
        .u8(16, 0).u8(33, 4).u8(34, 8).u16(35, 5);
    for (int p = 0; p < 12; ++p) head.u8(21 + p, p % 3);
    f.add(10).u8(1, 1).u16(2, 0).u16(4, 1).u16(6, 2).u16(8, 300).u16(10, 400).u16(12, 500);
    f.add(10).u8(1, 1).u16(2, 3).u16(4, 1000).u16(8, 200);
    auto& hiroi = f.add(12);
    // 0xFFF6 is -10 as a signed 16-bit number, which checks that a negative position survives
    // reading and writing.
    hiroi.u8(2, 2).u8(3, 1).u16(4, 0xFFF6).u16(6, 5).u16(8, 800).u16(10, 300).i32(12, 7)
        .u8(16, 1).u8(33, 4).u8(34, 2).u16(35, 9).u16(45, 150).u16(47, 250);
    auto& patterns = f.add(15);
    patterns.text(1, 24, u"鳶工事"_s).u16(121, 400).u16(131, 20).u16(141, 70).u16(151, 150)
        .u16(161, 25).u8(176, 1).u8(181, 1).u8(186, 1).u8(191, 1);
    QByteArray picture;
    // The values wrap around at 256 and so differ from their neighbours, which makes a lost or
    // shifted byte visible.
    for (int i = 0; i < 300; ++i) picture += char(i * 7);
    // The length of 300 exceeds the 216 picture bytes that go into one record, so the remaining 84
    // follow in a second one. That record starts with 0 like a header, and the reader can tell it
    // apart by counting the picture's length.
    f.add(16).u16(1, 1).i32(3, 300).bytes(7, picture.left(216));
    f.add(0).bytes(7, picture.mid(216));
    return f.bytes();
}

}  // namespace

TEST(ReportFileWriter, WritesBackTheBytesOfEveryRecordKind) {
    const QByteArray original = everyKind();
    const std::vector<ReportRecord> records = ReadReportRecords(original);
    ASSERT_EQ(records.size(), 14u);  // the picture's continuation is part of its record
    // Compared as hexadecimal text so that a failure shows the differing bytes in readable form.
    EXPECT_EQ(WriteReportRecords(records).toHex(), original.toHex());
}

// Going from records to bytes, back to records and to bytes again must end at the same bytes. The
// number of records is compared as well, since a record split or merged on the way could otherwise
// go unnoticed.
TEST(ReportFileWriter, ADefaultLayoutWrittenReadAndWrittenAgainKeepsItsBytes) {
    for (const DefaultLayout& l : DefaultLayouts()) {
        SCOPED_TRACE(l.baseName.toStdString());
        const QByteArray first = l.bytes();
        // The file has no length field that a reader could fall back on here, so it must be an
        // exact multiple of the record size.
        ASSERT_EQ(first.size() % kProRecordSize, 0);
        const std::vector<ReportRecord> read = ReadReportRecords(first);
        EXPECT_EQ(read.size(), l.records.size());
        EXPECT_EQ(WriteReportRecords(read), first);
        // The header names the kind the slot lists look for.
        const auto header = std::get_if<RfHeader>(&read.front().body);
        ASSERT_NE(header, nullptr);
        // The header holds the kind as a number and the layout list holds it as a digit, so 3 is
        // turned into '3' before comparing.
        EXPECT_EQ(QChar(u'0' + header->RepKind), l.kind);
    }
}

TEST(ReportFileWriter, AFileIsReplacedWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.rp8"_s);
    ASSERT_TRUE(ReplaceFileBytes(path, QByteArray(225, 'x')));
    EXPECT_EQ(savedBytes(path), QByteArray(225, 'x'));
    QString error;
    // The folder does not exist and is not created on the way. The call must return false and fill
    // in the error text that the caller can show.
    EXPECT_FALSE(ReplaceFileBytes(dir.filePath(u"no/such/a.rp8"_s), QByteArray(225, 'y'), &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// Prints the installed layouts to PDF and hands the files to the word reader, so the tests compare
// the positions on paper with the frames of the design. SetUp provides one estimate of 40 lines,
// large enough for page breaks. A test may pass an estimate of its own to print().
class DefaultLayoutPrint : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // The positions are read from the PDF with pdftotext. The check stands before the estimate
        // is made, so a skipped test leaves est empty.
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            GTEST_SKIP() << "no poppler tools";
        // Installs the layouts as the program does, so the tests print from the saved files and
        // not from the records in memory.
        ASSERT_EQ(InstallDefaultReports().size(), qsizetype(DefaultLayouts().size()));
        folder = ReportFolder();
        est = std::make_unique<EstimateFixture>(dbm());
        // 40 lines of 12.5 m at 3,400 (42,500 each): more than one detail page.
        est->header({{u"fHyodai"_s, u"御見積書"_s},
                     {u"fPHyo"_s, u"1"_s},
                     {u"fTei1"_s, u"株式会社テスト建設"_s},
                     {u"fKeisyo"_s, u"御中"_s},
                     {u"fKMei"_s, u"本社改修工事"_s},
                     {u"fMisNo2"_s, u"M-0042"_s},
                     {u"fKin"_s, 1700000},
                     {u"fZRitsu"_s, 10},
                     {u"fSyaCD"_s, 1},
                     {u"fYY2"_s, 2026},
                     {u"fMM2"_s, 12},
                     {u"fDD2"_s, 15},
                     {u"fNengo2"_s, u"令和"_s},
                     {u"fWa2"_s, 2018},
                     {u"fKBasyo"_s, u"東京都千代田区"_s},
                     {u"fKigen"_s, u"提出後3ヶ月"_s},
                     {u"fMemo"_s, u"既設配管の撤去を含みます。"_s}});
        // fCD 1 is the company that the header refers to through its fSyaCD of 1.
        AppendRow(dbm().TblSya, {{u"fCD"_s, 1},
                                 {u"fMei1"_s, u"ノーヴェイン工務店株式会社"_s},
                                 {u"fMei2"_s, u"工事部"_s},
                                 {u"fYubin"_s, u"100-0001"_s},
                                 {u"fAdd1"_s, u"東京都千代田区千代田1-1"_s},
                                 {u"fTel1"_s, u"03-0000-0000"_s},
                                 {u"fTel2"_s, u"03-0000-0001"_s},
                                 {u"fTNo"_s, u"T1234567890123"_s}});
        // The amounts are consistent, so the totals can be worked out by hand: 12.5 * 3,400 =
        // 42,500 and 12.5 * 2,800 = 35,000 a line, or 1,700,000 and 1,400,000 for all 40. The
        // underscore splits the name into two columns, the second one holding VP50.
        for (int i = 1; i <= 40; ++i)
            est->line(0, {{u"fHinCD"_s, u"1001"_s},
                          {u"fGyoKu"_s, 0},
                          {u"fMei"_s, u"配管材料%1_VP50"_s.arg(i)},
                          {u"fMSu"_s, u"12.5"_s},
                          {u"fGSu"_s, u"12.5"_s},
                          {u"fTani"_s, u"m"_s},
                          {u"fMTan"_s, u"3400"_s},
                          {u"fMGen"_s, u"2800"_s},
                          {u"fKin"_s, u"42500"_s},
                          {u"fGen"_s, 35000}});
    }
    void TearDown() override {
        // The estimate refers to the data module, so it has to go before the base class takes that
        // down. Resetting an empty pointer is harmless, which covers a skipped SetUp.
        est.reset();
        DataModuleTest::TearDown();
    }
    // The report of the fixture's estimate unless another is given.
    QString print(const QString& baseName, ReportKind kind, const ZaiGridView& grid = {},
                  EstimateFixture* other = nullptr, const QString& supplier = {}) {
        EstimateFixture& e = other ? *other : *est;
        PrintRequest r;
        r.kind = kind;
        // The image route writes straight to the given file, and no preview or printer takes part.
        r.route = PrintRoute::ImageFile;
        r.layoutFile = QDir(folder).filePath(baseName + u".rp8"_s);
        r.outputFile = programFile(baseName + u".pdf"_s);
        r.grid = grid;
        r.supplier = supplier;
        r.estimate = &e.window();
        // Running is the state of a run that reached its end without being cancelled. The path is
        // returned even if this fails, so the caller's check for an empty word list matters.
        EXPECT_EQ(RunEstimateReport(dbm(), e.misNo(), nullptr, r), RunState::Running);
        return r.outputFile;
    }
    QString folder;
    std::unique_ptr<EstimateFixture> est;
};

}  // namespace

TEST_F(DefaultLayoutPrint, TheEstimatePrintsItsCoverAndDetailPagesWhereTheDesignPutsThem) {
    for (const QString& name : {u"見積書A4縦"_s, u"見積書A4横"_s}) {
        SCOPED_TRACE(name.toStdString());
        const DefaultLayout& l = DefaultNamed(name);
        const auto& h = std::get<RfHeader>(l.records.front().body);
        const std::vector<PdfWord> words = PdfWords(print(name, ReportKind::Estimate));
        ASSERT_FALSE(words.empty());
        // The cover, then 40 lines: a full first page, later pages after a carry-over row.
        int pages = 2;
        // Pages after the first lose one row to the carry-over. With 15 rows a page, 40 - 15
        // leaves 25 lines, which need two more pages of 14, so the total is 4 with the cover.
        for (int left = 40 - h.PgGyo[1]; left > 0; left -= h.PgGyo[1] - 1) ++pages;
        EXPECT_EQ(words.back().page, pages);
        const int top = h.TopMargin;
        // The cover: title, customer with its honorific, and the total with tax.
        ExpectWordIn(words, 1, u"御見積書"_s, FrameOf(l, 1, 1, 0, top));
        ExpectWordIn(words, 1, u"株式会社テスト建設"_s, FrameOf(l, 1, 1, 4, top));
        ExpectWordIn(words, 1, u"御中"_s, FrameOf(l, 1, 1, 6, top));
        // The total on the cover includes 10 percent tax: 1,700,000 + 170,000.
        ExpectWordIn(words, 1, u"¥1,870,000"_s, FrameOf(l, 1, 1, 13, top));
        ExpectWordIn(words, 1, u"本社改修工事"_s, FrameOf(l, 1, 1, 15, top));
        ExpectWordIn(words, 1, u"御見積金額"_s, FrameOf(l, 1, 1, 8, top));
        // The first detail page: its first line in the columns of the design.
        const int row1 = top + h.PgHHeight[1];
        ExpectWordIn(words, 2, u"配管材料1"_s, FrameOf(l, 2, 2, 26, row1));
        ExpectWordIn(words, 2, u"VP50"_s, FrameOf(l, 2, 2, 150, row1));
        ExpectWordIn(words, 2, u"12.5"_s, FrameOf(l, 2, 2, 27, row1));
        ExpectWordIn(words, 2, u"3,400"_s, FrameOf(l, 2, 2, 29, row1));
        ExpectWordIn(words, 2, u"42,500"_s, FrameOf(l, 2, 2, 30, row1));
        const int rows = h.PgGyo[1];
        // The foot lies below the space for all rows, so its place is the same on a last page that
        // is partly empty.
        const int foot = row1 + rows * h.PgDHeight[1];
        // The cover is not counted, so the second page of the PDF carries number 1.
        ExpectWordIn(words, 2, u"-1-"_s, FrameOf(l, 3, 2, 2, foot));
        // Code 33 is the running total and code 34 the sum of the page. They agree on the first
        // detail page and part from the second one on.
        ExpectWordIn(words, 2, WithSeparators(rows * 42500), FrameOf(l, 3, 2, 33, foot));
        ExpectWordIn(words, 2, WithSeparators(rows * 42500), FrameOf(l, 3, 2, 34, foot));
        // The next page starts with the carry-over; the last ends with the total of all lines.
        ExpectWordIn(words, 3, u"前"_s, FrameOf(l, 2, 2, 26, row1));
        ExpectWordIn(words, 3, WithSeparators(rows * 42500), FrameOf(l, 2, 2, 30, row1));
        ExpectWordIn(words, pages, u"1,700,000"_s, FrameOf(l, 3, 2, 33, foot));
        // Takes off the full first page and the full pages in the middle. With 15 rows and 4 pages
        // that is 40 - 15 - 1 * 14 = 11 lines, or 467,500 at 42,500 each.
        const int lastLines = 40 - h.PgGyo[1] - (pages - 3) * (h.PgGyo[1] - 1);
        ExpectWordIn(words, pages, WithSeparators(lastLines * 42500), FrameOf(l, 3, 2, 34, foot));
        ExpectWordIn(words, pages, u"-%1-"_s.arg(pages - 1), FrameOf(l, 3, 2, 2, foot));
    }
}

namespace {

// A summary row as the estimate window shows it, from the first row under the headings: code,
// name, quantity (and cost quantity), unit, price, amount, cost and cost amount.
QStringList summaryRow(const QStringList& cells) {
    // The grid has 19 columns and the callers give eight cells, so each cell is sent to its column
    // through the table below. Column 3, the cost quantity, repeats the quantity, and the rest
    // stay empty.
    QStringList row(19);
    const int at[] = {0, 1, 2, 4, 5, 6, 7, 8};
    // value() gives an empty text for a cell the caller left out, where an index would stop the
    // program.
    for (int i = 0; i < 8; ++i) row[at[i]] = cells.value(i);
    row[3] = row[2];
    return row;
}

// Summary rows of n lines of 12.5 m at 3,400 (cost 2,800), the grand total row last.
ZaiGridView summaryGrid(int items) {
    ZaiGridView grid;
    for (int i = 1; i <= items; ++i)
        grid.rows.push_back(summaryRow({QString::number(1000 + i), u"配管材料%1_VP50"_s.arg(i),
                                        u"12.5"_s, u"m"_s, u"3,400"_s, u"42,500"_s, u"2,800"_s,
                                        u"35,000"_s}));
    // The total row has a name and the two amounts, but no code, quantity or price. The amounts
    // are multiplied out from the number of rows, so they fit a grid of any size.
    grid.rows.push_back(summaryRow({{}, u"合計"_s, {}, {}, {}, WithSeparators(items * 42500), {},
                                    WithSeparators(items * 35000)}));
    return grid;
}

// A summary row of the widest numbers a line holds: a ten-digit price and cost, a six-digit
// quantity and twelve-digit amounts; then the grand totals.
ZaiGridView widestSummaryGrid() {
    ZaiGridView grid;
    // Each cell is as wide as its column must bear. The cells do not multiply out to each other,
    // because the print is checked for width here and not for arithmetic.
    grid.rows.push_back(summaryRow({u"90999"_s, u"配管材料_VP50"_s, u"999,999"_s, u"m"_s,
                                    u"9,999,980,000"_s, u"999,998,000,000"_s,
                                    u"9,999,970,000"_s, u"999,997,000,000"_s}));
    grid.rows.push_back(summaryRow(
        {{}, u"合計"_s, {}, {}, {}, u"999,998,000,000"_s, {}, u"999,997,000,000"_s}));
    return grid;
}

}  // namespace

// The widest numbers a line can hold print inside their own columns and no two texts of their
// rows touch: a ten-digit unit price and cost, a six-digit quantity and twelve-digit amounts
// and profit never reach the neighbouring column. 100 at 9,999,980,000 comes to the
// twelve-digit 999,998,000,000.
TEST_F(DefaultLayoutPrint, TheWidestNumbersOfALineStayInTheirColumns) {
    est->setLine(0, 1, {{u"fMSu"_s, u"100"_s}, {u"fGSu"_s, u"1"_s}, {u"fMTan"_s, u"9999980000"_s},
                        {u"fKin"_s, u"999998000000"_s}, {u"fMGen"_s, u"1"_s}, {u"fGen"_s, 1}});
    est->setLine(0, 2, {{u"fMSu"_s, u"999999"_s}, {u"fGSu"_s, u"100"_s}, {u"fMTan"_s, u"1"_s},
                        {u"fKin"_s, u"999999"_s}, {u"fMGen"_s, u"9999"_s}, {u"fGen"_s, 999900}});
    est->setLine(0, 3, {{u"fMSu"_s, u"100"_s}, {u"fGSu"_s, u"100"_s}, {u"fMTan"_s, u"9999990000"_s},
                        {u"fKin"_s, u"999999000000"_s}, {u"fMGen"_s, u"9999970000"_s},
                        {u"fGen"_s, 999997000000.0}});
    using Cells = std::vector<std::pair<int, QString>>;
    struct Case {
        QString name;
        ReportKind kind;
        int page;  // of the design and of the PDF: the estimate's detail pages follow its cover
        std::vector<Cells> rows;  // the texts of the first rows, by code
    };
    // Shared by the upright and the wide estimate, which print the same lines in different
    // designs.
    const Cells estimate1 = {{29, u"9,999,980,000"_s}, {30, u"999,998,000,000"_s}};
    const Cells estimate2 = {{27, u"999,999"_s}};
    const Case cases[] = {
        {u"見積書A4縦"_s, ReportKind::Estimate, 2, {estimate1, estimate2}},
        {u"見積書A4横"_s, ReportKind::Estimate, 2, {estimate1, estimate2}},
        {u"原価明細書"_s,
         ReportKind::Cost,
         1,
         {{{29, u"9,999,980,000"_s}, {30, u"999,998,000,000"_s}, {48, u"999,997,999,999"_s}},
          {{27, u"999,999"_s}},
          {{46, u"9,999,970,000"_s}, {47, u"999,997,000,000"_s}}}},
        {u"材料集計表"_s,
         ReportKind::Material,
         1,
         {{{68, u"90999"_s}, {27, u"999,999"_s}, {29, u"9,999,980,000"_s},
           {30, u"999,998,000,000"_s}, {46, u"9,999,970,000"_s}, {47, u"999,997,000,000"_s}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const DefaultLayout& l = DefaultNamed(c.name);
        const RfHeader& h = HeaderOf(l);
        // The estimate and the cost detail take their rows from the lines in the database, so they
        // get an empty grid. The summary takes its rows from the grid.
        const ZaiGridView grid = c.kind == ReportKind::Material ? widestSummaryGrid() : ZaiGridView{};
        est->window().zaiGrid = grid;
        const std::vector<PdfWord> words = PdfWords(print(c.name, c.kind, grid));
        const int p = c.page - 1;
        const int row1 = h.TopMargin + h.PgHHeight[p];
        // Row r lies r row heights below the first one, so the same frame of the design serves for
        // all the rows.
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (const auto& [code, text] : c.rows[r])
                ExpectWordIn(words, c.page, text,
                             FrameOf(l, 2, c.page, code, row1 + int(r) * h.PgDHeight[p]));
        // The check covers the band of the rows under test, so it finds a text that runs into its
        // neighbour even if both are inside the right frame.
        ExpectNoWordsOverlap(words, c.page, row1, row1 + int(c.rows.size()) * h.PgDHeight[p]);
        if (c.kind == ReportKind::Material) {
            // The grand totals at the foot of the last page.
            const int foot = row1 + h.PgGyo[p] * h.PgDHeight[p];
            const int last = words.back().page;
            ExpectWordIn(words, last, u"999,998,000,000"_s, FrameOf(l, 3, 1, 14, foot));
            ExpectWordIn(words, last, u"999,997,000,000"_s, FrameOf(l, 3, 1, 44, foot));
            ExpectNoWordsOverlap(words, last, foot, foot + h.PgFHeight[p]);
        }
    }
}

// A thirteen-digit total, as 999 at 1,234,567,890 makes (1,233,333,322,110, with tax
// 1,356,666,654,321), prints whole with its yen mark and separators inside its label, clear of
// its caption, of every other text and of every line: on both covers, in the rows and at the foot
// of every report that prints one.
TEST_F(DefaultLayoutPrint, AThirteenDigitTotalPrintsWholeClearOfItsCaptionAndTheLines) {
    // 999 * 1,234,567,890 and 999 * 1,111,111,101. The texts are used both in the grid and as the
    // expected print.
    const QString amount = u"1,233,333,322,110"_s, cost = u"1,109,999,989,899"_s;
    // A second estimate with a single line, so the 40 lines made by SetUp do not enter its totals.
    EstimateFixture big(dbm(), u"Big"_s);
    big.header({{u"fTei1"_s, u"株式会社テスト建設"_s},
                {u"fKeisyo"_s, u"御中"_s},
                {u"fPHyo"_s, u"1"_s},
                {u"fKin"_s, 1233333322110.0},
                {u"fZRitsu"_s, 10}});
    big.line(0, {{u"fHinCD"_s, u"1001"_s},
                 {u"fGyoKu"_s, 0},
                 {u"fMei"_s, u"鉄骨工事"_s},
                 {u"fMSu"_s, u"999"_s},
                 {u"fGSu"_s, u"999"_s},
                 {u"fTani"_s, u"t"_s},
                 {u"fMTan"_s, u"1234567890"_s},
                 {u"fMGen"_s, u"1111111101"_s},
                 {u"fKin"_s, u"1233333322110"_s},
                 {u"fGen"_s, 1109999989899.0}});
    ZaiGridView grid;
    grid.rows.push_back(summaryRow({u"1001"_s, u"鉄骨工事"_s, u"999"_s, u"t"_s, u"1,234,567,890"_s,
                                    amount, u"1,111,111,101"_s, cost}));
    grid.rows.push_back(summaryRow({{}, u"合計"_s, {}, {}, {}, amount, {}, cost}));
    big.window().zaiGrid = grid;
    // The code must match the 12 at the start of the supplier text passed to print() below.
    AppendRow(dbm().TblHat, {{u"fCD"_s, 12}, {u"fMei"_s, u"山田鉄骨"_s}});

    using Cells = std::vector<std::pair<int, QString>>;
    struct Case {
        QString name;
        ReportKind kind;
        Cells cover;  // the estimate's first page
        Cells row, foot;
    };
    // Code 11 is the total before tax, 12 the tax and 13 both together: 1,233,333,322,110 +
    // 123,333,332,211 = 1,356,666,654,321. The caption at 8 is looked up as well, because it
    // stands beside the widest number.
    const Cells cover = {{13, u"¥1,356,666,654,321"_s},
                         {11, u"¥1,233,333,322,110"_s},
                         {12, u"¥123,333,332,211"_s},
                         {8, u"御見積金額"_s}};
    // The profit at codes 48 and 105 is (1,234,567,890 - 1,111,111,101) * 999 = 123,333,332,211.
    // It has the same digits as the tax on the cover by coincidence of these prices. The order
    // prints costs and no selling amounts.
    const Case cases[] = {
        {u"見積書A4縦"_s,
         ReportKind::Estimate,
         cover,
         {{30, amount}},
         {{34, amount}, {33, amount}}},
        {u"見積書A4横"_s,
         ReportKind::Estimate,
         cover,
         {{30, amount}},
         {{34, amount}, {33, amount}}},
        {u"原価明細書"_s,
         ReportKind::Cost,
         {},
         {{30, amount}, {47, cost}, {48, u"123,333,332,211"_s}},
         {{103, amount}, {104, cost}, {105, u"123,333,332,211"_s}}},
        {u"材料集計表"_s,
         ReportKind::Material,
         {},
         {{30, amount}, {47, cost}},
         {{14, amount}, {44, cost}}},
        {u"発注書"_s, ReportKind::Order, {}, {{47, cost}}, {{104, cost}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const DefaultLayout& l = DefaultNamed(c.name);
        const RfHeader& h = HeaderOf(l);
        const std::vector<PdfWord> words =
            PdfWords(print(c.name, c.kind, grid, &big, u"12 山田鉄骨"_s));
        ASSERT_FALSE(words.empty());
        const int top = h.TopMargin;
        // An empty list marks a report without a cover, whose first page holds the rows already.
        if (!c.cover.empty()) {
            for (const auto& [code, text] : c.cover)
                ExpectWordIn(words, 1, text, FrameOf(l, 1, 1, code, top));
            // The band reaches from 0 to 3000 and so takes in the whole cover and not merely the
            // places of the expected texts.
            ExpectNoWordsOverlap(words, 1, 0, 3000);
            ExpectNoWordOnLines(words, 1, l, 1, 1, top);
        }
        // The rows' page of the design, and of the PDF.
        const int p = c.cover.empty() ? 1 : 2;
        const int row1 = top + h.PgHHeight[p - 1];
        const int foot = row1 + h.PgGyo[p - 1] * h.PgDHeight[p - 1];
        for (const auto& [code, text] : c.row)
            ExpectWordIn(words, p, text, FrameOf(l, 2, p, code, row1));
        for (const auto& [code, text] : c.foot)
            ExpectWordIn(words, p, text, FrameOf(l, 3, p, code, foot));
        ExpectNoWordsOverlap(words, p, row1, row1 + h.PgDHeight[p - 1]);
        ExpectNoWordsOverlap(words, p, foot, foot + h.PgFHeight[p - 1]);
        // Checked apart from the overlap of words, since a number may keep clear of other texts
        // and still cross a ruled line of the design.
        ExpectNoWordOnLines(words, p, l, 2, p, row1);
        ExpectNoWordOnLines(words, p, l, 3, p, foot);
    }
}

TEST_F(DefaultLayoutPrint, AnInvoiceCoverSpeaksOfTheInvoice) {
    // Changes fPHyo from the 1 of SetUp to 2 and the title with it. The layout file stays the
    // same, so the other wording must come from the header of the estimate.
    est->header({{u"fPHyo"_s, u"2"_s}, {u"fHyodai"_s, u"御請求書"_s}});
    const DefaultLayout& l = DefaultNamed(u"見積書A4縦"_s);
    const int top = HeaderOf(l).TopMargin;
    const std::vector<PdfWord> words = PdfWords(print(l.baseName, ReportKind::Estimate));
    ExpectWordIn(words, 1, u"御請求書"_s, FrameOf(l, 1, 1, 0, top));
    ExpectWordIn(words, 1, u"下記の通り御請求申し上げます。"_s, FrameOf(l, 1, 1, 7, top));
    ExpectWordIn(words, 1, u"御請求金額"_s, FrameOf(l, 1, 1, 8, top));
}

TEST_F(DefaultLayoutPrint, EachConstructionItemGetsPagesUnderItsOwnName) {
    EstimateFixture items(dbm(), u"Items"_s);
    items.header({{u"fTei1"_s, u"株式会社テスト建設"_s}, {u"fPHyo"_s, u"1"_s}});
    // Items 1 and 2 hold the detail lines, while item 0 lists them through the two link lines. The
    // amounts agree on both levels: 50,000 and 120,000, together 170,000.
    items.item(1);
    items.item(2);
    items.linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"仮設工事"_s}, {u"fTani"_s, u"式"_s}, {u"fKin"_s, u"50000"_s}});
    items.linkLine(0, 2, u"1"_s, {}, {{u"fMei"_s, u"配管工事"_s}, {u"fTani"_s, u"式"_s}, {u"fKin"_s, u"120000"_s}});
    items.amountLine(1, u"50000"_s, {}, {{u"fMei"_s, u"足場_くさび式"_s}, {u"fTani"_s, u"式"_s}});
    items.amountLine(2, u"120000"_s, {}, {{u"fMei"_s, u"給水管_HIVP25"_s}, {u"fTani"_s, u"式"_s}});
    // The kind keeps its default, which prints the estimate.
    PrintRequest r;
    r.route = PrintRoute::ImageFile;
    r.estimate = &items.window();
    const DefaultLayout& l = DefaultNamed(u"見積書A4縦"_s);
    const RfHeader& h = HeaderOf(l);
    r.layoutFile = QDir(folder).filePath(l.fileName());
    r.outputFile = programFile(u"items.pdf"_s);
    ASSERT_EQ(RunEstimateReport(dbm(), items.misNo(), nullptr, r), RunState::Running);
    const std::vector<PdfWord> words = PdfWords(r.outputFile);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.back().page, 4);  // the cover, the list of items, one page per item
    const int top = h.TopMargin, row1 = top + h.PgHHeight[1];
    const int foot = row1 + h.PgGyo[1] * h.PgDHeight[1];
    ExpectWordIn(words, 2, u"仮設工事"_s, FrameOf(l, 2, 2, 26, row1));
    ExpectWordIn(words, 2, u"170,000"_s, FrameOf(l, 3, 2, 33, foot));
    // Code 35 in the heading names the item that the page belongs to, taken from its link line.
    ExpectWordIn(words, 3, u"仮設工事"_s, FrameOf(l, 1, 2, 35, top));
    ExpectWordIn(words, 3, u"足場"_s, FrameOf(l, 2, 2, 26, row1));
    ExpectWordIn(words, 3, u"50,000"_s, FrameOf(l, 3, 2, 33, foot));
    ExpectWordIn(words, 4, u"配管工事"_s, FrameOf(l, 1, 2, 35, top));
    ExpectWordIn(words, 4, u"HIVP25"_s, FrameOf(l, 2, 2, 150, row1));
    // The number runs on across the items and leaves out the cover, so page 4 of the PDF shows 3.
    ExpectWordIn(words, 4, u"-3-"_s, FrameOf(l, 3, 2, 2, foot));
}

TEST_F(DefaultLayoutPrint, TheCostDetailPrintsEachLineWithItsCostAndTheItemTotals) {
    const DefaultLayout& l = DefaultNamed(u"原価明細書"_s);
    const auto& h = std::get<RfHeader>(l.records.front().body);
    const std::vector<PdfWord> words = PdfWords(print(l.baseName, ReportKind::Cost));
    ASSERT_FALSE(words.empty());
    // Rounds the division up. With 25 rows a page, (40 + 24) / 25 gives 2. Unlike the estimate,
    // this report has neither a cover nor a carry-over row, so a page takes its full number of
    // lines.
    const int pages = (40 + h.PgGyo[0] - 1) / h.PgGyo[0];
    EXPECT_EQ(words.back().page, pages);
    const int top = h.TopMargin;
    ExpectWordIn(words, 1, u"株式会社テスト建設"_s, FrameOf(l, 1, 1, 4, top));
    ExpectWordIn(words, 1, u"本社改修工事"_s, FrameOf(l, 1, 1, 15, top));
    const int row1 = top + h.PgHHeight[0];
    // Code 48 is the profit of the line: 42,500 - 35,000 = 7,500.
    const std::pair<int, QString> cells[] = {{26, u"配管材料1"_s}, {150, u"VP50"_s},
                                             {27, u"12.5"_s},      {29, u"3,400"_s},
                                             {30, u"42,500"_s},    {46, u"2,800"_s},
                                             {47, u"35,000"_s},    {48, u"7,500"_s}};
    for (const auto& [code, text] : cells) ExpectWordIn(words, 1, text, FrameOf(l, 2, 1, code, row1));
    const int foot = row1 + h.PgGyo[0] * h.PgDHeight[0];
    // The totals of the item belong on its last page: 40 * 42,500 and 40 * 35,000.
    ExpectWordIn(words, pages, u"1,700,000"_s, FrameOf(l, 3, 1, 103, foot));
    ExpectWordIn(words, pages, u"1,400,000"_s, FrameOf(l, 3, 1, 104, foot));
    // Without a cover the printed number equals the page of the PDF.
    ExpectWordIn(words, pages, u"-%1-"_s.arg(pages), FrameOf(l, 3, 1, 2, foot));
}

TEST_F(DefaultLayoutPrint, TheSummaryAndTheOrderPrintTheirRowsWhereTheDesignPutsThem) {
    struct Case {
        QString name;
        ReportKind kind;
        std::vector<std::pair<int, QString>> row1;  // code and text of the first row
        std::vector<std::pair<int, QString>> foot;  // on the last page
    };
    // Gives the code 12 in the supplier text below a record to refer to.
    AppendRow(dbm().TblHat, {{u"fCD"_s, 12}, {u"fMei"_s, u"山田管材"_s}});
    // The summary shows the selling price and both amounts. The order goes to a supplier, so the
    // test looks for the cost price and cost amount in its rows and for the cost total at its
    // foot.
    const Case cases[] = {
        {u"材料集計表"_s,
         ReportKind::Material,
         {{68, u"1001"_s}, {26, u"配管材料1"_s}, {150, u"VP50"_s}, {27, u"12.5"_s}, {29, u"3,400"_s},
          {30, u"42,500"_s}, {47, u"35,000"_s}},
         {{14, u"1,700,000"_s}, {44, u"1,400,000"_s}}},
        {u"発注書"_s,
         ReportKind::Order,
         {{24, u"1"_s}, {26, u"配管材料1"_s}, {150, u"VP50"_s}, {27, u"12.5"_s},
          {46, u"2,800"_s}, {47, u"35,000"_s}},
         {{104, u"1,400,000"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const DefaultLayout& l = DefaultNamed(c.name);
        const auto& h = std::get<RfHeader>(l.records.front().body);
        // The same grid goes into the window and the request, so the report finds the same rows
        // whichever of the two it reads.
        const ZaiGridView grid = est->window().zaiGrid = summaryGrid(40);
        const std::vector<PdfWord> words =
            PdfWords(print(l.baseName, c.kind, grid, nullptr, u"12 山田管材"_s));
        ASSERT_FALSE(words.empty());
        const int top = h.TopMargin;
        const int row1 = top + h.PgHHeight[0];
        for (const auto& [code, text] : c.row1) ExpectWordIn(words, 1, text, FrameOf(l, 2, 1, code, row1));
        const int pages = words.back().page;
        // Guards the checks of the foot: with a single page they would not show that the totals
        // wait for the last one.
        EXPECT_GE(pages, 2);
        const int foot = row1 + h.PgGyo[0] * h.PgDHeight[0];
        for (const auto& [code, text] : c.foot)
            ExpectWordIn(words, pages, text, FrameOf(l, 3, 1, code, foot));
        ExpectWordIn(words, pages, u"-%1-"_s.arg(pages), FrameOf(l, 3, 1, 2, foot));
        // The headings differ: the order names the supplier and the construction work, the summary
        // names the customer.
        if (c.kind == ReportKind::Order) {
            ExpectWordIn(words, 1, u"山田管材"_s, FrameOf(l, 1, 1, 143, top));
            ExpectWordIn(words, 1, u"本社改修工事"_s, FrameOf(l, 1, 1, 15, top));
        } else {
            ExpectWordIn(words, 1, u"株式会社テスト建設"_s, FrameOf(l, 1, 1, 4, top));
        }
    }
}

namespace {

// Works in a temporary folder with its own settings file and without a database, so nothing of the
// user's installation is touched. The report folder is not created here, because some tests depend
// on its absence.
class DefaultLayoutInstall : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString slot(int n) const {
        // Opens the settings again for every question, so the answer comes from what was saved and
        // not from an object the installation still holds.
        return IniFile(path(u"QE130.ini"_s)).ReadString(u"ReportFiles"_s, QString::number(n), {});
    }
    QStringList install() {
        // Local to the call, so it is closed before a test reads the slots or the bytes of the
        // settings file.
        IniFile ini(path(u"QE130.ini"_s));
        return InstallDefaultLayouts(folder(), ini);
    }
    QString folder() const { return dir.filePath(u"report"_s); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(DefaultLayoutInstall, AnEmptyFolderGetsEveryLayoutAndTheEmptySlotsTheirNames) {
    QDir().mkpath(folder());
    const QStringList written = install();
    ASSERT_EQ(written.size(), qsizetype(DefaultLayouts().size()));
    for (const DefaultLayout& l : DefaultLayouts()) {
        EXPECT_EQ(savedBytes(QDir(folder()).filePath(l.fileName())), l.bytes()) << l.baseName.toStdString();
        // A layout without a slot number is installed as a file but listed nowhere.
        if (l.slot > 0) {
            EXPECT_EQ(slot(l.slot), l.baseName);
        }
    }
    // The print dialog finds each slot's layout with its kind.
    EXPECT_TRUE(FindReportFile(folder(), slot(1)).fits(u'1'));
    EXPECT_TRUE(FindReportFile(folder(), slot(2)).fits(u'1'));
    EXPECT_TRUE(FindReportFile(folder(), slot(3)).fits(u'3'));
    EXPECT_TRUE(FindReportFile(folder(), slot(4)).fits(u'2'));
    EXPECT_TRUE(FindReportFile(folder(), slot(5)).fits(u'5'));
    // The remaining slots have no default and must stay free for the user.
    for (int n = 6; n <= 10; ++n) EXPECT_TRUE(slot(n).isEmpty());
}

TEST_F(DefaultLayoutInstall, ASecondRunChangesNothingAndAUsersFilesAndSlotsStay) {
    QDir().mkpath(folder());
    // The user's own layout under a default's name (another extension, upper case), and
    // slots the user set.
    QFile own(QDir(folder()).filePath(u"見積書A4縦.TQP"_s));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    // The content is a run of one letter, so any write to the file would show in the comparison at
    // the end.
    own.write(QByteArray(193, 'u'));
    own.close();
    {
        IniFile ini(path(u"QE130.ini"_s));
        ini.WriteString(u"ReportFiles"_s, u"1"_s, u"自社見積"_s);
        ini.WriteString(u"ReportFiles"_s, u"7"_s, u"原価明細書"_s);
    }
    const QStringList first = install();
    // A default counts as present if a file has its base name, whatever the extension and its
    // case. Installing the .rp8 beside it would leave two layouts competing for one name.
    EXPECT_FALSE(first.contains(u"見積書A4縦.rp8"_s));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(u"見積書A4縦.rp8"_s)));
    EXPECT_EQ(slot(1), u"自社見積"_s);
    // Slot 2 was empty and gets its default, although slot 1 next to it is the user's and is left
    // alone.
    EXPECT_EQ(slot(2), u"見積書A4横"_s);
    EXPECT_TRUE(slot(3).isEmpty());  // its layout is in slot 7 already
    EXPECT_EQ(slot(4), u"材料集計表"_s);

    // A default the user edited survives; so does everything on a second run.
    const QString edited = QDir(folder()).filePath(u"発注書.rp8"_s);
    QByteArray bytes = savedBytes(edited);
    // Byte 3 is the kind digit and '5' is the kind of an order, so the edited file remains a
    // layout of its kind. The other byte stands for the user's change.
    bytes[3] = '5';
    bytes[10] = 0x40;
    QFile e(edited);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.write(bytes);
    e.close();
    // The settings are compared as bytes, which also notices a rewrite that keeps the values but
    // changes their order or form.
    const QByteArray iniBefore = savedBytes(path(u"QE130.ini"_s));
    EXPECT_TRUE(install().isEmpty());
    EXPECT_EQ(savedBytes(edited), bytes);
    EXPECT_EQ(savedBytes(path(u"QE130.ini"_s)), iniBefore);
    EXPECT_EQ(savedBytes(own.fileName()), QByteArray(193, 'u'));

    // A default that went missing is written again, its slot left as the user has it.
    ASSERT_TRUE(QFile::remove(QDir(folder()).filePath(u"材料集計表.rp8"_s)));
    // The returned list names the files written by this call, so a single entry proves that the
    // others were left alone.
    EXPECT_EQ(install(), QStringList{u"材料集計表.rp8"_s});
    EXPECT_EQ(savedBytes(path(u"QE130.ini"_s)), iniBefore);
}

TEST_F(DefaultLayoutInstall, RestoringAsksBeforeItReplacesAFileOfTheSameName) {
    QDir().mkpath(folder());
    install();
    const QString kept = QDir(folder()).filePath(u"見積書A4縦.rp8"_s);
    const QString replaced = QDir(folder()).filePath(u"見積書A4横.rp8"_s);
    // Both files get content that differs from the defaults, so the one kept and the one replaced
    // can be told apart afterwards.
    for (const QString& f : {kept, replaced}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(225, 'x'));
    }
    ASSERT_TRUE(QFile::remove(QDir(folder()).filePath(u"発注書.rp8"_s)));
    // Every other default is asked about too; the script answers no, yes, then no.
    MessageScript messages;
    // The questions follow the order of the defaults, so the upright estimate gets the No and the
    // wide one the Yes.
    messages.answer(MsgResult::No).answer(MsgResult::Yes);
    for (size_t i = 2; i < DefaultLayouts().size(); ++i) messages.answer(MsgResult::No);
    const QStringList written = RestoreDefaultLayouts(folder());
    // The missing order layout is written without a question, so it is in the list next to the one
    // that was confirmed.
    EXPECT_EQ(written, (QStringList{u"見積書A4横.rp8"_s, u"発注書.rp8"_s}));
    EXPECT_EQ(savedBytes(kept), QByteArray(225, 'x'));
    EXPECT_EQ(savedBytes(replaced), DefaultNamed(u"見積書A4横"_s).bytes());
    ASSERT_EQ(messages.shown().size(), DefaultLayouts().size() - 1);  // none for the missing one
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(messages.shown()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(messages.texts()[0], u"\r\n見積書A4縦.rp8 を既定のレイアウトで置き換えますか？"_s);
}

TEST_F(DefaultLayoutInstall, TheToolWritesTheDefaultsAndReplacesOnlyOnAYes) {
    // Runs the separate program with the given arguments and input, and returns its exit code and
    // output. The path of the program is built in through a macro.
    auto run = [&](const QStringList& args, const QByteArray& input) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the program at a folder without settings, so it neither reads nor changes those
        // of the user who runs the tests.
        env.insert(u"QEVO_HOME"_s, path(u"home"_s));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QE_LAYOUTDEFAULTS), args);
        p.write(input);
        // The program reads its answers from standard input. Closing it lets the program see the
        // end of the answers, where it would otherwise wait until the 60 seconds are over.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
    };
    // The report folder has not been created at this point, so the tool makes it. Nothing is there
    // to replace, and the empty input is enough.
    auto [status, out] = run({folder()}, {});
    EXPECT_EQ(status, 0);
    // One line of output for each file written.
    EXPECT_EQ(out.count(u'\n'), qsizetype(DefaultLayouts().size()));
    const QString first = QDir(folder()).filePath(DefaultLayouts()[0].fileName());
    const QString second = QDir(folder()).filePath(DefaultLayouts()[1].fileName());
    for (const QString& f : {first, second}) {
        QFile w(f);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write("mine");
    }
    // No for the first, yes for the second, and the input ends: no for the rest.
    std::tie(status, out) = run({folder()}, "n\nyes\n");
    EXPECT_EQ(status, 0);
    // The output holds one path and nothing else, so neither the refused file nor the unanswered
    // ones were written.
    EXPECT_EQ(out.trimmed(), second);
    EXPECT_EQ(savedBytes(first), QByteArray("mine"));
    EXPECT_EQ(savedBytes(second), DefaultLayouts()[1].bytes());
    // Without a folder and without settings there is nowhere to write.
    EXPECT_EQ(run({}, {}).first, 1);
    EXPECT_EQ(run({u"-x"_s}, {}).first, 2);
}

TEST_F(DefaultLayoutInstall, AReportFolderThatIsNotThereGetsNothing) {
    // The variable belongs to the whole process, so it is put back at the end for the tests that
    // follow.
    const QByteArray oldHome = qgetenv("QEVO_HOME");
    qputenv("QEVO_HOME", dir.path().toUtf8());
    // A folder that does not exist, a Windows path that means nothing on another system, and no
    // setting at all. In all three cases nothing may be written, and slot 1 must stay empty too,
    // since a name without a file would lead nowhere.
    for (const QString& setting : {path(u"missing/"_s), u"C:\\Tivrel\\Report\\"_s, QString()}) {
        IniFile(path(u"QE130.ini"_s)).WriteString(u"Path"_s, u"RepDir"_s, setting);
        EXPECT_TRUE(InstallDefaultReports().isEmpty()) << setting.toStdString();
        EXPECT_TRUE(slot(1).isEmpty());
    }
    // The installation must not create the folder it was told about. The second check covers a
    // system where "C:" is an ordinary name and could appear as a folder in the working directory.
    EXPECT_FALSE(QFileInfo::exists(path(u"missing"_s)));
    EXPECT_FALSE(QFileInfo::exists(u"C:"_s));
    IniFile(path(u"QE130.ini"_s)).WriteString(u"Path"_s, u"RepDir"_s, folder() + u"/"_s);
    // With the folder in place the same call installs everything, which shows that its absence was
    // what held the installation back. The setting ends in a slash, so that form is covered as
    // well.
    QDir().mkpath(folder());
    EXPECT_EQ(InstallDefaultReports().size(), qsizetype(DefaultLayouts().size()));
    qputenv("QEVO_HOME", oldHome);
}
