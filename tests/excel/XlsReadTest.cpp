#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>

#include "excel/XlsBiffReader.h"
#include "excel/XlsBook.h"
#include "excel/XlsRead.h"
#include "platform/BusyWait.h"
#include "platform/Msg.h"
#include "support/BiffReaderScript.h"
#include "support/BiffWriter.h"
#include "support/OutsideTools.h"
#include "support/SpecialFiles.h"
#include "support/TestFiles.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;
using namespace qe::xls;

namespace {

struct Part {
    const char* name;
    QByteArray bytes;
    const char* password = nullptr;
};

void writeZip(const QString& path, const std::vector<Part>& parts) {
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(z);
    for (const Part& p : parts) {
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(p.bytes.constData()),
                                uInt(p.bytes.size()));
        ASSERT_EQ(zipOpenNewFileInZip3(z, p.name, nullptr, nullptr, 0, nullptr, 0, nullptr,
                                       Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                       DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, p.password, crc),
                  ZIP_OK);
        zipWriteInFileInZip(z, p.bytes.constData(), unsigned(p.bytes.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
}

const char kContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
const char kRootRels[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// Two sheets whose parts are numbered against their order, every cell kind, rich and phonetic
// runs, inline strings, cells and rows without references.
std::vector<Part> handMadeBook() {
    return {
        {"[Content_Types].xml", kContentTypes},
        {"_rels/.rels", kRootRels},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="分類登録" sheetId="1" r:id="rId2"/><sheet name="B5" sheetId="2" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)"},
        {"xl/sharedStrings.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2"><si><r><t>鉄</t></r><r><rPr><b/></rPr><t>筋</t></r><rPh sb="0" eb="2"><t>テッキン</t></rPh><phoneticPr fontId="1"/></si><si><t xml:space="preserve"> 名称 &amp; 型 </t></si></sst>)"},
        {"xl/styles.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy/mm/dd"/><numFmt numFmtId="165" formatCode="[Red]#,##0;&quot;d&quot;0"/></numFmts><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
         R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><r><t>イン</t></r><r><t>ライン</t></r><rPh><t>x</t></rPh></is></c><c r="C1" t="str"><f>A1&amp;""</f><v>式の値</v></c></row>)"
         R"(<row r="2"><c r="A2"><v>5001</v></c><c><v>1.5</v></c><c t="b"><v>1</v></c><c t="e"><v>#N/A</v></c><c s="1"><v>45000</v></c><c s="2"><v>45000.5</v></c><c s="3"><v>12</v></c></row>)"
         R"(<row><c><v>-3</v></c><c r="C3" t="s"><v>1</v></c><c r="D3"/></row>)"
         R"(<row r="10"><c r="A10"><v>7</v></c></row>)"
         R"(</sheetData></worksheet>)"},
        {"xl/worksheets/sheet2.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>分類コード</t></is></c></row></sheetData></worksheet>)"},
    };
}

struct Expect {
    int row, col;
    CellKind kind;
    const char* text;  // asText()
};

TEST(XlsRead, ReadsEveryCellKindOfAnXlsxInWorkbookOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"hand.xlsx"_s);
    writeZip(path, handMadeBook());
    const std::vector<ReadSheet> book = ReadWorkbook(path);
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0].name, u"分類登録"_s);
    EXPECT_EQ(book[0].at(0, 0).text, u"分類コード"_s);
    EXPECT_EQ(book[1].name, u"B5"_s);
    const ReadSheet& s = book[1];
    const Expect cells[] = {
        {0, 0, CellKind::Text, "鉄筋"},            // rich runs joined, phonetic run left out
        {0, 1, CellKind::Text, "インライン"},      // inline string
        {0, 2, CellKind::Text, "式の値"},          // a formula's text value
        {1, 0, CellKind::Number, "5001"},
        {1, 1, CellKind::Number, "1.5"},           // cells without references follow on
        {1, 2, CellKind::Truth, "TRUE"},
        {1, 3, CellKind::Error, "#N/A"},
        {1, 4, CellKind::Date, "2023/03/15"},      // a built-in date format
        {1, 5, CellKind::Date, "2023/03/15 12:00:00"},
        {1, 6, CellKind::Number, "12"},            // colours and quoted texts make no date
        {2, 0, CellKind::Number, "-3"},            // a row without a number follows on
        {2, 2, CellKind::Text, " 名称 & 型 "},
        {2, 3, CellKind::Empty, ""},
        {9, 0, CellKind::Number, "7"},
        {4, 0, CellKind::Empty, ""},
    };
    for (const Expect& e : cells) {
        const ReadCell& c = s.at(e.row, e.col);
        EXPECT_EQ(c.kind, e.kind) << e.row << "," << e.col;
        EXPECT_EQ(c.asText(), QString::fromUtf8(e.text)) << e.row << "," << e.col;
    }
    EXPECT_EQ(s.at(1, 4).date().date(), QDate(2023, 3, 15));
    EXPECT_EQ(s.rowEnd(), 10);
}

