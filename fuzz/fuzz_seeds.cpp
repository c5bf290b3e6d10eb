// Writes the seed corpora of the fuzz harnesses: `fuzz_seeds <folder>` makes <folder>/<harness>/
// with files the program's own writers produce from a small estimate of every line kind, their
// halves (a file cut short) and an empty input. The replay tests and libFuzzer start from them.
#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>

#include "data/GridLayout.h"
#include "excel/XlsBiffReader.h"
#include "excel/XlsBook.h"
#include "formats/QEio.h"
#include "formats/QEioT1.h"
#include "formats/QEioT2.h"
#include "formats/QEioT3.h"
#include "formats/Qeio4.h"
#include "formats/Qeio5.h"
#include "formats/Qeio6.h"
#include "formats/Qeio7.h"
#include "platform/CsvWriter.h"
#include "platform/Msg.h"
#include "platform/ProgramStart.h"
#include "print/ReportFile.h"
#include "store/HinText.h"
#include "store/PriceBook.h"
#include "store/QEExp_Lists.h"
#include "store/QEInpMei_Import.h"
#include "store/Qeio8.h"
#include "support/BiffWriter.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/LayoutFixture.h"
#include "support/TestProcess.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one small estimate, has each writer save it to a scratch file, reads the bytes back and
// stores them in the folder of the harness that will take them. Seeds for settings, CSV, layouts
// and workbooks are filled in by hand along the same path. Harnesses that choose a format by the
// first byte get that byte put in front. main sets up the process folders before the application
// object and clears the old corpus before writing; a failed read or write throws, and a
// std::exception caught there ends the run with code 1.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw AppError(u"cannot read "_s + path);
    return f.readAll();
}

// Each harness gets its own folder under mRoot, made at its first seed; a second seed of the same
// name would overwrite the first.
class Corpus {
  public:
    explicit Corpus(const QString& root) : mRoot(root) {}

    // name gets the bytes whole, cut to half, and the empty input.
    void add(const QString& harness, const QString& name, const QByteArray& bytes) {
        const QString dir = mRoot + u'/' + harness;
        if (!QDir().mkpath(dir)) throw AppError(u"cannot create "_s + dir);
        put(dir + u'/' + name, bytes);
        // The half is taken from the whole seed, a leading format byte included, so the cut file
        // still picks the same format: 1 + 100 bytes become the format byte and 49 bytes of the
        // file. An odd size rounds down.
        put(dir + u'/' + name + u"-half"_s, bytes.left(bytes.size() / 2));
        // Written again with each seed of a harness, always to the same empty file.
        put(dir + u"/empty"_s, {});
    }

  private:
    static void put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        // A short write counts as a failure too, so a full disk does not pass off a cut file as a
        // whole seed.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw AppError(u"cannot write "_s + path);
    }
    QString mRoot;
};

// An estimate of every line kind the formats carry, in the work tables as "FrmMis".
void buildEstimate(test::EstimateFixture& est) {
    est.header({{u"fKMei"_s, u"本社ビル改修工事"_s}, {u"fHyodai"_s, u"御見積書"_s}});
    est.item(1, 0);
    // The quotes and the comma in this text are characters that delimited formats have to escape,
    // and the Japanese ones need more than ASCII.
    est.amountLine(1, u"1000"_s, u"800"_s, {{u"fHinban"_s, u"足場 \"A\",B"_s}});
    est.amountLine(1, u"2500.5"_s);
    est.subtotal(1, 1, 2);
    est.comment(1, u"注記"_s);
    est.linkLine(0, 1, u"2"_s);
    est.tax(0, 1, 1);
}

