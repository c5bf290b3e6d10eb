#include "db/Table.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "db/DataSource.h"
#include "db/Database.h"
#include "db/FileConn.h"
#include "db/Filter.h"
#include "db/ShortKeyHash.h"
#include "db/Table_p.h"
#include "platform/DateTime.h"
#include "platform/Msg.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

namespace {

bool isIntType(FieldType t) {
    return t == FieldType::Short || t == FieldType::LongInt || t == FieldType::AutoInc ||
           t == FieldType::Logical;
}

QString numberText(double d) {
    return QString::number(d, 'g', 15);
}

}  // namespace

// construction

namespace {

// Qt hashes a text under eight characters slowly, and nearly every field name is that short and
// asked for once per row by reports, exports and posts, some of them for fields a table lacks.
// What a name last gave in a table is kept in a small table of hints: a found field counts when
// it has that very name, an absent one until any table lays out its fields again.
struct FieldHint {
    const void* table = nullptr;
    int index = -1;          // -1: the table has no such field
    quint64 generation = 0;  // for an absent field: the layout count it was asked at
    QString name;            // for an absent field: the name asked for
};
constexpr size_t kFieldHints = 1024;
thread_local FieldHint tFieldHints[kFieldHints];
std::atomic<quint64> gFieldLayouts{1};

// Two places a name's hint may be in, so that two names of one table rarely push each other out.
std::pair<size_t, size_t> fieldHintSlots(const void* table, const QString& name) {
    const quint64 h =
        (ShortKeyHash{}(name) ^ (reinterpret_cast<uintptr_t>(table) >> 4)) * 1099511628211ull;
    return {size_t(h) % kFieldHints, size_t(h >> 32) % kFieldHints};
}

}  // namespace

Table::Table(Database& db, const QString& tableName) : mDb(&db), mTableName(tableName) {
    mDb->attach(this);
}

Table::Table(Database& db, const TableDef& def)
    : mDb(&db),
      mTableName(def.fileName.isEmpty() ? def.name + u".DB"_s : def.fileName),
      mDef(def),
      mHasDef(true) {
    mDb->attach(this);
    makeFields();
}

Table::~Table() {
    try {
        Close();
    } catch (...) {
    }
    for (DataSource* s : mSources) s->tableGone();
    if (mDb) mDb->detach(this);
}

void Table::needDb() const {
    if (!mDb)
        throw AppError(u"テーブル "_s + mTableName + u" のデータベースが指定されていません。"_s);
}

void Table::SetTableName(const QString& tableName) {
    if (Active())
        throw AppError(u"テーブル "_s + mTableName +
                       u" が開いているため、この操作は実行できません。"_s);
    if (tableName.compare(mTableName, Qt::CaseInsensitive) == 0) return;
    mTableName = tableName;
    mHasDef = false;
}

bool Table::Exists() const {
    needDb();
    return mDb->TableExists(mTableName);
}

void Table::CreateTable() {
    needDb();
    if (Active())
        throw AppError(u"テーブル "_s + mTableName +
                       u" が開いているため、この操作は実行できません。"_s);
    if (!mHasDef) throw AppError(u"テーブル "_s + mTableName + u" の定義がありません。"_s);
    TableDef def = mDef;
    def.fileName = mTableName;
    mDb->CreateTable(def);
}

void Table::EmptyTable() {
    needDb();
    if (Active()) {
        checkBrowse();
        beginWrite();
        mConn->exec(("DELETE FROM " + mSqlTable).constData());
        setEmpty();
        notify(DataSetChange);
    } else {
        mDb->EmptyTable(mTableName);
    }
}

void Table::makeFields() {
    // Handlers attached to fields survive a close and reopen as long as the layout is the same.
    bool same = mFields.size() == mDef.fields.size();
    for (size_t i = 0; same && i < mFields.size(); ++i)
        same = mFields[i]->FieldName() == mDef.fields[i].name &&
               mFields[i]->DataType() == mDef.fields[i].type &&
               mFields[i]->Size() == mDef.fields[i].size;
    if (same) return;
    gFieldLayouts.fetch_add(1, std::memory_order_relaxed);  // absent fields are asked again
    mFields.clear();
    for (size_t i = 0; i < mDef.fields.size(); ++i)
        mFields.push_back(std::make_unique<Field>(*this, int(i), mDef.fields[i]));
    mFieldIndex = mConn ? mConn->sqlNames().fieldIndex : FieldIndexOf(mDef);
    mBuf.clear(mFields.size());
    mChanged.assign(mFields.size(), false);
}

