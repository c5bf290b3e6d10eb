// A table cursor over one table file of a database, in the manner of the original dataset
// components: navigation on the current index, ranges, filters, key searches, bookmarks, the
// browse/edit/insert states and the dataset events.
//
//   Table tbl(db, u"M9MEISAI.DB"_s);          // the definition is read from the file
//   tbl.Open();
//   tbl.SetRange({misNo, kouNo}, {misNo, kouNo});
//   for (tbl.First(); !tbl.Eof(); tbl.Next()) sum += tbl.FieldByName(u"fGen"_s).AsFloat();
//   if (tbl.FindKey({misNo, kouNo, 3})) {      // values for the first fields of the index
//       tbl.Edit();
//       tbl.FieldByName(u"fMei"_s).SetAsString(u"名称"_s);
//       tbl.Post();                            // KeyViolation on a duplicate key
//   }
//   tbl.SetIndexName(u"KbnIX2"_s);             // stays on the same row
//   tbl.SetFilter(u"(fFLG = 1) and (fPrtFlg = 0)"_s); tbl.SetFiltered(true);
//   HandlerGuard g(tbl.BeforePost);            // detached until the end of the scope
//
// Values (keys, ranges, Locate) are converted to the type of their field first, so
// FindKey({u"A001"_s, 3}) and FindKey({u"A001"_s, u"3"_s}) find the same row.
// Several cursors on one file see each other's posted rows after their next move or Refresh.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "db/Field.h"
#include "db/TableDef.h"

struct sqlite3_stmt;

namespace qe::db {

class Database;
class DataSource;
class FileConn;
class FilterExpr;
struct Stmt;

enum class DataSetState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // a text value matches the start of the field
};

// A row to come back to; valid while the row exists.
struct Bookmark {
    int64_t rowId = 0;
    bool isValid() const { return rowId != 0; }
};

// Detaches an event handler (dataset or field) for the scope and puts it back at its end.
template <class Handler>
class HandlerGuard {
  public:
    explicit HandlerGuard(Handler& slot) : mSlot(slot), mSaved(std::exchange(slot, Handler{})) {}
    ~HandlerGuard() { mSlot = std::move(mSaved); }
    HandlerGuard(const HandlerGuard&) = delete;
    HandlerGuard& operator=(const HandlerGuard&) = delete;

  private:
    Handler& mSlot;
    Handler mSaved;
};

class Table {
  public:
    using Event = std::function<void(Table&)>;

    // The table file name ("M10HINMEI.DB"); its definition is read from the file on Open.
    explicit Table(Database& db, const QString& tableName = {});
    // A table that knows its definition (for CreateTable); the file name comes from it.
    Table(Database& db, const TableDef& def);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    Database& GetDatabase() const { return *mDb; }
    const QString& TableName() const { return mTableName; }
    void SetTableName(const QString& tableName);  // closed tables only
    const TableDef& Def() const { return mDef; }  // filled once open (or given)
    bool Exists() const;                          // the table file is there
    void CreateTable();                           // from the given definition, replacing
    void EmptyTable();                            // deletes every row; open or closed

    // Open / close. Open on an open table does nothing.
    void Open();
    // Open with a range already set (as SetRange gives), so that no row outside it is read on
    // the way; an open table only takes the range.
    void OpenRange(const QVariantList& startValues, const QVariantList& endValues);
    void Close();
    bool Active() const { return mState != DataSetState::Inactive; }
    // Changes with every write, commit and rollback of this program on the table's file and
    // is never the same for two files or two openings of one: the same value later means
    // that nothing was written since. 0 when the table is not open.
    uint64_t WriteStamp() const;
    void SetActive(bool active) { active ? Open() : Close(); }

