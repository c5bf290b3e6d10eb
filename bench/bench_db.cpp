// The table store against a plain SQLite prepared-statement loop doing the same work on the
// same data. Prints one line per measurement: BENCH <name> <ours_ms> <baseline_ms> <ratio>,
// each the median of several runs.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "db/Database.h"
#include "db/Table.h"
#include "platform/CodePage.h"
#include "support/BenchReport.h"

using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

using namespace qe::bench;

namespace {

// Fills an item table and a line table in a temporary folder, then times Table operations on them
// against hand-written SQLite statements on the same files. The raw side opens its own connection
// with matching collations and copies whole rows out, so that both sides carry comparable work.
// Blocks in main depend on their order: the items and the random codes serve the lookups and the
// shared posts, and the append block leaves the lines that the range scan and the single-line
// edits read. Fields are addressed by position, so the order of the definitions matters to the
// indexes used later.
TableDef itemDef() {
    TableDef d;
    d.name = u"M10HINMEI"_s;
    d.fileName = u"M10HINMEI.DB"_s;
    d.fields = {{u"fCD"_s, FieldType::LongInt},       {u"fMei"_s, FieldType::Alpha, 80},
                {u"fHinban"_s, FieldType::Alpha, 64}, {u"fTani"_s, FieldType::Alpha, 4},
                {u"fTanka"_s, FieldType::Number},     {u"fGenka"_s, FieldType::Number},
                {u"fTeika"_s, FieldType::Number},     {u"fKake1"_s, FieldType::Number},
                {u"fKake2"_s, FieldType::Number},     {u"fKake3"_s, FieldType::Number},
                {u"fKake4"_s, FieldType::Number},     {u"fKake5"_s, FieldType::Number},
                {u"fHinsyu"_s, FieldType::Short},     {u"fExpCD1"_s, FieldType::Alpha, 32},
                {u"fExpCD2"_s, FieldType::Alpha, 18}, {u"fSetFlg"_s, FieldType::Alpha, 1}};
    d.primaryKey = {u"fCD"_s};
    IndexDef ix2;
    ix2.name = u"ix2"_s;
    ix2.fields = {u"fHinban"_s};
    d.indexes = {ix2};
    return d;
}

TableDef lineDef() {
    TableDef d;
    d.name = u"M9MEISAI"_s;
    d.fileName = u"M9MEISAI.DB"_s;
    d.fields = {{u"fMisNo"_s, FieldType::Alpha, 12}, {u"fKouNo"_s, FieldType::Short},
                {u"fGyoNo"_s, FieldType::Short},     {u"fHinCD"_s, FieldType::Alpha, 16},
                {u"fGyoKu"_s, FieldType::Short},     {u"fMei"_s, FieldType::Alpha, 80},
                {u"fMSu"_s, FieldType::Alpha, 11},   {u"fTani"_s, FieldType::Alpha, 4},
                {u"fMTan"_s, FieldType::Alpha, 13},  {u"fKin"_s, FieldType::Alpha, 15}};
    // Adds fGen0 to fGen16 after the ten named fields, 27 in all. fGen0 is therefore Fields(10),
    // SQL parameter 11, and column 11 of a SELECT that puts rowid first.
    for (int i = 0; i < 17; ++i)
        d.fields.push_back({u"fGen"_s + QString::number(i), FieldType::Number});
    // One line per estimate, item and line number. The raw range query sorts by these same three
    // columns.
    d.primaryKey = {u"fMisNo"_s, u"fKouNo"_s, u"fGyoNo"_s};
    IndexDef ix4;
    ix4.name = u"MeiIX4"_s;
    ix4.fields = {u"fMisNo"_s, u"fKouNo"_s, u"fGyoKu"_s};
    d.indexes = {ix4};
    return d;
}

// Reads every column of the current row, as the cursor does on each move.
struct RawRow {
    std::vector<long long> ints;
    std::vector<double> reals;
    std::vector<std::string> texts;
    void read(sqlite3_stmt* st) {
        const int n = sqlite3_column_count(st);
        // Numbers are zeroed for each row, so a NULL column reads as 0. The vectors keep their
        // capacity, which spares allocations when one RawRow is used for many rows.
        ints.assign(size_t(n), 0);
        reals.assign(size_t(n), 0);
        // Only resized, not cleared: a slot keeps its earlier text when the column is not text in
        // this row, so read texts[i] only where the current value is text.
        texts.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            // The switch goes by the type of the stored value, not the declared column type, and
            // fills just one of the three vectors for a column.
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    ints[size_t(i)] = sqlite3_column_int64(st, i);
                    break;
                case SQLITE_FLOAT:
                    reals[size_t(i)] = sqlite3_column_double(st, i);
                    break;
                case SQLITE_TEXT:
                    // The length comes from SQLite rather than from a terminating zero, so the
                    // copy takes the full value.
                    texts[size_t(i)].assign(
                        reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                        size_t(sqlite3_column_bytes(st, i)));
                    break;
                default:
                    break;
            }
        }
    }
};

