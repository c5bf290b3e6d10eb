// The fuzz harness of the estimate file on its whole open path (the record walk and decoders,
// the reader into the work tables, the upgrades, the recalculation on opening, the tree) for a
// 200-line estimate, in CPU time per run, beside the goal of 350 runs a second on one core.
// Prints BENCH <name> <ours_ms> <goal_ms> <ratio>; the ratio is to stay at most 1. A second line
// measures the floor of the storage work alone on raw SQLite: the same line rows inserted in one
// transaction, read back by key, each updated once by rowid (the recalculation's posts), read
// again (the tree) and deleted, on the same memory file system with the same locking, beside
// the same goal. The two run in turn, batch by batch; a third line sets them side by side:
// BENCH fuzz_open_path_vs_raw_floor <ours_ms> <floor_ms> <ratio>, the ratio to stay at most 1.5.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <vector>

#include "data/QETbl.h"
#include "db/Table.h"
#include "store/Qeio8.h"
#include "support/BenchReport.h"
#include "support/PostEstimate.h"

// The harness itself, as libFuzzer runs it.
#include "../fuzz/fuzz_tq9.cpp"

namespace {

using namespace Qt::Literals::StringLiterals;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void run(const QByteArray& bytes) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                           size_t(bytes.size()));
}

// A 200-line estimate written by the program's own writer, with the harness's data module.
struct RawRows {
    QByteArray createSql;
    std::vector<std::vector<QVariant>> rows;  // every column of each line, in table order
};

