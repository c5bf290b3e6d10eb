// Reading an edited item-master workbook back: a legal master re-imports without a change,
// an edit changes only what was edited, row errors are listed, the apply pass is all or nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unzip.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>

#include "data/QETbl.h"
#include "db/Table.h"
#include "excel/XlsBook.h"
#include "hin/HinBookImport.h"
#include "masters/HinmeiImport.h"
#include "masters/QEHin.h"
#include "masters/UFrmHinmeiExport.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "support/BiffReaderScript.h"
#include "support/BiffWriter.h"
#include "support/DataModuleFixture.h"
#include "support/HinMasterFixture.h"
#include "support/MessageScript.h"
#include "support/OutsideTools.h"
#include "support/TestFiles.h"
#include "widgets/Choosers.h"
#include "widgets/PrtMsg_Window.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

// Builds a small item master in a test database, writes it out as a workbook, edits cells, and
// reads the workbook back through HinBookImport or through the dialog and item screen above it.
// The usual path is legalMaster, then exported or ExportHinWorkbook, an edit, Save, RunCheck and,
// where writing matters, ApplyWorkbook, which writes what the check before it found. Position
// carries meaning: row n of a class sheet is item class * 1000 + n, and column k + 1 holds
// kItemFields[k]. Outcomes of an apply are read from the tables through field and count. The later
// fixture sends the same master through LibreOffice or openpyxl and skips where the tool is
// absent.
const char16_t* const kItemFields[] = {
    u"fMei",   u"fHinSu1", u"fTani",   u"fTanka",  u"fGenka", u"fTeika", u"fKake1",
    u"fKake2", u"fKake3",  u"fKake4",  u"fKake5",  u"fHinsyu", u"fHinban", u"fRi1",
    u"fRi2",   u"fHokyu",  u"fURL",    u"fTiiki",  u"fExpCD1", u"fExpCD2"};

// Shared ground for the import tests: an emptied master, a temporary folder for the workbook, and
// helpers that read the tables directly, so an expectation does not rest on the importer's own
// report.
class HinBookImportTest : public HinMasterTest {
  protected:
    // The base fixture has to come up first, since it provides the data module. The master is then
    // emptied because the tests compare exact record counts, such as 3 items after legalMaster.
    void SetUp() override {
        HinMasterTest::SetUp();
        emptyHinMaster();
        path = dir.filePath(u"品名マスタ保管.xlsx"_s);
    }

    // Tells three outcomes apart: the text "(none)" when no record has the code, an invalid
    // QVariant when the field is null, and the value otherwise. A deleted item and a null kind
    // therefore cannot be confused. Each call opens its own table, so it does not depend on a
    // cursor left from before the apply.
    QVariant field(int code, const char16_t* name) {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        if (!t.FindKey({code})) return u"(none)"_s;
        const db::Field& f = t.FieldByName(QString::fromUtf16(name));
        return f.IsNull() ? QVariant() : f.Value();
    }
    int count(const char16_t* table) {
        db::Table t(dbm().DbHin, QString::fromUtf16(table));
        t.Open();
        int n = 0;
        for (t.First(); !t.Eof(); t.Next()) ++n;
        return n;
    }

    // The workbook as the export lays it out: the class sheet, then a sheet per class with a
    // row for every item number, the code in every row.
    void exported(xls::Book& book) {
        // This sheet is added first, so SheetAt(0) is the class list and SheetAt(1) onward are the
        // classes in table order. The tests index sheets on that basis.
        xls::Sheet& cs = book.AddSheet(u"分類登録"_s);
        cs.SetText(0, 0, u"分類コード"_s);
        db::Table bun(dbm().DbHin, u"M9HIMST.DB"_s), hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        bun.Open();
        hin.Open();
        // All 90 class codes get a row, registered or not; a missing class has only its code in
        // column 0. This is why the checks below expect 90 class rows although legalMaster adds
        // two classes.
        for (int c = 1; c <= 90; ++c) {
            cs.SetNumber(c, 0, c);
            if (!bun.FindKey({c})) continue;
            cs.SetNumber(c, 1, bun.FieldByName(u"fHinsyu"_s).AsInteger());
            cs.SetText(c, 2, bun.FieldByName(u"fMei"_s).AsString());
        }
        // The loop above moved this cursor with FindKey, so the walk restarts from First. Only
        // registered classes get a sheet, named by the bare class number.
        for (bun.First(); !bun.Eof(); bun.Next()) {
            const int c = bun.FieldByName(u"fCD"_s).AsInteger();
            xls::Sheet& s = book.AddSheet(QString::number(c));
            s.SetText(0, 0, u"コード"_s);
            for (int n = 1; n <= 999; ++n) {
                // The code is written before the lookup, so a number without an item still has its
                // row. For class 1 and n = 5 that is 1005 in row 5, ready for a test to fill in as
                // a new item.
                s.SetNumber(n, 0, c * 1000 + n);
                if (!hin.FindKey({c * 1000 + n})) continue;
                for (int k = 0; k < 20; ++k) {
                    const db::Field& f = hin.FieldByName(QString::fromUtf16(kItemFields[k]));
                    // A null stays a blank cell and is not written as 0 or empty text. Item 2001's
                    // null kind relies on this to come back as unchanged.
                    if (f.IsNull()) continue;
                    // Text and number cells are kept apart by the type of the stored value, so a
                    // numeric field reaches the importer as a number.
                    if (f.Value().typeId() == QMetaType::QString)
                        s.SetText(n, k + 1, f.AsString());
                    else
                        s.SetNumber(n, k + 1, f.AsFloat());
                }
            }
        }
    }

