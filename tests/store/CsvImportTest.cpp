// The CSV line import below its dialog: the number rule, the record split, the settings file,
// the preview and the append loop over estimates built in the work tables.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "data/QETbl.h"
#include "excel/XlsBook.h"
#include "platform/CodePage.h"
#include "platform/CsvWriter.h"
#include "platform/TextEncoding.h"
#include "store/QEInpMei_Import.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/OutsideTools.h"
#include "support/TestFiles.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Gives the field's index in InpMeiFields, or -1 for an unknown name. settings() uses the result
// as an index without a check, so a test must name fields that exist.
int fieldRow(const QString& field) {
    const auto& f = InpMeiFields();
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].field == field) return int(i);
    return -1;
}

// Settings with the given field positions and the default codes 1001 / 100.
InpMeiSettings settings(std::initializer_list<std::pair<const char16_t*, int>> positions,
                        const QString& start = u"1"_s, const QString& end = u"999"_s) {
    InpMeiSettings s;
    // One entry per field, in the order of InpMeiFields; an empty text stands for a field without
    // a position. With an empty list of positions they all stay empty, which CheckInpMeiSettings
    // refuses.
    for (size_t i = 0; i < InpMeiFields().size(); ++i) s.positions << QString();
    for (const auto& [f, p] : positions)
        s.positions[fieldRow(QString::fromUtf16(f))] = QString::number(p);
    s.start = start;
    s.end = end;
    s.hinCD = u"1001"_s;
    s.hsyCD = u"100"_s;
    return s;
}

QStringList records(int n) {
    QStringList r;
    // One arg() call fills both places of %1, and the last 2 is plain text: record 3 reads
    // "3,名称3,2". Rows count from 1, as the start and end settings do.
    for (int i = 1; i <= n; ++i) r << u"%1,名称%1,2"_s.arg(i);
    return r;
}

// The messages member collects the texts shown during a test, so that a test can compare them
// exactly, or expect none.
class CsvImportTest : public DataModuleTest {
  protected:
    MessageScript messages;
    QTemporaryDir dir;
};

}  // namespace

TEST(CsvImportRules, TheNumberRuleOfTheNumericEdit) {
    struct Case {
        const char16_t* in;
        const char16_t* out;  // nullptr: refused
    };
    // A comma is skipped, decimals beyond the third are cut and not rounded (1,234.5678 gives
    // 1234.567), and reading stops at the first character that does not fit. Text that does not
    // begin as a number gives an empty value, which is not a refusal. Ten digits before the point
    // are refused, nine pass; leading zeros do not count, so 000000000012 gives 12.
    const Case cases[] = {
        {u"1,234.5678", u"1234.567"},
        {u"12個", u"12"},
        {u"-5", u"-5"},
        {u"007", u"7"},
        {u".5", u"0.5"},
        {u"abc", u""},
        {u" 5", u""},
        {u"0", u"0"},
        {u"-", u""},
        {u"1.2.3", u"1.2"},
        {u"5-3", u"5"},
        {u"123456789", u"123456789"},
        {u"1234567890", nullptr},
        {u"1234567890.5", nullptr},
        {u"000000000012", u"12"},
    };
    for (const Case& c : cases) {
        // The result is optional: no value means refused, an empty text means nothing to read. The
        // "(refused)" text below keeps the two apart when an expected value is missing.
        const auto r = InpMeiNumber(QString::fromUtf16(c.in));
        if (!c.out)
            EXPECT_FALSE(r) << QString::fromUtf16(c.in).toStdString();
        else
            EXPECT_EQ(r.value_or(u"(refused)"_s), QString::fromUtf16(c.out))
                << QString::fromUtf16(c.in).toStdString();
    }
}

TEST(CsvImportRules, QuotedFieldsSplitByTheKind) {
    // Kind 0 honours quotes, so the comma in "A,B" stays in its field. Kind 1 below splits at each
    // comma and keeps the quotes, which gives four fields from the same record.
    EXPECT_EQ(SplitCsvRecord(u"1001,\"A,B\",3", 0), (QStringList{u"1001"_s, u"A,B"_s, u"3"_s}));
    EXPECT_EQ(SplitCsvRecord(u"1001,\"A,B\",3", 1),
              (QStringList{u"1001"_s, u"\"A"_s, u"B\""_s, u"3"_s}));
    // A doubled quote inside quotes gives one quote, and the two commas after it give two empty
    // fields, the last one included.
    EXPECT_EQ(SplitCsvRecord(u"\"a\"\"b\",,", 0), (QStringList{u"a\"b"_s, QString(), QString()}));
    // A quote that is never closed takes the rest of the record, commas too.
    EXPECT_EQ(SplitCsvRecord(u"\"open,end", 0), QStringList{u"open,end"_s});
}

