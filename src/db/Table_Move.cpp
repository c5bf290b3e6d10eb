// Reading rows and moving over them: the stepping statement and its read-ahead, seeks from a
// key, navigation, counts and row lists of the view, and rows read without moving.
#include "db/Table.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "db/FileConn.h"
#include "db/Filter.h"
#include "db/Table_p.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

// reading rows

void Table::readInto(sqlite3_stmt* st, Row& row) {
    const size_t n = mFields.size();
    row.cells.resize(n);
    row.rowId = sqlite3_column_int64(st, 0);
    row.version = mConn->version();
    row.hold = mConn->hold;
    // Through the column's value: one call into the statement per column, not three. Texts
    // and blobs stay in the statement until the arena is sized for all of them at once.
    thread_local std::vector<const char*> from;
    from.resize(n);
    qsizetype bytes = 0;
    for (size_t i = 0; i < n; ++i) {
        Cell& c = row.cells[i];
        sqlite3_value* v = sqlite3_column_value(st, int(i) + 1);
        switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
                c.kind = Cell::Int;
                c.i = sqlite3_value_int64(v);
                break;
            case SQLITE_FLOAT:
                c.kind = Cell::Real;
                c.d = sqlite3_value_double(v);
                break;
            case SQLITE_TEXT:
                from[i] = reinterpret_cast<const char*>(sqlite3_value_text(v));
                c.kind = Cell::Text;
                c.len = sqlite3_value_bytes(v);
                c.off = int(bytes);
                bytes += c.len;
                break;
            case SQLITE_BLOB:
                from[i] = static_cast<const char*>(sqlite3_value_blob(v));
                c.kind = Cell::Blob;
                c.len = sqlite3_value_bytes(v);
                c.off = int(bytes);
                bytes += c.len;
                break;
            default:
                c.kind = Cell::Null;
                break;
        }
    }
    row.arena.resize(bytes);
    char* out = row.arena.data();
    for (size_t i = 0; i < n; ++i) {
        const Cell& c = row.cells[i];
        if ((c.kind == Cell::Text || c.kind == Cell::Blob) && c.len > 0)
            std::memcpy(out + c.off, from[i], size_t(c.len));
    }
}

// scans

bool Table::accept() {
    if (!mFiltered) return true;
    if (mFilter && !mFilter->eval(*this)) return false;
    if (OnFilterRecord && !OnFilterRecord(*this)) return false;
    return true;
}

// Steps st to the next accepted row. The candidate is read into the spare buffer and swapped
// in, so that a refused or missing row leaves the current one.
bool Table::nextAccepted(sqlite3_stmt* st, const char* what) {
    while (mConn->step(st, what)) {
        readInto(st, mScan);
        std::swap(mBuf, mScan);
        if (accept()) return true;
        std::swap(mBuf, mScan);
    }
    return false;
}

// The scanning statement is given up when it ends or fails.
bool Table::stepStepper() {
    bool found = false;
    // On a file that other programs use, a statement left stepping would hold its read lock
    // until the end of the scan and stop their writes: the rows after the current one are
    // read ahead, and the move after them seeks from the key. A read snapshot holds the lock
    // anyway.
    const bool loose = mConn->shared() && !mConn->snapshot;
    try {
        found = nextAccepted(mStepper->st, "step");
        if (found && loose) readAhead();
    } catch (...) {
        endScan();
        throw;
    }
    if (!found || loose) mStepper.reset();
    return found;
}

// None for a row found by a search; a walk that goes on reads twice as many each time, up to
// 256, so that a long scan costs a seek per 256 rows and a single lookup reads one row.
void Table::readAhead() {
    mAheadBatch = mGrow ? std::min(std::max(2 * mAheadBatch, 2), 256) : 0;
    mGrow = false;
    mAhead.clear();
    if (mAheadBatch == 0) return;
    Row current = std::move(mBuf);
    mBuf.clear(mFields.size());
    try {
        while (int(mAhead.size()) < mAheadBatch && nextAccepted(mStepper->st, "step"))
            mAhead.push_back(mBuf);
    } catch (...) {
        mBuf = std::move(current);
        throw;
    }
    mBuf = std::move(current);
}

void Table::endScan() {
    mStepper.reset();
    mAhead.clear();
}