sqlite3* rawOpen(const QString& path, bool scratch) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // Collations belong to a connection, so those registered elsewhere do not count here. SQLite
    // refuses to prepare a statement that needs a collation this connection lacks.
    sqlite3_create_collation(
        db, "CP932", SQLITE_UTF8, nullptr, [](void*, int la, const void* a, int lb, const void* b) {
            return qe::compareCp932Utf8(static_cast<const char*>(a), la,
                                        static_cast<const char*>(b), lb, false);
        });
    // Same comparison as CP932 except for the last argument, which is true here.
    sqlite3_create_collation(db, "CP932NC", SQLITE_UTF8, nullptr,
                             [](void*, int la, const void* a, int lb, const void* b) {
                                 return qe::compareCp932Utf8(static_cast<const char*>(a), la,
                                                             static_cast<const char*>(b), lb, true);
                             });
    // The scratch settings keep the rollback journal in memory and skip syncing; the others use a
    // journal file that is deleted at commit. Callers pass true for the work database, which is
    // marked scratch, and false for the masters.
    sqlite3_exec(db,
                 scratch ? "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF"
                         : "PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL",
                 nullptr, nullptr, nullptr);
    return db;
}

// On an error the message and the SQL go to stderr and the result is null, since SQLite clears the
// statement pointer when preparing fails. The caller owns the statement and must finalize it
// before closing the connection.
sqlite3_stmt* prep(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "prepare failed: %s\n%s\n", sqlite3_errmsg(db), sql);
    return st;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Database masters(u"QEVOHIN8"_s, dir.path() + u"/hin"_s);
    Database work(u"QEVOINI8"_s, dir.path() + u"/ini"_s);
    // SQLite creates a missing database file but not its folder, so both folders have to exist
    // before the tables are created.
    QDir().mkpath(masters.Path());
    QDir().mkpath(work.Path());
    work.SetScratch(true);
    masters.CreateTable(itemDef());
    work.CreateTable(lineDef());

    // 90,000 items.
    {
        Table t(masters, u"M10HINMEI.DB"_s);
        t.Open();
        // One transaction around the whole fill spares a commit for each row.
        Transaction tx(masters);
        for (int cls = 1; cls <= 90; ++cls)
            for (int n = 1; n <= 1000; ++n) {
                // Leaves 999 codes per class, 89,910 rows in all, and keeps code / 1000 equal to
                // the class: class 1 with n = 1000 would give 2000, which divides to 2.
                if (n == 1000) continue;
                t.Append();
                t.Fields(0).SetAsInteger(cls * 1000 + n);
                t.Fields(1).SetAsString(u"品名 "_s + QString::number(cls * 1000 + n));
                // Spreads the numbers out of code order: n = 13 gives 102947 % 100000 = 2947. The
                // value depends on n alone, so each one occurs once in each of the 90 classes.
                t.Fields(2).SetAsString(u"HB-"_s + QString::number(n * 7919 % 100000));
                t.Fields(3).SetAsString(u"個"_s);
                t.Fields(4).SetAsFloat(n * 10.5);
                t.Fields(5).SetAsFloat(n * 7.25);
                t.Fields(12).SetAsInteger(cls);
                t.Post();
            }
        tx.Commit();
    }
    const QString itemPath = masters.FilePath(u"M10HINMEI.DB"_s);
    const QString linePath = work.FilePath(u"M9MEISAI.DB"_s);

    // The fixed seed gives one build the same codes on each start. Class 1 to 90 and number 1 to
    // 999 match the fill, so every code exists; a code may be drawn more than once.
    std::mt19937 rng(7);
    std::vector<int> codes;
    for (int i = 0; i < 20000; ++i)
        codes.push_back(int(rng() % 90 + 1) * 1000 + int(rng() % 999 + 1));

    {
        Table t(masters, u"M10HINMEI.DB"_s);
        t.Open();
        sqlite3* raw = rawOpen(itemPath, false);
        sqlite3_stmt* st =
            prep(raw, "SELECT rowid,* FROM \"M10HINMEI\" WHERE \"fCD\"=? ORDER BY \"fCD\",rowid");
        // Collects the values read so that the loops have a result the compiler cannot discard.
        // The test against 42 at the end of the block is what uses it.
        double sink = 0;
        report(
            "findkey_pk_90k_x20000",
            [&] {
                for (int c : codes)
                    if (t.FindKey({c})) sink += t.Fields(4).AsFloat();
            },
            [&] {
                RawRow r;
                for (int c : codes) {
                    sqlite3_bind_int(st, 1, c);
                    if (sqlite3_step(st) == SQLITE_ROW) {
                        r.read(st);
                        // Column 0 is the rowid, so the value that Table has in Fields(4) is
                        // column 5 here.
                        sink += r.reals[5];
                    }
                    // A statement that has been stepped must be reset before it takes a new
                    // binding; otherwise the next bind fails.
                    sqlite3_reset(st);
                }
            });
        report(
            "locate_pk_90k_x20000",
            [&] {
                for (int c : codes)
                    if (t.Locate(u"fCD"_s, {c})) sink += t.Fields(4).AsFloat();
            },
            [&] {
                RawRow r;
                for (int c : codes) {
                    sqlite3_bind_int(st, 1, c);
                    if (sqlite3_step(st) == SQLITE_ROW) {
                        r.read(st);
                        sink += r.reals[5];
                    }
                    sqlite3_reset(st);
                }
            });
        // Finalized before the close, because sqlite3_close refuses a connection that still has
        // open statements.
        sqlite3_finalize(st);
        sqlite3_close(raw);
        if (sink == 42) std::puts("");
    }

    // A post to a master table that other programs share: the row check on (Edit reads the
    // row afresh, the update holds only when the row is as read) beside the same posts
    // without it.
    {
        Table t(masters, u"M10HINMEI.DB"_s);
        int turn = 0;
        // Both sides run this same lambda; the difference comes from the mode set in the
        // preparation step below. No transaction surrounds the loop, so the posts are committed
        // one by one.
        auto posts = [&] {
            for (int i = 0; i < 1000; ++i) {
                if (!t.FindKey({codes[size_t(i)]})) continue;
                t.Edit();
                t.Fields(4).SetAsFloat(i * 1.25);
                t.Post();
            }
        };
        // Each post syncs the file, so the disk's stalls come into every run: more runs.
        const int savedRuns = runs;
        runs = 11;
        report("post_shared_master_x1000", posts, posts, [&] {
            t.Close();
            // Even turns switch the row check on and odd turns off: 0 on, 1 off, 2 on. This fits
            // the two columns only while report prepares once before each body and alternates
            // them, ours first. The table is closed around the switch and opened again under the
            // new mode.
            masters.SetShared(turn++ % 2 == 0);
            t.Open();
        });
        runs = savedRuns;
        // The last turn may have left the mode off, so it is set back explicitly.
        masters.SetShared(true);
    }

    // 100,000 lines: 10 estimates x 10 items x 1,000 lines.
    auto fillLines = [&](Table& t) {
        for (int m = 0; m < 10; ++m)
            for (int k = 1; k <= 10; ++k)
                for (int g = 1; g <= 1000; ++g) {
                    t.Append();
                    t.Fields(0).SetAsString(u"EST"_s + QString::number(m));
                    t.Fields(1).SetAsInteger(k);
                    t.Fields(2).SetAsInteger(g);
                    t.Fields(3).SetAsString(QString::number(1000 + g));
                    t.Fields(4).SetAsInteger(0);
                    t.Fields(5).SetAsString(u"明細の名称"_s);
                    t.Fields(6).SetAsString(u"2.5"_s);
                    t.Fields(7).SetAsString(u"m"_s);
                    t.Fields(8).SetAsString(u"1200"_s);
                    t.Fields(9).SetAsString(u"3000"_s);
                    t.Fields(10).SetAsFloat(g * 1.5);
                    t.Post();
                }
    };
    {
        Table t(work, u"M9MEISAI.DB"_s);
        t.Open();
        // Both stay null until the preparation step opens them, and it replaces them before a
        // later run.
        sqlite3* raw = nullptr;
        sqlite3_stmt* ins = nullptr;
        report(
            "append_100k_one_transaction",
            [&] {
                Transaction tx(work);
                fillLines(t);
                tx.Commit();
            },
            [&] {
                sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
                for (int m = 0; m < 10; ++m) {
                    const std::string mis = "EST" + std::to_string(m);
                    for (int k = 1; k <= 10; ++k)
                        for (int g = 1; g <= 1000; ++g) {
                            const std::string hin = std::to_string(1000 + g);
                            // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, as
                            // these strings are locals of the loops. The literals below live for
                            // the whole program and are bound as static.
                            sqlite3_bind_text(ins, 1, mis.data(), int(mis.size()),
                                              SQLITE_TRANSIENT);
                            sqlite3_bind_int(ins, 2, k);
                            sqlite3_bind_int(ins, 3, g);
                            sqlite3_bind_text(ins, 4, hin.data(), int(hin.size()),
                                              SQLITE_TRANSIENT);
                            sqlite3_bind_int(ins, 5, 0);
                            sqlite3_bind_text(ins, 6, "明細の名称", -1, SQLITE_STATIC);
                            sqlite3_bind_text(ins, 7, "2.5", -1, SQLITE_STATIC);
                            sqlite3_bind_text(ins, 8, "m", -1, SQLITE_STATIC);
                            sqlite3_bind_text(ins, 9, "1200", -1, SQLITE_STATIC);
                            sqlite3_bind_text(ins, 10, "3000", -1, SQLITE_STATIC);
                            sqlite3_bind_double(ins, 11, g * 1.5);
                            // fGen1 to fGen16 are parameters 12 to 27 and get no value, just as
                            // fillLines leaves them unset.
                            for (int i = 12; i <= 27; ++i) sqlite3_bind_null(ins, i);
                            sqlite3_step(ins);
                            sqlite3_reset(ins);
                        }
                }
                sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
            },
            [&] {
                // The raw connection is closed before Table empties the file and opened again
                // afterwards, so the two do not hold the file against each other. Emptying is
                // needed because every run inserts the same keys.
                if (ins) sqlite3_finalize(ins);
                if (raw) sqlite3_close(raw);
                t.EmptyTable();
                raw = rawOpen(linePath, true);
                QByteArray cols, marks;
                for (int i = 0; i < t.FieldCount(); ++i) {
                    // Builds the column list and the marks from the table's own fields, as in
                    // "fMisNo","fKouNo" with ?,?. Parameter i + 1 thus belongs to Fields(i), which
                    // the numbered binds above rely on.
                    cols += (i ? ",\"" : "\"") + t.Fields(i).FieldName().toUtf8() + '"';
                    marks += i ? ",?" : "?";
                }
                ins = prep(raw, "INSERT INTO \"M9MEISAI\"(" + cols + ") VALUES(" + marks + ")");
            });
        sqlite3_finalize(ins);
        sqlite3_close(raw);
        // Fills the table afresh after the timing, so the next block finds exactly 100,000 lines
        // whatever the last run left behind.
        t.EmptyTable();
        Transaction tx(work);
        fillLines(t);
        tx.Commit();
    }
    {
        Table t(work, u"M9MEISAI.DB"_s);
        t.Open();
        sqlite3* raw = rawOpen(linePath, true);
        sqlite3_stmt* scan =
            prep(raw,
                 "SELECT rowid,* FROM \"M9MEISAI\" WHERE \"fMisNo\"=? AND \"fKouNo\"=? "
                 "ORDER BY \"fMisNo\",\"fKouNo\",\"fGyoNo\",rowid");
        double sink = 0;
        report(
            "range_scan_1000_of_100k_x20",
            [&] {
                for (int i = 0; i < 20; ++i) {
                    const QString mis = u"EST"_s + QString::number(i % 10);
                    // Estimate and item move together: i = 3 reads EST3, item 4. The 20 rounds
                    // cover ten ranges twice, 1,000 lines each.
                    const int kou = i % 10 + 1;
                    t.SetRange({mis, kou}, {mis, kou});
                    // There is no First() here: the loop counts on SetRange to place the cursor on
                    // the first row of the range.
                    for (; !t.Eof(); t.Next()) sink += t.Fields(10).AsFloat();
                }
            },
            [&] {
                RawRow r;
                for (int i = 0; i < 20; ++i) {
                    const std::string mis = "EST" + std::to_string(i % 10);
                    sqlite3_bind_text(scan, 1, mis.data(), int(mis.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_int(scan, 2, i % 10 + 1);
                    while (sqlite3_step(scan) == SQLITE_ROW) {
                        r.read(scan);
                        sink += r.reals[11];
                    }
                    sqlite3_reset(scan);
                }
            });
        sqlite3_stmt* find =
            prep(raw,
                 "SELECT rowid,* FROM \"M9MEISAI\" WHERE \"fMisNo\"=? AND \"fKouNo\"=? "
                 "AND \"fGyoNo\"=?");
        sqlite3_stmt* upd = prep(raw, "UPDATE \"M9MEISAI\" SET \"fGen0\"=? WHERE rowid=?");
        report(
            "edit_post_one_line_x2000",
            [&] {
                for (int i = 0; i < 2000; ++i) {
                    if (!t.FindKey({u"EST3"_s, 5, i % 1000 + 1})) continue;
                    t.Edit();
                    t.Fields(10).SetAsFloat(i);
                    t.Post();
                }
            },
            [&] {
                RawRow r;
                for (int i = 0; i < 2000; ++i) {
                    sqlite3_bind_text(find, 1, "EST3", 4, SQLITE_STATIC);
                    sqlite3_bind_int(find, 2, 5);
                    sqlite3_bind_int(find, 3, i % 1000 + 1);
                    if (sqlite3_step(find) != SQLITE_ROW) {
                        sqlite3_reset(find);
                        continue;
                    }
                    r.read(find);
                    const long long rowid = r.ints[0];
                    // Ends the read before the update starts, since a SELECT that is not reset
                    // keeps its read transaction open. The rowid has already been copied out of
                    // the row.
                    sqlite3_reset(find);
                    sqlite3_bind_double(upd, 1, i);
                    sqlite3_bind_int64(upd, 2, rowid);
                    // Outside BEGIN and COMMIT SQLite commits each update by itself, so this side
                    // also pays for 2,000 separate commits.
                    sqlite3_step(upd);
                    sqlite3_reset(upd);
                }
            });
        sqlite3_finalize(find);
        sqlite3_finalize(upd);
        sqlite3_finalize(scan);
        sqlite3_close(raw);
        if (sink == 42) std::puts("");
    }
    return qe::bench::exitStatus();
}
