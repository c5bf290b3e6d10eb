// The table's row writes: edit, insert and append, post with its checks that the row is still
// the one read, cancel and delete.
#include "db/Table.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "db/DataSource.h"
#include "db/Database.h"
#include "db/FileConn.h"
#include "db/Filter.h"
#include "db/Table_p.h"
#include "platform/DateTime.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

// editing

// The same stored value, to the bit and in the same storage class.
bool Table::sameCell(const Row& a, const Row& b, size_t i) {
    const Cell& x = a.cells[i];
    const Cell& y = b.cells[i];
    if (x.kind != y.kind) return false;
    switch (x.kind) {
        case Cell::Null:
            return true;
        case Cell::Int:
            return x.i == y.i;
        case Cell::Real:
            return std::memcmp(&x.d, &y.d, sizeof x.d) == 0;
        case Cell::Text:
        case Cell::Blob:
            return QByteArrayView(a.arena.constData() + x.off, x.len) ==
                   QByteArrayView(b.arena.constData() + y.off, y.len);
    }
    return false;
}

void Table::beginWrite(Stmt* keep) {
    mConn->beforeWrite(keep);
    if (mDb->InTransaction()) mDb->enlist(mConn);
}

bool Table::held(const Row& row) const {
    return row.hold != 0 && row.hold == mConn->hold;
}

// The row being edited keeps its place in the current order.
bool Table::keysUnchanged() const {
    for (size_t i = 0; i < mChanged.size(); ++i)
        if (mChanged[i] && mInOrder[i]) return false;
    return true;
}

void Table::Edit() {
    checkActive();
    if (Editing()) return;
    if (mRowId == 0) {
        Insert();
        return;
    }
    fire(BeforeEdit);
    // Another cursor of this program may have changed the row since it was read: the edit
    // starts from what is stored. Another program's change is not read in: the user typed
    // over what was shown, and the post is checked against that.
    if (mBuf.version != mConn->version()) {
        if (!loadByRowId(mRowId)) throw AppError(rowDeleted(mConn->path()));
    } else if (mConn->shared() && !held(mBuf) && !BookmarkValid({mRowId})) {
        throw AppError(rowDeleted(mConn->path()));
    }
    mOld = mBuf;
    mChanged.assign(mFields.size(), false);
    mModified = false;
    mState = DataSetState::Edit;
    fire(AfterEdit);
    notify(StateChange);
}

void Table::Insert() {
    beginInsert(false);
}

void Table::Append() {
    beginInsert(true);
}

// Where the new row stands matters only to grids: the cursor keeps its row for Cancel, and a
// posted row takes its place in the index order either way.
void Table::beginInsert(bool appending) {
    checkBrowse();
    fire(BeforeInsert);
    std::swap(mOld, mBuf);  // Cancel brings the row back
    mBuf.clear(mFields.size());
    mChanged.assign(mFields.size(), false);
    mModified = false;
    mAppending = appending;
    mState = DataSetState::Insert;
    if (OnNewRecord) {
        fire(OnNewRecord);
        mModified = false;
    }
    fire(AfterInsert);
    notify(StateChange);
    notify(DataChange);
}

namespace {
// Tells the table's error event when a write that its Before event began fails (done is not
// set when the scope ends), so that what the handler began can be undone; the error itself
// passes on.
auto writeErrorNotice(Table& t, const Table::Event& event, const bool& done) {
    return ScopeExit([&t, &event, &done] {
        if (done || !event) return;
        try {
            event(t);
        } catch (...) {
        }
    });
}
}  // namespace

// A write refused on a duplicate key sends the controls to the key's first field.
void Table::keyStep(sqlite3_stmt* st, const char* what) {
    try {
        mConn->step(st, what);
    } catch (const KeyViolation&) {
        if (!mDef.primaryKey.isEmpty())
            if (Field* f = FindField(mDef.primaryKey.front())) f->FocusControl();
        throw;
    }
}