    // Holds values that are legal in the tables but that the import would refuse or alter if newly
    // entered. Kind 50 is refused as an entry in RowErrorsNameTheirColumn, and a price of 12.25
    // has more decimals than an import writes. An unedited export passes only if a cell equal to
    // the stored value is left alone before range and rounding rules count.
    void legalMaster() {
        addClass(1, 100);
        addClass(2, 9950);  // a kind the class table allows beyond the sheet's range
        addItem(1001, {}, {{u"fTanka", 12.25}, {u"fGenka", 1000.0}, {u"fHinsyu", 100}});
        addItem(1002, {}, {{u"fTanka", -500.0}, {u"fHinsyu", 50}, {u"fRi1", 10}});
        addItem(2001, {}, {{u"fTani", u"m"_s}});  // no kind: the class's
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(HinBookImportTest, AnUneditedExportOfALegalMasterChangesNothing) {
    legalMaster();
    xls::Book book;
    exported(book);
    book.Save(path);
    HinBookImport imp(dbm());
    imp.RunCheck(path);
    // Each error is reported with its item and column, so a failure shows which cell was misjudged
    // and not just that a count was off.
    for (const TImportItem& e : imp.Errors())
        ADD_FAILURE() << e.HinCD << " " << e.ErrField.toStdString() << " " << e.MessageText.toStdString();
    EXPECT_EQ(imp.FChangeCount, 0);
    EXPECT_EQ(imp.FBunCheckedCount, 90);
    // Rows are counted whether or not an item stands behind them: 999 numbers for each of two
    // classes, against three items in the master.
    EXPECT_EQ(imp.FHinCheckedCount, 2 * 999);
    EXPECT_EQ(imp.FCheckedCount, 90 + 2 * 999);
}

// The real export, both modes: what it writes reads back without a change or an error.
TEST_F(HinBookImportTest, TheExportOfALegalMasterChecksWithoutAChange) {
    legalMaster();
    // Both modes write to the same path, so the second export replaces the first, and the same
    // master must check clean from either way of writing.
    for (const bool constantMemory : {false, true}) {
        db::Table bun(dbm().DbHin, u"M9HIMST.DB"_s), hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        bun.Open();
        hin.Open();
        masters::HinExportOptions options;
        options.constantMemory = constantMemory;
        masters::ExportHinWorkbook(bun, hin, path, options);
        HinBookImport imp(dbm());
        imp.RunCheck(path);
        for (const TImportItem& e : imp.Errors())
            ADD_FAILURE() << e.HinCD << " " << e.ErrField.toStdString() << " "
                          << e.MessageText.toStdString();
        EXPECT_EQ(imp.FChangeCount, 0) << constantMemory;
        EXPECT_EQ(imp.FCheckedCount, 90 + 2 * 999) << constantMemory;
    }
}

// The workbook with one part replaced, every other part as it was.
static void replaceWorkbookPart(const QString& path, const char* name, const QByteArray& bytes) {
    std::vector<std::pair<std::string, QByteArray>> parts;
    unzFile in = unzOpen64(QFile::encodeName(path).constData());
    ASSERT_TRUE(in);
    for (int r = unzGoToFirstFile(in); r == UNZ_OK; r = unzGoToNextFile(in)) {
        char part[256];
        unz_file_info64 info{};
        ASSERT_EQ(unzGetCurrentFileInfo64(in, &info, part, sizeof part, nullptr, 0, nullptr, 0),
                  UNZ_OK);
        // The buffer starts uninitialised, which is sound because the read below must return
        // exactly this many bytes or the helper stops.
        QByteArray data(qsizetype(info.uncompressed_size), Qt::Uninitialized);
        ASSERT_EQ(unzOpenCurrentFile(in), UNZ_OK);
        ASSERT_EQ(unzReadCurrentFile(in, data.data(), unsigned(data.size())), int(data.size()));
        unzCloseCurrentFile(in);
        // The original bytes are read even for the part being replaced; the swap happens only
        // here, so the order of the parts stays the same.
        parts.emplace_back(part, std::string(part) == name ? bytes : data);
    }
    unzClose(in);
    zipFile out = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(out);
    for (const auto& [part, data] : parts) {
        ASSERT_EQ(zipOpenNewFileInZip64(out, part.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        zipWriteInFileInZip(out, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(out);
    }
    zipClose(out, nullptr);
}

// Sheet by sheet: the progress follows the sheets checked, and a workbook refused part way
// (its last sheet damaged) leaves no half check that an apply could write.
TEST_F(HinBookImportTest, AWorkbookRefusedPartWayLeavesNoHalfCheck) {
    legalMaster();
    xls::Book book;
    exported(book);
    book.SheetAt(0).SetText(1, 2, u"改名"_s);  // class 1's name: a change
    book.SheetAt(1).SetText(1, 4, u"abc"_s);   // 1001: a price that is no number
    book.Save(path);
    {
        HinBookImport imp(dbm());
        std::vector<int> seen;
        imp.RunCheck(path, [&](int percent) { seen.push_back(percent); });
        // Three sheets give 0 at the start, then 33, 67 and 100 as each is finished (1/3, 2/3, 3/3
        // rounded), and one more 100 at the end of the check.
        EXPECT_EQ(seen, (std::vector<int>{0, 33, 67, 100, 100}));
        EXPECT_EQ(imp.Errors().size(), 1u);
        // The class name counts as a change, the bad price only as an error: a row with an error
        // adds nothing to the change count.
        EXPECT_EQ(imp.FChangeCount, 1);
    }
    // Part 3 is the sheet of class 2, the last of the three. The XML breaks off inside a row tag,
    // so the first two sheets are read before the fault shows.
    replaceWorkbookPart(path, "xl/worksheets/sheet3.xml", "<worksheet><sheetData><row");
    HinBookImport imp(dbm());
    std::vector<int> seen;
    EXPECT_THROW(imp.RunCheck(path, [&](int percent) { seen.push_back(percent); }), AppError);
    // 67 is reached, so the sheets with the edited name and the bad price had already been
    // checked. The empty results that follow show that their findings were dropped, not that they
    // were never made.
    EXPECT_EQ(seen, (std::vector<int>{0, 33, 67}));
    EXPECT_TRUE(imp.Errors().empty());
    EXPECT_EQ(imp.FChangeCount, 0);
    EXPECT_EQ(imp.FCheckedCount, 0);
    EXPECT_EQ(imp.FBunCheckedCount, 0);
    EXPECT_EQ(imp.FHinCheckedCount, 0);
    // Applying after a refused check must find nothing to write: class 1 keeps its old name
    // although the workbook holds a new one.
    imp.ApplyWorkbook();
    db::Table bun(dbm().DbHin, u"M9HIMST.DB"_s);
    bun.Open();
    ASSERT_TRUE(bun.FindKey({1}));
    EXPECT_EQ(bun.FieldByName(u"fMei"_s).AsString(), u"分類1"_s);
}

// 13.25 lies exactly between 13.2 and 13.3, and it is exact in binary, so the result tells
// half-to-even from half-up. The neighbouring assertions guard what was not edited: another field
// of the same item, another item's negative price, and a null kind that must not be filled from
// the class.
TEST_F(HinBookImportTest, AnEditedPriceIsTheOnlyChangeAndIsWrittenRounded) {
    legalMaster();
    xls::Book book;
    exported(book);
    book.SheetAt(1).SetNumber(1, 4, 13.25);  // 1001: 単価
    book.Save(path);
    HinBookImport imp(dbm());
    imp.RunCheck(path);
    EXPECT_TRUE(imp.Errors().empty());
    ASSERT_EQ(imp.FChangeCount, 1);
    imp.ApplyWorkbook();
    EXPECT_EQ(field(1001, u"fTanka").toDouble(), 13.2);   // one decimal, half to even
    EXPECT_EQ(field(1001, u"fGenka").toDouble(), 1000.0);
    EXPECT_EQ(field(1002, u"fTanka").toDouble(), -500.0);  // untouched, though negative
    EXPECT_EQ(field(2001, u"fHinsyu"), QVariant());       // a blank kind keeps the null
}

// One apply carries a deletion, an item insertion and a class insertion, which make the three
// changes expected. Blanking columns 1 to 20 while the code stays in column 0 is what asks for a
// deletion.
TEST_F(HinBookImportTest, NewItemsBlankRowsAndClassesAreAppliedTogether) {
    legalMaster();
    addItem(1003, u"1"_s);
    {
        // Gives the set 1003 a component row by hand, so the count of 0 after the apply proves
        // that the dependent rows were removed along with the item.
        db::Table s(dbm().DbHin, u"M9HINSET.DB"_s);
        s.Open();
        s.Append();
        s.FieldByName(u"fCD"_s).SetAsInteger(1003);
        s.FieldByName(u"fGyo"_s).SetAsInteger(1);
        s.FieldByName(u"fHinCD"_s).SetAsInteger(1001);
        s.FieldByName(u"fbai"_s).SetAsFloat(1);
        s.FieldByName(u"foCD"_s).SetAsInteger(1003);
        s.FieldByName(u"foHinCD"_s).SetAsInteger(1001);
        s.Post();
    }
    xls::Book book;
    exported(book);
    xls::Sheet& items = book.SheetAt(1);
    for (int k = 1; k <= 20; ++k) items.Clear(3, k);  // 1003, a set, blanked
    items.SetText(5, 1, u"新規品"_s);                  // 1005 new, kind from its class
    // A price typed as text with a thousands separator is accepted and becomes 1234.5. Compare
    // "1,5" in the row error test, where the comma does not group thousands and the value is
    // refused.
    items.SetText(5, 5, u"1,234.5"_s);
    book.SheetAt(0).SetText(3, 2, u"新分類"_s);        // class 3 new
    book.SheetAt(0).SetNumber(3, 1, 200);
    book.Save(path);
    HinBookImport imp(dbm());
    imp.RunCheck(path);
    EXPECT_TRUE(imp.Errors().empty());
    EXPECT_EQ(imp.FChangeCount, 3);
    imp.ApplyWorkbook();
    EXPECT_EQ(field(1003, u"fMei"), u"(none)"_s);
    EXPECT_EQ(count(u"M9HINSET.DB"), 0);  // the set took its rows with it
    EXPECT_EQ(field(1005, u"fMei"), u"新規品"_s);
    EXPECT_EQ(field(1005, u"fGenka").toDouble(), 1234.5);
    // A new item without a kind takes its class's kind, 100 here. An existing item with a null
    // kind keeps the null, as 2001 does in the price test.
    EXPECT_EQ(field(1005, u"fHinsyu").toInt(), 100);
    EXPECT_EQ(count(u"M9HIMST.DB"), 3);
}

// Each case is one row with a code and at most one faulty value. A null field means that no error
// is expected. The codes are not in the master, so these rows are judged as new entries.
TEST_F(HinBookImportTest, RowErrorsNameTheirColumn) {
    addClass(1, 100);
    addClass(5, 100);
    xls::Book book;
    book.AddSheet(u"分類登録"_s).SetText(0, 0, u"分類コード"_s);
    // The sheet is read as class 5 despite the letter in front of the number: 5001 belongs to it,
    // and 6001 is reported as a mismatch.
    xls::Sheet& s = book.AddSheet(u"B5"_s);
    struct Case {
        QString code;
        int column;  // 1..20 (B..U); 0: no value
        QString value;
        const char* field;
        const char* message;
    };
    const Case cases[] = {
        {u"abc"_s, 1, u"x"_s, "コード", "コードが数値ではありません。（入力=abc）"},
        {u"6001"_s, 1, u"x"_s, "分類", "コードの分類とシート分類が一致しません。"},
        {u"5000"_s, 1, u"x"_s, nullptr, nullptr},  // item number 000: passed over
        {u"5001"_s, 12, u"50"_s, "品種", "品種は 0 または 100～9900 の範囲で入力してください。"},
        {u"5002"_s, 14, u"1000"_s, "率1", "率1は 0～999 の範囲で入力してください。"},
        {u"5003"_s, 4, u"1,5"_s, "単価", "単価：数値として解釈できません"},
        {u"5004"_s, 1, QString(41, u'鉄'), "品名", "品名の文字数が上限を超えています。"},
        {u"5005"_s, 5, u"-1"_s, "原価", "原価：マイナスは入力できません"},
        {u"5006"_s, 1, QString(40, u'鉄'), nullptr, nullptr},
        {u"5007"_s, 1, u"鉄筋한"_s, "品名", "品名に使用できない文字があります：「한」(U+D55C)"},
        {u"5008"_s, 3, u"m😀"_s, "単位", "単位に使用できない文字があります：「😀」(U+1F600)"},
    };
    // Row 0 is left for the heading; the data starts at row 1.
    int row = 1;
    for (const Case& c : cases) {
        s.SetText(row, 0, c.code);
        s.SetText(row, c.column, c.value);
        ++row;
    }
    // Two sheets outside the classes: "95" has a number past 90 and gives an error on the sheet
    // name, while "Memo" has no number and is ignored without one.
    book.AddSheet(u"95"_s).SetNumber(1, 0, 95001);
    book.AddSheet(u"Memo"_s).SetText(0, 0, u"メモ"_s);
    book.Save(path);
    HinBookImport imp(dbm());
    imp.RunCheck(path);
    std::vector<TImportItem> errors = imp.Errors();
    // Every expected error is removed from the copy once matched. Whatever is left over is an
    // error no case asked for, so the size check afterwards catches surplus and duplicate reports
    // as well.
    for (const Case& c : cases) {
        if (!c.field) continue;
        const auto it = std::find_if(errors.begin(), errors.end(), [&](const TImportItem& e) {
            return e.ErrField == QString::fromUtf8(c.field) &&
                   e.MessageText == QString::fromUtf8(c.message);
        });
        EXPECT_NE(it, errors.end()) << c.code.toStdString() << " " << c.message;
        if (it != errors.end()) errors.erase(it);
    }
    ASSERT_EQ(errors.size(), 1u);  // the sheet whose class is out of range
    EXPECT_EQ(errors[0].ErrField, u"シート名"_s);
    EXPECT_EQ(errors[0].MessageText, u"シート名の分類は 1～90 の範囲で入力してください。"_s);
    // All 11 rows of the class 5 sheet count as checked, including 5000, which is passed over, and
    // the row whose code is no number. The row on sheet "95" does not count.
    EXPECT_EQ(imp.FHinCheckedCount, int(std::size(cases)));
    EXPECT_EQ(imp.FChangeCount, 1);  // 5006, whose 80-byte name fits
}

// Covers the class sheet's own rules. When the code cell is no number, the kind cell supplies the
// code, so "abc" with 12 is treated as class 12 and then fails because 12 is also out of range as
// a kind. Unlike on an item sheet, kind 0 is refused here.
TEST_F(HinBookImportTest, ClassRowsTakeTheirCodeFromTheKindWhenTheCodeIsNoNumber) {
    addClass(2, 100);
    xls::Book book;
    xls::Sheet& cs = book.AddSheet(u"分類登録"_s);
    cs.SetText(0, 0, u"分類コード"_s);
    const QString rows[][3] = {
        {u"abc"_s, u"12"_s, u"名前"_s},    // class 12, whose kind 12 is out of range
        {u"x"_s, u"y"_s, u"z"_s},          // neither a number: passed over, not counted
        {u"2"_s, u""_s, u""_s},            // a deletion of class 2
        {u"91"_s, u"100"_s, u"名"_s},      // a code past 90
        {u"3"_s, u"1a"_s, u"名"_s},        // a kind that is no number
        {u"4"_s, u"0"_s, u"名"_s},         // kind 0: no class kind
        {u"5"_s, u"200"_s, QString(51, u'鉄')},
        {u"6"_s, u"200"_s, u"新しい分類"_s},  // an insertion
    };
    int r = 1;
    for (const auto& row : rows) {
        // Empty strings are not written at all, so class 2 has truly blank kind and name cells,
        // which is what marks it for deletion.
        for (int c = 0; c < 3; ++c)
            if (!row[c].isEmpty()) cs.SetText(r, c, row[c]);
        ++r;
    }
    book.Save(path);
    HinBookImport imp(dbm());
    imp.RunCheck(path);
    QStringList errors;
    for (const TImportItem& e : imp.Errors())
        errors << u"%1 %2 %3 %4"_s.arg(e.BunruiCD).arg(e.HinCD).arg(e.ErrField, e.MessageText);
    // For a class row the class code is carried in HinCD and BunruiCD stays 0, hence the leading 0
    // in each line. The list is compared whole, so the errors must also come in row order.
    EXPECT_EQ(errors, (QStringList{u"0 12 品種 品種は 100～9900 の範囲で入力してください。"_s,
                                   u"0 91 コード コードは 1～90 の範囲で入力してください。"_s,
                                   u"0 3 品種 品種が数値ではありません。（入力=1a）"_s,
                                   u"0 4 品種 品種は 100～9900 の範囲で入力してください。"_s,
                                   u"0 5 名称 名称の文字数が上限を超えています。"_s}));
    // Eight rows less the one where neither code nor kind is a number.
    EXPECT_EQ(imp.FBunCheckedCount, 7);
    EXPECT_EQ(imp.FChangeCount, 2);  // class 2 deleted, class 6 added
}

// Rows 10 to 20 make 11 new items, 1010 to 1020. A trigger makes the insertion of 1019 fail, after
// nine others if they go in code order, so the test shows whether earlier insertions are taken
// back.
TEST_F(HinBookImportTest, AFaultDuringTheApplyLeavesTheMasterAsItWas) {
    legalMaster();
    xls::Book book;
    exported(book);
    for (int n = 10; n <= 20; ++n) book.SheetAt(1).SetText(n, 1, u"新"_s + QString::number(n));
    book.Save(path);
    HinBookImport imp(dbm());
    imp.RunCheck(path);
    ASSERT_EQ(imp.FChangeCount, 11);
    {
        // The tenth insertion fails in the table file itself.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dbm().DbHin.FilePath(u"M10HINMEI.DB"_s)).constData(), &db),
                  SQLITE_OK);
        char* err = nullptr;
        // The trigger is stored in the database file, so it also acts on the importer's
        // connection. RAISE(ABORT) undoes just the failing statement and leaves a surrounding
        // transaction open; the earlier insertions vanish only if the importer rolls back itself.
        const int rc = sqlite3_exec(db,
                                    "CREATE TRIGGER fail BEFORE INSERT ON \"M10HINMEI\" WHEN "
                                    "NEW.fCD = 1019 BEGIN SELECT RAISE(ABORT, 'disk'); END",
                                    nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
    EXPECT_THROW(imp.ApplyWorkbook(), AppError);
    EXPECT_EQ(count(u"M10HINMEI.DB"), 3);
    EXPECT_EQ(field(1010, u"fMei"), u"(none)"_s);
}

TEST_F(HinBookImportTest, AFileThatIsNoWorkbookIsRefusedByName) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("コード,品名\n");
    f.close();
    HinBookImport imp(dbm());
    try {
        imp.RunCheck(path);
        // Reached only if RunCheck accepts the text file; without it, a missing exception would
        // let the test pass.
        ADD_FAILURE() << "read";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"エクセルファイルとして読み込めません。\r\n"_s + path);
    }
}

// Walks the dialog through check, failed backup and successful apply. The backup is a callback
// whose result the test controls, so its call count and its veto can both be observed.
TEST_F(HinBookImportTest, TheDialogChecksThenBacksUpAndApplies) {
    legalMaster();
    xls::Book book;
    exported(book);
    book.SheetAt(1).SetNumber(2, 4, 480);  // 1002's 単価
    book.Save(path);
    int backups = 0;
    bool backupWorks = false;
    TFrmHinmeiImport dlg(dbm(), [&] {
        ++backups;
        return backupWorks;
    });
    dlg.EdFile->setText(path);
    MessageScript messages;
    dlg.BtnPreviewClick();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0],
              u"正常登録可能です。\r\n分類登録：チェック 90 件 / エラー 0 件\r\n"
              u"品名マスタ：チェック 1998 件 / エラー 0 件\r\n変更 1 件"_s);
    EXPECT_EQ(dlg.CheckState(), TFrmHinmeiImport::csOK);
    EXPECT_TRUE(dlg.BtnApply->isEnabled());
    EXPECT_EQ(dlg.LblCheckStatus->text(), u"入力開始を実施してください"_s);

    // A failed backup applies nothing and keeps the dialog's state.
    messages.clear();
    // Answers the confirmation that comes before the backup.
    messages.answer(MsgResult::Yes);
    dlg.BtnApplyClick();
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(field(1002, u"fTanka").toDouble(), -500.0);

    // The second click follows without another check, so the first attempt must have left the
    // checked state usable.
    backupWorks = true;
    messages.clear();
    messages.answer(MsgResult::Yes);
    dlg.BtnApplyClick();
    EXPECT_EQ(backups, 2);
    EXPECT_EQ(field(1002, u"fTanka").toDouble(), 480.0);
    EXPECT_EQ(messages.texts().back(), u"品名データの入力が完了しました。"_s);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// Ties the apply button to the file that was checked: changing the path after a good check
// disables it and sets the state back to needing a check. A path of blanks is treated as no file.
TEST_F(HinBookImportTest, TheDialogWantsANewCheckAfterTheFileChangesAndKeepsItsStateOnARefusal) {
    legalMaster();
    xls::Book book;
    exported(book);
    book.SheetAt(1).SetText(4, 1, u"追加"_s);
    book.Save(path);
    TFrmHinmeiImport dlg(dbm(), [] { return true; });
    MessageScript messages;
    dlg.EdFile->setText(u"  "_s);
    dlg.BtnPreviewClick();
    EXPECT_EQ(messages.texts(), QStringList{u"取り込みファイルを指定してください。"_s});
    dlg.EdFile->setText(path);
    dlg.BtnPreviewClick();
    ASSERT_TRUE(dlg.BtnApply->isEnabled());
    dlg.EdFile->setText(path + u"x"_s);
    EXPECT_FALSE(dlg.BtnApply->isEnabled());
    EXPECT_EQ(dlg.CheckState(), TFrmHinmeiImport::csNeedCheck);

    // Creates an empty file under the changed name; the temporary QFile closes it at the end of
    // the statement. The file exists, so the refusal is about its contents.
    QFile(path + u"x"_s).open(QIODevice::WriteOnly);
    messages.clear();
    dlg.BtnPreview->click();  // through the button, as the error box shows it
    // Through the button the text starts with a line break, which the exception's own message does
    // not have. A test that calls RunCheck directly expects the text without it.
    EXPECT_EQ(messages.texts(), QStringList{u"\r\nエクセルファイルとして読み込めません。\r\n"_s + path + u"x"_s});
    EXPECT_EQ(dlg.CheckState(), TFrmHinmeiImport::csNeedCheck);
    EXPECT_EQ(dlg.Grid->item(0, 3), nullptr);
}

// A legacy workbook of a few kilobytes whose sheets claim 65536 rows of 256 columns: while the
// reader runs, under the progress window, the dialog goes on answering (a timer of its thread
// ticks), and the file is refused by name.
TEST_F(HinBookImportTest, TheDialogAnswersWhileTheReaderRunsAndRefusesAHugeLegacyGrid) {
    const QString book = dir.filePath(u"品名マスタ.xls"_s);
    BiffBook biff;
    for (const QString& name : {u"分類登録"_s, u"1"_s}) {
        BiffSheet& sheet = biff.addSheet(name);
        sheet.number(1, 0, 1);
        sheet.claimExtent(65536, 256);
    }
    biff.save(book);
    const HeldReader held(dir.path());
    TFrmHinmeiImport dlg(dbm(), [] { return true; });
    dlg.EdFile->setText(book);
    int ticks = 0;
    bool underProgress = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (const TFrmPMsg* p = dlg.findChild<TFrmPMsg*>())
            underProgress = underProgress || p->isVisible();
        if (ticks >= 10 && underProgress) held.letGo();
    });
    ticker.start(10);
    MessageScript messages;
    dlg.BtnPreview->click();
    EXPECT_EQ(messages.texts(),
              QStringList{u"\r\nエクセルファイルとして読み込めません。\r\n"_s + book});
    EXPECT_GE(ticks, 10);
    EXPECT_TRUE(underProgress);
    // The progress window must be gone from the dialog's children after a refusal too, not just
    // hidden.
    EXPECT_EQ(dlg.findChild<TFrmPMsg*>(), nullptr);
    EXPECT_EQ(dlg.CheckState(), TFrmHinmeiImport::csNeedCheck);
}

// The progress window's cancel ends the reader process and the check, without a message.
TEST_F(HinBookImportTest, TheProgressWindowsCancelEndsTheReaderAndTheCheck) {
    const QString book = dir.filePath(u"品名マスタ.xls"_s);
    BiffBook biff;
    biff.addSheet(u"分類登録"_s).number(1, 0, 1);
    biff.save(book);
    const HangingReader hangs(dir.path());
    TFrmHinmeiImport dlg(dbm(), [] { return true; });
    dlg.EdFile->setText(book);
    pid_t pid = 0;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        TFrmPMsg* p = dlg.findChild<TFrmPMsg*>();
        // Cancelling waits until the window is visible and the reader has a process id. An earlier
        // click could end the check before there was a process to end, and the assertions on pid
        // would prove nothing.
        if (p && p->isVisible() && (pid = hangs.pid()) > 0) p->Button1->click();
    });
    canceller.start(20);
    MessageScript messages;
    dlg.BtnPreview->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(dlg.CheckState(), TFrmHinmeiImport::csNeedCheck);
    // Has to come before kill: a pid of 0 would address the test's own process group and not the
    // reader.
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH means that it has
    // ended and was also reaped, since a zombie would still be found. errno is read straight
    // after, before another call can change it.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// The item screen's "Excelから入力": the import backs the master up, applies, and the screen
