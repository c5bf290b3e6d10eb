#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "excel/XlsBook.h"
#include "excel/XlsRead.h"
#include "platform/Msg.h"
#include "support/OutsideTools.h"
#include "support/TestFiles.h"
#include "support/XlsxReader.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;
using namespace qe::xls;

namespace {

CellFormat numberFormat(const QString& mask) {
    CellFormat f;
    f.numberFormat = mask;
    return f;
}

}  // namespace

TEST(XlsBook, RangeFormatsAddUpInCallOrder) {
    Book book;
    Sheet& s = book.AddSheet(u"明細1"_s);
    CellFormat bold;
    bold.bold = true;
    bold.hAlign = HAlign::Left;
    CellFormat right;
    right.hAlign = HAlign::Right;
    s.Format({0, 0, 2, 2}, bold);
    s.Format({1, 1, 3, 3}, right);
    s.Format({1, 1, 1, 1}, numberFormat(u"#,##0"_s));

    const CellFormat inner = s.FormatAt(1, 1);
    EXPECT_EQ(inner.bold, true);
    EXPECT_EQ(inner.hAlign, HAlign::Right);
    EXPECT_EQ(inner.numberFormat, u"#,##0"_s);
    EXPECT_EQ(s.FormatAt(0, 0).hAlign, HAlign::Left);
    EXPECT_FALSE(s.FormatAt(3, 3).bold.has_value());
    EXPECT_EQ(s.FormatAt(3, 3).hAlign, HAlign::Right);
    // A value set after the format keeps it.
    s.SetNumber(1, 1, 5);
    EXPECT_EQ(s.FormatAt(1, 1).numberFormat, u"#,##0"_s);
}

TEST(XlsBook, RefusesBadSheetNamesAndOverlappingMerges) {
    Book book;
    book.AddSheet(u"件名"_s);
    EXPECT_THROW(book.AddSheet(u"件名"_s), AppError);
    EXPECT_THROW(book.AddSheet(u"a/b"_s), AppError);
    EXPECT_THROW(book.AddSheet(QString()), AppError);
    EXPECT_EQ(book.AddSheet(QString(40, u'x')).Name().size(), 31);
    Sheet& s = book.SheetAt(0);
    s.Merge({0, 0, 0, 2});
    EXPECT_THROW(s.Merge({0, 2, 1, 3}), AppError);
    EXPECT_THROW(s.SetNumber(-1, 0, 1), AppError);
}

TEST(XlsBook, SavedBookReadsBackWithItsCellsFormatsAndLayout) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"out.xlsx"_s);
    Book book;
    Sheet& a = book.AddSheet(u"件名"_s);
    a.SetText(0, 0, u"工事名"_s);
    a.SetText(0, 1, u"<本社> & \"改修\""_s);
    a.SetNumber(1, 1, 11001);
    a.Format({1, 1, 1, 1}, numberFormat(u"#,###"_s));
    a.SetColumnWidth(0, 0, 15);
    a.SetColumnWidth(1, 1, 30);
    a.Merge({2, 0, 2, 1});
    a.SetText(2, 0, u"merged"_s);
    a.SetRowHeight(2, 30);
    a.AddRowBreak(2);
    a.Page().landscape = true;
    a.Page().paper = 9;
    a.Protect(u"pw"_s);
    Sheet& b = book.AddSheet(u"明細1"_s);
    b.SetNumber(0, 0, 0.25);
    b.SetBool(0, 1, true);
    b.SetText(3, 2, u"last"_s);
    book.Save(file);

    const auto sheets = test::ReadXlsx(file);
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->size(), 2u);
    const auto& s1 = (*sheets)[0];
    EXPECT_EQ(s1.name, u"件名"_s);
    ASSERT_TRUE(s1.at(0, 1));
    EXPECT_EQ(s1.at(0, 1)->text, u"<本社> & \"改修\""_s);
    ASSERT_TRUE(s1.at(1, 1));
    EXPECT_TRUE(s1.at(1, 1)->isNumber);
    EXPECT_EQ(s1.at(1, 1)->number, 11001);
    EXPECT_EQ(s1.at(1, 1)->numberFormat, u"#,###"_s);
    EXPECT_EQ(s1.at(2, 0)->text, u"merged"_s);
    EXPECT_EQ(s1.merges, QStringList{u"A3:B3"_s});
    EXPECT_NEAR(s1.columnWidths.at(0), 15.7109375, 0.01);  // Excel adds its padding
    EXPECT_TRUE(s1.protectedSheet);
    const auto& s2 = (*sheets)[1];
    EXPECT_EQ(s2.name, u"明細1"_s);
    EXPECT_DOUBLE_EQ(s2.at(0, 0)->number, 0.25);
    EXPECT_EQ(s2.at(0, 1)->text, u"1"_s);
    EXPECT_EQ(s2.at(3, 2)->text, u"last"_s);
}

