// A book written sheet by sheet: the same file as a book saved whole, each sheet let go once the
// next begins, and a stream that fails or is dropped leaves the old file and no other.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "excel/XlsBook.h"
#include "platform/Msg.h"
#include "support/XlsxReader.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;
using namespace qe::xls;
using qe::test::ReadXlsx;
using qe::test::XlsxPart;
using qe::test::XlsxSheet;

namespace {

// Two item sheets as the master export lays them out, each whole before the next begins.
void fillStreamed(Book& book) {
    CellFormat unlocked;
    unlocked.locked = false;
    CellFormat bold;
    bold.bold = true;
    for (int sheet = 1; sheet <= 2; ++sheet) {
        Sheet& s = book.AddSheet(QString::number(sheet));
        const int open = book.FormatId(unlocked);
        s.SetCell(0, 0, u"コード"_s, book.FormatId(bold));
        for (int row = 1; row <= 30; ++row) {
            s.SetCell(row, 0, double(sheet * 1000 + row), 0);
            s.SetCell(row, 1, u"鉄筋%1-%2"_s.arg(sheet).arg(row), open);
            s.SetCell(row, 2, Formula{u"=LENB(B%1)"_s.arg(row + 1), 9}, open);
        }
        s.SetRowHeight(3, 24);
        s.SetColumnWidth(1, 1, 40);
        s.SetColumnFormat(1, 16383, unlocked);
        CellFormat red;
        red.fillColor = 0xFFC7CE;
        s.AddConditionalFormat({1, 1, 30, 1}, u"=LENB(B2)>80"_s, red);
        s.SetAutoFilter({0, 0, 30, 2});
        s.FreezePanes(1, 1);
        s.Protect(u"pordav"_s);
    }
}

// What a reader sees of a sheet, line by line.
QStringList seen(const XlsxSheet& s) {
    QStringList out{s.name, s.autoFilter, u"pane %1 %2"_s.arg(s.paneRow).arg(s.paneCol),
                    u"protected %1 %2"_s.arg(s.protectedSheet).arg(s.protection.size())};
    for (const auto& [at, c] : s.cells)
        out << u"%1,%2 %3 %4 %5 %6 locked=%7 bold=%8"_s.arg(at.first)
                   .arg(at.second)
                   .arg(c.isNumber)
                   .arg(c.number)
                   .arg(c.text, c.formula)
                   .arg(c.locked)
                   .arg(c.bold);
    for (const auto& [row, h] : s.rowHeights) out << u"row %1 %2"_s.arg(row).arg(h);
    for (const auto& c : s.columns)
        out << u"col %1-%2 %3 %4"_s.arg(c.first).arg(c.last).arg(c.width).arg(c.locked);
    for (const auto& h : s.highlights) out << h.range + u' ' + h.formula + u' ' + h.fill;
    return out;
}

std::vector<QStringList> readBack(const QString& file) {
    std::vector<QStringList> out;
    const auto sheets = ReadXlsx(file);
    if (sheets)
        for (const XlsxSheet& s : *sheets) out.push_back(seen(s));
    return out;
}

void writeOld(const QString& file) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(XlsBookStream, AStreamedBookReadsBackAsTheBookSavedWholeInEveryMode) {
    for (const bool constant : {false, true}) {
        SCOPED_TRACE(constant ? "constant memory" : "default");
        QTemporaryDir dir;
        Book::SaveOptions o;
        o.constantMemory = constant;
        Book whole;
        fillStreamed(whole);
        whole.Save(dir.filePath(u"whole.xlsx"_s), o);

        std::vector<std::pair<int, int>> progress;
        o.progress = [&](int done, int count) { progress.emplace_back(done, count); };
        Book streamed;
        streamed.Stream(dir.filePath(u"streamed.xlsx"_s), o);
        fillStreamed(streamed);
        // Nothing is in place before the end.
        EXPECT_FALSE(QFile::exists(dir.filePath(u"streamed.xlsx"_s)));
        streamed.Finish();

        const auto expected = readBack(dir.filePath(u"whole.xlsx"_s));
        ASSERT_EQ(expected.size(), 2u);
        EXPECT_EQ(expected[0].size(), 4 + 1 + 30 * 3 + 1 + 2 + 1);
        EXPECT_EQ(readBack(dir.filePath(u"streamed.xlsx"_s)), expected);
        EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

TEST(XlsBookStream, ASheetIsLetGoOnceTheNextBegins) {
    QTemporaryDir dir;
    Book book;
    book.Stream(dir.filePath(u"a.xlsx"_s), {});
    Sheet& first = book.AddSheet(u"1"_s);
    first.SetNumber(99, 3, 1);
    first.SetRowHeight(5, 30);
    first.AddConditionalFormat({1, 1, 99, 1}, u"=B2>1"_s, CellFormat{});
    EXPECT_EQ(first.RowCount(), 100);
    Sheet& second = book.AddSheet(u"2"_s);
    EXPECT_EQ(first.RowCount(), 0);
    EXPECT_TRUE(first.RowHeights().empty());
    EXPECT_TRUE(first.ConditionalFormats().empty());
    EXPECT_EQ(first.Name(), u"1"_s);
    second.SetNumber(0, 0, 2);
    // The names of the sheets written stay taken, and the book cannot be saved whole.
    EXPECT_THROW(book.AddSheet(u"1"_s), AppError);
    EXPECT_THROW(book.Save(dir.filePath(u"b.xlsx"_s)), AppError);
    book.Finish();
    EXPECT_THROW(book.Save(dir.filePath(u"b.xlsx"_s)), AppError);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"b.xlsx"_s)));
    const auto sheets = ReadXlsx(dir.filePath(u"a.xlsx"_s));
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->size(), 2u);
    EXPECT_EQ((*sheets)[0].text(u"D100"_s), u"1"_s);
    EXPECT_EQ((*sheets)[1].text(u"A1"_s), u"2"_s);
}