// The line rows as the program's tables hold them, and the table's own definition.
RawRows rawLines() {
    RawRows out;
    // The harness's connection holds the file's lock: a copy of it is read.
    QTemporaryDir dir;
    const QString copy = dir.filePath(u"lines.db"_s);
    if (!QFile::copy(qe::FrmDbm->DbPrv.FilePath(u"M9MEISAI.DB"_s), copy))
        throw qe::AppError(u"cannot copy the line table"_s);
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(copy);
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw qe::AppError(u"cannot open the line table"_s);
    sqlite3_stmt* st = nullptr;
    // The table first, then its indexes.
    sqlite3_prepare_v2(db,
                       "SELECT sql, tbl_name FROM sqlite_master WHERE sql IS NOT NULL AND "
                       "tbl_name <> 'qe_meta' ORDER BY type = 'index'",
                       -1, &st, nullptr);
    QByteArray name;
    while (sqlite3_step(st) == SQLITE_ROW) {
        out.createSql += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out.createSql += ";\n";
        name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    }
    sqlite3_finalize(st);
    name = '"' + name + '"';
    // The harness empties the work tables after each run: these are the estimate's lines only.
    sqlite3_prepare_v2(db, "SELECT * FROM " + name, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<QVariant> row;
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(qint64(sqlite3_column_int64(st, c)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(st, c));
                    break;
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                default:
                    row.emplace_back(QByteArray(
                        static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
            }
        out.rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // The program's collations are not known to a bare connection: the floor needs none.
    out.createSql.replace(" COLLATE CP932NC", "").replace(" COLLATE CP932", "");
    out.createSql.replace(name, "m");
    return out;
}

void bind(sqlite3_stmt* st, int i, const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::LongLong:
            sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(st, i, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            sqlite3_bind_null(st, i);
    }
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw qe::AppError(QString::fromUtf8(sqlite3_errmsg(db)));
}

// One run of the storage floor, in CPU ms.
double rawFloorRun(sqlite3* db, const RawRows& raw) {
    const double t0 = cpuMs();
    const int n = int(raw.rows.front().size());
    QByteArray insert = "INSERT INTO m VALUES(?";
    for (int c = 1; c < n; ++c) insert += ",?";
    insert += ")";
    sqlite3_stmt *ins = nullptr, *sel = nullptr, *upd = nullptr, *del = nullptr;
    check(sqlite3_prepare_v2(db, insert.constData(), -1, &ins, nullptr), db);
    check(sqlite3_prepare_v2(db, "SELECT rowid, * FROM m WHERE fMisNo=?1", -1, &sel, nullptr), db);
    check(sqlite3_prepare_v2(db, "UPDATE m SET fKin=?1 WHERE rowid=?2", -1, &upd, nullptr), db);
    check(sqlite3_prepare_v2(db, "DELETE FROM m", -1, &del, nullptr), db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& row : raw.rows) {
        for (int c = 0; c < n; ++c) bind(ins, c + 1, row[size_t(c)]);
        check(sqlite3_step(ins), db);
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bind(sel, 1, raw.rows.front().front());
    std::vector<qint64> ids;
    double sum = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
        ids.push_back(sqlite3_column_int64(sel, 0));
        for (int c = 1, m = sqlite3_column_count(sel); c < m; ++c) sum += sqlite3_column_double(sel, c);
    }
    sqlite3_reset(sel);
    for (qint64 id : ids) {
        sqlite3_bind_double(upd, 1, sum);
        sqlite3_bind_int64(upd, 2, id);
        check(sqlite3_step(upd), db);
        sqlite3_reset(upd);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    while (sqlite3_step(sel) == SQLITE_ROW)
        for (int c = 1, m = sqlite3_column_count(sel); c < m; ++c) sum += sqlite3_column_double(sel, c);
    check(sqlite3_step(del), db);
    for (sqlite3_stmt* st : {ins, sel, upd, del}) sqlite3_finalize(st);
    return cpuMs() - t0;
}

QByteArray twoHundredLines(RawRows* raw = nullptr) {
    const QString key = u"BENCH"_s;
    // A short chain of linked items, so that the fixed rows leave room for 200 lines in all.
    qe::GeneratePostEstimate(*qe::FrmDbm, key, 150, 50, {true, false, 10});
    if (raw) *raw = rawLines();
    qe::db::Table ken(qe::FrmDbm->DbPrv, u"M10KENMEI.DB"_s), mei(qe::FrmDbm->DbPrv, u"M9MEISAI.DB"_s),
        kbn(qe::FrmDbm->DbPrv, u"M10KBN.DB"_s);
    for (qe::db::Table* t : {&ken, &mei, &kbn}) t->Open();
    mei.SetRange({key}, {key});
    if (mei.RecordCount() != 200) throw qe::AppError(u"the estimate is not of 200 lines"_s);
    if (!ken.FindKey({key})) throw qe::AppError(u"no header"_s);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bench.tq9"_s);
    qe::WriteEstimateFileV9(path, nullptr, ken, mei, kbn);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw qe::AppError(u"cannot read "_s + path);
    return f.readAll();
}

}  // namespace

int main() {
    using namespace qe::bench;
    run({});  // starts the harness's program folder and data module
    guarded("fuzz_open_path_run_vs_350_per_s", [] {
        RawRows raw;
        const QByteArray input = twoHundredLines(&raw);
        if (raw.rows.empty()) throw qe::AppError(u"no line rows"_s);
        QTemporaryDir dir(QFileInfo(u"/dev/shm"_s).isWritable() ? u"/dev/shm/qevo-floor-XXXXXX"_s
                                                                 : QDir::tempPath() + u"/qevo-floor-XXXXXX"_s);
        sqlite3* db = nullptr;
        const QByteArray path = QFile::encodeName(dir.filePath(u"floor.db"_s));
        check(sqlite3_open(path.constData(), &db), db);
        // As the harness keeps its work tables: journal in memory, no fsync, the lock held.
        sqlite3_exec(db, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE",
                     nullptr, nullptr, nullptr);
        check(sqlite3_exec(db, raw.createSql.constData(), nullptr, nullptr, nullptr), db);
        for (int i = 0; i < 3; ++i) {  // warm
            run(input);
            rawFloorRun(db, raw);
        }
        // A batch of each in turn, so that the load of other work falls on both alike.
        std::vector<double> oursMs, floorMs;
        constexpr int kBatch = 50;
        for (int r = 0; r < runs; ++r) {
            const double t0 = cpuMs();
            for (int i = 0; i < kBatch; ++i) run(input);
            oursMs.push_back((cpuMs() - t0) / kBatch);
            double total = 0;
            for (int i = 0; i < kBatch; ++i) total += rawFloorRun(db, raw);
            floorMs.push_back(total / kBatch);
        }
        sqlite3_close(db);
        printLine("fuzz_open_path_run_vs_350_per_s", median(oursMs), 1000.0 / 350);
        printLine("fuzz_open_path_raw_sqlite_floor_vs_350_per_s", median(floorMs), 1000.0 / 350);
        printLine("fuzz_open_path_vs_raw_floor", median(oursMs), median(floorMs));
    });
    return exitStatus();
}
