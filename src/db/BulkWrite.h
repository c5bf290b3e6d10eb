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
#include <QByteArray>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace qe::db {

class Database;
class Field;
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
// by key, through UPDATEs prepared once for the run (one row, or a group of rows from a source),
// without reading each row into a cursor first.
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
    // Rows taken from `next` until it gives none (returns false), written several to a
    // statement; how many of them were found. Each row is written as operator() writes it, and
    // the rows taken before a refused value or a failing source are written, none after it.
    qsizetype Rows(const std::function<bool(Bookmark&, QVariantList&)>& next);
    static constexpr int kGroup = 16;

    // A row's values bound one by one without QVariants, the i-th of the fields each, converted
    // and checked as operator() converts and checks the QVariant of that value: a double, or
    // the text of Latin-1 bytes (QString::fromLatin1 of them).
    class Values {
      public:
        void Double(int i, double value);
        void Latin1(int i, std::string_view bytes);

      private:
        friend class BulkUpdate;
        Values(BulkUpdate& update, sqlite3_stmt* st, int pos, QByteArray* text)
            : mUpdate(update), mSt(st), mPos(pos), mText(text) {}
        void taken(size_t field);
        BulkUpdate& mUpdate;
        sqlite3_stmt* mSt;
        int mPos;           // the first value's place in the statement
        QByteArray* mText;  // per field: the bound text's bytes
        qsizetype mBound = 0;  // fields bound for the row
    };
    // Rows 0 to count - 1 of a source, written as the other Rows writes them: rowId(r) is row
    // r's rowid, values(r, v) binds each of its values through v (it may be asked again for
    // the same row). How many of them were found.
    qsizetype Rows(size_t count, const std::function<int64_t(size_t)>& rowId,
                   const std::function<void(size_t, Values&)>& values);

  private:
    // Binds row r's values at positions pos.. of st, its texts' bytes kept in text[0..].
    using RowBinder = std::function<void(size_t r, sqlite3_stmt* st, int pos, QByteArray* text)>;
    void checkScope(qsizetype values) const;
    void bind(sqlite3_stmt* st, int pos, size_t field, QByteArray& text, const QVariant& value);
    QByteArray groupSql(size_t count, bool span) const;
    bool writeOne(size_t r, int64_t rowId, const RowBinder& bindRow);
    qsizetype writeGroup(const std::vector<int64_t>& rowIds, const RowBinder& bindRow);
    void bindTyped(size_t r, sqlite3_stmt* st, int pos, QByteArray* text,
                   const std::function<void(size_t, Values&)>& values);

    Table& mTable;
    std::vector<int> mFields;
    std::vector<QByteArray> mText;  // per field: the bound text's bytes
    QByteArray mArena;              // the other values' bytes while they are bound
    // Rows bound by Values: per field, the row it was bound for last; the row's number.
    std::vector<uint64_t> mBoundIn;
    uint64_t mRowCount = 0;
    std::unique_ptr<Stmt> mStmt;
    // Up to kGroup rows to a statement, one statement for each count: per row its rowid, then
    // its values.
    std::vector<QByteArray> mGroupText;
    std::array<std::unique_ptr<Stmt>, kGroup + 1> mGroupStmts;
    // The same for rows whose rowids make a range without gaps, found by it.
    std::array<std::unique_ptr<Stmt>, kGroup + 1> mSpanStmts;
};