// shows the imported item.
TEST_F(HinBookImportTest, TheItemScreenImportsBacksUpAndShowsTheNewItem) {
    legalMaster();
    xls::Book book;
    exported(book);
    book.SheetAt(1).SetText(7, 1, u"取込品"_s);  // 1007 new
    book.Save(path);
    const QString root = dir.filePath(u"backups"_s);
    QDir().mkpath(root);
    // The backup folder is set before the item screen is built, and it lies inside the temporary
    // directory, so the backup made by the import can be counted there.
    IniFile(programFile(u"QE130.ini"_s)).WriteString(u"Path"_s, u"HbkDir"_s, root);
    masters::TFrmHin w(nullptr, dbm());
    ASSERT_TRUE(w.BtnExcelIn->isEnabled());
    const ChoosersScope keep;
    // Stands in for running the dialog modally: when the screen opens the import, this fills in
    // the file, checks and applies, and hands the dialog's result back to the screen.
    choosers().runModal = AnswerDialogs<TFrmHinmeiImport>([&](TFrmHinmeiImport& d) {
        d.EdFile->setText(path);
        d.BtnPreviewClick();
        d.BtnApplyClick();
        return d.result();
    });
    MessageScript messages;
    // The answers are used in order: Ok for the message after the check, Yes for the confirmation
    // before the apply.
    messages.answer(MsgResult::Ok).answer(MsgResult::Yes);
    w.ExcelInClick();
    EXPECT_EQ(messages.texts().back(), u"品名データの入力が完了しました。"_s);
    EXPECT_EQ(field(1007, u"fMei"), u"取込品"_s);
    const QStringList backups = QDir(root).entryList({u"h*"_s}, QDir::Dirs);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(root + u'/' + backups[0] + u"/M10HINMEI.DB"_s));
    // The screen's cursor reads the master again.
    EXPECT_TRUE(w.TblHin.Locate(u"fCD"_s, {1007}));
}