TEST(CsvImportRules, ReadsBackWhatTheCsvWriterWrites) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"lines.csv"_s);
    // The values hold what forces a writer to quote: CRLF, a lone CR, a lone LF, quotes and a
    // comma. The second record begins with a quote and ends with an empty field.
    const QStringList first = {u"1001"_s, u"a\r\nb"_s, u"say \"hi\""_s, u"1,000"_s, u"x\ry\nz"_s};
    const QStringList second = {u"\"\r\n,\""_s, u"工事"_s, QString()};
    CsvWriter csv;
    csv.AddLine(first);
    csv.AddLine(second);
    csv.Save(path);

    const QStringList lines = ReadCsvLines(path);
    ASSERT_EQ(lines.size(), 2);  // a line break in a value never splits a record
    // Each CR and each LF in a value becomes one blank, so CRLF leaves two ("a  b") and a lone CR
    // or LF leaves one ("x y z").
    EXPECT_EQ(SplitCsvRecord(lines[0], 0), (QStringList{u"1001"_s, u"a  b"_s, u"say \"hi\""_s,
                                                      u"1,000"_s, u"x y z"_s}));
    EXPECT_EQ(SplitCsvRecord(lines[1], 0), (QStringList{u"\"  ,\""_s, u"工事"_s, QString()}));
}

TEST(CsvImportRules, SettingsFileRoundTripsAndADamagedOneReadsAsDefaults) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"meiload.dat"_s);
    InpMeiSettings s = settings({{u"fHinCD", 1}, {u"fMei", 2}, {u"fMSu", 3}});
    s.kind = 1;
    WriteMeiLoad(file, s);
    // The first line holds the positions in field order: fHinCD is the first field, two fields
    // without a position follow as empty entries, then come fMei and fMSu.
    EXPECT_TRUE(readAll(file).startsWith(toCp932(u"位置,1,,,2,3,"_s)));
    // The second line holds start, end, kind, product code and kind code; the 1 after 999 is the
    // kind set above.
    EXPECT_TRUE(readAll(file).endsWith("\r\n1,999,1,1001,100\r\n"));
    const InpMeiSettings back = ReadMeiLoad(file);
    EXPECT_EQ(back.positions, s.positions);
    EXPECT_EQ(back.kind, 1);
    EXPECT_EQ(back.hinCD, u"1001"_s);
    // One position that is no number and two values where five belong. Nothing is taken over in
    // part: the start stays empty too, although the second line begins with a 1.
    writeFile(file, toCp932(u"位置,x\r\n1,2\r\n"_s));
    EXPECT_EQ(ReadMeiLoad(file).positions.join(QString()), QString());
    EXPECT_EQ(ReadMeiLoad(file).start, QString());
}

TEST(CsvImportRules, InputChecksShowTheirMessages) {
    MessageScript messages;
    struct Case {
        InpMeiSettings s;
        const char16_t* message;
    };
    // Each of these settings breaks one rule and keeps the others, so that the message seen can
    // come from that rule alone.
    InpMeiSettings none = settings({});
    InpMeiSettings far = settings({{u"fMei", 1000}});
    InpMeiSettings backwards = settings({{u"fMei", 1}}, u"5"_s, u"3"_s);
    InpMeiSettings hin = settings({{u"fMei", 1}});
    hin.hinCD = u"91000"_s;
    InpMeiSettings hsy = settings({{u"fMei", 1}});
    hsy.hsyCD.clear();
    const Case cases[] = {
        {none, u"\r\n入力ファイルの項目位置を設定してください。"},
        {far, u"\r\n項目位置は1～999の範囲で入力してください。"},
        {backwards, u"\r\n入力レコードの開始行が終了行より大きい。"},
        {hin, u"\r\n品ｺｰﾄﾞは1001～90999の範囲で入力して下さい。"},
        {hsy, u"\r\n品種ｺｰﾄﾞは100～9999の範囲で入力して下さい。"},
    };
    // A copy, because the check may write into the settings it is given and the cases are const.
    for (Case c : cases) {
        messages.clear();
        EXPECT_FALSE(CheckInpMeiSettings(c.s));
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(c.message)});
    }
    // Empty start and end rows are no error: the check fills in 1 and 999 in the caller's settings
    // and accepts them.
    InpMeiSettings empty = settings({{u"fMei", 1}}, QString(), QString());
    EXPECT_TRUE(CheckInpMeiSettings(empty));
    EXPECT_EQ(empty.start, u"1"_s);
    EXPECT_EQ(empty.end, u"999"_s);
}