// A workbook of our own writer reads back as written: the import reads the export.
TEST(XlsRead, ReadsBackWhatTheWriterWrote) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ours.xlsx"_s);
    Book out;
    Sheet& a = out.AddSheet(u"分類登録"_s);
    a.SetText(0, 0, u"分類コード"_s);
    a.SetNumber(1, 0, 1);
    a.SetNumber(1, 1, 1200.25);
    a.SetBool(1, 2, false);
    Sheet& b = out.AddSheet(u"3"_s);
    b.SetText(1, 1, u"ｺﾞﾑｼｰﾄ 3mm"_s);
    b.SetNumber(999, 0, 3999);
    out.Save(path);
    const std::vector<ReadSheet> in = ReadWorkbook(path);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].at(0, 0).text, u"分類コード"_s);
    EXPECT_EQ(in[0].at(1, 1).number, 1200.25);
    EXPECT_EQ(in[0].at(1, 2).kind, CellKind::Truth);
    EXPECT_EQ(in[0].at(1, 2).number, 0);
    EXPECT_EQ(in[1].name, u"3"_s);
    EXPECT_EQ(in[1].at(1, 1).text, u"ｺﾞﾑｼｰﾄ 3mm"_s);
    EXPECT_EQ(in[1].at(999, 0).number, 3999);
    EXPECT_EQ(in[1].rowEnd(), 1000);
}

QByteArray sheetWith(const char* cells) {
    return QByteArray(
               R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1">)") +
           cells + "</row></sheetData></worksheet>";
}

std::vector<Part> bookWithSheet(const QByteArray& sheet) {
    std::vector<Part> parts = handMadeBook();
    for (Part& p : parts)
        if (QByteArray(p.name) == "xl/worksheets/sheet1.xml") p.bytes = sheet;
    return parts;
}

void corrupt(const QString& path, const std::function<void(QByteArray&)>& change) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    change(bytes);
    f.resize(0);
    f.seek(0);
    f.write(bytes);
}

// Claims a smaller size for the first entry named `name`, in its local and central headers.
void lieAboutSize(QByteArray& zip, const QByteArray& name) {
    for (const QByteArray& sig : {QByteArray("PK\x03\x04", 4), QByteArray("PK\x01\x02", 4)}) {
        const qsizetype nameOffset = sig[2] == 3 ? 30 : 46;
        const qsizetype sizeOffset = sig[2] == 3 ? 22 : 24;
        for (qsizetype at = zip.indexOf(sig); at >= 0; at = zip.indexOf(sig, at + 4)) {
            if (zip.mid(at + nameOffset, name.size()) != name) continue;
            zip[at + sizeOffset] = 4;
            zip[at + sizeOffset + 1] = zip[at + sizeOffset + 2] = zip[at + sizeOffset + 3] = 0;
        }
    }
}

