// Work that reads and writes many rows of shared table files as one step. The files' write
// locks are taken when the scope begins, not at its first write, and kept to its end: another
// program's write waits for it (or this scope is refused with the busy message before anything
// is read), and everything written commits whole or not at all. A row that a cursor reads
// inside the scope cannot change under it, so its edit, post and delete skip the check against
// what was read and the re-read of the row; a row read before the scope is checked as always.
//
//   db::BulkWrite bulk(DbHin, {u"M10HINMEI.DB"_s});
//   for (code : codes) if (hin.FindKey({code})) { hin.Edit(); ...; hin.Post(); }
//   bulk.Commit();                             // without it, everything is rolled back
#pragma once
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <vector>

namespace qe::db {

class Database;
class FileConn;
class Table;
struct Bookmark;
struct Stmt;

class BulkWrite {
  public:
    // Starts a transaction of db (inside one already open, it takes part in it) and takes the
    // write lock of each table file; TableBusy when another program keeps one past the wait.
    BulkWrite(Database& db, const QStringList& tableFiles);
    ~BulkWrite();  // rolls back unless committed; never throws
    BulkWrite(const BulkWrite&) = delete;
    BulkWrite& operator=(const BulkWrite&) = delete;

    void Commit();

  private:
    void release();
    Database& mDb;
    bool mOpen = false;
    std::vector<std::shared_ptr<FileConn>> mHeld;  // the files whose hold is this scope's
};

// Given fields of rows found beforehand (by a walk or a projection inside the scope) written
// by key, one prepared UPDATE kept for the run, without reading each row into a cursor first.
// Only inside a bulk write that holds the table's file: nothing can have changed the rows
// since they were found. Values convert as a post's do (texts cut to the field at a
// character boundary); no dataset events run. Cursors read the new values on their next move.
class BulkUpdate {
  public:
    BulkUpdate(Table& table, const QStringList& fields);  // AppError outside a bulk write
    ~BulkUpdate();
    BulkUpdate(const BulkUpdate&) = delete;
    BulkUpdate& operator=(const BulkUpdate&) = delete;

    // The values in the order of the fields; false when the row is gone.
    bool operator()(const Bookmark& row, const QVariantList& values);

  private:
    Table& mTable;
    std::vector<int> mFields;
    std::unique_ptr<Stmt> mStmt;
};

}  // namespace qe::db