    // The current index: "" for the primary index (or file order when there is none).
    const QString& IndexName() const { return mIndexName; }
    void SetIndexName(const QString& indexName);
    QStringList IndexFieldNames() const;  // the fields of the current index

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return mEof; }
    bool Bof() const { return mBof; }
    bool IsEmpty();
    int RecordCount();  // rows within the range that pass the filter

    // Range on the first fields of the current index: rows whose leading key fields lie
    // between start and end (compared as keys, in index order). Moves to the first row.
    void SetRange(const QVariantList& startValues, const QVariantList& endValues);
    void CancelRange();
    bool HasRange() const { return mRangeActive; }
    // The values of the last SetRange, kept after CancelRange so that a caller can put the
    // range back.
    const QVariantList& RangeStart() const { return mRangeStartValues; }
    const QVariantList& RangeEnd() const { return mRangeEndValues; }

    // Filter text: field = literal, joined by and/or, with parentheses ("fFLG = 1",
    // "(fFLG = 1) and (fPrtFlg = 0)", "fSetFlg = '1'"); also <>, <, <=, >, >=. An unknown
    // field or a malformed text raises AppError from SetFilter. The filter and the callback
    // apply while Filtered is true; the callback reads the row through its argument.
    const QString& Filter() const { return mFilterText; }
    void SetFilter(const QString& filter);
    bool Filtered() const { return mFiltered; }
    void SetFiltered(bool filtered);
    std::function<bool(Table&)> OnFilterRecord;

    // Searches move to the found row and return true, or stay and return false.
    // fields: "fMisNo;fKouNo;fGyoNo"; any fields; first match in index order.
    bool Locate(const QString& fields, const QVariantList& values, LocateOptions options = {});
    // Exact match on the first values.size() fields of the current index.
    bool FindKey(const QVariantList& values);
    // The first row at or after the key (the last row when none).
    void FindNearest(const QVariantList& values);

    Bookmark GetBookmark() const { return {mRowId}; }
    bool BookmarkValid(const Bookmark& b);
    void GotoBookmark(const Bookmark& b);  // AppError when the row is gone
    void Refresh();                        // re-reads the current row (or the nearest)

    DataSetState State() const { return mState; }
    bool Editing() const { return mState == DataSetState::Edit || mState == DataSetState::Insert; }
    bool Modified() const { return mModified; }
    void Edit();
    void Insert();  // a new row before the current one
    void Append();  // a new row after the last one
    // The row being inserted was begun by Append: a grid shows it at the end.
    bool Appending() const { return mState == DataSetState::Insert && mAppending; }
    void Post();  // KeyViolation on a duplicate primary or unique key; the state stays
    void Cancel();
    // The row under edit as it stands: its values and which of them the edit changed. Put
    // back, the row is as it was then and its controls are told, so that a change given up
    // half way (its question cancelled) leaves nothing behind of what it had written. A row
    // posted or cancelled meanwhile is left alone.
    class EditedRow;
    EditedRow SaveEditedRow() const;
    void RestoreEditedRow(const EditedRow& saved);
    // What a move does first: a changed row is posted, an unchanged one cancelled.
    void CheckBrowseMode() { checkBrowse(); }
    void Delete();  // moves to the next row, or the previous one at the end
    // Deletes every row of the current range (the whole table without one) in one statement,
    // without the delete events; with a filter, row by row. Returns the number deleted and
    // leaves the cursor without a row.
    int DeleteRange();
    // Adds delta to the whole-number field (Short or LongInt) of every row of the current
    // range in one write, without events or a filter, so that a key field can move by a
    // block (rows renumbered below an inserted line) without colliding with itself on the
    // way. AppError when a value would leave the field's range; nothing is then changed.
    // Returns the number of rows moved and leaves the cursor without a row.
    int AddToRange(const QString& fieldName, int64_t delta);

    Field& FieldByName(const QString& name);  // AppError when missing
    Field* FindField(const QString& name);    // nullptr when missing
    Field& Fields(int index) { return *mFields.at(size_t(index)); }
    int FieldCount() const { return int(mFields.size()); }
    QStringList FieldNames() const;

    void DisableControls() { ++mDisableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return mDisableCount > 0; }

    Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost;
    Event BeforeDelete, AfterDelete, BeforeCancel, AfterCancel, BeforeScroll, AfterScroll;
    // Fills the defaults of a new row before AfterInsert; what it sets leaves the row
    // unmodified, so that a new row nobody typed into is still no row.
    Event OnNewRecord;
    // The row write of a Post failed after BeforePost ran (the error then passes on), so that
    // what BeforePost began can be undone.
    Event OnPostError;
    // The same for a Delete that failed after BeforeDelete ran.
    Event OnDeleteError;

    // Rows of the current order (range and filter applied) as bookmarks; for grids.
    std::vector<Bookmark> RowBookmarks();
    // The same rows, shared with the table's own list of them: a grid of many rows holds
    // them once.
    std::shared_ptr<const std::vector<Bookmark>> SharedRowBookmarks();

  private:
    friend class Field;
    friend class Database;
    friend class DataSource;
    friend class TableModel;
    friend class TableScope;
    friend class ReadSnapshot;
    friend class BulkWrite;
    friend class BulkUpdate;
    friend class BulkInsert;

    struct Cell {
        enum Kind : uint8_t { Null, Int, Real, Text, Blob } kind = Null;
        int64_t i = 0;
        double d = 0;
        int off = 0, len = 0;  // Text/Blob: bytes in the row's arena
        // What a required field refuses: null, or a text of no bytes, which shows as nothing.
        bool holdsNoValue() const { return kind == Null || (kind == Text && len == 0); }
    };
    struct Row {
        std::vector<Cell> cells;
        QByteArray arena;
        int64_t rowId = 0;
        uint64_t version = 0;  // of the file when read
        uint64_t hold = 0;     // the bulk write whose lock it was read under
        void clear(size_t n) {
            cells.assign(n, Cell{});
            arena.resize(0);
            rowId = 0;
        }
    };
    struct OrderCol {
        int field;  // -1: the rowid
        bool desc;
        bool noCase;
    };
    struct Bind {
        Cell cell;
        const QByteArray* arena;
    };

    // What a table scope puts back: open or closed, index, range, filter, row.
    struct Place {
        bool open = false;
        bool editing = false;
        QString index;
        bool range = false;
        QVariantList rangeStart, rangeEnd;
        bool filtered = false;
        Row row;
        bool eof = true, bof = true;
    };
    Place place() const;
    void putBack(const Place& p);

    void makeFields();
    void buildOrder();
    void checkActive() const;
    void checkBrowse();
    // Post once the controls have handed their text over.
    void postRow();
    void beginInsert(bool appending);
    void needDb() const;

    // navigation core
    void moveToEnd(bool last);
    bool seekEnd(bool last);
    void step(bool reverse);
    bool moveToFirstMatch(const QByteArray& where, const std::vector<Bind>& binds);
    bool openStepper(const QByteArray& sql, const std::vector<Bind>& binds, bool reverse);
    bool stepStepper();
    bool nextAccepted(sqlite3_stmt* st, const char* what);
    void readAhead();
    void endScan();
    bool filtering() const;
    // The rows of the last RowBookmarks when the same query would find them again, else
    // nullptr; withOrder false: for a count, in any order.
    const std::vector<Bookmark>* sameRows(const QByteArray& where, const std::vector<Bind>& binds,
                                          bool withOrder);
    // The same without asking whether another program committed since.
    const std::vector<Bookmark>* listedRows(const QByteArray& where, const std::vector<Bind>& binds,
                                            bool withOrder) const;
    QByteArray rowListKey(const QByteArray& where, const std::vector<Bind>& binds) const;
    int64_t otherCommits();
    void scanAccepted(const QByteArray& where, const std::vector<Bind>& binds, bool ordered,
                      const std::function<void(int64_t)>& take);
    bool hasIndex(const QString& indexName) const;
    bool seekFrom(const Row& key, bool reverse);
    bool stepListed(bool reverse, bool& ok);
    bool rowValueBackward(const std::vector<OrderCol>& cols, const std::vector<Bind>& vals);
    bool landOnFirst(sqlite3_stmt* st, const std::vector<Bind>& binds);
    bool findKeyKept(const std::vector<Bind>& key);
    bool loadByRowId(int64_t rowId);
    bool inRange(int64_t rowId);
    bool accept();
    void landOn(bool bof, bool eof);
    void noteSeen();
    void setEmpty();
    void reposition(const Row& key);
    void readInto(sqlite3_stmt* st, Row& row);
    static void bindValues(sqlite3_stmt* st, const std::vector<Bind>& binds);
    static void bindCell(sqlite3_stmt* st, int pos, const Cell& c, const QByteArray& arena);
    static void bindRow(sqlite3_stmt* st, const Row& row);
    void beginWrite(Stmt* keep = nullptr);
    bool keysUnchanged() const;
    static bool sameCell(const Row& a, const Row& b, size_t i);
    // Read under the write lock that is still held: no other program can have changed it.
    bool held(const Row& row) const;
    void rangeChanged() { mRangeSqlValid = false; }

    // SQL pieces; identifiers come from the definition only, values are bound
    QByteArray orderBy(bool reverse) const;
    QByteArray colRef(const OrderCol& c) const;
    QByteArray rangeWhere(std::vector<Bind>& binds) const;
    QByteArray buildRangeWhere(std::vector<Bind>& binds) const;
    int rangeEqualPrefix() const;
    QByteArray tupleCond(const std::vector<OrderCol>& cols, const std::vector<Bind>& values,
                         bool after, bool strict, std::vector<Bind>& binds) const;
    QByteArray rowValueCond(const std::vector<OrderCol>& cols, const std::vector<Bind>& values,
                            const char* op, std::vector<Bind>& binds) const;
    Cell toCell(int field, const QVariant& v, QByteArray& arena) const;
    void keyOf(const QVariantList& values, Row& holder, std::vector<Bind>& out) const;
    struct Range {
        const QVariantList& start;
        const QVariantList& end;
    };
    void openIn(const Range* range);  // null: the whole table
    // The range's keys and values taken, without a move.
    void takeRange(const QVariantList& startValues, const QVariantList& endValues);

    void notify(int what, Field* field = nullptr);
    void keyStep(sqlite3_stmt* st, const char* what);
    void fire(const Event& e) {
        if (e) e(*this);
    }

    // field access
    const Cell& cell(int i) const { return mBuf.cells[size_t(i)]; }
    QByteArray cellBytes(const Cell& c) const {
        return QByteArray(mBuf.arena.constData() + c.off, c.len);
    }
    QByteArrayView cellView(const Cell& c) const {
        return QByteArrayView(mBuf.arena.constData() + c.off, c.len);
    }
    void setCell(int i, Cell c, const QByteArray& bytes);

    // grids read rows without moving the cursor
    bool peek(int64_t rowId);
    void unpeek();
    // Reads the rows of the ids (at most 64) in one statement; each is current for the fields
    // while `each` runs with its id, in the order given; ids of rows that are gone are skipped.
    void peekRows(const std::vector<int64_t>& rowIds, const std::function<void(int64_t)>& each);
    const QByteArray& rowsByIdSql(size_t count);
    QByteArray mPeekSql;  // the read of the last number of ids
    size_t mPeekSqlCount = 0;

    Database* mDb;
    QString mTableName;
    TableDef mDef;
    bool mHasDef = false;
    std::shared_ptr<FileConn> mConn;
    QByteArray mSqlTable;
    QByteArray mSelectHead;
    QByteArray mInsertSql;
    QByteArray mRowCheck;             // " AND f IS ?" for every field, in bytes: the row is as read
    std::vector<QByteArray> mQuoted;  // the field names as SQL identifiers
    QByteArray mOrderSql[2];          // ORDER BY of the current index, forward and back
    std::vector<uint8_t> mInOrder;    // per field: part of the current index
    // The range condition and its values as last built; rebuilt after the range or the index
    // changes.
    mutable bool mRangeSqlValid = false;
    mutable QByteArray mRangeSql, mInRangeSql;
    mutable std::vector<Bind> mRangeBinds;
    // The UPDATE of the last post, kept for the next post of the same fields.
    std::unique_ptr<Stmt> mUpdate;
    std::vector<bool> mUpdateFields;
    std::vector<bool> mWrite;  // the fields the post writes
    // The fields given a value other than the one they hold, in this post and the last.
    std::vector<bool> mSameLeft, mLastSameLeft;
    bool mUpdateChecked = false;
    // This cursor's last update of one row, as the file's versions before and after it: a row
    // read just before it, and not that row, still holds what was read.
    struct OwnUpdate {
        uint64_t before = 0, after = 0;
        int64_t rowId = 0;
    } mOwnUpdate;
    bool stillAsRead(const Row& row) const;
    int mAutoIncField = -1;
    std::vector<std::unique_ptr<Field>> mFields;
    std::shared_ptr<const FieldIndex> mFieldIndex;
    DataSetState mState = DataSetState::Inactive;
    QString mIndexName;
    std::vector<OrderCol> mOrder;

    Row mBuf, mScan, mOld, mPeekSave, mListSave;
    int64_t mRowId = 0;  // 0: no current row
    bool mEof = true, mBof = true;
    bool mModified = false;
    bool mAppending = false;
    bool mPeeking = false;
    std::vector<bool> mChanged;
    // A shared file as of the cursor's last move: the pager's change count and this program's.
    uint32_t mSeenData = 0;
    uint64_t mSeenVersion = 0;

    std::unique_ptr<Stmt> mStepper;
    std::deque<Row> mAhead;  // shared files: the next rows of the walk, read ahead
    int mAheadBatch = 0;
    bool mGrow = false;
    std::unique_ptr<Stmt> mInsert, mByRowId;
    // The keyed search of the last FindKey without a range or filter condition, kept for the
    // next one with as many key values and no null among them under the same order.
    std::unique_ptr<Stmt> mFindKey;
    size_t mFindKeyCount = 0;
    bool mStepReverse = false;
    uint64_t mStepVersion = 0;

    bool mRangeActive = false;
    Row mRangeStart, mRangeEnd;
    QVariantList mRangeStartValues, mRangeEndValues;

    QString mFilterText;
    std::unique_ptr<FilterExpr> mFilter;
    bool mFiltered = false;
    int mDisableCount = 0;
    bool mPendingNotify = false;
    // The row list a grid read last. A grid reads it again after every change notice, and a
    // window that moves the cursor about sends several for one change: while no write of this
    // program went to the file (its change counter) and no other connection committed (the
    // file's data version), the same query finds the same rows. Never kept under a filter
    // decided in code, whose answer may change without the file changing.
    struct RowList {
        bool valid = false;
        QByteArray key;    // the range condition and its values
        QByteArray order;  // the ORDER BY it was read in
        uint64_t version = 0;
        int64_t others = -1;
        uint32_t data = 0;  // the pager's count of other programs' commits after the read
        std::shared_ptr<const std::vector<Bookmark>> rows;  // set while valid
        size_t at = 0;  // where the cursor last stepped to in it
    };
    RowList mRowList;
    std::vector<DataSource*> mSources;
};

class Table::EditedRow {
    friend class Table;
    Row mRow;
    std::vector<bool> mChanged;
    bool mModified = false;
    DataSetState mState = DataSetState::Inactive;
};

}  // namespace qe::db