bool Table::openStepper(const QByteArray& sql, const std::vector<Bind>& binds, bool reverse) {
    endScan();
    mStepper = mConn->acquire(sql);
    bindValues(mStepper->st, binds);
    mConn->addStepper(mStepper.get());
    mStepReverse = reverse;
    mStepVersion = mConn->version();
    return stepStepper();
}

// The first row the statement gives that the cursor accepts, landed on; the cursor stays when
// none does.
bool Table::landOnFirst(sqlite3_stmt* st, const std::vector<Bind>& binds) {
    {
        const ClearedOnExit reset{st};
        bindValues(st, binds);
        if (!nextAccepted(st, "find")) return false;
    }
    landOn(false, false);
    fire(AfterScroll);
    notify(DataChange);
    return true;
}

bool Table::seekFrom(const Row& key, bool reverse) {
    std::vector<Bind> binds;
    QByteArray where = rangeWhere(binds);
    // Rows equal on the range's fixed leading fields need no comparison there.
    const size_t p = size_t(rangeEqualPrefix());
    std::vector<OrderCol> cols(mOrder.begin() + long(std::min(p, mOrder.size())), mOrder.end());
    cols.push_back({-1, false, false});
    std::vector<Bind> vals;
    Cell rid;
    rid.kind = Cell::Int;
    rid.i = key.rowId;
    for (size_t j = p; j < mOrder.size(); ++j)
        vals.push_back({key.cells[size_t(mOrder[j].field)], &key.arena});
    vals.push_back({rid, &key.arena});
    if (!where.isEmpty()) where += " AND ";
    if (reverse && rowValueBackward(cols, vals)) {
        where += rowValueCond(cols, vals, "<", binds);
    } else {
        where += tupleCond(cols, vals, !reverse, true, binds);
    }
    return openStepper(mSelectHead + " WHERE " + where + orderBy(reverse), binds, reverse);
}

// Backward, the general condition cannot seek (NULL sorts first, so every column also admits
// NULL), and each Prior after a write would scan from the end of the range. A row value
// seeks, but a NULL never passes it: it is exact when no row shares the key's leading values
// up to a column and holds NULL there, which an index probe per nullable column tells.
bool Table::rowValueBackward(const std::vector<OrderCol>& cols, const std::vector<Bind>& vals) {
    for (size_t j = 0; j < cols.size(); ++j)
        if (cols[j].desc || cols[j].noCase || vals[j].cell.kind == Cell::Null) return false;
    for (size_t j = 0; j < cols.size(); ++j) {
        if (cols[j].field < 0 || cols[j].field == mAutoIncField) continue;  // the rowid
        std::vector<Bind> binds;
        QByteArray where = rangeWhere(binds);
        for (size_t i = 0; i < j; ++i) {
            if (!where.isEmpty()) where += " AND ";
            where += colRef(cols[i]) + "=?";
            binds.push_back(vals[i]);
        }
        if (!where.isEmpty()) where += " AND ";
        where += colRef(cols[j]) + " IS NULL";
        auto s = mConn->acquire("SELECT 1 FROM " + mSqlTable + " WHERE " + where + " LIMIT 1");
        bindValues(s->st, binds);
        if (mConn->step(s->st, "seek")) return false;
    }
    return true;
}

// The one-row read stays with the cursor (every Edit of a shared table reads its row) and is
// reset at once, so that it holds no read lock.
bool Table::loadByRowId(int64_t rowId) {
    if (!mByRowId) mByRowId = mConn->acquire(mSelectHead + " WHERE rowid=?");
    sqlite3_stmt* st = mByRowId->st;
    const ResetOnExit reset{st};
    sqlite3_bind_int64(st, 1, rowId);
    if (!mConn->step(st, "read")) return false;
    readInto(st, mScan);
    std::swap(mBuf, mScan);
    return true;
}

bool Table::inRange(int64_t rowId) {
    if (!mRangeActive) return true;
    std::vector<Bind> binds;
    Cell c;
    c.kind = Cell::Int;
    c.i = rowId;
    binds.push_back({c, &mBuf.arena});
    rangeWhere(binds);
    if (mInRangeSql.isEmpty()) return true;  // a range on no fields holds every row
    binds.resize(1 + mRangeBinds.size());    // the rest are the filter's, not the range's
    auto s = mConn->acquire(mInRangeSql);
    bindValues(s->st, binds);
    return mConn->step(s->st, "range");
}