TEST(XlsRead, RefusesWhatIsNoReadableWorkbookWithItsName) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"a text file", [](const QString& p) { corrupt(p, [](QByteArray& b) { b = "品名,単価\n"; }); }},
        {"an empty file", [](const QString& p) { corrupt(p, [](QByteArray& b) { b.clear(); }); }},
        {"a cut archive",
         [](const QString& p) {
             writeZip(p, handMadeBook());
             corrupt(p, [](QByteArray& b) { b.truncate(b.size() / 2); });
         }},
        {"a part that lies about its size",
         [](const QString& p) {
             writeZip(p, handMadeBook());
             corrupt(p, [](QByteArray& b) { lieAboutSize(b, "xl/worksheets/sheet1.xml"); });
         }},
        {"an encrypted part",
         [](const QString& p) {
             std::vector<Part> parts = handMadeBook();
             parts.back().password = "secret";
             writeZip(p, parts);
         }},
        {"a bad shared-string index",
         [](const QString& p) { writeZip(p, bookWithSheet(sheetWith(R"(<c r="A1" t="s"><v>2</v></c>)"))); }},
        {"a column past the format's limit",
         [](const QString& p) { writeZip(p, bookWithSheet(sheetWith(R"(<c r="XFE1"><v>1</v></c>)"))); }},
        {"a row past the format's limit",
         [](const QString& p) { writeZip(p, bookWithSheet(sheetWith(R"(<c r="A1048577"><v>1</v></c>)"))); }},
        {"a number that is no number",
         [](const QString& p) { writeZip(p, bookWithSheet(sheetWith(R"(<c r="A1"><v>1x</v></c>)"))); }},
        {"broken XML",
         [](const QString& p) { writeZip(p, bookWithSheet(sheetWith(R"(<c r="A1"><v>1</c>)"))); }},
        {"a missing sheet part",
         [](const QString& p) {
             std::vector<Part> parts = handMadeBook();
             parts.pop_back();
             writeZip(p, parts);
         }},
        {"a damaged compound file",
         [](const QString& p) {
             corrupt(p, [](QByteArray& b) {
                 b = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x01');
             });
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(u"bad%1.xlsx"_s.arg(++n));
        QFile(path).open(QIODevice::WriteOnly);
        c.make(path);
        try {
            ReadWorkbook(path);
            ADD_FAILURE() << c.what << " was read";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), u"エクセルファイルとして読み込めません。\r\n"_s + path) << c.what;
        }
    }
}

// A pipe must not hold the import up, nor the endless device fill the memory.
TEST(XlsRead, AFileThatIsNoRegularFileIsRefusedWithItsName) {
    for (const QString& suffix : {u".xlsx"_s, u".xls"_s}) {
        QTemporaryDir folder;
        for (const test::SpecialFile& f : test::makeSpecialFiles(folder.path(), suffix)) {
            SCOPED_TRACE(f.kind);
            try {
                ReadWorkbook(f.path);
                ADD_FAILURE() << "read";
            } catch (const AppError& e) {
                EXPECT_EQ(e.message(), u"エクセルファイルとして読み込めません。\r\n"_s + f.path);
            }
        }
    }
}

TEST(XlsRead, DaySerialsCountExcelsLeapDayOf1900) {
    struct Case {
        double serial;
        QDateTime moment;
    };
    const Case cases[] = {
        {1, QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC)},
        {59, QDateTime(QDate(1900, 2, 28), QTime(0, 0), Qt::UTC)},
        {61, QDateTime(QDate(1900, 3, 1), QTime(0, 0), Qt::UTC)},
        {45000.25, QDateTime(QDate(2023, 3, 15), QTime(6, 0), Qt::UTC)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerialToDateTime(c.serial), c.moment) << c.serial;
        EXPECT_DOUBLE_EQ(DateTimeToSerial(c.moment), c.serial) << c.serial;
    }
    EXPECT_EQ(SerialToDateTime(0, true).date(), QDate(1904, 1, 1));
}

TEST(XlsRead, OnlyDateAndTimeTokensMakeAFormatADate) {
    struct Case {
        const char16_t* code;
        bool date;
    };
    const Case cases[] = {
        {u"General", false},  // as LibreOffice names the built-in format
        {u"GENERAL", false},
        {u"0.00E+00", false},  // scientific
        {u"##0.0e-0", false},
        {u"#,##0;[Red]-#,##0", false},
        {u"0.0_);\\(0.0\\)", false},
        {u"\"day \"0", false},     // letters inside quotes
        {u"\\d0", false},          // an escaped letter
        {u"_m0", false},           // a space as wide as m
        {u"[$-411]#,##0", false},  // a locale
        {u"[Blue]General;[Red]-General", false},
        {u"@", false},
        {u"0%", false},
        {u"#,##0\"円\"", false},
        {u"yyyy/mm/dd", true},
        {u"yyyy\"年\"m\"月\"d\"日\"", true},
        {u"[$-411]ggge\"年\"m\"月\"d\"日\"", true},  // the Japanese era
        {u"ge.m.d", true},
        {u"e/m/d", true},  // a lone e is the era's year
        {u"h:mm:ss", true},
        {u"[h]:mm", true},  // elapsed time
        {u"[ss]", true},
        {u"mmm-yy", true},
        {u"General\" \"d", true},  // a date letter after the word
        {u"0.00E+00 dd", true},
        {u"\"", false},  // a quote never closed
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDateFormat(QString::fromUtf16(c.code)), c.date)
            << QString::fromUtf16(c.code).toStdString();
    for (const int id : {14, 15, 17, 22, 27, 36, 45, 47, 50, 58})
        EXPECT_TRUE(IsBuiltInDateFormat(id)) << id;
    for (const int id : {0, 1, 2, 4, 9, 10, 11, 12, 13, 37, 40, 48, 49, 59})
        EXPECT_FALSE(IsBuiltInDateFormat(id)) << id;
}

