// The estimate workbook on a large estimate (item 0 with 10 links, 10 items of 999 lines) in
// the A4 layout with borders and page breaks, against a raw SQLite scan of the same lines plus
// a bare libxlsxwriter loop writing the same cells, formats, merges, heights and breaks.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>, each the median of several runs.
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "excel/ExpExl.h"
#include "platform/CodePage.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

// Ten items of 999 lines make 9,990, and the ten link lines in item 0 bring the estimate to
// 10,000.
constexpr int kItems = 10;
constexpr int kLines = 999;
const QString kKey = u"FrmMis"_s;

void addEstimate() {
    db::Transaction tx(FrmDbm->DbPrv);
    db::Table ken(FrmDbm->DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(kKey);
    ken.FieldByName(u"fHyodai"_s).SetAsString(u"御見積書"_s);
    ken.FieldByName(u"fZSyori"_s).SetAsString(u"1"_s);
    ken.FieldByName(u"fZRitsu"_s).SetAsInteger(10);
    ken.FieldByName(u"fZHasu"_s).SetAsString(u"1"_s);
    ken.FieldByName(u"fKin"_s).SetAsFloat(999000000);
    ken.Post();
    db::Table kbn(FrmDbm->DbPrv, u"M10KBN.DB"_s);
    kbn.Open();
    // Runs to kItems inclusive, so eleven rows are written: item 0 and the ten items whose parent
    // number is 0.
    for (int k = 0; k <= kItems; ++k) {
        kbn.Append();
        kbn.FieldByName(u"fMisNo"_s).SetAsString(kKey);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(k);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
        kbn.Post();
    }
    db::Table mei(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
    mei.Open();
    auto line = [&](int k, int n, const QString& code, const QString& name) {
        mei.Append();
        mei.FieldByName(u"fMisNo"_s).SetAsString(kKey);
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(k);
        mei.FieldByName(u"fGyoNo"_s).SetAsInteger(n);
        mei.FieldByName(u"fHinCD"_s).SetAsString(code);
        mei.FieldByName(u"fGyoKu"_s).SetAsInteger(0);
        mei.FieldByName(u"fMei"_s).SetAsString(name);
        // Two of three lines have a fractional quantity, so both quantity formats get used. The
        // amounts agree with the price: 12.5 * 8000 = 100000 and 3 * 8000 = 24000.
        mei.FieldByName(u"fMSu"_s).SetAsString(n % 3 ? u"12.5"_s : u"3"_s);
        mei.FieldByName(u"fTani"_s).SetAsString(u"m3"_s);
        mei.FieldByName(u"fMTan"_s).SetAsString(u"8000"_s);
        mei.FieldByName(u"fKin"_s).SetAsString(n % 3 ? u"100000"_s : u"24000"_s);
        mei.FieldByName(u"fBikou"_s).SetAsString(u"備考"_s + QString::number(n % 7));
        mei.Post();
    };
    // The link lines of item 0 carry the number of the item they stand for as their code. Ordinary
    // lines use codes 1002 to 2000, so the two kinds can't be confused.
    for (int k = 1; k <= kItems; ++k)
        line(0, k, QString::number(k), u"工事"_s + QString::number(k));
    for (int k = 1; k <= kItems; ++k)
        for (int n = 1; n <= kLines; ++n)
            line(k, n, QString::number(1001 + n),
                 u"鉄筋コンクリート打設_工事"_s + QString::number(n));
    // The baseline reads the table through a connection of its own, which sees only committed
    // rows.
    tx.Commit();
}

// The plainest route: the lines of each item straight from the table file, written as the A4
// layout's pages (heading row, 24 lines, page-end row, break) with a loop of library calls.
void baseline(const QString& dbFile, const QString& fileName) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
        std::abort();
    // This raw connection knows only SQLite's built-in collations. A column declared with CP932
    // can't be compared or sorted until the name is registered here. The callback passes lengths
    // on because SQLite doesn't promise terminated strings.
    sqlite3_create_collation(db, "CP932", SQLITE_UTF8, nullptr,
                             [](void*, int la, const void* a, int lb, const void* b) {
                                 return compareCp932Utf8(static_cast<const char*>(a), la,
                                                         static_cast<const char*>(b), lb, false);
                             });
    sqlite3_stmt* st = nullptr;
    // Prepared once and bound again for each item, so the parsing cost isn't repeated.
    if (sqlite3_prepare_v2(db,
                           "SELECT fMei, fMSu, fTani, fMTan, fKin, fBikou FROM M9MEISAI "
                           "WHERE fMisNo = ?1 AND fKouNo = ?2 ORDER BY fGyoNo",
                           -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
    lxw_workbook* wb = workbook_new(QFile::encodeName(fileName).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    // Formats belong to the workbook and are shared by all cells, so each is made once here and
    // not in the row loop.
    auto fmt = [&](const char* mask, bool box) {
        lxw_format* f = workbook_add_format(wb);
        if (mask) format_set_num_format(f, mask);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (box) {
            format_set_left(f, LXW_BORDER_HAIR);
            format_set_bottom(f, LXW_BORDER_HAIR);
        }
        return f;
    };
    lxw_format *text = fmt("@", true), *qty = fmt("#,##0.0", true), *qty0 = fmt("#,##0", true),
               *amount = fmt("#,##0", true), *plain = fmt(nullptr, true);
    std::vector<lxw_row_t> breaks;
    const QByteArray key = kKey.toUtf8();
    // Library rows count from 0, so the first heading lands on sheet row 21.
    lxw_row_t row = 20;
    for (int k = 0; k <= kItems; ++k) {
        // SQLITE_STATIC means SQLite keeps the pointer without copying, so key has to outlive
        // every step and is declared outside the loop.
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 2, k);
        int line = 0;
        // Starts at 0 for each item but isn't cleared by pageEnd, so a page-end row shows the
        // item's running total. After the first 24 lines of an ordinary item that is 16 * 100000 +
        // 8 * 24000 = 1,792,000.
        double sum = 0;
        auto pageHead = [&] {
            worksheet_write_string(ws, row, 1, "品名", text);
            worksheet_merge_range(ws, row, 1, row, 3, "品名", text);
            worksheet_set_row(ws, row, 17.25, nullptr);
            ++row;
        };
        auto pageEnd = [&] {
            worksheet_merge_range(ws, row, 1, row, 3, "合計", text);
            worksheet_write_number(ws, row, 7, sum, amount);
            worksheet_set_row(ws, row, 17.25, nullptr);
            // Item 0 shows the spacing: heading on row 20, ten lines on 21 to 30, page-end on 31,
            // break value 33, next heading on 34.
            breaks.push_back(row + 2);
            row += 3;
            line = 0;
        };
        pageHead();
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Tested before a line is written, so a page is closed only when another line follows
            // and no item ends in an empty page. 999 lines give 41 full pages and one of 15.
            if (line == 24) {
                pageEnd();
                pageHead();
            }
            // The text belongs to SQLite and lasts only until the next step or reset, so it is
            // used at once. It would be null for a NULL column, but addEstimate fills all the
            // columns read.
            auto col = [&](int i) {
                return reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            };
            worksheet_merge_range(ws, row, 1, row, 3, col(0), text);
            const double q = sqlite3_column_double(st, 1);
            // A whole quantity such as 3 is shown without decimals, 12.5 with one.
            worksheet_write_number(ws, row, 4, q, q == int(q) ? qty0 : qty);
            worksheet_write_string(ws, row, 5, col(2), text);
            worksheet_write_number(ws, row, 6, sqlite3_column_double(st, 3), plain);
            const double kin = sqlite3_column_double(st, 4);
            worksheet_write_number(ws, row, 7, kin, amount);
            worksheet_merge_range(ws, row, 8, row, 9, col(5), text);
            worksheet_set_row(ws, row, 17.25, nullptr);
            sum += kin;
            ++row;
            ++line;
        }
        pageEnd();
        // A statement must be reset before it can be bound to the next item.
        sqlite3_reset(st);
    }
    // Excel allows 1,023 horizontal breaks on a sheet. This estimate needs 1 + 10 * 42 = 421, so
    // nothing is cut.
    breaks.resize(std::min<size_t>(breaks.size(), 1023));
    // The library reads the array up to a 0, so the terminator goes on after the trim.
    breaks.push_back(0);
    worksheet_set_h_pagebreaks(ws, breaks.data());
    sqlite3_finalize(st);
    sqlite3_close(db);
    // The file is assembled and written here, so closing is part of the work compared.
    if (workbook_close(wb) != LXW_NO_ERROR) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    // Has to come before QApplication, which picks its platform plugin when constructed. With
    // offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto dbm = bench::StartDataModule(home);
    if (!dbm) return 1;
    addEstimate();

    ExpExlOptions o;
    o.paper = 1;
    // QE_WORKBOOK_LAYOUT=N writes layout N instead, for a comparison against the same baseline.
    const QByteArray other = qgetenv("QE_WORKBOOK_LAYOUT");
    // Changes only the workbook writer's layout; baseline() keeps writing A4 pages. Text that
    // isn't a number gives 0.
    if (!other.isEmpty()) o.paper = other.toInt();
    // Other layouts report under a name with their number, so their figures don't mix with the A4
    // ones.
    const std::string name = o.paper == 1
                                 ? std::string("estimate_workbook_xlsx_10k")
                                 : "estimate_workbook_xlsx_10k_layout" + std::to_string(o.paper);
    const QString ours = home.path() + u"/ours.xlsx"_s, base = home.path() + u"/base.xlsx"_s;
    // The baseline opens this table's file directly with SQLite, bypassing the db classes.
    const QString dbFile = QDir(dbm->DbPrv.Path()).filePath(u"M9MEISAI.DB"_s);
    reportWithMem(
        name.c_str(), [&] { TExcelWriter(*dbm, kKey, o).ExportFile(ours); },
        [&] { baseline(dbFile, base); });
    // Clears the global before dbm is destroyed on return, so nothing torn down later, app
    // included, finds a stale pointer in it.
    FrmDbm = nullptr;
    return 0;
}