void Table::landOn(bool bof, bool eof) {
    mRowId = mBuf.rowId;
    mBof = bof;
    mEof = eof;
    noteSeen();
}

void Table::noteSeen() {
    if (!mConn || !mConn->shared()) return;
    mSeenData = dataVersion(mConn->db());
    mSeenVersion = mConn->version();
}

void Table::setEmpty() {
    noteSeen();
    endScan();
    mBuf.clear(mFields.size());
    mRowId = 0;
    mEof = mBof = true;
}

// After the current row went away or left the view: the next row after the key, else the
// previous one, else nothing.
void Table::reposition(const Row& key) {
    if (seekFrom(key, false)) {
        landOn(false, false);
        return;
    }
    if (seekFrom(key, true)) {
        endScan();
        landOn(false, false);
        return;
    }
    setEmpty();
}

// navigation

void Table::First() {
    moveToEnd(false);
}

void Table::Last() {
    moveToEnd(true);
}

void Table::moveToEnd(bool last) {
    checkBrowse();
    fire(BeforeScroll);
    seekEnd(last);
    fire(AfterScroll);
    notify(DataChange);
}

bool Table::seekEnd(bool last) {
    std::vector<Bind> binds;
    QByteArray where = rangeWhere(binds);
    QByteArray sql = mSelectHead;
    if (!where.isEmpty()) sql += " WHERE " + where;
    if (openStepper(sql + orderBy(last), binds, last)) {
        landOn(!last, last);
        return true;
    }
    setEmpty();
    return false;
}

void Table::Next() {
    step(false);
}

void Table::Prior() {
    step(true);
}

// One row on in index order (back with reverse): the open stepper when it runs that way over
// an unchanged file, else the next row of a grid's row list under a filter, else a seek from
// the current key.
void Table::step(bool reverse) {
    checkBrowse();
    if ((reverse ? mBof : mEof) || mRowId == 0) return;
    fire(BeforeScroll);
    bool ok;
    const bool onward = mStepReverse == reverse && mStepVersion == mConn->version();
    if (onward && !mAhead.empty()) {
        std::swap(mBuf, mAhead.front());
        mAhead.pop_front();
        ok = true;
    } else if (onward && mStepper) {
        ok = stepStepper();
    } else {
        mGrow = onward && mConn->shared();
        if (!stepListed(reverse, ok)) ok = seekFrom(mBuf, reverse);
    }
    if (ok) {
        landOn(false, false);
        fire(AfterScroll);
        notify(DataChange);
    } else {
        (reverse ? mBof : mEof) = true;
    }
}

// A seek under a filter reads through every row the filter leaves out up to the next one it
// keeps; the row list a grid read of the same query names that row at once, as long as nothing
// was written since. False when there is no such list; ok tells whether there was a row.
bool Table::stepListed(bool reverse, bool& ok) {
    if (!mFiltered || !mFilter || filtering() || !mRowList.valid) return false;
    std::vector<Bind> binds;
    const QByteArray where = rangeWhere(binds);
    const std::vector<Bookmark>* rows = listedRows(where, binds, true);
    if (!rows) return false;
    size_t at = mRowList.at;
    if (at >= rows->size() || (*rows)[at].rowId != mRowId) {
        const auto it = std::find_if(rows->begin(), rows->end(),
                                     [this](const Bookmark& b) { return b.rowId == mRowId; });
        if (it == rows->end()) return false;
        at = size_t(it - rows->begin());
    }
    if (reverse ? at == 0 : at + 1 == rows->size()) {
        // No row to read that would bring another program's commit to light: ask.
        if (!sameRows(where, binds, true)) return false;
        endScan();
        mRowList.at = at;
        ok = false;
        return true;
    }
    // The rows that follow in the list come along as a walk's read-ahead does.
    const int batch = mGrow ? std::min(std::max(2 * mAheadBatch, 2), 256) : 0;
    std::vector<int64_t> ids;
    size_t last = reverse ? at - 1 : at + 1;
    for (size_t i = last;; i = reverse ? i - 1 : i + 1) {
        ids.push_back((*rows)[i].rowId);
        last = i;
        if (int(ids.size()) > batch || (reverse ? i == 0 : i + 1 == rows->size())) break;
    }
    std::deque<Row> read;
    {
        auto s = mConn->acquire(rowsByIdSql(ids.size()));
        const ResetOnExit reset{s->st};
        for (size_t i = 0; i < ids.size(); ++i) sqlite3_bind_int64(s->st, int(i) + 1, ids[i]);
        while (read.size() < ids.size() && mConn->step(s->st, "read")) {
            readInto(s->st, read.emplace_back());
            if (read.back().rowId != ids[read.size() - 1]) return false;
        }
    }
    // The read took the file's lock, which tells the pager of other programs' commits: with
    // none since the list was read, these are the rows that follow.
    if (read.size() != ids.size() || dataVersion(mConn->db()) != mRowList.data) {
        mRowList.valid = false;
        return false;
    }
    endScan();
    std::swap(mBuf, read.front());
    read.pop_front();
    mAhead = std::move(read);
    mAheadBatch = batch;
    mGrow = false;
    mStepReverse = reverse;
    mStepVersion = mConn->version();
    mRowList.at = last;
    ok = true;
    return true;
}