// The parts as LibreOffice and openpyxl write them: custom "General" and scientific formats,
// number formats of differential styles, uncalculated formulas, the 1904 system.
TEST(XlsRead, ReadsWorkbooksOtherProgramsWrote) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"saved.xlsx"_s);
    std::vector<Part> parts = bookWithSheet(sheetWith(
        R"(<c r="A1" s="1"><v>1001</v></c><c r="B1" s="2"><v>0.00015</v></c>)"
        R"(<c r="C1" s="3"><v>1</v></c><c r="D1" s="4"><v>25</v></c>)"
        R"(<c r="E1"><f>LENB(B1)</f><v></v></c><c r="F1" s="1"><f>A1*2</f><v/></c>)"
        R"(<c r="G1" t="b"><f>TRUE()</f><v></v></c><c r="H1" t="d"><v>2026-12-15T00:00:00</v></c>)"
        R"(<c r="I1" t="s"><v>0</v></c><c r="J1" t="str"><f>""</f><v></v></c>)"));
    for (Part& p : parts) {
        if (QByteArray(p.name) == "xl/styles.xml")
            p.bytes =
                R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="3"><numFmt numFmtId="164" formatCode="General"/><numFmt numFmtId="165" formatCode="0.00E+00"/><numFmt numFmtId="166" formatCode="yyyy/mm/dd"/></numFmts><cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="167"/><xf numFmtId="166"/></cellXfs><dxfs count="1"><dxf><numFmt numFmtId="167" formatCode="yyyy-mm-dd"/></dxf></dxfs></styleSheet>)";
        if (QByteArray(p.name) == "xl/workbook.xml")
            p.bytes.replace("<sheets>", R"(<workbookPr date1904="true"/><sheets>)");
    }
    writeZip(path, parts);
    const std::vector<ReadSheet> book = ReadWorkbook(path);
    ASSERT_EQ(book.size(), 2u);
    const ReadSheet& s = book[1];
    const Expect cells[] = {
        {0, 0, CellKind::Number, "1001"},      // a custom format named "General"
        {0, 1, CellKind::Number, "0.00015"},   // scientific
        {0, 2, CellKind::Number, "1"},         // an id only a differential style defines
        {0, 3, CellKind::Date, "1904/01/26"},  // counted from 1904
        {0, 4, CellKind::Empty, ""},           // formulas without a value are blanks
        {0, 5, CellKind::Empty, ""},          {0, 6, CellKind::Empty, ""},
        {0, 7, CellKind::Date, "2026/12/15"},  // a written moment stays what it is
        {0, 8, CellKind::Text, "鉄筋"},       {0, 9, CellKind::Text, ""},
    };
    for (const Expect& e : cells) {
        const ReadCell& c = s.at(e.row, e.col);
        EXPECT_EQ(c.kind, e.kind) << e.row << "," << e.col;
        EXPECT_EQ(c.asText(), QString::fromUtf8(e.text)) << e.row << "," << e.col;
    }
}