void Table::Post() {
    checkActive();
    if (!Editing()) return;
    notify(UpdateData);
    postRow();
}

void Table::postRow() {
    fire(BeforePost);
    bool posted = false;
    const auto notice = writeErrorNotice(*this, OnPostError, posted);
    for (size_t i = 0; i < mFields.size(); ++i)
        if (int(i) != mAutoIncField) mFields[i]->CheckRequired();
    const bool inserting = mState == DataSetState::Insert;
    int64_t rowId = mRowId;
    bool keep = false;
    if (inserting) {
        // Appends come in runs: the statement stays with the cursor, and the row buffer is
        // bound in place, since the statement is reset before the buffer can change.
        if (!mInsert) mInsert = mConn->acquire(mInsertSql);
        sqlite3_stmt* st = mInsert->st;
        bindRow(st, mBuf);
        beginWrite();
        {
            const ClearedOnExit reset{st};
            keyStep(st, "insert");
        }
        rowId = sqlite3_last_insert_rowid(mConn->db());
        if (mAutoIncField >= 0) {
            Cell& c = mBuf.cells[size_t(mAutoIncField)];
            c.kind = Cell::Int;
            c.i = rowId;
        }
    } else {
        // A walk that edits rows without moving them in its order goes on with its statement
        // (SQLite keeps a scan valid across an update of the row it stands on), instead of
        // seeking again from the key after every post.
        keep = (mStepper || !mAhead.empty()) && mStepVersion == mConn->version() && keysUnchanged();
        // On a shared file the row must still hold what was read: the one statement checks
        // and writes under the file's write lock, so no other program's post is lost. A row
        // read under a bulk write's lock still does.
        const bool checked = mConn->shared() && !held(mOld);
        // Otherwise the fields given the values they hold may be left out, as long as nothing
        // wrote to the file since the edit began (the row is still there as read): nothing is
        // written when none changed.
        const bool skipSame = !checked && mOld.version == mConn->version() && mOld.rowId == mRowId;
        mWrite = mChanged;
        if (skipSame) {
            mSameLeft = mChanged;
            bool any = false;
            for (size_t i = 0; i < mSameLeft.size(); ++i) {
                if (mSameLeft[i] && sameCell(mBuf, mOld, i)) mSameLeft[i] = false;
                any = any || mSameLeft[i];
            }
            // Only a run of posts that leaves out the same fields takes a statement of its
            // own; any other writes every field it was given, through the statement it kept.
            if (!any || mSameLeft == mLastSameLeft) mWrite = mSameLeft;
            std::swap(mLastSameLeft, mSameLeft);
        }
        std::vector<Bind> binds;
        for (size_t i = 0; i < mFields.size(); ++i)
            if (mWrite[i]) binds.push_back({mBuf.cells[i], &mBuf.arena});
        if (!binds.empty()) {
            Cell rid;
            rid.kind = Cell::Int;
            rid.i = mRowId;
            binds.push_back({rid, &mBuf.arena});
            if (checked)
                for (const Cell& c : mOld.cells) binds.push_back({c, &mOld.arena});
            // Runs of posts change the same fields: the statement stays with the cursor.
            if (!mUpdate || mUpdateFields != mWrite || mUpdateChecked != checked) {
                mUpdate.reset();
                QByteArray sql;
                for (size_t i = 0; i < mFields.size(); ++i) {
                    if (!mWrite[i]) continue;
                    sql += sql.isEmpty() ? "UPDATE " + mSqlTable + " SET " : QByteArray(",");
                    sql += mQuoted[i] + "=?";
                }
                sql += " WHERE rowid=?";
                if (checked) sql += mRowCheck;
                mUpdate = mConn->acquire(sql);
                mUpdateFields = mWrite;
                mUpdateChecked = checked;
            }
            sqlite3_stmt* st = mUpdate->st;
            bindValues(st, binds);
            const uint64_t before = mConn->version();
            beginWrite(keep ? mStepper.get() : nullptr);
            {
                const ClearedOnExit reset{st};
                keyStep(st, "update");
            }
            if (sqlite3_changes(mConn->db()) == 0) {
                // Another cursor deleted the row meanwhile, or another program changed it.
                if (checked && BookmarkValid({mRowId}))
                    throw RowChanged(QFileInfo(mConn->path()).fileName());
                throw AppError(rowDeleted(mConn->path()));
            }
            mOwnUpdate = {before, mConn->version(), mRowId};
        }
    }
    mBuf.rowId = rowId;
    mBuf.version = mConn->version();
    mState = DataSetState::Browse;
    mModified = false;
    if (keep && accept()) {
        // Still where the walk left it: the rows read ahead are as they were.
        mStepVersion = mConn->version();
        for (Row& r : mAhead) r.version = mStepVersion;
        landOn(false, false);
    } else if (endScan(), inRange(rowId) && accept()) {
        landOn(false, false);
    } else {
        // The row left the range or the filter: move on from where it stood, as the
        // original engine did (an inserted row from where it would have stood).
        const Row key = inserting ? mBuf : mOld;
        reposition(key);
    }
    posted = true;
    fire(AfterPost);
    notify(StateChange);
    notify(DataSetChange);
}

