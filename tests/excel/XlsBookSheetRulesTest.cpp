// Formulas with cached values, highlights, AutoFilter, frozen panes, column formats, protection
// options, the constant-memory emit and the per-sheet progress, read back from the file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "excel/XlsBook.h"
#include "platform/Msg.h"
#include "support/XlsxReader.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;
using namespace qe::xls;
using qe::test::ReadXlsx;
using qe::test::XlsxSheet;

namespace {

// A sheet with one of everything this test reads back.
void fill(Book& book) {
    Sheet& s = book.AddSheet(u"5"_s);
    CellFormat unlocked;
    unlocked.locked = false;
    CellFormat bold;
    bold.bold = true;
    // Cells take a format id from the book, whereas column formats and highlights below take the
    // CellFormat itself.
    const int open = book.FormatId(unlocked);
    s.SetCell(0, 0, u"コード"_s, book.FormatId(bold));
    // Format id 0 is the default format, which is locked; the test reads A2 back as locked for
    // that reason.
    s.SetCell(1, 0, 5001.0, 0);
    s.SetCell(1, 1, u"鉄筋ＳＤ３４５"_s, open);
    // 14 is the cached result stored beside the formula: the seven full-width characters in B2
    // take two bytes each.
    s.SetCell(1, 2, Formula{u"=LENB(B2)"_s, 14}, open);
    s.SetColumnWidth(1, 1, 64);
    // Indexes count from 0, so 16383 is XFD, the last column. The range overlaps the width set on
    // B, and the file must then hold B and the remaining columns as two separate entries.
    s.SetColumnFormat(1, 16383, unlocked);
    CellFormat red;
    red.fillColor = 0xFFC7CE;
    // Ranges are first row, first column, last row, last column, so this one is B2:B1000. The
    // formula is written for the top left cell and shifts with each row, which is why it names B2.
    s.AddConditionalFormat({1, 1, 999, 1}, u"=LENB(B2)>80"_s, red);
    s.AddConditionalFormat({1, 2, 999, 2}, u"=AND(C2<>\"\",NOT(ISNUMBER(C2)))"_s, red);
    s.SetAutoFilter({0, 0, 999, 21});
    s.FreezePanes(1, 1);
    SheetProtection p;
    p.password = u"pordav"_s;
    // Sets the five actions a user may still do on the protected sheet. The insert and delete
    // options keep their defaults, and the test expects those to stay refused.
    p.formatCells = p.formatColumns = p.formatRows = p.sort = p.autoFilter = true;
    s.Protect(p);
    // The second sheet gives the progress test a count of 2.
    book.AddSheet(u"6"_s).SetNumber(0, 0, 1);
}

}  // namespace