TEST(XlsBookStream, AFailedOrDroppedStreamLeavesTheOldFileAndNoOther) {
    struct Case {
        const char* what;
        bool constant;
        std::function<void(Book&)> run;  // what follows Stream
    };
    const Case kCases[] = {
        {"dropped before the end", false,
         [](Book& b) {
             b.AddSheet(u"a"_s).SetNumber(0, 0, 1);
             b.AddSheet(u"b"_s);
         }},
        {"a merge the mode cannot hold, found when the next sheet begins", true,
         [](Book& b) {
             b.AddSheet(u"a"_s).Merge({0, 0, 0, 2});
             EXPECT_THROW(b.AddSheet(u"b"_s), AppError);
         }},
        {"a merge the mode cannot hold, found at the end", true,
         [](Book& b) {
             b.AddSheet(u"a"_s).SetNumber(0, 0, 1);
             b.AddSheet(u"b"_s).Merge({0, 0, 0, 2});
             EXPECT_THROW(b.Finish(), AppError);
         }},
        {"too many breaks", false,
         [](Book& b) {
             Sheet& s = b.AddSheet(u"a"_s);
             for (int r = 1; r <= kMaxBreaks + 1; ++r) s.AddRowBreak(r);
             EXPECT_THROW(b.Finish(), AppError);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"a.xlsx"_s);
        writeOld(file);
        {
            Book book;
            Book::SaveOptions o;
            o.constantMemory = c.constant;
            book.Stream(file, o);
            c.run(book);
        }
        EXPECT_EQ(bytesOf(file), "old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.xlsx"_s});
    }
}

TEST(XlsBookStream, AStreamBeginsOnAnEmptyBookInAFolderThatExists) {
    QTemporaryDir dir;
    {
        Book book;
        EXPECT_THROW(book.Stream(dir.filePath(u"none/a.xlsx"_s), {}), AppError);
        EXPECT_THROW(book.Finish(), AppError);
    }
    Book book;
    book.AddSheet(u"a"_s);
    EXPECT_THROW(book.Stream(dir.filePath(u"a.xlsx"_s), {}), AppError);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

namespace {

// Merged blocks of every kind the writer shows: a value in the top-left cell, one value
// elsewhere in the block (shown at the top-left in its own format), two values, none.
void fillMerged(Book& book) {
    CellFormat boxed;
    boxed.borderLeft = 1;
    CellFormat yen;
    yen.numberFormat = u"#,##0"_s;
    for (const double fontSize : {0.0, 10.0}) {
        Sheet& s = book.AddSheet(u"Sheet%1"_s.arg(fontSize));
        s.SetDefaultFontSize(fontSize);
        for (int page = 0; page < 3; ++page) {
            const int top = page * 6;
            s.SetText(top, 1, u"見出し%1"_s.arg(page));
            s.Merge({top, 1, top, 3});
            s.SetNumber(top + 2, 2, 1200 + page);
            s.Format({top + 2, 2, top + 2, 2}, yen);
            s.Format({top + 1, 1, top + 1, 2}, boxed);
            s.Merge({top + 1, 1, top + 2, 3});
            s.SetText(top + 3, 1, u"左"_s);
            s.SetText(top + 3, 3, u"右"_s);
            s.Merge({top + 3, 1, top + 3, 3});
            s.Merge({top + 4, 1, top + 4, 3});
            s.SetRowHeight(top, 28.5);
            s.AddRowBreak(top + 6);
        }
    }
}

}  // namespace

TEST(XlsBookStream, ABookSavedAndLetGoIsTheSameFileAsOneSavedWhole) {
    QTemporaryDir dir;
    const QString whole = dir.filePath(u"whole.xlsx"_s), released = dir.filePath(u"released.xlsx"_s);
    Book kept;
    fillMerged(kept);
    kept.Save(whole);
    EXPECT_EQ(kept.SheetAt(0).RowCount(), 16);
    Book book;
    fillMerged(book);
    book.SaveAndRelease(released);
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                             "xl/styles.xml", "xl/sharedStrings.xml", "xl/workbook.xml"}) {
        SCOPED_TRACE(part);
        const QByteArray expected = XlsxPart(whole, part);
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(XlsxPart(released, part), expected);
    }
    // The shown value of a block whose top-left cell is empty.
    const auto sheets = ReadXlsx(released);
    ASSERT_TRUE(sheets);
    EXPECT_EQ((*sheets)[0].text(u"B8"_s), u"1201"_s);
    EXPECT_EQ((*sheets)[0].merges.size(), 12u);
    for (int i = 0; i < book.SheetCount(); ++i) {
        EXPECT_EQ(book.SheetAt(i).RowCount(), 0);
        EXPECT_TRUE(book.SheetAt(i).Merges().empty());
    }
}