TEST_F(CsvImportTest, NewLinesFollowTheHighestLineNumber) {
    EstimateFixture est(dbm());
    est.header();
    est.line(0, {{u"fGyoNo"_s, 1}});
    est.line(0, {{u"fGyoNo"_s, 2}});
    est.line(0, {{u"fGyoNo"_s, 4}});
    const int added = ImportCsvLines(dbm(), est.misNo(), 0, {u"1002,甲,2.5"_s, u"91000,乙"_s},
                                     settings({{u"fHinCD", 1}, {u"fMei", 2}, {u"fMSu", 3}}), 0);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(est.lineText(0, 5, u"fMei"_s), u"甲"_s);
    EXPECT_EQ(est.lineText(0, 5, u"fHinCD"_s), u"1002"_s);
    EXPECT_EQ(est.lineText(0, 5, u"fMSu"_s), u"2.5"_s);
    // fSHin and fKake1 have no position in the settings; the import fills them itself, fSHin with
    // the record's code.
    EXPECT_EQ(est.lineText(0, 5, u"fSHin"_s), u"1002"_s);
    EXPECT_EQ(est.lineText(0, 5, u"fKake1"_s), u"1"_s);
    EXPECT_EQ(est.lineText(0, 5, u"fKin"_s), u"0"_s);  // no amount is computed
    // A heading code and a missing quantity take the defaults.
    EXPECT_EQ(est.lineText(0, 6, u"fHinCD"_s), u"1001"_s);
    EXPECT_EQ(est.lineText(0, 6, u"fHinsyu"_s), u"100"_s);
    EXPECT_EQ(est.lineText(0, 6, u"fMSu"_s), u"0"_s);
    EXPECT_EQ(est.lineText(0, 6, u"fGyoKu"_s), u"0"_s);
    EXPECT_FALSE(est.hasLine(0, 3));
}

TEST_F(CsvImportTest, StartAndEndRowsChooseTheRecords) {
    EstimateFixture est(dbm());
    est.header();
    EXPECT_EQ(ImportCsvLines(dbm(), est.misNo(), 0, records(10),
                             settings({{u"fMei", 2}}, u"3"_s, u"5"_s), 0),
              3);
    EXPECT_EQ(est.lineText(0, 1, u"fMei"_s), u"名称3"_s);
    EXPECT_EQ(est.lineText(0, 3, u"fMei"_s), u"名称5"_s);
    EXPECT_EQ(est.lineCount(0), 3);
}

TEST_F(CsvImportTest, LineNumbersStopAt999WithTheWarning) {
    EstimateFixture est(dbm());
    est.header();
    for (int i = 1; i <= 990; ++i) est.line(0, {{u"fGyoNo"_s, i}});
    EXPECT_EQ(ImportCsvLines(dbm(), est.misNo(), 0, records(20), settings({{u"fMei", 2}}), 0), 9);
    EXPECT_EQ(est.lineText(0, 999, u"fMei"_s), u"名称9"_s);
    EXPECT_EQ(messages.texts(),
              QStringList{u"\r\n行番号が超えました。全てのデータを変換できませんでした。"_s});
}