TEST(XlsBookSheetRules, EveryModeWritesFormulasHighlightsFilterPanesLocksAndProtection) {
    // Both save modes must pass the same assertions. An ASSERT that fails leaves the whole test,
    // so a failure in the default mode also skips the constant-memory run.
    for (const bool constant : {false, true}) {
        SCOPED_TRACE(constant ? "constant memory" : "default");
        // Removes its directory when the pass ends, so the file has to be read back within the
        // same pass.
        QTemporaryDir dir;
        const QString file = dir.filePath(u"a.xlsx"_s);
        Book book;
        fill(book);
        Book::SaveOptions o;
        o.constantMemory = constant;
        book.Save(file, o);
        const auto sheets = ReadXlsx(file);
        ASSERT_TRUE(sheets);
        ASSERT_EQ(sheets->size(), 2u);
        const XlsxSheet& s = sheets->front();

        EXPECT_EQ(s.text(u"B2"_s), u"鉄筋ＳＤ３４５"_s);
        ASSERT_TRUE(s.at(u"C2"_s));
        // The formula was given with a leading "=", which the file format leaves out.
        EXPECT_EQ(s.at(u"C2"_s)->formula, u"LENB(B2)"_s);
        EXPECT_TRUE(s.at(u"C2"_s)->isNumber);
        EXPECT_EQ(s.at(u"C2"_s)->number, 14);
        EXPECT_TRUE(s.at(u"A1"_s)->bold);
        EXPECT_TRUE(s.at(u"A2"_s)->locked);
        EXPECT_FALSE(s.at(u"B2"_s)->locked);
        EXPECT_FALSE(s.at(u"C2"_s)->locked);

        ASSERT_EQ(s.highlights.size(), 2u);
        EXPECT_EQ(s.highlights[0].range, u"B2:B1000"_s);
        EXPECT_EQ(s.highlights[0].type, u"expression"_s);
        EXPECT_EQ(s.highlights[0].formula, u"LENB(B2)>80"_s);
        EXPECT_EQ(s.highlights[0].fill, u"FFC7CE"_s);
        EXPECT_EQ(s.highlights[1].formula, u"AND(C2<>\"\",NOT(ISNUMBER(C2)))"_s);
        EXPECT_EQ(s.highlights[1].fill, u"FFC7CE"_s);

        EXPECT_EQ(s.autoFilter, u"A1:V1000"_s);
        EXPECT_EQ(s.paneCol, 1);
        EXPECT_EQ(s.paneRow, 1);
        EXPECT_EQ(s.paneState, u"frozen"_s);

        // A keeps the default (locked) format; B is 64 wide and open; the rest open too.
        ASSERT_EQ(s.columns.size(), 2u);
        EXPECT_EQ(s.columns[0].first, 1);
        EXPECT_EQ(s.columns[0].last, 1);
        // 0.7109375 is 91/128, so the sum is exact in a double and needs no tolerance.
        EXPECT_EQ(s.columns[0].width, 64 + 0.7109375);  // the file adds the padding
        EXPECT_FALSE(s.columns[0].locked);
        EXPECT_EQ(s.columns[1].first, 2);
        EXPECT_EQ(s.columns[1].last, 16383);
        EXPECT_FALSE(s.columns[1].locked);

        // Formatting, sorting and filtering allowed ("0": not protected); objects, scenarios,
        // inserting and deleting stay protected.
        EXPECT_EQ(s.protection.at(u"sheet"_s), u"1"_s);
        // These two attributes default to off in the file format, so they must be written out to
        // protect anything.
        EXPECT_EQ(s.protection.at(u"objects"_s), u"1"_s);
        EXPECT_EQ(s.protection.at(u"scenarios"_s), u"1"_s);
        for (const char16_t* allowed :
             {u"formatCells", u"formatColumns", u"formatRows", u"sort", u"autoFilter"})
            EXPECT_EQ(s.protection.at(QString::fromUtf16(allowed)), u"0"_s)
                << QString::fromUtf16(allowed).toStdString();
        // These default to protected, so leaving the attribute out is what keeps them refused.
        for (const char16_t* refused : {u"insertColumns", u"insertRows", u"insertHyperlinks",
                                        u"deleteColumns", u"deleteRows"})
            EXPECT_EQ(s.protection.count(QString::fromUtf16(refused)), 0u)
                << QString::fromUtf16(refused).toStdString();
        // Checks presence alone; the next test compares hashes of different passwords.
        EXPECT_FALSE(s.protection.at(u"password"_s).isEmpty());
    }
}

TEST(XlsBookSheetRules, ThePasswordHashFollowsThePassword) {
    // Saves a fresh one-sheet book and returns its password attribute, or an empty string if there
    // is none. The result is copied out before the temporary directory is removed.
    auto hashOf = [](const QString& password) {
        QTemporaryDir dir;
        Book book;
        book.AddSheet(u"a"_s).Protect(password);
        book.Save(dir.filePath(u"a.xlsx"_s));
        const auto s = ReadXlsx(dir.filePath(u"a.xlsx"_s));
        const auto it = s->front().protection.find(u"password"_s);
        return it == s->front().protection.end() ? QString() : it->second;
    };
    // Two separate saves must give the same hash, so nothing random may enter it; the next line
    // changes one letter and expects another hash.
    EXPECT_EQ(hashOf(u"pordav"_s), hashOf(u"pordav"_s));
    EXPECT_NE(hashOf(u"pordav"_s), hashOf(u"pordaw"_s));
    EXPECT_EQ(hashOf(QString()), QString());
}