// ---- the export as other programs save it ----

class HinBookFromOtherPrograms : public HinBookImportTest {
  protected:
    void exportMaster() {
        legalMaster();
        // A third item in class 1 gives the openpyxl edits a target in row 4, making four items in
        // the master.
        addItem(1003, {}, {{u"fTanka", 300.0}, {u"fHinsyu", 100}});
        db::Table bun(dbm().DbHin, u"M9HIMST.DB"_s), hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        bun.Open();
        hin.Open();
        masters::ExportHinWorkbook(bun, hin, path, {});
    }
    // The export, saved by LibreOffice in format without an edit, checks as unchanged.
    void checkSavedByLibreOfficeAs(const QString& format) {
        exportMaster();
        const QString outDir = dir.filePath(u"lo"_s);
        QDir().mkpath(outDir);
        ToolResult r;
        const QString saved = SofficeConvert(path, format, outDir, &r);
        ASSERT_FALSE(saved.isEmpty()) << r.output.toStdString();
        // The message for no changes still lists the full row counts, so a sheet lost in the
        // conversion would show as fewer than 90 or 1998 rows.
        EXPECT_EQ(check(saved),
                  u"変更内容がありません。\r\n分類登録：チェック 90 件 / エラー 0 件\r\n"
                  u"品名マスタ：チェック 1998 件 / エラー 0 件"_s);
    }
    // The dialog's check of the file: its one message.
    QString check(const QString& file) {
        TFrmHinmeiImport dlg(dbm(), [] { return true; });
        dlg.EdFile->setText(file);
        MessageScript messages;
        dlg.BtnPreviewClick();
        // Yields an empty string when no message was shown, so a silent check fails the comparison
        // and does not index out of range.
        return messages.texts().value(0);
    }
    // openpyxl loads the export, lets the script change it and saves it as out.
    QString edited(const QString& edit) {
        const QString out = dir.filePath(u"edited.xlsx"_s);
        const auto r = RunOpenpyxl(edit + u"\nwb.save(sys.argv[2])\n"_s, {path, out});
        if (!r || r->status == 77) return {};
        EXPECT_EQ(r->status, 0) << r->output.toStdString();
        return out;
    }
};

