// The item-master workbook of 90 classes of 999 items with every field set, written by the
// export in each of its modes, against a bare program that reads the same rows with one raw
// SQLite select per class and writes the same cells, formats, formulas with cached values,
// highlights, AutoFilters, panes and protection through libxlsxwriter in the same mode, then
// locks the workbook's structure as the export does.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>, then
// BENCH_MEM <name> <ours_MB> <baseline_MB> <ratio>: the peak resident memory each run added.
#include <sqlite3.h>
#include <unzip.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "masters/UFrmHinmeiExport.h"
#include "hin/UHinmeiExcelCommon.h"
#include "platform/CodePage.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace qe::bench;
using namespace qe::masters;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fills a fresh master through the table layer, then hands the same rows to two writers for each
// memory mode. The export reads through tables that main keeps open, while the baseline opens its
// own read-only connections to the table files on each run. The baseline writes an intermediate
// workbook first, and a second pass copies that zip to the final name with the structure lock
// inserted. Both constants fix the row and code ranges that the fill and the baseline share, so
// the two must keep using them together.
constexpr int kClasses = 90;
constexpr int kPerClass = 999;

void fillMaster(TFrmDbm& dbm) {
    // One transaction spans the 90 class rows and 89,910 item rows, and it is committed once after
    // the loops.
    db::Transaction tx(dbm.DbHin);
    db::Table hme(dbm.DbHin, u"M9HIMST.DB"_s);
    hme.Open();
    db::Table t(dbm.DbHin, u"M10HINMEI.DB"_s);
    t.Open();
    for (int c = 1; c <= kClasses; ++c) {
        hme.Append();
        hme.FieldByName(u"fCD"_s).SetAsInteger(c);
        hme.FieldByName(u"fHinsyu"_s).SetAsInteger(100);
        hme.FieldByName(u"fMei"_s).SetAsString(u"分類"_s + QString::number(c));
        hme.Post();
        for (int n = 1; n <= kPerClass; ++n) {
            // The code packs class and item into one number: class 12, item 7 gives 12007. With at
            // most 999 items, the codes of one class never run into those of the next.
            const int code = c * 1000 + n;
            t.Append();
            auto f = [&](const char16_t* name) -> db::Field& {
                return t.FieldByName(QString::fromUtf16(name));
            };
            f(u"fCD").SetAsInteger(code);
            f(u"fHinban").SetAsString(u"SD295A-D13-"_s + QString::number(code));
            f(u"fMei").SetAsString(u"異形鉄筋 SD295A D13 長さ定尺 "_s + QString::number(code));
            f(u"fHinSu1").SetAsFloat(1.5);
            f(u"fTani").SetAsString(u"ｔ"_s);
            // The three prices differ by item, so item 1 gets 1201, 1001 and 1501.
            f(u"fTanka").SetAsFloat(1200 + n);
            f(u"fGenka").SetAsFloat(1000 + n);
            f(u"fTeika").SetAsFloat(1500 + n);
            for (int k = 1; k <= 5; ++k)
                t.FieldByName(u"fKake"_s + QString::number(k)).SetAsFloat(0.25 * k);
            f(u"fHinsyu").SetAsInteger(100);
            f(u"fRi1").SetAsInteger(5);
            f(u"fRi2").SetAsInteger(3);
            f(u"fHokyu").SetAsFloat(1.05);
            f(u"fURL").SetAsString(u"https://example.com/items/"_s + QString::number(code));
            f(u"fTiiki").SetAsString(u"東京"_s);
            f(u"fExpCD1").SetAsString(u"EXT1-"_s + QString::number(code));
            f(u"fExpCD2").SetAsString(u"EXT2-"_s + QString::number(code));
            t.Post();
        }
    }
    // The baseline reads through separate SQLite connections, which see only committed rows, so
    // this must come before any run.
    tx.Commit();
}

// Returns a connection the caller must close. A file that can't be opened aborts the program, so
// no time is reported for a baseline that read nothing.
sqlite3* openRaw(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
        std::abort();
    // Collations belong to a connection, so both names are registered on each one; SQLite refuses
    // a statement that needs an unknown collation. The fold flag travels as the user pointer, null
    // for false and 1 for true.
    for (const bool fold : {false, true})
        sqlite3_create_collation(db, fold ? "CP932_NOCASE" : "CP932", SQLITE_UTF8,
                                 reinterpret_cast<void*>(fold ? 1 : 0),
                                 [](void* f, int la, const void* a, int lb, const void* b) {
                                     // SQLite passes byte lengths because the strings it compares
                                     // need not end in a NUL.
                                     return compareCp932Utf8(static_cast<const char*>(a), la,
                                                             static_cast<const char*>(b), lb,
                                                             f != nullptr);
                                 });
    return db;
}