TEST(XlsBook, FailedSaveLeavesTheOldFileWhole) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"out.xlsx"_s);
    test::writeFile(file, "old contents");
    Book book;
    Sheet& s = book.AddSheet(u"S"_s);
    s.SetText(0, 0, u"x"_s);
    s.AddPicture({0, 0, QByteArray("not a picture"), 0, 0, 1, 1});
    EXPECT_THROW(book.Save(file), AppError);
    EXPECT_EQ(test::readAll(file), QByteArray("old contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"out.xlsx"_s});
}

TEST(XlsBook, AFailedSaveSaysWhyInJapaneseWithTheFileName) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(u"taken.xlsx"_s);
    struct Case {
        QString file;
        QString why;
    };
    const Case cases[] = {
        {dir.filePath(u"taken.xlsx"_s), u"同じ名前のフォルダがあります。"_s},
        {dir.filePath(u"none/out.xlsx"_s), u"保存先のフォルダが見つかりません。"_s},
    };
    for (const Case& c : cases) {
        Book book;
        book.AddSheet(u"S"_s).SetText(0, 0, u"x"_s);
        try {
            book.Save(c.file);
            ADD_FAILURE() << c.file.toStdString() << ": saved";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), u"ファイル \"%1\" を作成できません。"_s.arg(
                                       QDir::toNativeSeparators(c.file)) + c.why);
        }
        EXPECT_TRUE(QFileInfo(dir.filePath(u"taken.xlsx"_s)).isDir());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST(XlsBook, ALockedStructureCarriesTheSaltedHashOfItsPassword) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"locked.xlsx"_s);
    for (const QString& password : {u"pordav"_s, u"管理者99"_s}) {
        Book book;
        book.AddSheet(u"分類登録"_s).SetText(0, 0, u"分類コード"_s);
        book.AddSheet(u"12"_s).SetNumber(1, 0, 12001);
        book.ProtectStructure(password);
        book.Save(file);
        const auto p = test::ReadWorkbookProtection(file);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->at(u"workbookAlgorithmName"_s), u"SHA-512"_s);
        EXPECT_EQ(p->at(u"workbookSpinCount"_s), u"100000"_s);
        EXPECT_EQ(p->at(u"lockStructure"_s), u"1"_s);
        EXPECT_EQ(QByteArray::fromBase64(p->at(u"workbookSaltValue"_s).toLatin1()).size(), 16);
        const auto expected =
            test::PythonPasswordHash(password, p->at(u"workbookSaltValue"_s), u"100000"_s);
        ASSERT_TRUE(expected) << "no python3";
        EXPECT_EQ(p->at(u"workbookHashValue"_s), *expected) << password.toStdString();
        // The rest of the file is as the writer left it.
        const auto parts = test::PartsNotXml(file);
        ASSERT_TRUE(parts);
        EXPECT_TRUE(parts->isEmpty());
        const std::vector<ReadSheet> back = ReadWorkbook(file);
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0].at(0, 0).text, u"分類コード"_s);
        EXPECT_EQ(back[1].name, u"12"_s);
        EXPECT_EQ(back[1].at(1, 0).number, 12001);
    }
    // Each save salts anew; no password locks without a hash; an unlocked book has no element.
    const QString first = test::ReadWorkbookProtection(file)->at(u"workbookSaltValue"_s);
    Book book;
    book.AddSheet(u"S"_s).SetNumber(0, 0, 1);
    book.ProtectStructure(u"管理者99"_s);
    book.Save(file);
    EXPECT_NE(test::ReadWorkbookProtection(file)->at(u"workbookSaltValue"_s), first);
    book.ProtectStructure(QString());
    book.Save(file);
    EXPECT_EQ(*test::ReadWorkbookProtection(file),
              (std::map<QString, QString>{{u"lockStructure"_s, u"1"_s}}));
    Book open;
    open.AddSheet(u"S"_s).SetNumber(0, 0, 1);
    open.Save(file);
    EXPECT_FALSE(test::ReadWorkbookProtection(file));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"locked.xlsx"_s});
}