TEST_F(CsvImportTest, ARefusedValueNamesItsRowAndKeepsTheLinesBefore) {
    EstimateFixture est(dbm());
    est.header();
    QStringList lines = records(3);
    // Ten digits in the quantity's field break the number rule. The import shows its message first
    // and then throws SilentAbort.
    lines[1] = u"1234567890,名称2,2"_s;
    EXPECT_THROW(
        ImportCsvLines(dbm(), est.misNo(), 0, lines, settings({{u"fMSu", 1}, {u"fMei", 2}}), 0),
        SilentAbort);
    EXPECT_EQ(messages.texts(),
              QStringList{u"\r\n入力ファイルの2行目の「見積数」は桁数が多すぎます。"_s});
    // Record 1 was stored before record 2 was refused, and nothing takes it back.
    EXPECT_EQ(est.lineCount(0), 1);

    messages.clear();
    // The text is too long for the field fTani. The row named is the record's row in the file, not
    // the line number it would get.
    EXPECT_THROW(ImportCsvLines(dbm(), est.misNo(), 0, {u"12345"_s}, settings({{u"fTani", 1}}), 0),
                 SilentAbort);
    EXPECT_EQ(messages.texts(), QStringList{u"\r\n入力ファイルの1行目の「単位」は長すぎます。"_s});
    EXPECT_EQ(est.lineCount(0), 1);

    // A UTF-8 file may hold what the estimate file cannot: named, not stored.
    messages.clear();
    EXPECT_THROW(ImportCsvLines(dbm(), est.misNo(), 0, {u"鉄筋"_s, u"配管한"_s},
                                settings({{u"fMei", 1}}), 0),
                 SilentAbort);
    EXPECT_EQ(messages.texts(),
              QStringList{u"\r\n入力ファイルの2行目の「名称」に使用できない文字があります：「한」(U+D55C)"_s});
    // One line from the first import and 鉄筋 from this one, which came before the refused record.
    EXPECT_EQ(est.lineCount(0), 2);
}

TEST_F(CsvImportTest, ShiftJisAndUtf8FilesGiveTheSameRows) {
    const QString text = u"1001,\"見積,項目\",3\r\n1002,配管工事,4\r\n"_s;
    const QString sjis = dir.filePath(u"a.csv"_s), utf8 = dir.filePath(u"b.csv"_s);
    writeFile(sjis, toCp932(text));
    writeFile(utf8, text.toUtf8());
    const InpMeiPreview ps = PreviewCsvFile(sjis), pu = PreviewCsvFile(utf8);
    EXPECT_EQ(CodePageName(ps.codePage), u"Shift-JIS"_s);
    EXPECT_EQ(CodePageName(pu.codePage), u"UTF-8N"_s);
    EXPECT_EQ(ps.lines, pu.lines);
    EXPECT_EQ(ps.fieldCount, 1);  // 3 commas, then 2
    EXPECT_EQ(ReadCsvLines(sjis), ReadCsvLines(utf8));
    EXPECT_EQ(ReadCsvLines(sjis).size(), 2);

    // Four commas in both lines give five fields. In the files above the quoted comma was counted
    // as well, so the lines disagreed and the count fell to 1.
    writeFile(sjis, toCp932(u"a,b,c,d,e\r\nf,g,h,i,j\r\n"_s));
    EXPECT_EQ(PreviewCsvFile(sjis).fieldCount, 5);
}

