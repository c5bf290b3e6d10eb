// The table's writes of many rows at once: a range deleted, a number added over a range.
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

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

int Table::DeleteRange() {
    checkBrowse();
    if (mFiltered && (mFilter || OnFilterRecord)) {
        // A filtered view goes row by row, with the delete events, however much of the
        // filter the query decides.
        int n = 0;
        for (First(); !Eof(); ++n) Delete();
        return n;
    }
    std::vector<Bind> binds;
    const QByteArray where = rangeWhere(binds);
    QByteArray sql = "DELETE FROM " + mSqlTable;
    if (!where.isEmpty()) sql += " WHERE " + where;
    int n = 0;
    {
        auto s = mConn->acquire(sql);
        bindValues(s->st, binds);
        // On a shared file the rows go only as they were last read: another program's
        // commit since then is found under the write lock and refused. (A write of this
        // program since then is no other program's: the count of the file's changes then
        // holds it too, and the rows are not checked.)
        const bool checked = mConn->shared() && mSeenVersion == mConn->version();
        beginWrite();
        const bool own = checked && sqlite3_get_autocommit(mConn->db());
        if (own) mConn->exec("BEGIN IMMEDIATE");
        try {
            if (checked && dataVersion(mConn->db()) != mSeenData)
                throw RowChanged(QFileInfo(mConn->path()).fileName(), RowChanged::Refused::Delete);
            mConn->step(s->st, "delete");
            n = sqlite3_changes(mConn->db());
            if (own) mConn->exec("COMMIT");
        } catch (...) {
            if (own) sqlite3_exec(mConn->db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    setEmpty();
    notify(DataSetChange);
    return n;
}

int Table::AddToRange(const QString& fieldName, int64_t delta) {
    checkBrowse();
    if (filtering())
        throw AppError(u"テーブル "_s + mTableName + u" はフィルタ中のため一括加算できません。"_s);
    const int field = mDef.fieldIndex(fieldName);
    if (field < 0) throw AppError(noFieldText(mTableName, fieldName));
    const FieldType type = mDef.fields[size_t(field)].type;
    if (type != FieldType::Short && type != FieldType::LongInt)
        throw AppError(u"テーブル "_s + mTableName + u" のフィールド '"_s + fieldName +
                       u"' は整数のフィールドではないため一括加算できません。"_s);
    const int64_t lo = type == FieldType::Short ? INT16_MIN : INT32_MIN;
    const int64_t hi = type == FieldType::Short ? INT16_MAX : INT32_MAX;
    std::vector<Bind> binds;
    const QByteArray where = rangeWhere(binds);
    const QByteArray cond = where.isEmpty() ? QByteArray() : " WHERE " + where;
    const QByteArray& col = mQuoted[size_t(field)];
    // A unique index over the field is checked row by row: the rows move one at a time,
    // the one furthest in the direction of the move first, so that none meets a neighbour
    // that has yet to move.
    std::vector<int64_t> rows;
    {
        auto s = mConn->acquire("SELECT rowid, " + col + " FROM " + mSqlTable + cond +
                                " ORDER BY " + col + (delta > 0 ? " DESC" : ""));
        bindValues(s->st, binds);
        while (mConn->step(s->st, "select")) {
            rows.push_back(sqlite3_column_int64(s->st, 0));
            const int64_t to = sqlite3_column_int64(s->st, 1) + delta;
            if (to < lo || to > hi)
                throw AppError(InvalidFieldValueText(QString::number(to),
                                                     FieldByName(fieldName).DisplayLabel()));
        }
    }
    if (!rows.empty() && delta != 0) {
        auto move =
            mConn->acquire("UPDATE " + mSqlTable + " SET " + col + "=" + col + "+? WHERE rowid=?");
        const bool checked = mConn->shared() && mSeenVersion == mConn->version();
        beginWrite();
        // Every row or none: a row left behind would break the numbering.
        const bool own = sqlite3_get_autocommit(mConn->db());
        if (own) mConn->exec("BEGIN IMMEDIATE");
        try {
            if (checked && dataVersion(mConn->db()) != mSeenData)
                throw RowChanged(QFileInfo(mConn->path()).fileName(), RowChanged::Refused::Change);
            for (int64_t rowId : rows) {
                sqlite3_bind_int64(move->st, 1, delta);
                sqlite3_bind_int64(move->st, 2, rowId);
                mConn->step(move->st, "update");
                sqlite3_reset(move->st);
            }
            if (own) mConn->exec("COMMIT");
        } catch (...) {
            sqlite3_reset(move->st);
            if (own) sqlite3_exec(mConn->db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    const int n = delta != 0 ? int(rows.size()) : 0;
    setEmpty();
    notify(DataSetChange);
    return n;
}

}  // namespace qe::db