TEST(XlsBook, OpenpyxlAndLibreOfficeSeeTheLockedStructure) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"locked.xlsx"_s);
    Book book;
    book.AddSheet(u"分類登録"_s).SetText(0, 0, u"分類コード"_s);
    book.AddSheet(u"12"_s).SetNumber(1, 0, 12001);
    book.ProtectStructure(u"pordav"_s);
    book.Save(file);
    const auto r = test::RunOpenpyxl(
        uR"(print(wb.sheetnames, wb.security.lockStructure, wb.security.workbookAlgorithmName, wb["12"]["A2"].value)
)"_s,
        {file});
    if (r && r->status != 77) {
        ASSERT_EQ(r->status, 0) << r->output.toStdString();
        EXPECT_EQ(r->output, u"['分類登録', '12'] True SHA-512 12001\n"_s);
    }
    if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty()) GTEST_SKIP() << "no soffice";
    // LibreOffice opens the locked file whole (the Debian 12 release keeps no structure lock
    // it reads from .xlsx, so what it saves cannot show one).
    const QString outDir = dir.filePath(u"lo"_s);
    QDir().mkpath(outDir);
    test::ToolResult result;
    const QString saved = test::SofficeConvert(file, u"xlsx"_s, outDir, &result);
    ASSERT_FALSE(saved.isEmpty()) << result.output.toStdString();
    const std::vector<ReadSheet> back = ReadWorkbook(saved);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, u"分類登録"_s);
    EXPECT_EQ(back[0].at(0, 0).text, u"分類コード"_s);
    EXPECT_EQ(back[1].at(1, 0).number, 12001);
}

TEST(XlsBook, SaveIntoAMissingFolderFailsWithoutAFile) {
    QTemporaryDir dir;
    Book book;
    book.AddSheet(u"S"_s).SetNumber(0, 0, 1);
    EXPECT_THROW(book.Save(dir.filePath(u"no/such/out.xlsx"_s)), AppError);
}

