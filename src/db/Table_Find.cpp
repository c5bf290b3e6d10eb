// Rows found by value, key or bookmark, and a cursor put back where a scope found it.
#include "db/Table.h"

#include <sqlite3.h>

#include "db/FileConn.h"
#include "db/Table_p.h"
#include "platform/Msg.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

// table scopes

Table::Place Table::place() const {
    Place p;
    p.open = Active();
    p.editing = Editing();
    p.index = mIndexName;
    p.range = mRangeActive;
    p.rangeStart = mRangeStartValues;
    p.rangeEnd = mRangeEndValues;
    p.filtered = mFiltered;
    // During an edit mBuf holds changes not yet posted, so the place keeps mOld, the row before
    // them; putBack can then look for it by its stored values.
    p.row = Editing() ? mOld : mBuf;
    p.row.rowId = mRowId;
    p.eof = mEof;
    p.bof = mBof;
    return p;
}

// A file only this program writes changed since the row was read by nothing, or by no more
// than this cursor's own update of another row.
bool Table::stillAsRead(const Row& row) const {
    // On a shared file another program may have written since, so the row is never taken as
    // unchanged and putBack reads it again.
    if (mConn->shared()) return false;
    const uint64_t now = mConn->version();
    return row.version == now || (row.version == mOwnUpdate.before && now == mOwnUpdate.after &&
                                  row.rowId != mOwnUpdate.rowId);
}

// Without scroll events: the row put back is the one the holder of the cursor last saw.
void Table::putBack(const Place& p) {
    if (Editing() && !(p.editing && p.row.rowId == mRowId)) Cancel();
    // Compared before the next lines overwrite the range values, which would make every range look
    // the same. With no range on either side the old values do not matter.
    const bool sameRange =
        mRangeActive == p.range &&
        (!p.range || (mRangeStartValues == p.rangeStart && mRangeEndValues == p.rangeEnd));
    mRangeStartValues = p.rangeStart;
    mRangeEndValues = p.rangeEnd;
    if (!p.open) {
        Close();
        mIndexName = p.index;
        mFiltered = p.filtered;
        return;
    }
    // Still editing here means the edit is the holder's, on the same row: any other was cancelled
    // above. Moving the cursor now would lose it.
    if (Editing()) return;  // the holder's own edit, untouched
    if (Active() && sameRange && mRowId == p.row.rowId && mFiltered == p.filtered &&
        mIndexName.compare(p.index, Qt::CaseInsensitive) == 0) {
        mEof = p.eof;  // still where it was: nothing to read again
        mBof = p.bof;
        return;
    }
    Open();
    mFiltered = p.filtered;
    if (mIndexName.compare(p.index, Qt::CaseInsensitive) != 0) {
        // The order is built before the range keys below, because key values pair with the columns
        // of mOrder by position.
        mIndexName = p.index;
        buildOrder();
    }
    endScan();
    // The range counts as active again only once both bounds are rebuilt, so an exception between
    // them leaves no range rather than half of one.
    mRangeActive = false;
    if (p.range) {
        std::vector<Bind> unused;
        keyOf(p.rangeStart, mRangeStart, unused);
        keyOf(p.rangeEnd, mRangeEnd, unused);
        rangeChanged();
        mRangeActive = true;
    }
    bool found = false;
    if (p.row.rowId != 0) {
        found = stillAsRead(p.row);
        if (found) {
            mBuf = p.row;  // put back as it was read
            // Stamped as current, since stillAsRead has just shown it to be. A row read at version
            // 7, with this cursor's update of another row making it 8, becomes 8; left at 7, it
            // would be read again after the next such update.
            mBuf.version = mConn->version();
        } else {
            found = loadByRowId(p.row.rowId);
        }
    }
    if (p.row.rowId == 0) {
        seekEnd(false);
    } else if (found && inRange(p.row.rowId) && accept()) {
        landOn(p.bof, p.eof);
    } else {
        // The row is gone, out of the range or filtered out: its old values tell where in the
        // order to continue.
        reposition(p.row);
    }
    notify(DataSetChange);
}

// finding rows

bool Table::Locate(const QString& fields, const QVariantList& values, LocateOptions options) {
    checkBrowse();
    const QStringList names = fields.split(u';', Qt::SkipEmptyParts);
    if (names.size() != values.size() || names.isEmpty())
        throw AppError(u"テーブル "_s + mTableName +
                       u" の検索でフィールドと値の数が合いません: "_s + fields);
    // Owns the bytes of the text values: the cells keep only offsets into its arena and the binds
    // point to it, so it must live until the query has run.
    Row holder;
    holder.clear(0);
    std::vector<Bind> binds;
    QByteArray where = rangeWhere(binds);
    std::vector<Cell> cells;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int f = mDef.fieldIndex(names[i].trimmed());
        if (f < 0) throw AppError(noFieldText(mTableName, names[i]));
        cells.push_back(toCell(f, values[i], holder.arena));
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int f = mDef.fieldIndex(names[i].trimmed());
        const Cell& c = cells[size_t(i)];
        QByteArray col = quoteId(mDef.fields[size_t(f)].name);
        const bool text = c.kind == Cell::Text;
        if (!where.isEmpty()) where += " AND ";
        // In SQL "= NULL" holds for no row, so a null value gets its own condition and binds
        // nothing.
        if (c.kind == Cell::Null) {
            where += col + " IS NULL";
            continue;
        }
        if (text && options.partialKey) {
            // The first n characters equal the value; no LIKE, so no wildcards to escape.
            Cell len;
            len.kind = Cell::Int;
            // substr counts characters, so the length is in code points: a character outside the
            // basic plane counts 1 here, though it takes 2 units in a QString and 4 bytes in
            // UTF-8.
            len.i = QString::fromUtf8(holder.arena.constData() + c.off, c.len).toUcs4().size();
            where += "substr(" + col + ",1,?)";
            // The length is bound before the value because its placeholder comes first in
            // "substr(col,1,?)=?".
            binds.push_back({len, &holder.arena});
        } else {
            where += col;
        }
        if (text && options.caseInsensitive) where += " COLLATE CP932NC";
        where += "=?";
        binds.push_back({c, &holder.arena});
    }
    return moveToFirstMatch(where, binds);
}