// Each number format as LibreOffice saves it, in both kinds: dates only under date formats.
TEST(XlsRead, LibreOfficeWorkbooksGiveDatesOnlyUnderDateFormats) {
    if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty()) GTEST_SKIP() << "no soffice";
    QTemporaryDir dir;
    struct Case {
        const char16_t* format;
        double value;
        CellKind kind;
    };
    const Case cases[] = {
        {u"General", 1001, CellKind::Number},
        {u"0.00E+00", 0.00015, CellKind::Number},
        {u"#,##0", 1200, CellKind::Number},
        {u"0.0%", 0.25, CellKind::Number},
        {u"@", 42, CellKind::Number},
        {u"yyyy/mm/dd", 46371, CellKind::Date},
        {u"[$-411]ggge\"年\"m\"月\"d\"日\"", 46371, CellKind::Date},
        {u"h:mm", 0.5, CellKind::Date},
    };
    const QString source = dir.filePath(u"formats.xlsx"_s);
    {
        Book book;
        Sheet& s = book.AddSheet(u"分類登録"_s);
        int row = 0;
        for (const Case& c : cases) {
            s.SetNumber(row, 0, c.value);
            CellFormat f;
            f.numberFormat = QString::fromUtf16(c.format);
            s.Format({row, 0, row, 0}, f);
            ++row;
        }
        book.Save(source);
    }
    for (const QString& kind : {u"xlsx"_s, u"xls"_s}) {
        const QString outDir = dir.filePath(kind);
        QDir().mkpath(outDir);
        test::ToolResult r;
        const QString saved = test::SofficeConvert(source, kind, outDir, &r);
        ASSERT_FALSE(saved.isEmpty()) << r.output.toStdString();
        const std::vector<ReadSheet> book = ReadWorkbook(saved);
        ASSERT_EQ(book.size(), 1u);
        int row = 0;
        for (const Case& c : cases) {
            const ReadCell& cell = book[0].at(row++, 0);
            EXPECT_EQ(cell.kind, c.kind)
                << kind.toStdString() << " " << QString::fromUtf16(c.format).toStdString();
            EXPECT_DOUBLE_EQ(cell.number, c.value)
                << kind.toStdString() << " " << QString::fromUtf16(c.format).toStdString();
        }
    }
}

// The legacy kind gives the same cells as the .xlsx of the same content.
TEST(XlsRead, ALegacyWorkbookGivesTheSameCells) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"old.dat"_s);  // the kind comes from the bytes, not the name
    test::BiffBook biff;
    test::BiffSheet& s1 = biff.addSheet(u"分類登録"_s);
    s1.text(0, 0, u"分類コード"_s);
    s1.number(1, 0, 1);
    s1.number(1, 1, 120);
    s1.text(1, 2, u"仮設工事"_s);
    test::BiffSheet& s2 = biff.addSheet(u"b1"_s);
    s2.number(1, 0, 1001);
    s2.text(1, 1, u"ｺﾝｸﾘｰﾄ打設"_s);
    s2.number(1, 4, 12500.5);
    s2.number(3, 0, 1003);
    biff.save(path);
    const std::vector<ReadSheet> book = ReadWorkbook(path);
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0].name, u"分類登録"_s);
    EXPECT_EQ(book[0].at(0, 0).text, u"分類コード"_s);
    EXPECT_EQ(book[0].at(1, 1).number, 120);
    EXPECT_EQ(book[0].at(1, 2).text, u"仮設工事"_s);
    EXPECT_EQ(book[1].name, u"b1"_s);
    EXPECT_EQ(book[1].at(1, 0).kind, CellKind::Number);
    EXPECT_EQ(book[1].at(1, 1).text, u"ｺﾝｸﾘｰﾄ打設"_s);
    EXPECT_EQ(book[1].at(1, 4).number, 12500.5);
    EXPECT_EQ(book[1].at(2, 0).kind, CellKind::Empty);
    EXPECT_EQ(book[1].at(3, 0).number, 1003);
}

// A string in the shared-string table that claims more characters than its record holds, the
// shape of the files that make FreeXL read past its buffers: refused by name, and the next
// legacy workbook still reads.
TEST(XlsRead, ALegacyWorkbookWithAStringLongerThanItsRecordIsRefused) {
    QTemporaryDir dir;
    test::BiffBook biff;
    biff.addSheet(u"a"_s).text(0, 0, u"ab"_s);
    const QByteArray good = biff.stream();
    const QByteArray sst("\xFC\x00", 2);
    const qsizetype at = good.indexOf(sst);
    ASSERT_GT(at, 0);
    struct Case {
        const char* name;
        quint16 characters;
        char flags;
    };
    for (const Case& c : {Case{"UTF-16, longest", 0xFFFF, 1}, Case{"8-bit, longest", 0xFFFF, 0},
                          Case{"UTF-16, one past", 3, 1}}) {
        SCOPED_TRACE(c.name);
        QByteArray bad = good;
        const qsizetype cch = at + 4 + 8;  // after the record header and the two counts
        bad[cch] = char(c.characters & 0xFF);
        bad[cch + 1] = char(c.characters >> 8);
        bad[cch + 2] = c.flags;
        const QString path = dir.filePath(QString::fromLatin1(c.name) + u".xls"_s);
        test::BiffBook::saveStream(bad, path);
        try {
            ReadWorkbook(path);
            ADD_FAILURE() << "read";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), UnreadableWorkbookMessage(path));
        }
    }
    const QString fine = dir.filePath(u"fine.xls"_s);
    biff.save(fine);
    EXPECT_EQ(ReadWorkbook(fine).at(0).at(0, 0).text, u"ab"_s);
}