// The caller owns the statement and must finalize it before closing the connection.
sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
    return st;
}

// The structure lock: the zip copied part by part, the workbook part with the element of the
// password's salted SHA-512 spun 100000 times.
void lockStructure(const QString& from, const QString& to) {
    // The salt is fixed, so the protection element is the same on every run.
    QByteArray salt(16, '\x5a');
    // The password is hashed as UTF-16LE, two bytes for each of its six characters. The explicit
    // length of 12 is needed because the bytes contain NULs, where a plain C string would end.
    QByteArray hash = QCryptographicHash::hash(salt + QByteArray("p\0o\0r\0d\0a\0v\0", 12),
                                               QCryptographicHash::Sha512);
    // Each round hashes the previous digest followed by the round number as four bytes, counting
    // from 0 to 99999. The number of rounds must equal the workbookSpinCount written below, or the
    // password won't verify.
    for (int i = 0; i < 100000; ++i)
        hash = QCryptographicHash::hash(
            hash + QByteArray(reinterpret_cast<const char*>(&i), 4), QCryptographicHash::Sha512);
    const QByteArray element = "<workbookProtection workbookAlgorithmName=\"SHA-512\" "
                               "workbookHashValue=\"" + hash.toBase64() +
                               "\" workbookSaltValue=\"" + salt.toBase64() +
                               "\" workbookSpinCount=\"100000\" lockStructure=\"1\"/>";
    unzFile in = unzOpen64(QFile::encodeName(from).constData());
    zipFile out = zipOpen64(QFile::encodeName(to).constData(), APPEND_STATUS_CREATE);
    if (!in || !out) std::abort();
    for (int r = unzGoToFirstFile(in); r == UNZ_OK; r = unzGoToNextFile(in)) {
        char name[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(in, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        const bool workbook = std::string(name) == "xl/workbook.xml";
        int method = 0, level = 0;
        // Parts other than the workbook part are opened raw, so their compressed bytes are copied
        // without inflating them. The workbook part is inflated because text has to be inserted
        // into it.
        unzOpenCurrentFile2(in, &method, &level, workbook ? 0 : 1);
        QByteArray bytes;
        char buf[65536];
        for (int n; (n = unzReadCurrentFile(in, buf, sizeof buf)) > 0;) bytes.append(buf, n);
        unzCloseCurrentFile(in);
        zip_fileinfo zi{};
        if (workbook) {
            // The workbook schema fixes the order of child elements, and workbookProtection has to
            // stand before bookViews.
            bytes.insert(bytes.indexOf("<bookViews"), element);
            zipOpenNewFileInZip64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0);
            zipWriteInFileInZip(out, bytes.constData(), unsigned(bytes.size()));
            zipCloseFileInZip(out);
        } else {
            // The raw flag tells minizip that the data is already compressed. The method and level
            // read from the source entry are passed on so the new header describes those bytes.
            zipOpenNewFileInZip2_64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, method, level,
                                    1, 0);
            zipWriteInFileInZip(out, bytes.constData(), unsigned(bytes.size()));
            // A raw entry is closed with the source's uncompressed size and CRC, because minizip
            // saw only compressed bytes and can't work them out.
            zipCloseFileInZipRaw64(out, info.uncompressed_size, info.crc);
        }
    }
    unzClose(in);
    // Closing writes the zip's central directory, without which the file is unreadable.
    zipClose(out, nullptr);
    QFile::remove(from);
}