TEST(XlsBook, BorderStylesFollowTheAutomationWeights) {
    struct Case {
        int lineStyle, weight;
        uint8_t style;
    };
    const Case cases[] = {{1, 1, 7}, {1, 2, 1}, {1, 3, 2}, {0, 3, 2},
                          {0, 2, 1}, {2, 2, 3}, {2, 1, 3}, {2, 3, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(BorderStyle(c.lineStyle, c.weight), c.style) << c.lineStyle << "/" << c.weight;
}

TEST(XlsBook, MergesShowTheOneValueInsideAndBoxesKeepTheirEdges) {
    QTemporaryDir dir;
    Book book;
    Sheet& s = book.AddSheet(u"S"_s);
    s.SetText(1, 5, u"〒100"_s);  // F2 under E2:F2
    CellFormat right;
    right.hAlign = HAlign::Right;
    s.Format({1, 5, 1, 5}, right);
    s.Merge({1, 4, 1, 5});
    s.SetText(2, 4, u"左"_s);  // E3:F3 shows its top-left
    s.SetText(2, 5, u"右"_s);
    s.Merge({2, 4, 2, 5});
    s.SetText(3, 4, u"a"_s);  // two values below an empty top-left: empty
    s.SetText(3, 5, u"b"_s);
    s.Merge({3, 3, 3, 5});
    s.BorderAround({5, 1, 6, 3}, BorderStyle(1, 2));
    CellFormat spread;
    spread.hAlign = HAlign::Distributed;
    s.Format({7, 1, 7, 1}, spread);
    s.SetText(7, 1, u"税抜金額"_s);
    s.SetDefaultFontSize(11);
    EXPECT_THROW(s.Merge({0, 5, 1, 5}), AppError);
    EXPECT_THROW(s.Merge({3, 5, 3, 7}), AppError);
    s.Merge({3, 6, 3, 7});  // beside, not over
    const QString f = dir.filePath(u"m.xlsx"_s);
    book.Save(f);
    const test::XlsxSheet r = test::ReadXlsx(f)->at(0);
    EXPECT_EQ(r.text(u"E2"_s), u"〒100"_s);
    EXPECT_EQ(r.at(u"E2"_s)->hAlign, u"right"_s);
    EXPECT_EQ(r.text(u"F2"_s), u"〒100"_s);
    EXPECT_EQ(r.text(u"E3"_s), u"左"_s);
    EXPECT_EQ(r.text(u"D4"_s), QString());
    EXPECT_EQ(r.at(u"B6"_s)->borderTop, u"thin"_s);
    EXPECT_EQ(r.at(u"B6"_s)->borderLeft, u"thin"_s);
    EXPECT_EQ(r.at(u"C6"_s)->borderLeft, QString());
    EXPECT_EQ(r.at(u"D7"_s)->borderRight, u"thin"_s);
    EXPECT_EQ(r.at(u"D7"_s)->borderBottom, u"thin"_s);
    EXPECT_EQ(r.at(u"C7"_s)->borderTop, QString());
    EXPECT_EQ(r.at(u"B8"_s)->hAlign, u"distributed"_s);
    EXPECT_EQ(r.at(u"B8"_s)->fontSize, 11);
}

TEST(XlsBook, SaveRefusesMoreBreaksThanTheFileHolds) {
    QTemporaryDir dir;
    Book book;
    Sheet& s = book.AddSheet(u"S"_s);
    for (int i = 1; i <= kMaxBreaks + 1; ++i) s.AddRowBreak(i * 2);
    const QString f = dir.filePath(u"b.xlsx"_s);
    EXPECT_THROW(book.Save(f), AppError);
    EXPECT_FALSE(QFile::exists(f));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(XlsBook, CellsNameAJapaneseFontUnlessTheyNameTheirOwn) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"font.xlsx"_s);
    Book book;
    Sheet& s = book.AddSheet(u"明細"_s);
    s.SetText(0, 0, u"名称"_s);  // no format of its own: the book's Normal style
    s.SetNumber(0, 1, 1200);
    s.Format({0, 1, 0, 1}, numberFormat(u"#,##0"_s));
    s.SetText(0, 2, u"規格"_s);
    CellFormat own;
    own.fontName = u"IPAMincho"_s;
    s.Format({0, 2, 0, 2}, own);
    s.SetDefaultFontSize(9);  // a sheet font size gives every cell a format
    Sheet& t = book.AddSheet(u"表紙"_s);
    t.SetText(1, 1, u"御見積書"_s);
    book.Save(file);

    const auto sheets = test::ReadXlsx(file);
    ASSERT_TRUE(sheets);
    struct Case { int sheet, row, col; QString font; };
    const Case kCases[] = {{0, 0, 0, u"ＭＳ Ｐゴシック"_s}, {0, 0, 1, u"ＭＳ Ｐゴシック"_s},
                           {0, 0, 2, u"IPAMincho"_s}, {1, 1, 1, u"ＭＳ Ｐゴシック"_s}};
    for (const Case& c : kCases) {
        const test::XlsxCell* cell = (*sheets)[size_t(c.sheet)].at(c.row, c.col);
        ASSERT_TRUE(cell) << c.sheet << "/" << c.row << "/" << c.col;
        EXPECT_EQ(cell->fontName, c.font) << c.sheet << "/" << c.row << "/" << c.col;
    }
    // Every font of the book but the Normal style's, the unit of the column widths, is the
    // Japanese one or the cell's own.
    const QByteArray styles = test::XlsxPart(file, "xl/styles.xml");
    ASSERT_FALSE(styles.isEmpty());
    EXPECT_EQ(styles.count("<name val=\"Calibri\"/>"), 1) << styles.toStdString();
    EXPECT_GE(styles.count("<name val=\"ＭＳ Ｐゴシック\"/>"), 1) << styles.toStdString();
}