TEST(XlsBookSheetRules, ConstantMemoryRefusesMergesAndLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"a.xlsx"_s);
    {
        // The inner block closes this file, so its bytes are on disk before Save is tried on the
        // same path.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    Book book;
    // A merge over A1:C1 is enough to make the constant-memory save throw.
    book.AddSheet(u"a"_s).Merge({0, 0, 0, 2});
    Book::SaveOptions o;
    o.constantMemory = true;
    EXPECT_THROW(book.Save(file, o), AppError);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    // The old file must be the sole entry, so a refused save may not leave a partial file beside
    // it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(XlsBookSheetRules, ConstantMemoryKeepsRowHeightsBesideTheirCells) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"a.xlsx"_s);
    Book book;
    // The rows cover the combinations: row 0 has a height and a cell, row 2 only a height, row 3
    // only a cell, and row 7 a height after the last cell. Heights have to be merged into the row
    // order of the cells, and those left after the last cell still written.
    Sheet& s = book.AddSheet(u"a"_s);
    s.SetRowHeight(0, 20);
    s.SetNumber(0, 0, 1);
    s.SetRowHeight(2, 30);
    s.SetNumber(3, 1, 4);
    s.SetRowHeight(7, 40);  // beyond the last cell
    Book::SaveOptions o;
    o.constantMemory = true;
    book.Save(file, o);
    const auto sheets = ReadXlsx(file);
    ASSERT_TRUE(sheets);
    const XlsxSheet& r = sheets->front();
    EXPECT_EQ(r.text(u"A1"_s), u"1"_s);
    EXPECT_EQ(r.text(u"B4"_s), u"4"_s);
    // Comparing the whole map also shows that row 3, which was given no height, gets none in the
    // file.
    EXPECT_EQ(r.rowHeights, (std::map<int, double>{{0, 20}, {2, 30}, {7, 40}}));
}

TEST(XlsBookSheetRules, ProgressCountsTheEmittedSheets) {
    QTemporaryDir dir;
    Book book;
    fill(book);
    std::vector<std::pair<int, int>> seen;
    Book::SaveOptions o;
    // Runs during Save and writes to seen by reference, so seen must outlive that call.
    o.progress = [&](int done, int count) { seen.emplace_back(done, count); };
    book.Save(dir.filePath(u"a.xlsx"_s), o);
    // The first number is the sheets done so far, starting at 1, and the second stays at the
    // total, so the last call reports 2 of 2.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

TEST(XlsBookSheetRules, AWorkbookNameAlwaysEndsInXlsx) {
    // An .xls ending in either case is replaced, an existing .XLSX keeps its case, and a name
    // without an extension gains one. In "/tmp.d/b" the dot belongs to the directory, so the name
    // is extended and not cut there.
    const std::pair<const char16_t*, const char16_t*> kNames[] = {
        {u"/tmp/a.xls", u"/tmp/a.xlsx"},   {u"/tmp/a", u"/tmp/a.xlsx"},
        {u"/tmp/A.XLS", u"/tmp/A.xlsx"},   {u"/tmp/A.XLSX", u"/tmp/A.XLSX"},
        {u"/tmp/品名.xlsx", u"/tmp/品名.xlsx"}, {u"/tmp.d/b", u"/tmp.d/b.xlsx"},
    };
    for (const auto& [in, out] : kNames)
        EXPECT_EQ(WorkbookFileName(QString::fromUtf16(in)), QString::fromUtf16(out))
            << QString::fromUtf16(in).toStdString();
}