bool Table::IsEmpty() {
    checkActive();
    return mRowId == 0 && mState == DataSetState::Browse;
}

int Table::RecordCount() {
    checkActive();
    std::vector<Bind> binds;
    const QByteArray where = rangeWhere(binds);
    if (!filtering()) {
        if (const std::vector<Bookmark>* rows = sameRows(where, binds, false))
            return int(rows->size());
        QByteArray sql = "SELECT count(*) FROM " + mSqlTable;
        if (!where.isEmpty()) sql += " WHERE " + where;
        auto s = mConn->acquire(sql);
        bindValues(s->st, binds);
        return mConn->step(s->st, "count") ? sqlite3_column_int(s->st, 0) : 0;
    }
    int count = 0;
    scanAccepted(where, binds, false, [&count](int64_t) { ++count; });
    return count;
}

std::vector<Bookmark> Table::RowBookmarks() {
    return *SharedRowBookmarks();
}

std::shared_ptr<const std::vector<Bookmark>> Table::SharedRowBookmarks() {
    checkActive();
    std::vector<Bookmark> out;
    std::vector<Bind> binds;
    const QByteArray where = rangeWhere(binds);
    if (filtering()) {
        scanAccepted(where, binds, true, [&out](int64_t rowId) { out.push_back({rowId}); });
        return std::make_shared<const std::vector<Bookmark>>(std::move(out));
    }
    if (sameRows(where, binds, true)) return mRowList.rows;
    // Taken before the scan: a commit of another connection meanwhile reads again next time.
    mRowList.valid = false;
    const int64_t others = otherCommits();
    const uint64_t version = mConn->version();
    // The list read last is let go of before the scan, and its length is room for the new
    // one: a large list is not grown through a copy of twice its size.
    out.reserve(mRowList.rows ? mRowList.rows->size() : 0);
    mRowList.rows.reset();
    scanAccepted(where, binds, true, [&out](int64_t rowId) { out.push_back({rowId}); });
    if (out.capacity() > out.size() + out.size() / 4) out.shrink_to_fit();
    mRowList.data = dataVersion(mConn->db());
    mRowList.key = rowListKey(where, binds);
    mRowList.order = mOrderSql[0];
    mRowList.version = version;
    mRowList.others = others;
    mRowList.rows = std::make_shared<const std::vector<Bookmark>>(std::move(out));
    mRowList.valid = true;
    return mRowList.rows;
}

const std::vector<Bookmark>* Table::listedRows(const QByteArray& where,
                                               const std::vector<Bind>& binds,
                                               bool withOrder) const {
    if (!mRowList.valid || mRowList.version != mConn->version() ||
        (withOrder && mRowList.order != mOrderSql[0]) || mRowList.key != rowListKey(where, binds))
        return nullptr;
    return mRowList.rows.get();
}

const std::vector<Bookmark>* Table::sameRows(const QByteArray& where,
                                             const std::vector<Bind>& binds, bool withOrder) {
    if (!listedRows(where, binds, withOrder)) return nullptr;
    if (mRowList.others != otherCommits()) {
        mRowList.valid = false;
        return nullptr;
    }
    return mRowList.rows.get();
}

