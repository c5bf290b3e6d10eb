// The cursor's order, range and keys as SQL, and the values bound to its statements.
#include "db/Table.h"

#include <sqlite3.h>

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "db/FileConn.h"
#include "db/Filter.h"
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

// binding values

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

}  // namespace qe::db