// Whatever the reader process does wrong ends in the refusal of the file, never in this process.
TEST(XlsRead, AReaderThatCrashesHangsOrSaysNonsenseIsARefusal) {
    QTemporaryDir dir;
    const QString book = dir.filePath(u"book.xls"_s);
    test::BiffBook biff;
    biff.addSheet(u"a"_s).number(0, 0, 7);
    biff.save(book);
    const QString ours = BiffReaderProgram();
    struct Case {
        const char* name;
        QByteArray script;  // empty: no such program
    };
    const Case cases[] = {
        {"crashes", "#!/bin/sh\nkill -SEGV $$\n"},
        {"hangs", "#!/bin/sh\nexec sleep 600\n"},
        {"fails", "#!/bin/sh\nexit 3\n"},
        {"writes what is no workbook", "#!/bin/sh\nprintf 'QEX1 not cells'\n"},
        {"stops half way", "#!/bin/sh\nprintf 'QEX1'\n"},
    };
    SetBiffReaderTimeout(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'_'));
        test::writeFile(program, c.script);
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        SetBiffReaderProgram(program);
        try {
            ReadWorkbook(book);
            ADD_FAILURE() << "read";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), UnreadableWorkbookMessage(book));
        }
    }
    SetBiffReaderProgram(dir.filePath(u"missing"_s));
    try {
        ReadWorkbook(book);
        ADD_FAILURE() << "read";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith(u"プログラムを起動できませんでした。"_s));
        EXPECT_TRUE(e.message().endsWith(dir.filePath(u"missing"_s)));
    }
    SetBiffReaderTimeout(60000);
    SetBiffReaderProgram(ours);
    EXPECT_EQ(ReadWorkbook(book).at(0).at(0, 0).number, 7);
}

}  // namespace

namespace {

// A legacy workbook of one sheet named "a" with the number in A1.
QString numberBook(const QString& path, double value) {
    test::BiffBook biff;
    biff.addSheet(u"a"_s).number(0, 0, value);
    biff.save(path);
    return path;
}

}  // namespace

// A file of a few kilobytes whose sheets claim 65536 rows of 256 columns made FreeXL lay out
// half a gigabyte of empty cells: the reader's memory follows the file's size, so such a file is
// refused at once, while a real sparse sheet still reads.
TEST(XlsRead, ALegacyWorkbookClaimingAHugeGridInAFewKilobytesIsRefusedWithoutTakingMemory) {
    QTemporaryDir dir;
    rusage before{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    struct Case {
        const char* name;
        int sheets;
        quint32 rows;
        int columns;
        bool reads;
    };
    const Case cases[] = {
        {"a sparse sheet of 5000 rows by 40 columns", 1, 5000, 40, true},
        {"two sheets of 65536 rows by 256 columns", 2, 65536, 256, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::BiffBook biff;
        for (int s = 0; s < c.sheets; ++s) {
            test::BiffSheet& sheet = biff.addSheet(QString::number(s + 1));
            sheet.number(0, 0, 7);
            sheet.claimExtent(c.rows, c.columns);
        }
        const QString path =
            dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'_') + u".xls"_s);
        biff.save(path);
        ASSERT_LT(QFileInfo(path).size(), 8192);
        try {
            const std::vector<ReadSheet> book = ReadWorkbook(path);
            EXPECT_TRUE(c.reads);
            EXPECT_EQ(book.at(0).at(0, 0).number, 7);
        } catch (const AppError& e) {
            EXPECT_FALSE(c.reads);
            EXPECT_EQ(e.message(), UnreadableWorkbookMessage(path));
        }
    }
    rusage after{};
    ::getrusage(RUSAGE_CHILDREN, &after);
    // The largest child this process waited for (in KiB), when no earlier one was larger.
    if (before.ru_maxrss < 200 * 1024) {
        EXPECT_LT(after.ru_maxrss, 200 * 1024);
    }
}