QByteArray Table::rowListKey(const QByteArray& where, const std::vector<Bind>& binds) const {
    QByteArray key = where;
    for (const Bind& b : binds) {
        const Cell& c = b.cell;
        key += char(c.kind);
        if (c.kind == Cell::Int) key += QByteArray::number(qlonglong(c.i));
        if (c.kind == Cell::Real) key += QByteArray::number(c.d, 'g', 17);
        if (c.kind == Cell::Text || c.kind == Cell::Blob) {
            key += QByteArray::number(c.len) + ':';
            key.append(b.arena->constData() + c.off, c.len);
        }
        key += '\0';
    }
    return key;
}

uint64_t Table::WriteStamp() const {
    return mConn ? mConn->version() : 0;
}

// The count of other connections' commits to the file (SQLite's data_version): this
// program's own writes move the file's change counter instead.
int64_t Table::otherCommits() {
    auto s = mConn->acquire("PRAGMA data_version");
    return mConn->step(s->st, "read") ? sqlite3_column_int64(s->st, 0) : -1;
}

bool Table::filtering() const {
    if (!mFiltered) return false;
    if (OnFilterRecord) return true;
    if (!mFilter) return false;
    // A filter that is all in the query is answered by the query alone.
    return mQuoted.empty() || !mFilter->PushDown(mQuoted).whole;
}

// Every row of the view without moving the cursor. The filter reads through the fields, so
// each candidate passes through the row buffer; the current row waits in a buffer of its own.
void Table::scanAccepted(const QByteArray& where, const std::vector<Bind>& binds, bool ordered,
                         const std::function<void(int64_t)>& take) {
    const bool filter = filtering();
    QByteArray sql = filter ? mSelectHead : "SELECT rowid FROM " + mSqlTable;
    if (!where.isEmpty()) sql += " WHERE " + where;
    if (ordered) sql += orderBy(false);
    auto s = mConn->acquire(sql);
    bindValues(s->st, binds);
    if (!filter) {
        while (mConn->step(s->st, "scan")) take(sqlite3_column_int64(s->st, 0));
        return;
    }
    std::swap(mBuf, mListSave);
    const ScopeExit back([this] { std::swap(mBuf, mListSave); });
    while (mConn->step(s->st, "scan")) {
        readInto(s->st, mBuf);
        if (accept()) take(mBuf.rowId);
    }
}

// peeks

bool Table::peek(int64_t rowId) {
    if (mPeeking) unpeek();
    if (!Active()) return false;
    if (rowId == mRowId && mState != DataSetState::Insert)
        return true;  // the current row, pending edits included
    std::swap(mBuf, mPeekSave);
    auto s = mConn->acquire(mSelectHead + " WHERE rowid=?");
    sqlite3_bind_int64(s->st, 1, rowId);
    mPeeking = true;
    if (!mConn->step(s->st, "read")) {
        mBuf.clear(mFields.size());
        return false;
    }
    readInto(s->st, mBuf);
    return true;
}

void Table::unpeek() {
    if (!mPeeking) return;
    std::swap(mBuf, mPeekSave);
    mPeeking = false;
}

// The ids as a list of values walked beside the table, each looked up by its rowid, in the
// order given: an IN list would first be copied into a temporary index on every read.
const QByteArray& Table::rowsByIdSql(size_t count) {
    if (mPeekSqlCount != count) {
        QByteArray sql = "SELECT m.rowid";
        for (const QByteArray& q : mQuoted) sql += ",m." + q;
        sql += " FROM (VALUES(?)";
        for (size_t i = 1; i < count; ++i) sql += ",(?)";
        sql += ") AS k CROSS JOIN " + mSqlTable + " AS m ON m.rowid=k.column1";
        mPeekSql = std::move(sql);
        mPeekSqlCount = count;
    }
    return mPeekSql;
}

void Table::peekRows(const std::vector<int64_t>& rowIds, const std::function<void(int64_t)>& each) {
    if (mPeeking) unpeek();
    if (!Active() || rowIds.empty()) return;
    auto s = mConn->acquire(rowsByIdSql(rowIds.size()));
    for (size_t i = 0; i < rowIds.size(); ++i) sqlite3_bind_int64(s->st, int(i) + 1, rowIds[i]);
    std::swap(mBuf, mPeekSave);
    mPeeking = true;
    try {
        while (mConn->step(s->st, "read")) {
            readInto(s->st, mBuf);
            each(mBuf.rowId);
        }
    } catch (...) {
        unpeek();
        throw;
    }
    unpeek();
}

}  // namespace qe::db