// open / close

void Table::Open() {
    openIn(nullptr);
}

void Table::OpenRange(const QVariantList& startValues, const QVariantList& endValues) {
    const Range range{startValues, endValues};
    if (Active())
        SetRange(startValues, endValues);
    else
        openIn(&range);
}

void Table::openIn(const Range* range) {
    if (Active()) return;
    needDb();
    auto conn = mDb->connect(mTableName);
    if (!conn->hasDef()) throw AppError(notTableFileText(conn->path()));
    mConn = conn;
    mRowList = {};
    mDef = mConn->def();
    mHasDef = true;
    makeFields();
    if (!hasIndex(mIndexName)) {
        mConn.reset();
        throw AppError(noIndexText(mTableName, mIndexName));
    }
    const FileConn::SqlNames& names = mConn->sqlNames();
    mSqlTable = names.table;
    mSelectHead = names.selectHead;
    mPeekSqlCount = 0;
    mInsertSql = names.insertSql;
    mRowCheck = names.rowCheck;
    mQuoted = names.quoted;
    mAutoIncField = names.autoIncField;
    buildOrder();
    mRangeActive = false;
    if (range) {
        try {
            takeRange(range->start, range->end);
        } catch (...) {
            mConn.reset();
            throw;
        }
    }
    mState = DataSetState::Browse;
    mModified = false;
    notify(StateChange);
    std::vector<Bind> binds;
    QByteArray sql = mSelectHead;
    if (const QByteArray where = rangeWhere(binds); !where.isEmpty()) sql += " WHERE " + where;
    sql += orderBy(false);
    if (openStepper(sql, binds, false))
        landOn(true, false);
    else
        setEmpty();
    fire(AfterScroll);
    notify(DataSetChange);
}

void Table::Close() {
    if (!Active()) return;
    if (Editing()) {
        mBuf = mOld;
        mModified = false;
    }
    endScan();
    mInsert.reset();
    mUpdate.reset();
    mByRowId.reset();
    mFindKey.reset();
    mConn.reset();
    mRowList = {};
    mState = DataSetState::Inactive;
    mRangeActive = false;
    mRowId = 0;
    mEof = mBof = true;
    mBuf.clear(mFields.size());
    notify(StateChange);
}

void Table::checkActive() const {
    if (!Active())
        throw AppError(u"テーブル "_s + mTableName +
                       u" が閉じているため、この操作は実行できません。"_s);
}

void Table::checkBrowse() {
    checkActive();
    if (Editing()) {
        if (mModified)
            Post();
        else
            Cancel();
    }
}

// order and SQL pieces

void Table::buildOrder() {
    mOrder.clear();
    endScan();
    mFindKey.reset();  // made for the order before
    auto add = [&](const QString& name, bool desc, bool noCase) {
        const int f = mConn->fieldIndex(name);
        if (f < 0) throw AppError(noFieldText(mTableName, name));
        mOrder.push_back({f, desc, noCase && isTextType(mDef.fields[size_t(f)].type)});
    };
    if (mIndexName.isEmpty()) {
        for (const QString& n : mDef.primaryKey) add(n, false, false);
    } else {
        for (const IndexDef& i : mDef.indexes)
            if (i.name.compare(mIndexName, Qt::CaseInsensitive) == 0) {
                for (const QString& n : i.fields) add(n, i.isDescending(n), i.caseInsensitive);
                break;
            }
    }
    mInOrder.assign(mDef.fields.size(), 0);
    for (const OrderCol& c : mOrder) mInOrder[size_t(c.field)] = 1;
    for (bool reverse : {false, true}) {
        QByteArray& s = mOrderSql[reverse];
        s = " ORDER BY ";
        for (const OrderCol& c : mOrder) {
            s += colRef(c);
            s += (c.desc != reverse) ? " DESC," : ",";
        }
        s += reverse ? "rowid DESC" : "rowid";
    }
    rangeChanged();
}