// The reader gets the descriptor of the file that was checked: whatever is put under the name
// meanwhile (another workbook, a pipe nobody writes), it reads the file the program checked.
TEST(XlsRead, TheReaderReadsTheCheckedFileWhateverIsPutUnderItsNameMeanwhile) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray swap;  // shell commands run in dir before the reader starts
    };
    const Case cases[] = {
        {"another workbook", "mv other.xls book.xls"},
        {"a pipe", "rm book.xls && mkfifo book.xls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString book = numberBook(dir.filePath(u"book.xls"_s), 7);
        numberBook(dir.filePath(u"other.xls"_s), 8);
        const test::BiffReaderScript reader(
            dir.path(), "cd '" + QFile::encodeName(dir.path()) + "' && " + c.swap);
        struct stat checked {};
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(book).constData(), &checked), 0);
        EXPECT_EQ(ReadWorkbook(book).at(0).at(0, 0).number, 7);
        ASSERT_EQ(::lstat(QFile::encodeName(book).constData(), &after), 0);
        EXPECT_NE(after.st_ino, checked.st_ino);  // the name led elsewhere while it was read
        QFile::remove(book);
        QFile::remove(dir.filePath(u"other.xls"_s));
    }
}

// With a BusyWait the calling thread's events go on while the reader runs (a window repaints),
// and its cancel ends the reader process and the read.
TEST(XlsRead, WithABusyWaitEventsGoOnWhileTheReaderRunsAndACancelEndsIt) {
    QTemporaryDir dir;
    const QString book = numberBook(dir.filePath(u"book.xls"_s), 7);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    {
        const test::HeldReader held(dir.path());
        const QObject scope;  // the connection goes before the reader
        QObject::connect(&ticker, &QTimer::timeout, &scope, [&] {
            if (ticks >= 10) held.letGo();
        });
        BusyWait wait;
        std::vector<double> read;
        ForEachSheet(
            book, [&](ReadSheet& s) { read.push_back(s.at(0, 0).number); }, &wait);
        EXPECT_EQ(read, std::vector<double>{7});
        EXPECT_GE(ticks, 10);
    }
    {
        const test::HangingReader hangs(dir.path());
        BusyWait wait;
        pid_t pid = 0;
        QTimer canceller;
        QObject::connect(&canceller, &QTimer::timeout, [&] {
            if (pid == 0 && (pid = hangs.pid()) > 0) wait.Cancel();
        });
        canceller.start(20);
        EXPECT_THROW(ForEachSheet(
                         book, [](ReadSheet&) { ADD_FAILURE() << "read"; }, &wait),
                     SilentAbort);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(::kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

// The program takes the reader's answer as whole only when its sheets all give the same sheet
// count and that many sheets come.
TEST(XlsRead, TheReadersAnswerIsWholeOnlyWhenItsSheetsAgreeOnTheirCount) {
    const auto answer = [](const std::vector<quint32>& counts) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(0x51455831);
        for (quint32 count : counts) out << quint8(1) << count << u"s"_s << quint32(0);
        out << quint8(0);
        return bytes;
    };
    struct Case {
        std::vector<quint32> counts;
        bool whole;
    };
    const Case cases[] = {
        {{1}, true}, {{3, 3, 3}, true}, {{2}, false}, {{1, 1}, false}, {{2, 3}, false},
    };
    for (const Case& c : cases) {
        int visited = 0;
        EXPECT_EQ(ReadBiffOutput(answer(c.counts), [&](ReadSheet&, int) { ++visited; }), c.whole)
            << c.counts.size() << " sheets";
        if (c.whole) {
            EXPECT_EQ(visited, int(c.counts.size()));
        }
    }
    // What the reader itself answers for a workbook reads back.
    QTemporaryDir dir;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteBiffSheets(numberBook(dir.filePath(u"book.xls"_s), 7), out));
    double seen = 0;
    EXPECT_TRUE(ReadBiffOutput(out.data(), [&](ReadSheet& s, int) { seen = s.at(0, 0).number; }));
    EXPECT_EQ(seen, 7);
}
