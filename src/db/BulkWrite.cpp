#include "db/BulkWrite.h"

#include <sqlite3.h>

#include "db/Database.h"
#include "db/FileConn.h"
#include "db/Table.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

namespace {
uint64_t gLastHold = 0;
}  // namespace

BulkWrite::BulkWrite(Database& db, const QStringList& tableFiles) : mDb(db) {
    mDb.StartTransaction();
    mOpen = true;
    try {
        for (const QString& file : tableFiles) {
            std::shared_ptr<FileConn> c = mDb.connect(file);
            if (!c->hasDef()) throw AppError(u"Not a table file: "_s + c->path());
            // A read snapshot on the file ends for the lock: its walks seek again. Otherwise
            // nothing was written, and rows that cursors show stay as read (and are checked).
            if (c->txDepth == 0 && !sqlite3_get_autocommit(c->db())) c->beforeWrite();
            mDb.enlist(c);
            // A hold already there is an enclosing scope's, under the same lock.
            if (c->hold == 0) {
                c->hold = ++gLastHold;
                mHeld.push_back(c);
            }
        }
    } catch (...) {
        release();
        mOpen = false;
        mDb.Rollback();
        throw;
    }
}

BulkWrite::~BulkWrite() {
    release();
    if (!mOpen) return;
    try {
        mDb.Rollback();
    } catch (...) {
    }
}

void BulkWrite::Commit() {
    release();
    if (!mOpen) return;
    mOpen = false;
    mDb.Commit();
}

// Rows read after the scope are checked again, even while an enclosing transaction goes on.
void BulkWrite::release() {
    for (const auto& c : mHeld) c->hold = 0;
    mHeld.clear();
}

BulkUpdate::BulkUpdate(Table& table, const QStringList& fields) : mTable(table) {
    mTable.checkActive();
    if (mTable.mConn->hold == 0)
        throw AppError(u"A keyed update needs a bulk write on the file: "_s + mTable.TableName());
    QByteArray sql = "UPDATE " + mTable.mSqlTable + " SET ";
    for (const QString& name : fields) {
        const int f = mTable.FieldByName(name).Index();
        if (!mFields.empty()) sql += ',';
        sql += mTable.mQuoted[size_t(f)] + "=?";
        mFields.push_back(f);
    }
    if (mFields.empty()) throw AppError(u"A keyed update without fields"_s);
    mStmt = mTable.mConn->acquire(sql + " WHERE rowid=?");
}

BulkUpdate::~BulkUpdate() = default;