bool Table::hasIndex(const QString& indexName) const {
    if (indexName.isEmpty()) return true;
    for (const IndexDef& i : mDef.indexes)
        if (i.name.compare(indexName, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList Table::IndexFieldNames() const {
    QStringList out;
    for (const OrderCol& c : mOrder) out << mDef.fields[size_t(c.field)].name;
    return out;
}

QByteArray Table::colRef(const OrderCol& c) const {
    if (c.field < 0) return "rowid";
    QByteArray r = size_t(c.field) < mQuoted.size() ? mQuoted[size_t(c.field)]
                                                    : quoteId(mDef.fields[size_t(c.field)].name);
    if (c.noCase) r += " COLLATE CP932NC";
    return r;
}

QByteArray Table::orderBy(bool reverse) const {
    return mOrderSql[reverse];
}

// Rows strictly (or not) after / before the key tuple in index order. NULL sorts first in an
// ascending column and last in a descending one, as SQLite orders them.
QByteArray Table::tupleCond(const std::vector<OrderCol>& cols, const std::vector<Bind>& values,
                            bool after, bool strict, std::vector<Bind>& binds) const {
    const size_t n = std::min(cols.size(), values.size());
    if (n == 0) return strict ? "0" : "1";
    auto eq = [&](size_t j, QByteArray& s) {
        if (values[j].cell.kind == Cell::Null) {
            s += colRef(cols[j]) + " IS NULL";
        } else {
            s += colRef(cols[j]) + "=?";
            binds.push_back(values[j]);
        }
    };
    auto cmp = [&](size_t j, QByteArray& s) {
        const bool greater = after != cols[j].desc;  // value-wise greater is wanted
        const bool null = values[j].cell.kind == Cell::Null;
        if (greater) {
            if (null) {
                s += colRef(cols[j]) + " IS NOT NULL";
            } else {
                s += colRef(cols[j]) + ">?";
                binds.push_back(values[j]);
            }
        } else {
            if (null) {
                s += "0";
            } else {
                s += '(' + colRef(cols[j]) + "<? OR " + colRef(cols[j]) + " IS NULL)";
                binds.push_back(values[j]);
            }
        }
    };
    // Forward from a key of plain ascending columns: a row value lets SQLite seek on the
    // whole key instead of scanning every row that shares its first column. Nulls sort first,
    // and a row value with a null column never passes, which is that same order.
    bool rowValue = after && n > 1;
    for (size_t j = 0; rowValue && j < n; ++j)
        rowValue = !cols[j].desc && !cols[j].noCase && values[j].cell.kind != Cell::Null;
    if (rowValue) return rowValueCond(cols, values, strict ? ">" : ">=", binds);
    QByteArray s = "(";
    // A plain bound on the first column lets the index seek instead of scan.
    const bool greater0 = after != cols[0].desc;
    if (greater0 && values[0].cell.kind != Cell::Null) {
        s += colRef(cols[0]) + ">=? AND (";
        binds.push_back(values[0]);
    } else {
        s += '(';
    }
    for (size_t i = 0; i < n; ++i) {
        if (i) s += " OR ";
        s += '(';
        for (size_t j = 0; j < i; ++j) {
            eq(j, s);
            s += " AND ";
        }
        cmp(i, s);
        s += ')';
    }
    if (!strict) {
        s += " OR (";
        for (size_t j = 0; j < n; ++j) {
            if (j) s += " AND ";
            eq(j, s);
        }
        s += ')';
    }
    s += "))";
    return s;
}

// (c1,c2,...) op (?,?,...) over the first values.size() columns.
QByteArray Table::rowValueCond(const std::vector<OrderCol>& cols, const std::vector<Bind>& values,
                               const char* op, std::vector<Bind>& binds) const {
    const size_t n = std::min(cols.size(), values.size());
    QByteArray s = "((";
    for (size_t j = 0; j < n; ++j) s += (j ? "," : "") + colRef(cols[j]);
    s += ')';
    s += op;
    s += '(';
    for (size_t j = 0; j < n; ++j) {
        s += j ? ",?" : "?";
        binds.push_back(values[j]);
    }
    return s + "))";
}

int Table::rangeEqualPrefix() const {
    if (!mRangeActive) return 0;
    const size_t n = std::min(mRangeStart.cells.size(), mRangeEnd.cells.size());
    size_t p = 0;
    for (; p < n; ++p) {
        const Cell& a = mRangeStart.cells[p];
        const Cell& b = mRangeEnd.cells[p];
        if (a.kind != b.kind || a.kind == Cell::Null) break;
        if (a.kind == Cell::Int && a.i != b.i) break;
        if (a.kind == Cell::Real && a.d != b.d) break;
        if ((a.kind == Cell::Text || a.kind == Cell::Blob) &&
            QByteArrayView(mRangeStart.arena.constData() + a.off, a.len) !=
                QByteArrayView(mRangeEnd.arena.constData() + b.off, b.len))
            break;
    }
    return int(p);
}

// The range is built once per range: every move within a range asks for it.
QByteArray Table::rangeWhere(std::vector<Bind>& binds) const {
    QByteArray s;
    if (mRangeActive) {
        if (!mRangeSqlValid) {
            mRangeBinds.clear();
            mRangeSql = buildRangeWhere(mRangeBinds);
            mInRangeSql.clear();
            if (!mRangeSql.isEmpty())
                mInRangeSql = "SELECT 1 FROM " + mSqlTable + " WHERE rowid=? AND " + mRangeSql;
            mRangeSqlValid = true;
        }
        binds.insert(binds.end(), mRangeBinds.begin(), mRangeBinds.end());
        s = mRangeSql;
    }
    // What of the filter SQL decides exactly bounds the query too, so that a filter on a large
    // table costs the rows it shows, not a pass over the table ("fSetFlg = '1'", a key slice).
    // The filter is still evaluated on every row unless it is all in the query.
    if (mFiltered && mFilter && !mQuoted.empty()) {
        const FilterExpr::Sql& q = mFilter->PushDown(mQuoted);
        if (!q.where.isEmpty()) {
            for (const FilterExpr::SqlParam& p : q.params) {
                Cell c;
                if (p.numeric) {
                    c.kind = Cell::Real;
                    c.d = p.number;
                } else {
                    c.kind = Cell::Text;
                    c.len = int(p.text.size());
                }
                binds.push_back({c, p.numeric ? &mBuf.arena : &p.text});
            }
            s = s.isEmpty() ? q.where : s + " AND " + q.where;
        }
    }
    return s;
}

QByteArray Table::buildRangeWhere(std::vector<Bind>& binds) const {
    const size_t p = size_t(rangeEqualPrefix());
    QByteArray s;
    for (size_t j = 0; j < p; ++j) {
        if (j) s += " AND ";
        s += colRef(mOrder[j]) + "=?";
        binds.push_back({mRangeStart.cells[j], &mRangeStart.arena});
    }
    auto tail = [&](const Row& r, bool after) {
        if (r.cells.size() <= p) return;
        std::vector<OrderCol> cols(mOrder.begin() + long(p), mOrder.begin() + long(r.cells.size()));
        std::vector<Bind> vals;
        for (size_t j = p; j < r.cells.size(); ++j) vals.push_back({r.cells[j], &r.arena});
        if (!s.isEmpty()) s += " AND ";
        s += tupleCond(cols, vals, after, false, binds);
    };
    // One ascending column bounded on both sides by values: the plain pair is the same rows (a
    // value lower bound already keeps nulls out) and lets SQLite walk the index in order, where
    // the general tuple form plans a multi-index OR and sorts the whole range.
    if (mRangeStart.cells.size() == p + 1 && mRangeEnd.cells.size() == p + 1 && !mOrder[p].desc &&
        mRangeStart.cells[p].kind != Cell::Null && mRangeEnd.cells[p].kind != Cell::Null) {
        if (!s.isEmpty()) s += " AND ";
        s += colRef(mOrder[p]) + ">=? AND " + colRef(mOrder[p]) + "<=?";
        binds.push_back({mRangeStart.cells[p], &mRangeStart.arena});
        binds.push_back({mRangeEnd.cells[p], &mRangeEnd.arena});
        return s;
    }
    tail(mRangeStart, true);
    tail(mRangeEnd, false);
    return s;
}

Table::Cell Table::toCell(int field, const QVariant& v, QByteArray& arena) const {
    Cell c;
    if (!v.isValid() || v.isNull()) return c;
    const FieldType t = mDef.fields[size_t(field)].type;
    const int mt = v.metaType().id();
    if (isTextType(t)) {
        QString s;
        if (mt == QMetaType::Double || mt == QMetaType::Float)
            s = numberText(v.toDouble());
        else
            s = v.toString();
        const QByteArray u = s.toUtf8();
        c.kind = Cell::Text;
        c.off = int(arena.size());
        c.len = int(u.size());
        arena += u;
    } else if (t == FieldType::Blob) {
        const QByteArray b = v.toByteArray();
        c.kind = Cell::Blob;
        c.off = int(arena.size());
        c.len = int(b.size());
        arena += b;
    } else if (isIntType(t)) {
        bool ok = true;
        if (mt == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            c.i = s.toLongLong(&ok);
            if (!ok && t == FieldType::Logical) {
                ok = true;
                c.i = s.startsWith(u'T', Qt::CaseInsensitive) ? 1 : 0;
            }
        } else if (mt == QMetaType::Double || mt == QMetaType::Float) {
            c.i = std::llround(v.toDouble());
        } else {
            c.i = v.toLongLong(&ok);
        }
        if (!ok) throw AppError(u"'%1' は整数ではありません"_s.arg(v.toString()));
        c.kind = Cell::Int;
    } else {
        bool ok = true;
        if (mt == QMetaType::QDateTime)
            c.d = toTDateTime(v.toDateTime());
        else if (mt == QMetaType::QDate)
            c.d = toTDateTime(QDateTime(v.toDate(), QTime(0, 0)));
        else if (mt == QMetaType::QString)
            c.d = v.toString().trimmed().toDouble(&ok);
        else
            c.d = v.toDouble(&ok);
        if (!ok) throw AppError(u"'%1' は浮動小数点数ではありません"_s.arg(v.toString()));
        c.kind = Cell::Real;
    }
    return c;
}

void Table::keyOf(const QVariantList& values, Row& holder, std::vector<Bind>& out) const {
    if (size_t(values.size()) > mOrder.size())
        throw AppError(u"テーブル "_s + mTableName +
                       u" のインデックスのフィールドより多くのキー値が指定されました。"_s);
    holder.clear(0);
    holder.arena.reserve(64);
    holder.cells.reserve(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i)
        holder.cells.push_back(toCell(mOrder[size_t(i)].field, values[i], holder.arena));
    out.clear();
    for (const Cell& c : holder.cells) out.push_back({c, &holder.arena});
}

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

void Table::bindCell(sqlite3_stmt* st, int pos, const Cell& c, const QByteArray& arena) {
    switch (c.kind) {
        case Cell::Null:
            sqlite3_bind_null(st, pos);
            break;
        case Cell::Int:
            sqlite3_bind_int64(st, pos, c.i);
            break;
        case Cell::Real:
            sqlite3_bind_double(st, pos, c.d);
            break;
        // Copied: a stepping statement outlives the row buffers its keys came from, and
        // those buffers are refilled as it steps.
        case Cell::Text:
            sqlite3_bind_text(st, pos, arena.constData() + c.off, c.len, SQLITE_TRANSIENT);
            break;
        case Cell::Blob:
            sqlite3_bind_blob(st, pos, arena.constData() + c.off, c.len, SQLITE_TRANSIENT);
            break;
    }
}

void Table::bindValues(sqlite3_stmt* st, const std::vector<Bind>& binds) {
    int pos = 1;
    for (const Table::Bind& b : binds) bindCell(st, pos++, b.cell, *b.arena);
}

void Table::bindRow(sqlite3_stmt* st, const Row& row) {
    int pos = 1;
    for (const Cell& c : row.cells) {
        switch (c.kind) {
            case Cell::Null:
                break;  // unbound parameters are NULL
            case Cell::Int:
                sqlite3_bind_int64(st, pos, c.i);
                break;
            case Cell::Real:
                sqlite3_bind_double(st, pos, c.d);
                break;
            case Cell::Text:
                sqlite3_bind_text(st, pos, row.arena.constData() + c.off, c.len, SQLITE_STATIC);
                break;
            case Cell::Blob:
                sqlite3_bind_blob(st, pos, row.arena.constData() + c.off, c.len, SQLITE_STATIC);
                break;
        }
        ++pos;
    }
}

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
    p.row = Editing() ? mOld : mBuf;
    p.row.rowId = mRowId;
    p.eof = mEof;
    p.bof = mBof;
    return p;
}

// A file only this program writes changed since the row was read by nothing, or by no more
// than this cursor's own update of another row.
bool Table::stillAsRead(const Row& row) const {
    if (mConn->shared()) return false;
    const uint64_t now = mConn->version();
    return row.version == now || (row.version == mOwnUpdate.before && now == mOwnUpdate.after &&
                                  row.rowId != mOwnUpdate.rowId);
}

// Without scroll events: the row put back is the one the holder of the cursor last saw.
void Table::putBack(const Place& p) {
    if (Editing() && !(p.editing && p.row.rowId == mRowId)) Cancel();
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
        mIndexName = p.index;
        buildOrder();
    }
    endScan();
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
        reposition(p.row);
    }
    notify(DataSetChange);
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
    struct SwapBack {
        Row &a, &b;
        ~SwapBack() { std::swap(a, b); }
    } back{mBuf, mListSave};
    while (mConn->step(s->st, "scan")) {
        readInto(s->st, mBuf);
        if (accept()) take(mBuf.rowId);
    }
}

