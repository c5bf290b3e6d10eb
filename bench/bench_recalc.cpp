// The full recalculation and the undo of a bulk change in the estimate window, on a generated
// estimate of 10,000 lines: item 0 links items 1 to 10; item 5 has 5,000 lines with a subtotal
// every 50 rows, one tax row over all, 20 formula lines and a chain of three items below it.
// recalc_10k: "再計算" from the window (undo snapshot, the walk; the backup copy follows once the
// window is idle, or within the command in recalc_10k_sync_copy) beside one read and one write
// of every line through SQLite's C API on copies of the table files.
// undo_10k (and _sync_copy): undoing that recalculation (snapshot of the current state, restore,
// copy back)
// beside what it must do at least: read every row and write the snapshot's bytes, delete the
// estimate's rows and append as many again, read the snapshot's bytes.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>, medians of several runs; a case name as the
// first argument runs that case alone.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/QETbl.h"
#include "db/Database.h"
#include "editor/BulkChange.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "platform/ProgramFolder.h"
#include "store/Qeio8.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/PostEstimate.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBigItem = 5;
constexpr int kBigLines = 5000;
constexpr int kLines = 10000;

int binaryCompare(void*, int a, const void* pa, int b, const void* pb) {
    const int r = std::memcmp(pa, pb, size_t(std::min(a, b)));
    return r != 0 ? r : a - b;
}

// SQLite's C API on copies of the table files: the plainest route.
class Raw {
  public:
    explicit Raw(const QString& folder) {
        sqlite3_open(":memory:", &mDb);
        sqlite3_create_collation(mDb, "CP932", SQLITE_UTF8, nullptr, binaryCompare);
        sqlite3_create_collation(mDb, "CP932NC", SQLITE_UTF8, nullptr, binaryCompare);
        const QByteArray path = QDir(folder).filePath(u"M9MEISAI.DB"_s).toUtf8();
        exec("ATTACH DATABASE '" + path + "' AS m");
        exec("PRAGMA m.journal_mode=MEMORY");
        exec("PRAGMA m.synchronous=OFF");
    }
    ~Raw() { sqlite3_close(mDb); }
    void exec(const QByteArray& sql) {
        char* err = nullptr;
        if (sqlite3_exec(mDb, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.constData(), err);
            sqlite3_free(err);
        }
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(mDb, sql, -1, &s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(mDb));
        return s;
    }

    // One read and one write of every line of the estimate.
    void readWriteEveryLine(const QByteArray& mis) {
        exec("BEGIN");
        sqlite3_stmt* read = prepare(
            "SELECT rowid, fMSu, fMTan FROM m.M9MEISAI WHERE fMisNo = ? ORDER BY fMisNo, "
            "fKouNo, fGyoNo");
        sqlite3_stmt* write = prepare("UPDATE m.M9MEISAI SET fKin = ? WHERE rowid = ?");
        sqlite3_bind_text(read, 1, mis.constData(), int(mis.size()), SQLITE_STATIC);
        while (sqlite3_step(read) == SQLITE_ROW) {
            const double q = sqlite3_column_double(read, 1);
            const double t = sqlite3_column_double(read, 2);
            sqlite3_bind_double(write, 1, q * t);
            sqlite3_bind_int64(write, 2, sqlite3_column_int64(read, 0));
            sqlite3_step(write);
            sqlite3_reset(write);
        }
        sqlite3_finalize(read);
        sqlite3_finalize(write);
        exec("COMMIT");
    }

    // Every row of the estimate read whole; then as many rows deleted and appended again.
    void readDeleteAppend(const QByteArray& mis) {
        exec("BEGIN");
        exec("CREATE TEMP TABLE IF NOT EXISTS keep AS SELECT * FROM m.M9MEISAI WHERE 0");
        exec("DELETE FROM temp.keep");
        sqlite3_stmt* read =
            prepare("INSERT INTO temp.keep SELECT * FROM m.M9MEISAI WHERE fMisNo = ?");
        sqlite3_bind_text(read, 1, mis.constData(), int(mis.size()), SQLITE_STATIC);
        sqlite3_step(read);
        sqlite3_finalize(read);
        sqlite3_stmt* del = prepare("DELETE FROM m.M9MEISAI WHERE fMisNo = ?");
        sqlite3_bind_text(del, 1, mis.constData(), int(mis.size()), SQLITE_STATIC);
        sqlite3_step(del);
        sqlite3_finalize(del);
        exec("INSERT INTO m.M9MEISAI SELECT * FROM temp.keep");
        exec("COMMIT");
    }