// The plainest route to the same workbook.
void baseline(const QString& folder, const QString& fileName, bool constantMemory) {
    // The folder and file name are joined without a separator, so the folder must already end in
    // one.
    sqlite3* hinDb = openRaw(folder + u"M10HINMEI.DB"_s);
    sqlite3* bunDb = openRaw(folder + u"M9HIMST.DB"_s);
    // The order here decides the sheet column: fCD is result column 0, fMei is 1 and lands in
    // column B, and fExpCD2 is 20 and lands in column U.
    const char* const kFields[] = {"fMei",   "fHinSu1", "fTani",   "fTanka", "fGenka",
                                   "fTeika", "fKake1",  "fKake2",  "fKake3", "fKake4",
                                   "fKake5", "fHinsyu", "fHinban", "fRi1",   "fRi2",
                                   "fHokyu", "fURL",    "fTiiki",  "fExpCD1", "fExpCD2"};
    std::string sql = "SELECT fCD";
    for (const char* f : kFields) sql += std::string(", ") + f;
    // The key order lets the item loop below walk the rows and the codes in step.
    sql += " FROM M10HINMEI WHERE fCD BETWEEN ?1 AND ?2 ORDER BY fCD";
    sqlite3_stmt* items = prepare(hinDb, sql.c_str());
    sqlite3_stmt* classes = prepare(bunDb, "SELECT fCD, fHinsyu, fMei FROM M9HIMST ORDER BY fCD");

    lxw_workbook_options wo{};
    // In constant-memory mode libxlsxwriter flushes a row once a later one is started, so cells
    // must be written in ascending row order, as both sheet loops do.
    wo.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    const QString written = fileName + u".part"_s;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(written).constData(), &wo);
    // Cells are locked by default once a sheet is protected. Those given one of the unlocked
    // formats stay editable, which leaves the code column and its heading locked.
    lxw_format* open = workbook_add_format(wb);
    format_set_unlocked(open);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* boldOpen = workbook_add_format(wb);
    format_set_bold(boldOpen);
    format_set_unlocked(boldOpen);
    lxw_format* red = workbook_add_format(wb);
    format_set_pattern(red, LXW_PATTERN_SOLID);
    format_set_bg_color(red, 0xFFC7CE);
    lxw_protection prot{};
    prot.format_cells = prot.format_columns = prot.format_rows = 1;
    prot.sort = prot.autofilter = 1;
    // The rule covers Excel rows 2 to 1000. Its formula is written for row 2, and Excel shifts the
    // relative references for the rows below.
    auto highlight = [&](lxw_worksheet* ws, int col, const QString& formula) {
        const QByteArray f = formula.toUtf8();
        lxw_conditional_format cf{};
        cf.type = LXW_CONDITIONAL_TYPE_FORMULA;
        cf.value_string = const_cast<char*>(f.constData());
        cf.format = red;
        worksheet_conditional_format_range(ws, 1, lxw_col_t(col), 999, lxw_col_t(col), &cf);
    };
    // The pointer belongs to SQLite and dies at the next step, so callers copy or write the text
    // before stepping.
    auto text = [](sqlite3_stmt* st, int i) {
        return reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    };

    // The class sheet.
    std::vector<int> codes;
    {
        lxw_worksheet* ws = workbook_add_worksheet(wb, "分類登録");
        // The map finds a class by code while the sheet is filled, and codes keeps the query order
        // for the class sheets that follow.
        std::map<int, std::pair<int, std::string>> rows;
        while (sqlite3_step(classes) == SQLITE_ROW) {
            codes.push_back(sqlite3_column_int(classes, 0));
            rows[codes.back()] = {sqlite3_column_int(classes, 1), text(classes, 2)};
        }
        // The starting widths are the headings' CP932 byte lengths, two per character here. Only
        // the name column can grow: 分類90 takes 6 bytes, giving a width of 8 after the margin of 2.
        int longest[3] = {10, 4, 4};
        for (const auto& [c, r] : rows)
            longest[2] = std::max(longest[2], cp932Length(QString::fromStdString(r.second)));
        for (int c = 0; c < 3; ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), longest[c] + 2, c ? open : nullptr);
        worksheet_set_column(ws, 3, 16383, LXW_DEF_COL_WIDTH, open);
        worksheet_write_string(ws, 0, 0, "分類コード", nullptr);
        worksheet_write_string(ws, 0, 1, "品種", open);
        worksheet_write_string(ws, 0, 2, "名称", open);
        // Every code from 1 to 90 is written, and a class missing from the table leaves the other
        // two cells empty.
        for (int code = 1; code <= kClasses; ++code) {
            worksheet_write_number(ws, lxw_row_t(code), 0, code, nullptr);
            if (const auto it = rows.find(code); it != rows.end()) {
                worksheet_write_number(ws, lxw_row_t(code), 1, it->second.first, open);
                worksheet_write_string(ws, lxw_row_t(code), 2, it->second.second.c_str(), open);
            }
        }
        highlight(ws, 0, u"=AND(A2<>\"\",NOT(ISNUMBER(A2)))"_s);
        // A filled cell is marked when it isn't a number or lies outside 100 to 9900, so 99 and
        // 9901 are marked but 100 is not.
        highlight(ws, 1, u"=AND(B2<>\"\",OR(NOT(ISNUMBER(B2)),B2<100,B2>9900))"_s);
        highlight(ws, 2, u"=LENB(C2)>100"_s);
        worksheet_autofilter(ws, 0, 0, kClasses, 2);
        worksheet_protect(ws, "pordav", &prot);
    }
    // One sheet per class.
    for (const int c : codes) {
        const std::string name = std::to_string(c);
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
        for (size_t i = 0; i < kHinItemColumns.size(); ++i)
            worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), kHinItemColumns[i].width,
                                 i ? open : nullptr);
        // Columns from W to the last one Excel has are unlocked too; column 21 holds the
        // byte-count formula.
        worksheet_set_column(ws, 22, 16383, LXW_DEF_COL_WIDTH, open);
        for (size_t i = 0; i < kHinItemColumns.size(); ++i)
            worksheet_write_string(ws, 0, lxw_col_t(i),
                                   QString::fromUtf16(kHinItemColumns[i].header).toUtf8().constData(),
                                   i ? boldOpen : bold);
        worksheet_freeze_panes(ws, 1, 1);
        // Class 12 binds 12001 to 12999.
        sqlite3_bind_int(items, 1, c * 1000 + 1);
        sqlite3_bind_int(items, 2, c * 1000 + kPerClass);
        // more is true while the statement holds a row that hasn't been written yet.
        bool more = sqlite3_step(items) == SQLITE_ROW;
        char formula[32];
        for (int n = 1; n <= kPerClass; ++n) {
            const lxw_row_t row = lxw_row_t(n);
            const int code = c * 1000 + n;
            worksheet_write_number(ws, row, 0, code, nullptr);
            int nameBytes = 0;
            // A row is used only when its code is reached. If item 5 were absent, the row for item
            // 6 would wait through n = 5, leaving just the code and the formula there.
            if (more && sqlite3_column_int(items, 0) == code) {
                for (int f = 1; f <= 20; ++f) {
                    // The stored type picks the cell type. NULL and empty text write no cell, and
                    // integers and reals both go out as doubles.
                    switch (sqlite3_column_type(items, f)) {
                        case SQLITE_NULL:
                            break;
                        case SQLITE_TEXT: {
                            const char* t = text(items, f);
                            if (f == 1) nameBytes = cp932Length(QString::fromUtf8(t));
                            if (*t) worksheet_write_string(ws, row, lxw_col_t(f), t, open);
                            break;
                        }
                        default:
                            worksheet_write_number(ws, row, lxw_col_t(f),
                                                   sqlite3_column_double(items, f), open);
                    }
                }
                // Stepping comes after the last field is written, because it invalidates the text
                // pointers.
                more = sqlite3_step(items) == SQLITE_ROW;
            }
            // Row n counts from 0, so item 7 sits in Excel row 8 and gets =LENB(B8).
            std::snprintf(formula, sizeof formula, "=LENB(B%d)", n + 1);
            // The byte count is stored as the cached result, so a reader that doesn't recalculate
            // still shows it; an absent name gives 0.
            worksheet_write_formula_num(ws, row, 21, formula, open, nameBytes);
        }
        // SQLite rejects new bindings on a statement that is still active, so it is reset before
        // the next class.
        sqlite3_reset(items);
        worksheet_autofilter(ws, 0, 0, 999, 21);
        for (size_t i = 0; i < kHinItemColumns.size(); ++i) {
            const QString letter = ColumnLetter(int(i) + 1);
            // Columns with an empty formula get no rule.
            const QString f = HighlightFormula(kHinItemColumns[i], letter);
            if (!f.isEmpty()) highlight(ws, int(i), f);
        }
        worksheet_protect(ws, "pordav", &prot);
    }
    sqlite3_finalize(items);
    sqlite3_finalize(classes);
    sqlite3_close(hinDb);
    sqlite3_close(bunDb);
    // Closing writes the intermediate file and frees the workbook with its formats, so it must
    // come before the lock pass reads that file.
    if (workbook_close(wb) != LXW_NO_ERROR) std::abort();
    lockStructure(written, fileName);
}

}  // namespace