void Table::SetIndexName(const QString& indexName) {
    if (indexName.compare(mIndexName, Qt::CaseInsensitive) == 0) return;
    if (!Active()) {
        mIndexName = indexName;
        return;
    }
    checkBrowse();
    if (!hasIndex(indexName)) throw AppError(noIndexText(mTableName, indexName));
    mIndexName = indexName;
    mRangeActive = false;
    buildOrder();  // the current row stays; the next move seeks from its key in the new order
    if (mRowId != 0) {
        mEof = mBof = false;
    } else {
        First();
    }
    notify(DataSetChange);
}

void Table::takeRange(const QVariantList& startValues, const QVariantList& endValues) {
    std::vector<Bind> dummy;
    keyOf(startValues, mRangeStart, dummy);
    keyOf(endValues, mRangeEnd, dummy);
    rangeChanged();
    mRangeStartValues = startValues;
    mRangeEndValues = endValues;
    mRangeActive = true;
}

void Table::SetRange(const QVariantList& startValues, const QVariantList& endValues) {
    checkBrowse();
    takeRange(startValues, endValues);
    First();
    notify(DataSetChange);
}

void Table::CancelRange() {
    checkBrowse();
    if (!mRangeActive) return;
    mRangeActive = false;
    endScan();
    if (mRowId == 0) First();
    mEof = mBof = mRowId == 0;
    notify(DataSetChange);
}

