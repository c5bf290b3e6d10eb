/*
 * Copies one table file over another with SQLite's backup API, and checks or frees a table file
 * before others write it. Each operation opens short-lived connections of its own, closed by their
 * handles on every path out. The program's pooled connection to the target is let go first, and a
 * target with users is refused. Lock failures surface as TableBusy, the rest as AppError.
 */
#include "db/TableCopy.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "db/Database.h"
#include "db/EngineText.h"
#include "db/FileConn.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::db {

namespace {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

// The low byte of an extended result code is its primary code: 517 & 0xff is 5, SQLITE_BUSY, so
// every kind of busy raises TableBusy.
[[noreturn]] void copyFailOn(int rc, const QString& file) {
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) throw TableBusy(file);
    throw AppError(engineErrorText(rc, file));
}

SqliteHandle openForCopy(const QString& file, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &raw,
                                   flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before rc is tested, since SQLite usually hands back a handle even when opening fails
    // and it must still be closed.
    SqliteHandle h(raw);
    if (rc != SQLITE_OK) copyFailOn(rc, file);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, FileConn::busyTimeout());
    return h;
}

}  // namespace

static void copyInto(const QString& from, const QString& to);

void CopyTableFile(const QString& from, const QString& to) {
    if (!QFileInfo(from).isFile()) throw AppError(noTableText(from));
    if (FileConn::users(to) > 0) throw AppError(tableInUseText(to));
    FileConn::forget(to);
    // Must be asked before copyInto, which creates the target; the cleanup deletes only a file
    // that was absent here.
    const bool existed = QFileInfo::exists(to);
    try {
        copyInto(from, to);
    } catch (...) {
        // A target made for this copy must not pass for a table.
        if (!existed) {
            QFile::remove(to);
            QFile::remove(to + u"-journal"_s);
        }
        throw;
    }
}

static void copyInto(const QString& from, const QString& to) {
    // The source opens first, so one that cannot be opened fails before the target is touched.
    SqliteHandle src = openForCopy(from, SQLITE_OPEN_READONLY);
    FileConn::createEmpty(QFile::encodeName(to));
    SqliteHandle dst = openForCopy(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The target keeps the rollback journal the program's own connections use.
    sqlite3_exec(dst.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_backup* b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
    // A failed init leaves its error on the destination connection.
    if (!b) copyFailOn(sqlite3_errcode(dst.get()), to);
    const int rc = sqlite3_backup_step(b, -1);
    // Finishing frees the backup whatever the step returned, and ends its hold on the target
    // before the lock probe below uses the same connection.
    const int fin = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        // A busy source or target: name the file whose lock stopped us.
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            // If the target's write lock can be had now, the source is taken to be the busy one.
            const bool targetFree =
                sqlite3_exec(dst.get(), "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) ==
                SQLITE_OK;
            throw TableBusy(targetFree ? from : to);
        }
        copyFailOn(rc, to);
    }
    if (fin != SQLITE_OK) copyFailOn(fin, to);
}

void CheckTableWritable(const QString& file) {
    if (!QFileInfo(file).isFile()) return;
    SqliteHandle h = openForCopy(file, SQLITE_OPEN_READWRITE);
    // Takes the write lock without changing data.
    const int rc = sqlite3_exec(h.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) copyFailOn(rc, file);
    sqlite3_exec(h.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void ReleaseTableFile(const QString& file) {
    if (FileConn::users(file) > 0) throw AppError(tableInUseText(file));
    FileConn::forget(file);
}

}  // namespace qe::db