TEST_F(HinBookFromOtherPrograms, SavedByLibreOfficeWithoutAnEditItChangesNothing) {
    if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty()) GTEST_SKIP() << "no soffice";
    checkSavedByLibreOfficeAs(u"xlsx"_s);
}

TEST_F(HinBookFromOtherPrograms, SavedByLibreOfficeAsXlsWithoutAnEditItChangesNothing) {
    if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty()) GTEST_SKIP() << "no soffice";
    checkSavedByLibreOfficeAs(u"xls"_s);
}

// Spreadsheet rows count from 1 with the heading in row 1, so E2 is the price of 1001 and E4 that
// of 1003. The change count of 2 shows that openpyxl's rewriting of the other cells is not taken
// for edits.
TEST_F(HinBookFromOtherPrograms, EditedByOpenpyxlTwoPricesAreTheOnlyChanges) {
    exportMaster();
    const QString file = edited(
        uR"(ws = wb["1"]
ws["E2"] = 14
ws["E4"] = 280.5
)"_s);
    if (file.isEmpty()) GTEST_SKIP() << "no openpyxl";
    EXPECT_EQ(check(file),
              u"正常登録可能です。\r\n分類登録：チェック 90 件 / エラー 0 件\r\n"
              u"品名マスタ：チェック 1998 件 / エラー 0 件\r\n変更 2 件"_s);
    HinBookImport imp(dbm());
    imp.RunCheck(file);
    ASSERT_EQ(imp.FChangeCount, 2);
    imp.ApplyWorkbook();
    struct Expect {
        int code;
        const char16_t* field;
        QVariant value;
    };
    // The first two entries are the edits. The rest are values that had to survive, among them the
    // negative price, the kind 50 below the entry range and the null kind.
    const Expect after[] = {
        {1001, u"fTanka", 14.0},   {1003, u"fTanka", 280.5},       {1002, u"fTanka", -500.0},
        {1001, u"fGenka", 1000.0}, {1002, u"fHinsyu", 50},         {1002, u"fRi1", 10},
        {2001, u"fTani", u"m"_s},  {2001, u"fHinsyu", QVariant()},
    };
    for (const Expect& e : after)
        EXPECT_EQ(field(e.code, e.field), e.value)
            << e.code << " " << QString::fromUtf16(e.field).toStdString();
    EXPECT_EQ(count(u"M10HINMEI.DB"), 4);
}