void Table::SetFilter(const QString& filter) {
    if (filter.trimmed().isEmpty()) {
        mFilter.reset();
    } else {
        if (!mHasDef) {
            needDb();
            mDef = mDb->ReadTableDef(mTableName);
            mHasDef = true;
            makeFields();
        }
        mFilter = FilterExpr::parse(filter, mDef);
    }
    mFilterText = filter;
    if (Active() && mFiltered) First();
}

void Table::SetFiltered(bool filtered) {
    if (filtered == mFiltered) return;
    mFiltered = filtered;
    if (Active()) {
        First();
        notify(DataSetChange);
    }
}

bool Table::Locate(const QString& fields, const QVariantList& values, LocateOptions options) {
    checkBrowse();
    const QStringList names = fields.split(u';', Qt::SkipEmptyParts);
    if (names.size() != values.size() || names.isEmpty())
        throw AppError(u"テーブル "_s + mTableName +
                       u" の検索でフィールドと値の数が合いません: "_s + fields);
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
        if (c.kind == Cell::Null) {
            where += col + " IS NULL";
            continue;
        }
        if (text && options.partialKey) {
            // The first n characters equal the value; no LIKE, so no wildcards to escape.
            Cell len;
            len.kind = Cell::Int;
            len.i = QString::fromUtf8(holder.arena.constData() + c.off, c.len).toUcs4().size();
            where += "substr(" + col + ",1,?)";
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
    Last();
}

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

// fields

Field* Table::FindField(const QString& name) {
    if (!mHasDef && mDb && !mTableName.isEmpty() && mDb->TableExists(mTableName)) {
        mDef = mDb->ReadTableDef(mTableName);
        mHasDef = true;
        makeFields();
    }
    const auto [first, second] = fieldHintSlots(this, name);
    for (const size_t slot : {first, second}) {
        const FieldHint& hint = tFieldHints[slot];
        if (hint.table != this) continue;
        if (hint.index >= 0) {
            if (size_t(hint.index) < mFields.size() &&
                mFields[size_t(hint.index)]->FieldName() == name)
                return mFields[size_t(hint.index)].get();
        } else if (hint.generation == gFieldLayouts.load(std::memory_order_relaxed) &&
                   hint.name == name) {
            return nullptr;
        }
    }
    // Another name of this table keeps its place.
    FieldHint& hint = tFieldHints[tFieldHints[first].table == this ? second : first];
    if (mFieldIndex) {
        const auto it = mFieldIndex->find(name);
        if (it != mFieldIndex->end()) {
            hint.table = this;
            hint.index = it->second;
            hint.name.clear();
            return mFields[size_t(it->second)].get();
        }
    }
    const int i = mDef.fieldIndex(name);
    if (i < 0 || size_t(i) >= mFields.size()) {
        hint.table = this;
        hint.index = -1;
        hint.generation = gFieldLayouts.load(std::memory_order_relaxed);
        hint.name = QString(name.constData(), name.size());  // the caller's text may be borrowed
        return nullptr;
    }
    return mFields[size_t(i)].get();
}

Field& Table::FieldByName(const QString& name) {
    Field* f = FindField(name);
    if (!f) throw AppError(noFieldText(mTableName, name));
    return *f;
}

QStringList Table::FieldNames() const {
    QStringList out;
    for (const FieldDef& f : mDef.fields) out << f.name;
    return out;
}

void Table::setCell(int i, Cell c, const QByteArray& bytes) {
    if (mState != DataSetState::Edit && mState != DataSetState::Insert)
        throw AppError(u"テーブル "_s + mTableName + u" は編集中でも挿入中でもありません。"_s);
    const size_t k = size_t(i);
    const Cell old = mBuf.cells[k];
    const bool oldChanged = mChanged[k];
    const bool oldModified = mModified;
    if (c.kind == Cell::Text || c.kind == Cell::Blob) {
        c.off = int(mBuf.arena.size());
        c.len = int(bytes.size());
        mBuf.arena += bytes;
    }
    mBuf.cells[k] = c;
    mChanged[k] = true;
    mModified = true;
    Field& f = *mFields[k];
    if (f.OnValidate) {
        try {
            f.OnValidate(f);
        } catch (...) {
            mBuf.cells[k] = old;
            mChanged[k] = oldChanged;
            mModified = oldModified;
            throw;
        }
    }
    if (f.OnChange) f.OnChange(f);
    notify(DataChange, &f);
}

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

// notifications

void Table::EnableControls() {
    if (mDisableCount == 0) return;
    if (--mDisableCount == 0 && mPendingNotify) {
        mPendingNotify = false;
        notify(DataSetChange);
    }
}

void Table::notify(int what, Field* field) {
    if (mSources.empty()) return;
    if (mDisableCount > 0) {
        mPendingNotify = true;
        return;
    }
    for (DataSource* s : std::vector<DataSource*>(mSources)) {
        if (!s->Enabled()) continue;
        switch (what) {
            case StateChange:
                emit s->stateChanged();
                break;
            case DataChange:
                emit s->dataChanged(field);
                break;
            case DataSetChange:
                emit s->dataSetChanged();
                break;
            case UpdateData:
                emit s->updateData();
                break;
            case FocusField:
                emit s->focusControl(field);
                break;
        }
    }
}

}  // namespace qe::db
