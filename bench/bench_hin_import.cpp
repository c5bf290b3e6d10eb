// The check pass of the item-master workbook import over the workbook of a full master (90
// classes of 999 items, every field set, laid out as the export writes it), beside a baseline
// that unzips the same parts, walks their XML with QXmlStreamReader and scans the item table
// once by key with raw SQLite. Prints BENCH hin_import_check <ours_ms> <baseline_ms> <ratio>.
#include <sqlite3.h>
#include <unzip.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "data/QETbl.h"
#include "db/Table.h"
#include "excel/XlsBook.h"
#include "hin/HinBookImport.h"
#include "platform/Msg.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/HinMaster.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a workbook from a filled master and then measures two readers of it: the importer's
// check, and a plain walk over the XML and the item table. The workbook is made from the same
// tables the check compares it with, so the expected result is no errors and no changes. This
// field order sets the sheet columns, one to the right of the index because column 0 holds the
// code.
const char16_t* const kItemFields[] = {
    u"fMei",   u"fHinSu1", u"fTani",   u"fTanka",  u"fGenka",  u"fTeika",  u"fKake1",
    u"fKake2", u"fKake3",  u"fKake4",  u"fKake5",  u"fHinsyu", u"fHinban", u"fRi1",
    u"fRi2",   u"fHokyu",  u"fURL",    u"fTiiki",  u"fExpCD1", u"fExpCD2"};

// The workbook as the export lays it out.
void writeWorkbook(TFrmDbm& dbm, const QString& path) {
    xls::Book book;
    xls::Sheet& cs = book.AddSheet(u"分類登録"_s);
    cs.SetText(0, 0, u"分類コード"_s);
    db::Table bun(dbm.DbHin, u"M9HIMST.DB"_s), hin(dbm.DbHin, u"M10HINMEI.DB"_s);
    bun.Open();
    hin.Open();
    // The code is written before the lookup, so a code with no class still has its row with the
    // other cells empty.
    for (int c = 1; c <= 90; ++c) {
        cs.SetNumber(c, 0, c);
        if (!bun.FindKey({c})) continue;
        cs.SetNumber(c, 1, bun.FieldByName(u"fHinsyu"_s).AsInteger());
        cs.SetText(c, 2, bun.FieldByName(u"fMei"_s).AsString());
    }
    // The lookups above moved the cursor, so the walk starts again from the first class.
    for (bun.First(); !bun.Eof(); bun.Next()) {
        const int c = bun.FieldByName(u"fCD"_s).AsInteger();
        xls::Sheet& s = book.AddSheet(QString::number(c));
        s.SetText(0, 0, u"コード"_s);
        hin.SetRange({c * 1000}, {c * 1000 + 999});
        // Codes go in for all 999 rows first, so a row without an item still carries its code.
        for (int n = 1; n <= 999; ++n) s.SetNumber(n, 0, c * 1000 + n);
        for (hin.First(); !hin.Eof(); hin.Next()) {
            // The remainder gives the sheet row: 12007 goes to row 7, just below the heading and
            // six items.
            const int n = hin.FieldByName(u"fCD"_s).AsInteger() % 1000;
            for (int k = 0; k < 20; ++k) {
                const db::Field& f = hin.FieldByName(QString::fromUtf16(kItemFields[k]));
                // A null field leaves its cell out altogether, rather than writing an empty text
                // or a zero.
                if (f.IsNull()) continue;
                if (f.Value().typeId() == QMetaType::QString)
                    s.SetText(n, k + 1, f.AsString());
                else
                    s.SetNumber(n, k + 1, f.AsFloat());
            }
        }
        hin.CancelRange();
    }
    book.Save(path);
}

// The plainest route over the same work: every XML part inflated and walked, the item table
// read once in key order.
qsizetype baseline(const QString& workbook, const QString& items) {
    // The total mixes text lengths and column sizes and has no meaning of its own; it gives the
    // work a result to return.
    qsizetype n = 0;
    unzFile zip = unzOpen64(QFile::encodeName(workbook).constData());
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        // Entries with other endings, such as the .rels relationship parts, are skipped.
        if (!QByteArray(name).endsWith(".xml")) continue;
        // The size from the zip directory lets one read fetch the whole part, and the buffer
        // needn't be cleared first because that read fills it.
        QByteArray bytes(qsizetype(info.uncompressed_size), Qt::Uninitialized);
        unzOpenCurrentFile(zip);
        unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size()));
        unzCloseCurrentFile(zip);
        QXmlStreamReader x(bytes);
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::Characters) n += x.text().size();
    }
    unzClose(zip);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(items).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT fCD, fMei, fHinSu1, fTani, fTanka, fGenka, fTeika, fKake1, fKake2, "
                       "fKake3, fKake4, fKake5, fHinsyu, fHinban, fRi1, fRi2, fHokyu, fURL, "
                       "fTiiki, fExpCD1, fExpCD2 FROM \"M10HINMEI\" ORDER BY fCD",
                       -1, &st, nullptr);
    // Asking for the byte size makes SQLite convert numbers to text, so every one of the 21
    // columns is really fetched; NULL counts as 0.
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < 21; ++c) n += sqlite3_column_bytes(st, c);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    // A platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrintMessages();
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    runs = 3;
    guarded("hin_import_check", [&] {
        // Filling the master and saving the workbook happen before the report call, outside both
        // measured lambdas.
        FillHinMaster(*dbm, 90, 999, false);
        const QString book = dir.filePath(u"品名マスタ保管.xlsx"_s);
        writeWorkbook(*dbm, book);
        const QString items = GetAliasPath(u"QEVOHIN8"_s) + u"M10HINMEI.DB"_s;
        // Being volatile, it keeps the compiler from dropping the baseline's result as unused.
        volatile qsizetype sink = 0;
        reportWithMem(
            "hin_import_check",
            [&] {
                // A new importer for each run means no errors or counts carry over from the one
                // before.
                HinBookImport imp(*dbm);
                imp.RunCheck(book);
                // Any error or change here means the check misread a workbook that matches the
                // tables, so the run throws instead of passing as a valid measurement.
                if (!imp.Errors().empty() || imp.FChangeCount != 0)
                    throw AppError(u"the unedited workbook did not check clean"_s);
            },
            [&] { sink = sink + baseline(book, items); });
    });
    return exitStatus();
}