void writeSeeds(const QString& root, TFrmDbm& dbm) {
    QTemporaryDir scratch;
    // Runs a writer on a path in the scratch folder and returns the bytes it left. The writer must
    // have closed its file on return, because the path is opened again at once. The scratch folder
    // goes away with this function, so only the returned bytes last.
    auto file = [&](const QString& name, const std::function<void(const QString&)>& write) {
        const QString path = scratch.filePath(name);
        write(path);
        return readAll(path);
    };
    Corpus corpus(root);

    test::EstimateFixture est(dbm);
    buildEstimate(est);
    test::FakeEstimate& w = est.window();
    // Comes after the rows are in the tables and before the first writer is handed the window.
    w.Sync();
    // The older formats write the estimate of a window.
    using WindowWriter = void (*)(const QString&, IEstimateContext&);
    auto fromWindow = [&](const QString& name, WindowWriter write) {
        return file(name, [&](const QString& p) { write(p, w); });
    };
    // This writer takes the three tables instead of the window, so it does not fit fromWindow.
    const QByteArray tq9 = file(u"a.tq9"_s, [&](const QString& p) {
        WriteEstimateFileV9(p, nullptr, w.TblKen(), w.TblMei(), w.TblKbn());
    });
    const std::map<QString, QByteArray> older = {
        {u"fuzz_tq7"_s, fromWindow(u"a.tq7"_s, WriteEstimateFileV7)},
        {u"fuzz_tq6"_s, fromWindow(u"a.tq6"_s, WriteEstimateFileV6)},
        {u"fuzz_tq5"_s, fromWindow(u"a.tq5"_s, WriteEstimateFileV5)},
        {u"fuzz_tq4"_s, fromWindow(u"a.tq4"_s, WriteEstimateFileV4)},
        {u"fuzz_tq3"_s, fromWindow(u"a.tq3"_s, WriteEstimateFileV3)},
        {u"fuzz_vr1"_s, fromWindow(u"a.vr1"_s, WriteVantorV1)},
        {u"fuzz_vr2"_s, fromWindow(u"a.vr2"_s, WriteVantorV2)},
        {u"fuzz_vr3"_s, fromWindow(u"a.vr3"_s, WriteVantorV3)},
    };

    corpus.add(u"fuzz_tq9"_s, u"estimate"_s, tq9);
    // The keys of the map are the harness folder names, so a new format needs only an entry there.
    for (const auto& [harness, bytes] : older) corpus.add(harness, u"estimate"_s, bytes);
    // The DOS edition has no writer here: its reader gets the nearest layout's file.
    corpus.add(u"fuzz_tw4"_s, u"estimate"_s, older.at(u"fuzz_tq3"_s));
    corpus.add(u"fuzz_browser"_s, u"tq9"_s, tq9);
    corpus.add(u"fuzz_browser"_s, u"tq7"_s, older.at(u"fuzz_tq7"_s));
    // The first byte picks the format: 0 .tq9, 2 .tq7.
    corpus.add(u"fuzz_exprep"_s, u"tq9"_s, QByteArray(1, '\0') + tq9);
    corpus.add(u"fuzz_exprep"_s, u"tq7"_s, QByteArray(1, '\2') + older.at(u"fuzz_tq7"_s));

    InpMeiSettings s;
    // One position per field, counted from 1: "1", "2", "3" and so on. The harness demands exactly
    // this number of entries and digits only.
    for (size_t i = 0; i < InpMeiFields().size(); ++i) s.positions << QString::number(i + 1);
    s.start = u"1"_s;
    s.end = u"999"_s;
    s.hinCD = u"1001"_s;
    s.hsyCD = u"100"_s;
    corpus.add(u"fuzz_csvimport"_s, u"meiload"_s,
               file(u"meiload.dat"_s, [&](const QString& p) { WriteMeiLoad(p, s); }));
    CsvWriter csv;
    csv.AddLine({u"1001"_s, u"足場 \"A\",B"_s, u"1,234.5"_s, u"式"_s});
    // The awkward fields: a negative number, a line break inside a field, a fraction with no digit
    // before the point and a null string. The line above has quotes and a grouping comma.
    csv.AddLine({u"-2"_s, u"a\r\nb"_s, u".5"_s, QString()});
    corpus.add(u"fuzz_csvimport"_s, u"lines"_s, csv.Bytes());

    ExportSettings exp = ExpDefaults(w.gridColumns());
    corpus.add(u"fuzz_expsettings"_s, u"defaults"_s,
               file(u"ExpMei50.dat"_s, [&](const QString& p) { WriteExportSettings(p, exp); }));

    // The leading zero byte is even, which makes the harness store the rest as "hinstrV6.dat"; the
    // 1 in front of the next seed picks "hinload.dat".
    HOutSettings out = DefaultHOutSettings();
    out.start = u"1001"_s;
    out.end = u"2000"_s;
    corpus.add(u"fuzz_hintext"_s, u"hinstr"_s,
               QByteArray(1, '\0') + file(u"hinstrV6.dat"_s, [&](const QString& p) {
                   WriteHOut(p, out);
               }));
    HLdSettings ld = DefaultHLdSettings();
    ld.positions[0] = u"1"_s;
    ld.widths[0] = u"5"_s;
    // One character outside ASCII, well within the ten the harness allows after reading.
    ld.joinText = u"・"_s;
    ld.recLen = u"491"_s;
    corpus.add(u"fuzz_hintext"_s, u"hinload"_s,
               QByteArray(1, '\1') + file(u"hinload.dat"_s, [&](const QString& p) {
                   WriteHLd(p, ld, true);
               }));

    PriceBookSettings book;
    // Kind 1 is valid for both books: the harness accepts 0 to 1 for Kensetsu and 0 to 2 for
    // Sekisan, so one set of values serves both.
    book.kind = 1;
    book.join = 1;
    book.joinText = u"a\"b, c"_s;
    // The rows differ on purpose in form: digits only against codes with letters, a number against
    // "x", and a fifth value given only in the second.
    book.rows = {{u"010000"_s, u"019999"_s, u"5"_s, u"6"_s}, {u"0012XY000"_s, u"0012XZ000"_s, u"7"_s, u"x"_s, 7001}};
    // The comparison yields 0 for Kensetsu and 1 for Sekisan, the low bit by which the harness
    // picks the book.
    for (const PriceBook b : {PriceBook::Kensetsu, PriceBook::Sekisan})
        corpus.add(u"fuzz_pricebook"_s, b == PriceBook::Kensetsu ? u"kb"_s : u"sk"_s,
                   QByteArray(1, char(b == PriceBook::Sekisan)) +
                       file(u"hinload_book.dat"_s, [&](const QString& p) {
                           WritePriceBookSettings(b, p, book);
                       }));

    std::vector<PatternColumn> columns;
    for (const GridKind& k : GridKinds()) {
        // The width is taken before the column is added, so six columns get 64 to 69. All are
        // positive, as the harness requires, and all differ, so a mix-up of columns would show in
        // the comparison.
        columns.push_back({QString::fromUtf16(k.field), 64 + int(columns.size())});
        if (columns.size() == 6) break;
    }
    corpus.add(u"fuzz_gridpattern"_s, u"pattern"_s, file(u"M8DRV2B.DAT"_s, [&](const QString& p) {
                   WriteGridPattern(p, columns);
               }));

    // Built with the Pro record size only; the harness walks the same bytes in both formats, so
    // the other one meets records of a foreign size.
    test::LayoutFile layout(kProRecordSize);
    layout.add(0).u16(1, 800).u8(3, '1').u16(35, 20).u16(37, 30);
    layout.add(6)
        .u8(1, 1)
        .u8(2, 1)
        .u16(3, 150)
        .u16(5, 150)
        .u16(7, 1800)
        .u16(9, 100)
        .text(11, 128, u"御　見　積　書"_s)
        .text(140, 32, u"ＭＳ 明朝"_s)
        .i32(172, 24);
    corpus.add(u"fuzz_layout"_s, u"pro"_s, layout.bytes());

    // A class sheet and an item sheet of each workbook kind.
    xls::Book workbook;
    // Rows and columns count from 0. This sheet is filled before the next one is added, so nothing
    // depends on its reference outliving another AddSheet.
    xls::Sheet& classes = workbook.AddSheet(u"分類登録"_s);
    classes.SetText(0, 0, u"分類コード"_s);
    classes.SetNumber(1, 0, 1);
    classes.SetNumber(1, 1, 100);
    classes.SetText(1, 2, u"仮設工事"_s);
    xls::Sheet& items = workbook.AddSheet(u"1"_s);
    items.SetNumber(1, 0, 1001);
    items.SetText(1, 1, u"足場"_s);
    items.SetNumber(1, 4, 1250.5);
    items.SetBool(1, 5, true);
    corpus.add(u"fuzz_workbook"_s, u"book.xlsx"_s,
               file(u"book.xlsx"_s, [&](const QString& p) { workbook.Save(p); }));
    test::BiffBook biff;
    test::BiffSheet& oldClasses = biff.addSheet(u"分類登録"_s);
    oldClasses.text(0, 0, u"分類コード"_s);
    oldClasses.number(1, 0, 1);
    test::BiffSheet& oldItems = biff.addSheet(u"b1"_s);
    oldItems.number(1, 0, 1001);
    oldItems.text(1, 1, u"足場"_s);
    corpus.add(u"fuzz_workbook"_s, u"book.xls"_s,
               file(u"book.xls"_s, [&](const QString& p) { biff.save(p); }));
    // The .xls reader's answer for that workbook, as the program decodes it; every cell kind.
    QBuffer answer;
    answer.open(QIODevice::WriteOnly);
    // Only the scratch path matters here: the bytes that file() returns are dropped, and the seed
    // is what the reader put into the buffer.
    file(u"answer.xls"_s, [&](const QString& p) {
        biff.save(p);
        if (!xls::WriteBiffSheets(p, answer)) throw AppError(u"the reader refused "_s + p);
    });
    corpus.add(u"fuzz_biffanswer"_s, u"book.answer"_s, answer.data());
    QByteArray kinds;
    {
        QDataStream out(&kinds, QIODevice::WriteOnly);
        // The stream version fixes how strings and numbers are encoded, so a newer Qt still writes
        // the same bytes.
        out.setVersion(QDataStream::Qt_6_0);
        // QDataStream writes each value at the width of its type, so the casts are part of the
        // format. The closing 5 matches the five entries of the loop below; change both together.
        out << quint32(0x51455831) << quint8(1) << quint32(1) << u"s"_s << quint32(1) << qint32(0)
            << quint32(5);
        // An entry takes 4 + 1 + 8 bytes and its string: 12 more for "#N/A" (a length and four
        // UTF-16 units), making 25, or 4 for a null string, making 17.
        for (quint8 kind = 1; kind <= 5; ++kind)
            out << qint32(kind) << kind << double(kind)
                << (kind == 2 || kind == 4 ? u"#N/A"_s : QString());
        out << quint8(0);
    }
    corpus.add(u"fuzz_biffanswer"_s, u"kinds.answer"_s, kinds);
    // The parts of an .xlsx that the harness zips itself: every kind of cell, shared and
    // inline strings, a date style, two sheets on one part.
    const QByteArray parts[] = {
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>足場</t></is></c>)"
        R"(<c r="C1" t="b"><v>1</v></c><c r="D1" t="e"><v>#N/A</v></c><c r="E1" s="1"><v>45000.5</v></c></row>)"
        R"(<row r="3"><c r="A3"><v>-1.25E+3</v></c><c r="C3" t="str"><v>式</v></c><c r="XFD3"><v>7</v></c></row>)"
        R"(</sheetData></worksheet>)",
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">)"
        R"(<si><t>分類コード</t></si><si><r><t>仮設</t></r><r><t>工事</t></r></si></sst>)",
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1">)"
        R"(<numFmt numFmtId="164" formatCode="yyyy/mm/dd"/></numFmts><cellXfs count="2"><xf numFmtId="0"/>)"
        R"(<xf numFmtId="164" applyNumberFormat="1"/></cellXfs></styleSheet>)",
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<workbookPr date1904="0"/><sheets><sheet name="分類登録" sheetId="1" r:id="rId1"/>)"
        R"(<sheet name="1" sheetId="2" r:id="rId1"/></sheets></workbook>)",
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
        R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
        R"(</Relationships>)",
    };
    QByteArray joined;
    // The separator goes between parts only, four times for five parts. The byte FF does not occur
    // in UTF-8, so it cannot turn up inside a part. The order of the array is the order in the
    // seed.
    for (const QByteArray& part : parts) joined += (joined.isEmpty() ? QByteArray() : QByteArray("\xFF\xFF")) + part;
    corpus.add(u"fuzz_workbook"_s, u"parts.bin"_s, joined);
    corpus.add(u"fuzz_workbook"_s, u"sheet_only.bin"_s, parts[0]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    // Made absolute first, so later steps do not depend on the working directory.
    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // The folders of a test process, the runtime folder among them, before the application
    // object: nothing is left in the temporary folder.
    QTemporaryDir home;
    test::PrepareTestProcess(home.path());
    QApplication app(argc, argv);
    qe::UseCNumbers();
    // Answers Yes to every message, so a writer that asks something does not wait for a user; the
    // text goes to stderr.
    setMessagePresenter([](MsgKind, const QString& text, MsgButtons) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return MsgResult::Yes;
    });
    try {
        // Removes everything in the folder, not just earlier seeds, so that none of a dropped or
        // renamed harness stays behind. Name a folder that holds nothing else.
        QDir(root).removeRecursively();
        // Held inside the try block, so the data module is gone before the application object and
        // the home folder are, also when a seed fails.
        auto dbm = test::StartDataModule();
        writeSeeds(root, *dbm);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    std::printf("seeds written to %s\n", qPrintable(root));
    return 0;
}