void Table::Cancel() {
    checkActive();
    if (mState != DataSetState::Edit && mState != DataSetState::Insert) return;
    fire(BeforeCancel);
    mBuf = mOld;
    mRowId = mBuf.rowId;
    mState = DataSetState::Browse;
    mModified = false;
    fire(AfterCancel);
    notify(StateChange);
    notify(DataChange);
}

Table::EditedRow Table::SaveEditedRow() const {
    EditedRow saved;
    saved.mRow = mBuf;
    saved.mChanged = mChanged;
    saved.mModified = mModified;
    saved.mState = mState;
    return saved;
}

void Table::RestoreEditedRow(const EditedRow& saved) {
    if (!Editing() || mState != saved.mState || mBuf.rowId != saved.mRow.rowId) return;
    mBuf = saved.mRow;
    mChanged = saved.mChanged;
    mModified = saved.mModified;
    notify(DataChange);
}

void Table::Delete() {
    checkActive();
    if (mState == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (mState == DataSetState::Edit) Cancel();
    if (mRowId == 0)
        throw AppError(u"テーブル "_s + mTableName +
                       u" にレコードがないため、この操作は実行できません。"_s);
    fire(BeforeDelete);
    bool deleted = false;
    const auto notice = writeErrorNotice(*this, OnDeleteError, deleted);
    // On a shared file only the row as it was shown is deleted: another program's change
    // since then is refused as a post would be. A change by this program is read first.
    const bool checked = mConn->shared() && !held(mBuf);
    if (checked && mBuf.version != mConn->version() && !loadByRowId(mRowId))
        throw AppError(rowDeleted(mConn->path()));
    {
        auto s = mConn->acquire("DELETE FROM " + mSqlTable + " WHERE rowid=?" +
                                (checked ? mRowCheck : QByteArray()));
        Cell rid;
        rid.kind = Cell::Int;
        rid.i = mRowId;
        std::vector<Bind> binds{{rid, &mBuf.arena}};
        if (checked)
            for (const Cell& c : mBuf.cells) binds.push_back({c, &mBuf.arena});
        bindValues(s->st, binds);
        beginWrite();
        mConn->step(s->st, "delete");
        if (sqlite3_changes(mConn->db()) == 0) {
            if (checked && BookmarkValid({mRowId}))
                throw RowChanged(QFileInfo(mConn->path()).fileName(), RowChanged::Refused::Delete);
            throw AppError(rowDeleted(mConn->path()));
        }
    }
    deleted = true;
    const Row key = mBuf;
    reposition(key);
    fire(AfterDelete);
    notify(DataSetChange);
}

}  // namespace qe::db
