// Internal: the one SQLite connection of the process to a table file, its statement pool,
// its change counter and its stored table definition.
#pragma once
#include <sqlite3.h>
#include <sys/types.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "db/ShortKeyHash.h"
#include "db/TableDef.h"

namespace qe::db {

class FileConn;

// A prepared statement checked out of its file's pool; goes back, reset, when destroyed.
struct Stmt {
    sqlite3_stmt* st = nullptr;
    FileConn* conn = nullptr;
    QByteArray sql;
    ~Stmt();
};

// Resets a statement when the scope ends, however it ends, so that it holds no read lock; its
// bindings stay for the next run.
struct ResetOnExit {
    sqlite3_stmt* st;
    ~ResetOnExit() { sqlite3_reset(st); }
};

// Resets a statement and clears its bindings when the scope ends, however it ends, so that no
// bound text outlives the buffer it points into.
struct ClearedOnExit {
    sqlite3_stmt* st;
    ~ClearedOnExit() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

class FileConn {
  public:
    // Opens (or, with create, creates) the file; AppError when it is missing or unreadable,
    // TableBusy when another program's lock outlasts the wait. A file without a table
    // definition is not kept (unless it is being created). exclusive: a file that no other
    // connection opens (never a shared one) keeps its lock between transactions.
    static std::shared_ptr<FileConn> get(const QString& path, bool create, bool scratch,
                                         bool shared, bool exclusive = false);
    static void releaseIdle();
    // Makes a missing table file, empty, with the permissions of the user's other new files:
    // SQLite would make it 0644 less the umask, whatever the umask allows, and its journal takes
    // the file's own. Nothing when the name is taken; a failure is left to the open that follows.
    static void createEmpty(const QByteArray& nativePath);
    static void forget(const QString& path);  // before a file is deleted or replaced
    static int users(const QString& path);    // holders besides the registry; 0 when none
    static bool isOpen(const QString& path);  // a connection to that path is kept
    // How long a step waits for another connection's lock before it fails; every connection.
    static void setBusyTimeout(int ms);
    static int busyTimeout();
    static void setBusyHook(std::function<void(bool)> hook);
    ~FileConn();

    sqlite3* db() const { return mDb; }
    const QString& path() const { return mPath; }
    // Other programs may use the file: rows are checked on post, no statement is left holding
    // a read lock between moves.
    bool shared() const { return mShared; }
    std::unique_ptr<Stmt> acquire(const QByteArray& sql);
    void exec(const char* sql);
    // One step of a statement: true on a row, false when done; anything else raises.
    bool step(sqlite3_stmt* st, const char* what);
    [[noreturn]] void fail(int rc, const char* what) const;

    // Every write goes through here first: scanning statements of all cursors are reset
    // (they re-seek by key), and the change counter moves on. keep: the writer's own scan,
    // which the write does not disturb.
    void beforeWrite(Stmt* keep = nullptr);
    // Moves on with every write, commit and rollback; its values come from one clock of the
    // process, so no two connections ever show the same one.
    uint64_t version() const { return mVersion; }
    void addStepper(Stmt* s) { mSteppers.push_back(s); }
    bool stepping() const { return !mSteppers.empty(); }
    void removeStepper(Stmt* s);

    // The SQL names and statements every cursor of the file uses, from its definition.
    struct SqlNames {
        QByteArray table, selectHead, insertSql;
        QByteArray rowCheck;  // " AND f IS ?" for every field, in bytes: the row is as read
        std::vector<QByteArray> quoted;
        int autoIncField = -1;
        // Each field's position by its name as the definition spells it; shared by every
        // cursor, since building it was a good part of opening one.
        std::shared_ptr<const FieldIndex> fieldIndex;
    };
    const SqlNames& sqlNames();
    // The position of a field, by its exact name first, or -1.
    int fieldIndex(const QString& name) {
        const FieldIndex& byName = *sqlNames().fieldIndex;
        const auto it = byName.find(name);
        return it != byName.end() ? it->second : mDef.fieldIndex(name);
    }

    bool hasDef() const { return mHasDef; }
    const TableDef& def() const { return mDef; }
    void loadDef();
    void storeDef(const TableDef& def);

    int txDepth = 0;  // > 0 while a database transaction holds this file
    // Non-zero while a bulk write holds the file's write lock: rows read meanwhile carry it,
    // and no other program can change them until the lock ends.
    uint64_t hold = 0;
    // A read snapshot holds the file's read lock: a scan may keep its statement stepping
    // instead of reading ahead and seeking again, since no other program can write meanwhile.
    bool snapshot = false;

  private:
    FileConn() = default;
    friend struct Stmt;
    void giveBack(Stmt* s);

    sqlite3* mDb = nullptr;
    QString mPath;
    bool mScratch = false;
    bool mShared = false;
    bool mExclusive = false;
    void setExclusive(bool exclusive);
    void setDurability(bool scratch);
    bool mWaiting = false;  // the busy hook was told of a wait
    qint64 mWaitStart = 0;
    static int busyWait(void* self, int count);
    void endWait();
    dev_t mDev = 0;
    ino_t mIno = 0;
    static uint64_t nextVersion();
    uint64_t mVersion = nextVersion();
    std::unordered_map<QByteArray, std::vector<sqlite3_stmt*>, ShortKeyHash> mPool;
    std::vector<Stmt*> mSteppers;
    TableDef mDef;
    bool mHasDef = false;
    SqlNames mNames;
    bool mNamesBuilt = false;
};

// Identifier quoting for names that come from table definitions.
QByteArray quoteId(const QString& name);
// The SQL name of a table in its file.
QString sqlTableName(const TableDef& def, const QString& fileName);
QString defToJson(const TableDef& def);
TableDef defFromJson(const QString& json);

}  // namespace qe::db