int main(int argc, char** argv) {
    // Declared first so that it is destroyed last, after the tables and the data module that use
    // files in it.
    QTemporaryDir home;
    // Qt reads this when the application object is built, so it has to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto dbm = StartDataModule(home);
    if (!dbm) return 1;
    fillMaster(*dbm);
    const QString folder = GetAliasPath(u"QEVOHIN8"_s);
    // These are opened once, outside the measured lambdas, and shared by the export runs in both
    // modes.
    db::Table bun(dbm->DbHin, u"M9HIMST.DB"_s), hin(dbm->DbHin, u"M10HINMEI.DB"_s);
    bun.Open();
    hin.Open();
    const QString ours = home.path() + u"/ours.xlsx"_s, base = home.path() + u"/base.xlsx"_s;
    runs = 3;
    for (const bool constant : {false, true}) {
        const char* name = constant ? "hin_export_xlsx_constant_memory" : "hin_export_xlsx";
        HinExportOptions o;
        o.constantMemory = constant;
        auto oursRun = [&] { ExportHinWorkbook(bun, hin, ours, o); };
        auto baseRun = [&] { baseline(folder, base, constant); };
        report(name, oursRun, baseRun);
        reportMem(name, oursRun, baseRun);
    }
    // Cleared while dbm still exists, so the pointer isn't left dangling when dbm is destroyed on
    // return.
    FrmDbm = nullptr;
    return exitStatus();
}