// New rows written with the table's own insert, one prepared statement kept for the run,
// without a cursor: the fields not given are null, as in a row a cursor appends. Only inside a
// bulk write that holds the table's file. Values convert as the fields' setters convert them
// (texts cut to the field at a character boundary, numbers kept to a range the field was
// given) and a required field left null is refused as a post refuses it; no dataset or field
// events run. KeyViolation on a duplicate key. Cursors read the new rows on their next move.
//
//   db::BulkInsert add(hin, {u"fCD"_s, u"fMei"_s});
//   add.Same(u"fHinsyu"_s, 0);                 // every row from now on
//   add({5001, u"名称"_s});
class BulkInsert {
  public:
    BulkInsert(Table& table, const QStringList& fields);  // AppError outside a bulk write
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // A value of a field that is not among the constructor's, for every row written after.
    void Same(const QString& field, const QVariant& value);
    // The values in the order of the constructor's fields; the new row.
    Bookmark operator()(const QVariantList& values);
    // The same row bound value by value without QVariants, the i-th of the constructor's
    // fields each, converted and checked as operator() converts and checks the value of that
    // type; then Insert writes it. A field left unbound keeps the value of the row before.
    void BindDouble(int i, double value);
    void BindInt(int i, qint64 value);
    void BindText(int i, const QString& value);
    void BindNull(int i);
    Bookmark Insert();
    // Rows bound value by value written several to a statement, from InGroups() on: Add takes
    // the row bound (each of the constructor's fields bound since the row before; bound twice,
    // the last value counts), Flush writes the rows taken and not yet written and gives the
    // last row written by them. Each row is converted and checked as Insert does it; at a
    // refused value or row the rows taken before it are written, none after it. A duplicate
    // key is found when its group is written (by the Add that fills it, by Flush, or by a
    // refusal after it). Insert is Add and Flush; Same, operator() and Rows write the rows
    // taken first. Rows not flushed before the bulk write ends are not written.
    void InGroups();
    void Add();
    Bookmark Flush();
    // Rows taken from `next` until it gives none (returns false), written several to a
    // statement; how many were written. Each row is converted and checked as operator() does
    // it, and the rows before a refused one are written, none after it. A duplicate key is
    // found when its group is written: `next` may have given up to kGroup - 1 rows past it.
    qsizetype Rows(const std::function<bool(QVariantList&)>& next);
    static constexpr int kGroup = 16;

  private:
    // Converts the value as the field's setter would and binds it at the field's place.
    void bind(int field, const QVariant& value);
    void bindAt(sqlite3_stmt* st, int pos, QByteArray& text, int field, const QVariant& value);
    template <typename T>
    void bindNumberText(int field, T value);
    static void bindReal(sqlite3_stmt* st, int pos, const Field& f, double x);
    static void bindWhole(sqlite3_stmt* st, int pos, const Field& f, qint64 x);
    void checkScope(qsizetype values) const;
    void listUngiven();
    void checkRow(qsizetype values) const;
    Bookmark stepRow();
    void prepareGroup();
    void writeGroup(const std::vector<QVariantList>& rows);
    void writeAdded();
    void stepGroup(int count);
    // Where a value bound by itself goes: the row statement, or the next row of the group's.
    struct Slot {
        sqlite3_stmt* st;
        int pos;
        QByteArray& bytes;
    };
    Slot slotOf(int field);
    void aimRow();
    template <typename F>
    void bindTaken(int i, F&& bindIt);

    Table& mTable;
    std::vector<int> mFields;
    std::vector<bool> mGiven;       // per field of the table: bound by every row
    std::vector<int> mUngiven;      // the fields no row gives, but the auto-increment one
    std::vector<QByteArray> mText;  // per field: the bound text's bytes
    std::unique_ptr<Stmt> mStmt;
    // Up to kGroup rows to a statement, how many bound last; the shared values are bound in
    // every row's place.
    std::vector<QVariant> mShared;  // per field: Same's value
    std::vector<QByteArray> mGroupText;
    std::unique_ptr<Stmt> mGroupStmt;
    bool mGrouped = false;
    int mAdded = 0;  // rows taken by Add, not yet written
    int mBound = 0;  // fields bound for the next of them
    uint64_t mRowCount = 1;          // rows begun, the next one's number
    std::vector<uint64_t> mBoundIn;  // per constructor field: the row it was bound for last
    int64_t mLastAdded = 0;  // the rowid of the last of them written
    // Per constructor field, what its type tells a value bound by itself.
    struct Taken {
        int field;
        bool takesDouble, takesWhole, text;
    };
    std::vector<Taken> mTaken;
    // The row those values go to: its statement, the parameter of its first column, its texts.
    sqlite3_stmt* mRowSt = nullptr;
    int mRowPos = 1;
    QByteArray* mRowText = nullptr;
};

}  // namespace qe::db
