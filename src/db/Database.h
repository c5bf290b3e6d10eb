// A database is a folder of table files, known by its alias name. Each table file is one
// SQLite file; the process keeps one connection per file, shared by every Table and every
// Database object that reaches the same file.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "db/TableDef.h"
#include "platform/Msg.h"

namespace qe::db {

class Table;
class FileConn;

// Another program holds a lock on the table file for longer than the wait.
class TableBusy : public AppError {
  public:
    explicit TableBusy(const QString& tableFile);
    const QString& TableFile() const { return mTableFile; }

  private:
    QString mTableFile;
};

// A post refused because another program changed the row after this one read it; the edit
// stays in the cursor. A delete (or a change of many rows) refused the same way says that
// nothing was deleted or changed, since nothing was typed.
class RowChanged : public AppError {
  public:
    enum class Refused { Post, Delete, Change };
    explicit RowChanged(const QString& tableFile, Refused refused = Refused::Post);
    const QString& TableFile() const { return mTableFile; }

  private:
    QString mTableFile;
};

class Database {
  public:
    explicit Database(const QString& aliasName = {}, const QString& path = {});
    ~Database();  // closes its tables
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& DatabaseName() const { return mName; }
    void SetDatabaseName(const QString& name) { mName = name; }
    const QString& Path() const { return mPath; }
    // Re-points the database; every table open on it is closed and opened again on the new
    // folder (a table whose file is missing there stays closed, and the error is raised).
    void SetPath(const QString& path);

    // What opening or creating a table says while the database has no folder.
    void SetNoPathMessage(const QString& message) { mNoPathMessage = message; }

    // Work tables that are rebuilt at start-up: no fsync, journal in memory.
    bool Scratch() const { return mScratch; }
    void SetScratch(bool scratch) { mScratch = scratch; }
    // Tables that other programs use at the same time (every database that is not scratch):
    // a post or delete of a row is refused when the row changed since it was read
    // (RowChanged), whenever the edit began, and a cursor resting on a row holds no read lock.
    bool Shared() const { return mShared && !mScratch; }
    void SetShared(bool shared) { mShared = shared; }
    // Files that no other connection ever opens (a harness's own program folder; never a
    // shared database): each connection keeps its file lock from its first use instead of
    // taking and checking it again for every transaction. A second connection to such a file
    // is refused as busy.
    bool Exclusive() const { return mExclusive && !Shared(); }
    void SetExclusive(bool exclusive) { mExclusive = exclusive; }

    // The file of a table in the folder; an existing file is found without regard to case.
    QString FilePath(const QString& tableFile) const;
    bool TableExists(const QString& tableFile) const;
    // Whether the table's file opens as a table of ours and passes the engine's quick check of
    // its pages: a damaged file, one cut short, an empty or a foreign one does not. A file held
    // by another program raises TableBusy.
    bool TableIsWhole(const QString& tableFile) const;
    // Creates the table file from the definition, replacing an existing one of that name.
    void CreateTable(const TableDef& def);
    void DropTable(const QString& tableFile);  // deletes the file; a missing file is no error
    void EmptyTable(const QString& tableFile);
    // Drops and re-creates the indexes; with a definition its indexes replace the stored ones.
    void RebuildIndexes(const QString& tableFile);
    void RebuildIndexes(const QString& tableFile, const TableDef& def);
    // The stored definition of a table file: fields in their order, keys, indexes.
    TableDef ReadTableDef(const QString& tableFile) const;

    // What messages call the fields of a table file: the captions its screens show them by.
    // A field without one is called by its name. Set before the table's fields are made.
    void SetFieldCaptions(const QString& tableFile, std::map<QString, QString> captions);
    QString FieldCaption(const QString& tableFile, const QString& field) const;

    // Tables created on this database (open or not), in creation order.
    const std::vector<Table*>& Tables() const { return mTables; }
    void CloseTables();

    // One transaction over every table file of this database written until Commit or
    // Rollback. Nested calls only count; a rollback at any depth undoes the whole transaction,
    // and the outermost Commit then rolls back what followed and raises AppError.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return mTxDepth > 0; }

    // Forgets idle connections of the process, so that files can be replaced from outside.
    static void ReleaseIdleFiles();
    // How long a read or write waits for another program's lock on a table file.
    static void SetBusyTimeout(int ms);
    // Told true when a wait for another program's lock begins and false when it ends (a
    // progress cursor); a wait that outlasts the timeout raises TableBusy.
    static void SetBusyHook(std::function<void(bool)> hook);

  private:
    friend class Table;
    friend class Projection;
    friend class BulkWrite;
    void rollbackFiles();
    [[noreturn]] void refuseNoPath(const QString& tableFile) const;
    std::shared_ptr<FileConn> connect(const QString& tableFile, bool create = false) const;
    void enlist(const std::shared_ptr<FileConn>& conn);  // a write inside a transaction
    void attach(Table* t) { mTables.push_back(t); }
    void detach(Table* t);

    QString mName;
    QString mPath;
    QString mNoPathMessage;
    bool mScratch = false;
    bool mShared = true;
    bool mExclusive = false;
    int mTxDepth = 0;
    bool mAborted = false;  // an inner scope rolled back; the outermost commit fails
    std::vector<std::shared_ptr<FileConn>> mTxFiles;
    std::vector<Table*> mTables;
    std::map<QString, std::map<QString, QString>> mCaptions;  // by upper-case table file
};

// Commits on Commit(); rolls back when left without it (an exception unwinding).
class Transaction {
  public:
    explicit Transaction(Database& db) : mDb(db) { mDb.StartTransaction(); }
    ~Transaction() {
        if (!mDone) mDb.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        mDone = true;
        mDb.Commit();
    }

  private:
    Database& mDb;
    bool mDone = false;
};

}  // namespace qe::db