// Mixes three good edits with one bad value. The check reports the error in place of a change
// count in its message, while FChangeCount still holds the three good rows: 1001, 1002 and the new
// 2002.
TEST_F(HinBookFromOtherPrograms, EditedByOpenpyxlANewRowAndABadValueAreReported) {
    exportMaster();
    const QString file = edited(
        uR"(ws = wb["1"]
ws["E2"] = 14
ws["E3"] = 480
ws["E4"] = "abc"
ws2 = wb["2"]
ws2["B3"] = "追加品"
ws2["E3"] = "1,200"
)"_s);
    if (file.isEmpty()) GTEST_SKIP() << "no openpyxl";
    EXPECT_EQ(check(file),
              u"入力チェックが完了しました。\r\n分類登録：チェック 90 件 / エラー 0 件\r\n"
              u"品名マスタ：チェック 1998 件 / エラー 1 件"_s);
    HinBookImport imp(dbm());
    imp.RunCheck(file);
    ASSERT_EQ(imp.Errors().size(), 1u);
    const TImportItem& e = imp.Errors()[0];
    EXPECT_EQ(e.HinCD, 1003);
    EXPECT_EQ(e.ErrField, u"単価"_s);
    EXPECT_EQ(e.MessageText, u"単価：数値として解釈できません"_s);
    EXPECT_EQ(imp.FChangeCount, 3);
    // Fixed, and with the sheets in another order, the file applies the three rows and
    // nothing else.
    const QString fixed = edited(
        uR"(ws = wb["1"]
ws["E2"] = 14
ws["E3"] = 480
ws2 = wb["2"]
ws2["B3"] = "追加品"
ws2["E3"] = "1,200"
wb.move_sheet("2", offset=-2)
)"_s);
    HinBookImport again(dbm());
    again.RunCheck(fixed);
    EXPECT_TRUE(again.Errors().empty());
    ASSERT_EQ(again.FChangeCount, 3);
    again.ApplyWorkbook();
    EXPECT_EQ(field(1001, u"fTanka").toDouble(), 14.0);
    EXPECT_EQ(field(1002, u"fTanka").toDouble(), 480.0);
    EXPECT_EQ(field(1003, u"fTanka").toDouble(), 300.0);
    EXPECT_EQ(field(2002, u"fMei"), u"追加品"_s);
    EXPECT_EQ(field(2002, u"fTanka").toDouble(), 1200.0);
    // The new item inherits 9950 from class 2, although that kind lies above the 9900 allowed when
    // it is typed into a sheet.
    EXPECT_EQ(field(2002, u"fHinsyu").toInt(), 9950);  // the class's kind
    EXPECT_EQ(count(u"M10HINMEI.DB"), 5);
}

}  // namespace

}  // namespace qe::test