  private:
    sqlite3* mDb = nullptr;
};

QByteArray rawRead(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void rawWrite(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    QDir().mkpath(dir.path() + u"/bk"_s);
    gBackupDir = dir.path() + u"/bk/"_s;

    TFrmMis* w = TFrmMis::Create();
    GeneratePostEstimate(*dbm, w->Name(), kBigLines, kLines - kBigLines,
                         {.amounts = false, .picture = false});
    w->SetCaption(u"bench"_s);
    w->SetBackUpFName(u"bench 1213_000000"_s);
    w->ShowEstimate();
    w->ShowPage(1);
    w->SetMeisai(kBigItem);
    w->K11Click(TFrmMis::RecalcSender::Other);

    const QString rawDir = dir.path() + u"/raw"_s;
    QDir().mkpath(rawDir);
    QFile::copy(QDir(dbm->DbPrv.Path()).filePath(u"M9MEISAI.DB"_s),
                QDir(rawDir).filePath(u"M9MEISAI.DB"_s));
    Raw raw(rawDir);
    const QByteArray mis = w->Name().toUtf8();
    const QByteArray snapshot = rawRead(UndoSnapshotFile(1));
    std::printf("# %d lines, undo snapshot %lld bytes\n", kLines,
                static_cast<long long>(snapshot.size()));

    if (qEnvironmentVariableIsSet("RECALC_STEPS")) {
        std::printf("# snapshot written %.1f ms\n", timeMs([&] { SaveUndoSnapshot2(*w, 1); }));
        std::printf("# backup copy %.1f ms\n", timeMs([&] { misEngine().SaveBackupCopy(*w); }));
        std::printf("# snapshot from the backup copy %.1f ms\n",
                    timeMs([&] { SaveUndoSnapshot(*w, 1); }));
        std::printf("# formula lines %.1f ms\n", timeMs([&] {
                        for (int k = 0; k <= 13; ++k)
                            dbm->KeiSikiPageCalc(w->Name(), k, 0, 1, &w->TblKen());
                    }));
        std::printf("# subtotal and tax rows %.1f ms\n", timeMs([&] {
                        for (int k = 0; k <= 13; ++k)
                            dbm->SyoukeiPageCalc(w->Name(), k, 0, false, &w->TblKen());
                    }));
        std::printf("# item sums %.1f ms\n", timeMs([&] {
                        for (int k = 0; k <= 13; ++k) dbm->SumItemLines(w->Name(), k);
                    }));
        std::printf("# walk %.1f ms\n", timeMs([&] {
                        db::Transaction tx(dbm->DbPrv);
                        dbm->RecalcKouItem(*w, w->LineRules(), 0, 1, 0, false);
                        tx.Commit();
                    }));
    }
    // A case name as the first argument runs that case alone.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto wanted = [&only](const char* name) {
        return only.isEmpty() || only == QLatin1StringView(name);
    };
    // The backup copy is written once the window is idle, as after a post: the idle time
    // between two commands (untimed) runs it. "_sync_copy" writes it within the command.
    const auto idle = [] { QCoreApplication::processEvents(); };
    for (bool sync : {false, true}) {
        const char* name = sync ? "recalc_10k_sync_copy" : "recalc_10k";
        if (wanted(name))
            report(
                name,
                [&] {
                    w->K11Click(TFrmMis::RecalcSender::Other);
                    if (sync) w->FlushBackupCopy();
                },
                [&] { raw.readWriteEveryLine(mis); }, idle);
    }
    for (bool sync : {false, true}) {
        const char* name = sync ? "undo_10k_sync_copy" : "undo_10k";
        if (wanted(name))
            report(
                name,
                [&] {
                    UndoBulkChange(*w);
                    if (sync) w->FlushBackupCopy();
                },
                [&] {
                    raw.readDeleteAppend(mis);
                    rawWrite(rawDir + u"/snapshot.dat"_s, snapshot);
                    rawRead(rawDir + u"/snapshot.dat"_s);
                },
                idle);
    }
    return qe::bench::exitStatus();
}