// Lines as spreadsheet programs and scripts save them: Shift-JIS or UTF-8 with or without a
// mark, CRLF or LF, a cell of two lines in quotes.
TEST_F(CsvImportTest, FilesSavedBySpreadsheetProgramsGiveTheirRows) {
    const QString source = dir.filePath(u"rows.xlsx"_s);
    {
        xls::Book book;
        xls::Sheet& s = book.AddSheet(u"Sheet1"_s);
        s.SetNumber(0, 0, 1001);
        s.SetText(0, 1, u"見積,項目"_s);
        s.SetNumber(0, 2, 2.5);
        s.SetNumber(1, 0, 1002);
        s.SetText(1, 1, u"二行\nの名称"_s);
        s.SetNumber(1, 2, 3);
        s.SetNumber(2, 0, 1003);
        s.SetText(2, 1, u"say \"hi\""_s);
        s.SetNumber(2, 2, 4);
        book.Save(source);
    }
    // The script's rows are the workbook's.
    const QString script =
        uR"(import csv, sys
rows = [[1001, "見積,項目", 2.5], [1002, "二行\nの名称", 3], [1003, 'say "hi"', 4]]
with open(sys.argv[1], "w", encoding=sys.argv[2], newline="") as f:
    csv.writer(f, lineterminator=sys.argv[3].encode().decode("unicode_escape")).writerows(rows)
)"_s;
    struct Case {
        const char* what;
        QString program;  // "soffice" or "python"
        QString option;   // the filter's character set, or python's encoding
        // Passed as visible escape text, such as a backslash and an n, which the script turns into
        // the real line end; no control character has to pass through the command line.
        QString ending;   // python's line end
        const char* codePage;
    };
    const Case cases[] = {
        {"LibreOffice, Shift-JIS", u"soffice"_s, u"64"_s, {}, "Shift-JIS"},
        {"LibreOffice, UTF-8", u"soffice"_s, u"76"_s, {}, "UTF-8N"},
        {"a script, UTF-8 with mark, CRLF", u"python"_s, u"utf-8-sig"_s, u"\\r\\n"_s,
         "UTF-8 BOM付き"},
        {"a script, UTF-8 with mark, LF", u"python"_s, u"utf-8-sig"_s, u"\\n"_s, "UTF-8 BOM付き"},
        {"a script, Shift-JIS, CRLF", u"python"_s, u"cp932"_s, u"\\r\\n"_s, "Shift-JIS"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a folder of its own, and below an estimate of its own, so that its lines
        // again begin at 1. The number goes up for skipped cases too.
        const QString out = dir.filePath(u"out%1"_s.arg(++n));
        QDir().mkpath(out);
        QString file;
        if (c.program == u"soffice"_s) {
            // A machine without the program skips the case, while a conversion that gives no file
            // fails the test.
            if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty()) continue;
            ToolResult r;
            file = SofficeConvert(
                source, u"csv:Text - txt - csv (StarCalc):44,34,"_s + c.option + u",1"_s, out, &r);
            ASSERT_FALSE(file.isEmpty()) << c.what << r.output.toStdString();
        } else {
            file = out + u"/rows.csv"_s;
            const auto r = RunPython(script, {file, c.option, c.ending});
            // No result skips the case; a result with a status other than 0 fails.
            if (!r) continue;
            ASSERT_EQ(r->status, 0) << c.what << r->output.toStdString();
        }
        EXPECT_EQ(CodePageName(PreviewCsvFile(file).codePage), QString::fromUtf8(c.codePage))
            << c.what;
        const QStringList lines = ReadCsvLines(file);
        ASSERT_EQ(lines.size(), 3) << c.what << lines.join(u'|').toStdString();
        EstimateFixture est(dbm(), u"Mis%1"_s.arg(n));
        est.header();
        ASSERT_EQ(ImportCsvLines(dbm(), est.misNo(), 0, lines,
                                 settings({{u"fHinCD", 1}, {u"fMei", 2}, {u"fMSu", 3}}), 0),
                  3)
            << c.what;
        // The line break in the second cell arrives as one blank, whichever program wrote the
        // file.
        const std::pair<const char16_t*, const char16_t*> expected[] = {
            {u"見積,項目", u"2.5"}, {u"二行 の名称", u"3"}, {u"say \"hi\"", u"4"}};
        for (int row = 1; row <= 3; ++row) {
            EXPECT_EQ(est.lineText(0, row, u"fHinCD"_s), QString::number(1000 + row)) << c.what;
            EXPECT_EQ(est.lineText(0, row, u"fMei"_s), QString::fromUtf16(expected[row - 1].first))
                << c.what;
            EXPECT_EQ(est.lineText(0, row, u"fMSu"_s), QString::fromUtf16(expected[row - 1].second))
                << c.what;
        }
    }
    // Commas only: a quote is a character like any other, and every line a record.
    writeFile(dir.filePath(u"plain.csv"_s), "1,\"a\n2,b\"\n");
    EXPECT_EQ(ReadCsvLines(dir.filePath(u"plain.csv"_s), 1), (QStringList{u"1,\"a"_s, u"2,b\""_s}));
    // With quotes honoured the same bytes are one record: the break lies between quotes and
    // becomes a blank. The quotes themselves stay, for SplitCsvRecord to take off.
    EXPECT_EQ(ReadCsvLines(dir.filePath(u"plain.csv"_s), 0), QStringList{u"1,\"a 2,b\""_s});
}