bool Table::FindKey(const QVariantList& values) {
    checkBrowse();
    Row holder;
    std::vector<Bind> key;
    keyOf(values, holder, key);
    std::vector<Bind> binds;
    QByteArray where = rangeWhere(binds);
    // The kept statement knows only "column=?" for each key value, so a filter, a range condition
    // or a null in the key takes the general way below.
    const bool plain = !mFiltered && where.isEmpty() && binds.empty() && !key.empty() &&
                       std::none_of(key.begin(), key.end(),
                                    [](const Bind& b) { return b.cell.kind == Cell::Null; });
    if (plain) return findKeyKept(key);
    for (size_t j = 0; j < key.size(); ++j) {
        if (!where.isEmpty()) where += " AND ";
        if (key[j].cell.kind == Cell::Null) {
            where += colRef(mOrder[j]) + " IS NULL";
        } else {
            where += colRef(mOrder[j]) + "=?";
            binds.push_back(key[j]);
        }
    }
    return moveToFirstMatch(where, binds);
}

// The lookups of one table repeat with the same shape: their statement stays with the cursor
// instead of being written out and found in the pool each time.
bool Table::findKeyKept(const std::vector<Bind>& key) {
    fire(BeforeScroll);
    // Written anew only when the number of key values changes, say from one to two on a two-column
    // index. The text also depends on mSelectHead and mOrder, which are not compared here:
    // whatever changes them must drop mFindKey.
    if (!mFindKey || mFindKeyCount != key.size()) {
        mFindKey.reset();
        QByteArray where;
        for (size_t j = 0; j < key.size(); ++j) {
            if (!where.isEmpty()) where += " AND ";
            where += colRef(mOrder[j]) + "=?";
        }
        mFindKey = mConn->acquire(mSelectHead + " WHERE " + where + orderBy(false));
        mFindKeyCount = key.size();
    }
    endScan();
    return landOnFirst(mFindKey->st, key);
}

// The first row in index order that the condition holds for; the cursor stays when none does.
bool Table::moveToFirstMatch(const QByteArray& where, const std::vector<Bind>& binds) {
    // Fired before the search, so handlers hear it even when no row is found and the cursor stays.
    fire(BeforeScroll);
    QByteArray sql = mSelectHead;
    if (!where.isEmpty()) sql += " WHERE " + where;
    endScan();
    const std::unique_ptr<Stmt> s = mConn->acquire(sql + orderBy(false));
    return landOnFirst(s->st, binds);
}

void Table::FindNearest(const QVariantList& values) {
    checkBrowse();
    Row holder;
    std::vector<Bind> key;
    keyOf(values, holder, key);
    std::vector<Bind> binds;
    QByteArray where = rangeWhere(binds);
    // Only as many index columns as there are values take part: one value on a two-column index
    // compares the first column alone.
    std::vector<OrderCol> cols(mOrder.begin(), mOrder.begin() + long(key.size()));
    if (!key.empty()) {
        if (!where.isEmpty()) where += " AND ";
        where += tupleCond(cols, key, true, false, binds);
    }
    fire(BeforeScroll);
    QByteArray sql = mSelectHead;
    if (!where.isEmpty()) sql += " WHERE " + where;
    if (openStepper(sql + orderBy(false), binds, false)) {
        landOn(false, false);
        fire(AfterScroll);
        notify(DataChange);
        return;
    }
    // No row fits: unlike Locate and FindKey, which leave the cursor where it was, this goes to
    // the last row.
    Last();
}

// Tells only whether the table still has the row; it may lie outside the current range or filter.
bool Table::BookmarkValid(const Bookmark& b) {
    checkActive();
    if (!b.isValid()) return false;
    auto s = mConn->acquire("SELECT 1 FROM " + mSqlTable + " WHERE rowid=?");
    sqlite3_bind_int64(s->st, 1, b.rowId);
    return mConn->step(s->st, "bookmark");
}

void Table::GotoBookmark(const Bookmark& b) {
    checkBrowse();
    fire(BeforeScroll);
    if (!b.isValid() || !loadByRowId(b.rowId))
        throw AppError(u"テーブル "_s + mTableName + u" にレコードが見つかりません。"_s);
    // The running scan is given up only after the row was found; a missing row throws before this.
    endScan();
    landOn(false, false);
    fire(AfterScroll);
    notify(DataChange);
}

void Table::Refresh() {
    checkBrowse();
    endScan();
    if (mRowId == 0) {
        First();
    } else {
        // Copied because loadByRowId overwrites mBuf. If the row's key went from 5 to 20 and left
        // the range 1 to 9, the cursor repositions from 5, where the user last saw it, not from
        // 20.
        const Row key = mBuf;
        if (loadByRowId(mRowId) && inRange(mRowId) && accept()) {
            landOn(false, false);
        } else {
            mBuf = key;
            reposition(key);
        }
    }
    notify(DataSetChange);
}

}  // namespace qe::db