bool BulkUpdate::operator()(const Bookmark& row, const QVariantList& values) {
    FileConn& c = *mTable.mConn;
    // The scope may have ended (committed or rolled back) while this statement lived on.
    if (c.hold == 0 || c.txDepth == 0)
        throw AppError(u"A keyed update needs a bulk write on the file: "_s + mTable.TableName());
    if (values.size() != qsizetype(mFields.size()))
        throw AppError(u"A keyed update with "_s + QString::number(values.size()) + u" values for "_s +
                       QString::number(mFields.size()) + u" fields"_s);
    Table::Row holder;
    std::vector<Table::Bind> binds;
    for (size_t i = 0; i < mFields.size(); ++i) {
        const FieldDef& d = mTable.mDef.fields[size_t(mFields[i])];
        QVariant v = values[qsizetype(i)];
        if (d.type == FieldType::Alpha && d.size > 0 && v.metaType().id() == QMetaType::QString)
            v = cutToCp932Bytes(v.toString(), d.size);
        holder.cells.push_back(mTable.toCell(mFields[i], v, holder.arena));
    }
    Table::Cell rid;
    rid.kind = Table::Cell::Int;
    rid.i = row.rowId;
    holder.cells.push_back(rid);
    // Bound only once every value has its place: the arena may move while it grows.
    for (const Table::Cell& cell : holder.cells) binds.push_back({cell, &holder.arena});
    sqlite3_stmt* st = mStmt->st;
    struct Reset {
        sqlite3_stmt* st;
        ~Reset() {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    } reset{st};
    Table::bindValues(st, binds);
    c.beforeWrite();
    c.step(st, "update");
    return sqlite3_changes(c.db()) > 0;
}

void BulkInsert::bind(int field, const QVariant& v) {
    const FieldDef& d = mTable.mDef.fields[size_t(field)];
    const Field& f = mTable.Fields(field);
    sqlite3_stmt* st = mStmt->st;
    const int pos = field + 1;
    if (isTextType(d.type) && v.metaType().id() == QMetaType::QString) {
        // The common case without a cell: the text's UTF-8 bytes stay with the field until
        // they are bound again.
        const QString& text = *static_cast<const QString*>(v.constData());
        QByteArray& bytes = mText[size_t(field)];
        bytes = (d.type == FieldType::Alpha && d.size > 0 ? cutToCp932Bytes(text, d.size) : text)
                    .toUtf8();
        sqlite3_bind_text(st, pos, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        return;
    }
    QVariant value = v;
    if (d.type == FieldType::Alpha && d.size > 0 && v.metaType().id() == QMetaType::QString)
        value = cutToCp932Bytes(v.toString(), d.size);
    QByteArray arena;
    Table::Cell c = mTable.toCell(field, value, arena);
    if (c.kind == Table::Cell::Int) {
        if (d.type == FieldType::Logical)
            c.i = c.i != 0;
        else if (isWholeNumberType(d.type))
            f.checkRange(qint64(c.i));
    } else if (c.kind == Table::Cell::Real && !isDateType(d.type)) {
        f.checkRange(c.d);
    }
    if (c.kind == Table::Cell::Null) f.checkRequired(true);
    // Copied (SQLITE_TRANSIENT): the statement keeps values that every row shares past this call.
    Table::bindCell(st, pos, c, arena);
}

BulkInsert::BulkInsert(Table& table, const QStringList& fields) : mTable(table) {
    mTable.checkActive();
    if (mTable.mConn->hold == 0)
        throw AppError(u"A bulk insert needs a bulk write on the file: "_s + mTable.TableName());
    mGiven.assign(size_t(mTable.FieldCount()), false);
    mText.resize(size_t(mTable.FieldCount()));
    for (const QString& name : fields) {
        const int f = mTable.FieldByName(name).Index();
        mFields.push_back(f);
        mGiven[size_t(f)] = true;
    }
    // The cursor's own insert: every column, unbound ones null.
    mStmt = mTable.mConn->acquire(mTable.mInsertSql);
}

BulkInsert::~BulkInsert() {
    if (mStmt) sqlite3_clear_bindings(mStmt->st);
}

void BulkInsert::Same(const QString& field, const QVariant& value) {
    const int f = mTable.FieldByName(field).Index();
    if (mGiven[size_t(f)] && std::find(mFields.begin(), mFields.end(), f) != mFields.end())
        throw AppError(u"A bulk insert's field given twice: "_s + field);
    // Bindings outlast the statement's resets: bound once, kept for every row.
    bind(f, value);
    mGiven[size_t(f)] = value.isValid() && !value.isNull();
}

Bookmark BulkInsert::operator()(const QVariantList& values) {
    FileConn& c = *mTable.mConn;
    if (c.hold == 0 || c.txDepth == 0)
        throw AppError(u"A bulk insert needs a bulk write on the file: "_s + mTable.TableName());
    if (values.size() != qsizetype(mFields.size()))
        throw AppError(u"A bulk insert with "_s + QString::number(values.size()) + u" values for "_s +
                       QString::number(mFields.size()) + u" fields"_s);
    for (int f = 0; f < mTable.FieldCount(); ++f)
        if (!mGiven[size_t(f)] && f != mTable.mAutoIncField) mTable.Fields(f).checkRequired(true);
    sqlite3_stmt* st = mStmt->st;
    struct Reset {
        sqlite3_stmt* st;
        const std::vector<int>& fields;
        ~Reset() {
            sqlite3_reset(st);
            // Only this row's values go; the ones every row shares stay bound.
            for (int f : fields) sqlite3_bind_null(st, f + 1);
        }
    } reset{st, mFields};
    for (size_t i = 0; i < mFields.size(); ++i) bind(mFields[i], values[qsizetype(i)]);
    c.beforeWrite();
    c.step(st, "insert");
    return {sqlite3_last_insert_rowid(c.db())};
}

}  // namespace qe::db
