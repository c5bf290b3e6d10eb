#include "db/BulkWrite.h"

#include <sqlite3.h>

#include <QStringEncoder>

#include <algorithm>
#include <map>
#include <tuple>

#include "db/Database.h"
#include "db/EngineText.h"
#include "db/FileConn.h"
#include "db/Table.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

namespace {

uint64_t gLastHold = 0;

// A keyed update or a bulk insert (what) writes only inside a bulk write that holds the file,
// with a value for each of its fields. The scope may have ended (committed or rolled back)
// while the statement lived on.
void checkBulkScope(const FileConn& c, const QString& table, const char16_t* what, qsizetype values,
                    size_t fields) {
    if (c.hold == 0 || c.txDepth == 0)
        throw AppError(u"テーブル "_s + table + u" の"_s + QString::fromUtf16(what) +
                       u"は一括書き込みの中でしか実行できません。"_s);
    if (values != qsizetype(fields))
        throw AppError(u"テーブル "_s + table + u" の"_s + QString::fromUtf16(what) +
                       u"で、フィールド "_s + QString::number(fields) + u" 個に値が "_s +
                       QString::number(values) + u" 個指定されました。"_s);
}

// Whether a text of `units` ASCII characters is taken whole by the field (no cut): then its
// bytes are its UTF-8.
bool takesUncut(const FieldDef& d, qsizetype units) {
    return d.type != FieldType::Alpha || d.size <= 0 || units <= d.size;
}

// A text bound from its UTF-8 bytes, cut to the field as its setter cuts it; the bytes stay in
// their place until the statement has run.
void bindText(sqlite3_stmt* st, int pos, const FieldDef& d, const QString& text,
              QByteArray& bytes) {
    if (text.isEmpty()) {
        // Empty, not null: nothing to keep in place.
        sqlite3_bind_text(st, pos, "", 0, SQLITE_STATIC);
        return;
    }
    // A text that cannot need a cut (at most two CP932 bytes a character), or ASCII that fits,
    // is its UTF-8 bytes, written into the slot's buffer.
    const bool mayCut = d.type == FieldType::Alpha && d.size > 0 && text.size() > d.size / 2;
    const bool ascii = mayCut && takesUncut(d, text.size()) &&
                       std::all_of(text.cbegin(), text.cend(),
                                   [](QChar c) { return c.unicode() < 0x80; });
    if (!mayCut || ascii) {
        bytes.resize(text.size() * 3);
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        bytes.truncate(utf8.appendToBuffer(bytes.data(), text) - bytes.constData());
        sqlite3_bind_text(st, pos, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        return;
    }
    bytes =
        (d.type == FieldType::Alpha && d.size > 0 ? cutToCp932Bytes(text, d.size) : text).toUtf8();
    sqlite3_bind_text(st, pos, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
}

// Bytes already in their place, bound without a copy.
void bindBytes(sqlite3_stmt* st, int pos, const QByteArray& bytes) {
    sqlite3_bind_text(st, pos, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
}

// Fields that take a whole number as it is: whole-number fields and flags.
bool takesWhole(FieldType t) {
    return isWholeNumberType(t) || t == FieldType::Logical;
}

// Fields that take a double as it is (amounts, dates); whole-number and flag fields round it.
bool takesDouble(FieldType t) {
    return !isTextType(t) && t != FieldType::Blob && !takesWhole(t);
}

// A number bound to a text field is written as the field's number setters write it: whole
// digits that do not fit are refused, decimals rounded to the room left.
std::optional<QString> boundNumberText(Table& table, const FieldDef& d, int field,
                                       const QVariant& v) {
    if (d.type != FieldType::Alpha) return std::nullopt;
    return table.Fields(field).NumberTextOf(v);
}

}  // namespace

BulkWrite::BulkWrite(Database& db, const QStringList& tableFiles) : mDb(db) {
    mDb.StartTransaction();
    mOpen = true;
    try {
        for (const QString& file : tableFiles) {
            std::shared_ptr<FileConn> c = mDb.connect(file);
            if (!c->hasDef()) throw AppError(notTableFileText(c->path()));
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
        throw AppError(u"テーブル "_s + mTable.TableName() +
                       u" のキーによる一括更新は一括書き込みの中でしか実行できません。"_s);
    QByteArray sql = "UPDATE " + mTable.mSqlTable + " SET ";
    for (const QString& name : fields) {
        const int f = mTable.FieldByName(name).Index();
        if (!mFields.empty()) sql += ',';
        sql += mTable.mQuoted[size_t(f)] + "=?";
        mFields.push_back(f);
    }
    if (mFields.empty())
        throw AppError(u"テーブル "_s + mTable.TableName() +
                       u" のキーによる一括更新にフィールドが指定されていません。"_s);
    mText.resize(mFields.size());
    mBoundIn.assign(mFields.size(), 0);
    mStmt = mTable.mConn->acquire(sql + " WHERE rowid=?");
}

BulkUpdate::~BulkUpdate() = default;

void BulkUpdate::checkScope(qsizetype values) const {
    checkBulkScope(*mTable.mConn, mTable.TableName(), u"キーによる一括更新", values,
                   mFields.size());
}

void BulkUpdate::bind(sqlite3_stmt* st, int pos, size_t field, QByteArray& text,
                      const QVariant& v) {
    const FieldDef& d = mTable.mDef.fields[size_t(mFields[field])];
    const int type = v.metaType().id();
    if (isTextType(d.type) && type == QMetaType::QString) {
        bindText(st, pos, d, *static_cast<const QString*>(v.constData()), text);
    } else if (type == QMetaType::Double &&
               (d.type == FieldType::Number || d.type == FieldType::Money)) {
        // An amount into a number field: the double as the cell would carry it.
        sqlite3_bind_double(st, pos, *static_cast<const double*>(v.constData()));
    } else if (const std::optional<QString> number =
                   boundNumberText(mTable, d, mFields[field], v)) {
        bindText(st, pos, d, *number, text);
    } else {
        mArena.resize(0);
        Table::bindCell(st, pos, mTable.toCell(mFields[field], v, mArena), mArena);
    }
}

bool BulkUpdate::operator()(const Bookmark& row, const QVariantList& values) {
    return writeOne(0, row.rowId, [&](size_t, sqlite3_stmt* st, int pos, QByteArray* text) {
        checkScope(values.size());
        for (size_t i = 0; i < mFields.size(); ++i)
            bind(st, pos + int(i), i, text[i], values[qsizetype(i)]);
    });
}

// Row r alone, by the one-row statement.
bool BulkUpdate::writeOne(size_t r, int64_t rowId, const RowBinder& bindRow) {
    FileConn& c = *mTable.mConn;
    sqlite3_stmt* st = mStmt->st;
    const ClearedOnExit reset{st};
    bindRow(r, st, 1, mText.data());
    sqlite3_bind_int64(st, int(mFields.size()) + 1, rowId);
    c.beforeWrite();
    c.step(st, "update");
    return sqlite3_changes(c.db()) > 0;
}

qsizetype BulkUpdate::Rows(const std::function<bool(Bookmark&, QVariantList&)>& next) {
    qsizetype found = 0;
    std::vector<int64_t> ids;
    std::vector<QVariantList> group;
    ids.reserve(size_t(kGroup));
    group.reserve(size_t(kGroup));
    const auto write = [&] {
        std::vector<int64_t> rowIds;
        std::vector<QVariantList> rows;
        rowIds.swap(ids);
        rows.swap(group);
        if (rows.empty()) return;
        found += writeGroup(rowIds, [&](size_t r, sqlite3_stmt* st, int pos, QByteArray* text) {
            checkScope(rows[r].size());
            for (size_t i = 0; i < mFields.size(); ++i)
                bind(st, pos + int(i), i, text[i], rows[r][qsizetype(i)]);
        });
    };
    try {
        Bookmark row;
        QVariantList values;
        while (next(row, values)) {
            // A statement writes each of its rows once: a row given again waits for the one
            // before.
            if (std::find(ids.begin(), ids.end(), row.rowId) != ids.end()) write();
            ids.push_back(row.rowId);
            group.push_back(std::move(values));
            values = QVariantList();
            if (group.size() == size_t(kGroup)) write();
        }
    } catch (...) {
        // The rows taken before the source failed are written.
        write();
        throw;
    }
    write();
    return found;
}

// A field counts once toward its row, however often it is bound.
void BulkUpdate::Values::taken(size_t field) {
    if (mUpdate.mBoundIn.at(field) == mUpdate.mRowCount) return;
    mUpdate.mBoundIn[field] = mUpdate.mRowCount;
    ++mBound;
}

void BulkUpdate::Values::Double(int i, double value) {
    const size_t field = size_t(i);
    const FieldDef& d = mUpdate.mTable.mDef.fields[size_t(mUpdate.mFields.at(field))];
    taken(field);
    if (d.type == FieldType::Number || d.type == FieldType::Money)
        sqlite3_bind_double(mSt, mPos + i, value);
    else
        mUpdate.bind(mSt, mPos + i, field, mText[field], value);
}

void BulkUpdate::Values::Latin1(int i, std::string_view bytes) {
    const size_t field = size_t(i);
    const FieldDef& d = mUpdate.mTable.mDef.fields[size_t(mUpdate.mFields.at(field))];
    taken(field);
    // ASCII that the field takes whole is its own UTF-8, as a text bound from a QVariant is.
    if (isTextType(d.type) && takesUncut(d, qsizetype(bytes.size())) &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; })) {
        QByteArray& text = mText[field];
        text.resize(qsizetype(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), text.data());
        bindBytes(mSt, mPos + i, text);
        return;
    }
    mUpdate.bind(mSt, mPos + i, field, mText[field],
                 QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
}

void BulkUpdate::bindTyped(size_t r, sqlite3_stmt* st, int pos, QByteArray* text,
                           const std::function<void(size_t, Values&)>& values) {
    checkScope(qsizetype(mFields.size()));  // the scope, before any value is converted
    ++mRowCount;
    Values v(*this, st, pos, text);
    values(r, v);
    checkScope(v.mBound);
}

qsizetype BulkUpdate::Rows(size_t count, const std::function<int64_t(size_t)>& rowId,
                           const std::function<void(size_t, Values&)>& values) {
    qsizetype found = 0;
    std::vector<int64_t> ids;
    ids.reserve(size_t(kGroup));
    size_t first = 0;  // the group's first row
    const auto write = [&] {
        std::vector<int64_t> rowIds;
        rowIds.swap(ids);
        if (rowIds.empty()) return;
        found += writeGroup(rowIds, [&](size_t r, sqlite3_stmt* st, int pos, QByteArray* text) {
            bindTyped(first + r, st, pos, text, values);
        });
    };
    try {
        for (size_t r = 0; r < count; ++r) {
            const int64_t id = rowId(r);
            if (std::find(ids.begin(), ids.end(), id) != ids.end()) write();
            if (ids.empty()) first = r;
            ids.push_back(id);
            if (ids.size() == size_t(kGroup)) write();
        }
    } catch (...) {
        write();
        throw;
    }
    write();
    return found;
}

// The statement writing count rows, found by their range (span) or their list of rowids.
QByteArray BulkUpdate::groupSql(size_t count, bool span) const {
    const size_t n = mFields.size(), stride = n + 1;
    QByteArray sql = "UPDATE " + mTable.mSqlTable + " SET ";
    for (size_t i = 0; i < n; ++i) {
        if (i) sql += ',';
        sql += mTable.mQuoted[size_t(mFields[i])] + "=CASE rowid";
        for (size_t r = 0; r < count; ++r)
            sql += " WHEN ?" + QByteArray::number(qulonglong(r * stride + 1)) + " THEN ?" +
                   QByteArray::number(qulonglong(r * stride + i + 2));
        sql += " END";
    }
    if (span) {
        sql += " WHERE rowid BETWEEN ?" + QByteArray::number(qulonglong(count * stride + 1)) +
               " AND ?" + QByteArray::number(qulonglong(count * stride + 2));
    } else {
        sql += " WHERE rowid IN(";
        for (size_t r = 0; r < count; ++r)
            sql += (r ? ",?" : "?") + QByteArray::number(qulonglong(r * stride + 1));
        sql += ')';
    }
    return sql;
}

// One statement for the rows, of distinct rowids: each field takes the value given with the
// row's rowid from a CASE over them. Rows whose rowids run without a gap (lines written in
// order) are found by their range; a list of rowids costs SQLite a temporary table per run.
qsizetype BulkUpdate::writeGroup(const std::vector<int64_t>& rowIds, const RowBinder& bindRow) {
    if (rowIds.size() == 1) return writeOne(0, rowIds[0], bindRow) ? 1 : 0;
    FileConn& c = *mTable.mConn;
    const size_t n = mFields.size(), stride = n + 1, count = rowIds.size();
    const auto [lowAt, highAt] = std::minmax_element(rowIds.begin(), rowIds.end());
    const int64_t low = *lowAt, high = *highAt;
    // Distinct rowids as many as the span holds are every rowid of it.
    const bool span = uint64_t(high) - uint64_t(low) == count - 1;
    std::unique_ptr<Stmt>& stmt = (span ? mSpanStmts : mGroupStmts)[count];
    if (!stmt) {
        // The text is long and the same for every update of these columns: built once.
        QByteArray columns = mTable.mSqlTable;
        for (const int f : mFields) columns += ',' + mTable.mQuoted[size_t(f)];
        thread_local std::map<std::tuple<QByteArray, size_t, bool>, QByteArray> texts;
        QByteArray& sql = texts[{columns, count, span}];
        if (sql.isEmpty()) sql = groupSql(count, span);
        stmt = c.acquire(sql);
        mGroupText.resize(size_t(kGroup) * n);
    }
    sqlite3_stmt* st = stmt->st;
    const ClearedOnExit reset{st};
    if (span) {
        sqlite3_bind_int64(st, int(count * stride) + 1, low);
        sqlite3_bind_int64(st, int(count * stride) + 2, high);
    }
    size_t r = 0;
    try {
        for (; r < count; ++r) {
            const int base = int(r * stride) + 1;
            sqlite3_bind_int64(st, base, rowIds[r]);
            bindRow(r, st, base + 1, mGroupText.data() + r * n);
        }
    } catch (...) {
        // The rows before the refused one are written, as they would have been one by one.
        for (size_t k = 0; k < r; ++k) writeOne(k, rowIds[k], bindRow);
        throw;
    }
    c.beforeWrite();
    c.step(st, "update");
    return sqlite3_changes(c.db());
}

// A double into a field that takes it as it is, within the field's range (a date has none).
void BulkInsert::bindReal(sqlite3_stmt* st, int pos, const Field& f, double x) {
    // Most fields have no range of their own: no call for those.
    if (!isDateType(f.mDef.type) && (f.mMin != 0 || f.mMax != 0)) f.checkRange(x);
    sqlite3_bind_double(st, pos, x);
}

// A whole number into a whole-number field within its range, or into a flag as 0 or 1.
void BulkInsert::bindWhole(sqlite3_stmt* st, int pos, const Field& f, qint64 x) {
    if (f.mDef.type == FieldType::Logical)
        x = x != 0;
    else
        f.checkRange(x);
    sqlite3_bind_int64(st, pos, x);
}

void BulkInsert::bind(int field, const QVariant& v) {
    bindAt(mStmt->st, field + 1, mText[size_t(field)], field, v);
}

void BulkInsert::bindAt(sqlite3_stmt* st, int pos, QByteArray& bytes, int field,
                        const QVariant& v) {
    const FieldDef& d = mTable.mDef.fields[size_t(field)];
    const Field& f = mTable.Fields(field);
    if (isTextType(d.type) && v.metaType().id() == QMetaType::QString) {
        // The common case, without a cell.
        const QString& text = *static_cast<const QString*>(v.constData());
        if (d.required && text.isEmpty()) f.checkRequired(true);
        bindText(st, pos, d, text, bytes);
        return;
    }
    if (const std::optional<QString> number = boundNumberText(mTable, d, field, v)) {
        bindText(st, pos, d, *number, bytes);
        return;
    }
    // Plain numbers into number fields, as toCell converts them, without a cell.
    const int mt = v.metaType().id();
    if (mt == QMetaType::Double && takesDouble(d.type)) {
        bindReal(st, pos, f, *static_cast<const double*>(v.constData()));
        return;
    }
    if (mt == QMetaType::LongLong && takesWhole(d.type)) {
        bindWhole(st, pos, f, *static_cast<const qint64*>(v.constData()));
        return;
    }
    QByteArray arena;
    Table::Cell c = mTable.toCell(field, v, arena);
    if (c.kind == Table::Cell::Int) {
        if (d.type == FieldType::Logical)
            c.i = c.i != 0;
        else if (isWholeNumberType(d.type))
            f.checkRange(qint64(c.i));
    } else if (c.kind == Table::Cell::Real && !isDateType(d.type)) {
        f.checkRange(c.d);
    }
    if (c.holdsNoValue()) f.checkRequired(true);
    // Copied (SQLITE_TRANSIENT): the statement keeps values that every row shares past this call.
    Table::bindCell(st, pos, c, arena);
}

BulkInsert::BulkInsert(Table& table, const QStringList& fields) : mTable(table) {
    mTable.checkActive();
    if (mTable.mConn->hold == 0)
        throw AppError(u"テーブル "_s + mTable.TableName() +
                       u" の一括追加は一括書き込みの中でしか実行できません。"_s);
    mGiven.assign(size_t(mTable.FieldCount()), false);
    mText.resize(size_t(mTable.FieldCount()));
    mShared.resize(size_t(mTable.FieldCount()));
    for (const QString& name : fields) {
        const int f = mTable.FieldByName(name).Index();
        mFields.push_back(f);
        mGiven[size_t(f)] = true;
        const FieldType t = mTable.mDef.fields[size_t(f)].type;
        mTaken.push_back({f, takesDouble(t), takesWhole(t), isTextType(t)});
        mBoundIn.push_back(0);
    }
    listUngiven();
    // The cursor's own insert: every column, unbound ones null.
    mStmt = mTable.mConn->acquire(mTable.mInsertSql);
    aimRow();
}

// Pooled statements must not keep pointers to this inserter's texts.
BulkInsert::~BulkInsert() {
    if (mStmt) sqlite3_clear_bindings(mStmt->st);
    if (mGroupStmt) sqlite3_clear_bindings(mGroupStmt->st);
}

void BulkInsert::Same(const QString& field, const QVariant& value) {
    const int f = mTable.FieldByName(field).Index();
    if (mGiven[size_t(f)] && std::find(mFields.begin(), mFields.end(), f) != mFields.end())
        throw AppError(u"テーブル "_s + mTable.TableName() + u" の一括追加でフィールド '"_s +
                       field + u"' が二度指定されました。"_s);
    writeAdded();
    // Bindings outlast the statement's resets: bound once, kept for every row.
    bind(f, value);
    mGiven[size_t(f)] = value.isValid() && !value.isNull();
    listUngiven();
    mShared[size_t(f)] = value;
    if (mGroupStmt) {
        const size_t n = size_t(mTable.FieldCount());
        for (size_t r = 0; r < size_t(kGroup); ++r)
            bindAt(mGroupStmt->st, int(r * n) + f + 1, mGroupText[r * n + size_t(f)], f, value);
    }
}

void BulkInsert::checkScope(qsizetype values) const {
    checkBulkScope(*mTable.mConn, mTable.TableName(), u"一括追加", values, mFields.size());
}

void BulkInsert::listUngiven() {
    mUngiven.clear();
    for (int f = 0; f < mTable.FieldCount(); ++f)
        if (!mGiven[size_t(f)] && f != mTable.mAutoIncField) mUngiven.push_back(f);
}

// A row may be written: the values match the fields, and every required field not given has
// a value every row shares. A field may be made required at any time: asked row by row.
void BulkInsert::checkRow(qsizetype values) const {
    checkScope(values);
    for (const int f : mUngiven) mTable.Fields(f).checkRequired(true);
}

// Writes the row bound; the statement is reset whatever happens.
Bookmark BulkInsert::stepRow() {
    FileConn& c = *mTable.mConn;
    const ResetOnExit reset{mStmt->st};
    c.beforeWrite();
    c.step(mStmt->st, "insert");
    return {sqlite3_last_insert_rowid(c.db())};
}

Bookmark BulkInsert::operator()(const QVariantList& values) {
    writeAdded();
    checkRow(values.size());
    // Every row binds all of its own fields again; the ones every row shares stay bound.
    for (size_t i = 0; i < mFields.size(); ++i) bind(mFields[i], values[qsizetype(i)]);
    return stepRow();
}

// Each converts and checks as the path operator() takes for a value of that type, without a
// QVariant; values that take that path's general conversion (a number rounded to its text
// field, a refusal, a type the field converts) are handed to it.
// A number into a text field: its plain digits where they fit as they are, else the general
// conversion.
template <typename T>
void BulkInsert::bindNumberText(int field, T value) {
    const Slot s = slotOf(field);
    if (mTable.Fields(field).plainNumberBytes(value, s.bytes))
        bindBytes(s.st, s.pos, s.bytes);
    else
        bindAt(s.st, s.pos, s.bytes, field, value);
}

BulkInsert::Slot BulkInsert::slotOf(int field) {
    return {mRowSt, mRowPos + field, mRowText[field]};
}

// The row that values bound by themselves go to: the row statement's, or the next of the
// group's.
void BulkInsert::aimRow() {
    if (!mGrouped) {
        mRowSt = mStmt->st;
        mRowPos = 1;
        mRowText = mText.data();
        return;
    }
    const size_t at = size_t(mAdded) * size_t(mTable.FieldCount());
    mRowSt = mGroupStmt->st;
    mRowPos = int(at) + 1;
    mRowText = mGroupText.data() + at;
}

// A field bound for a row of a group counts toward the row, once however often it is bound; a
// refused value ends the rows taken before it as a refusal one by one would: written.
template <typename F>
void BulkInsert::bindTaken(int i, F&& bindIt) {
    if (!mGrouped) {
        bindIt();
        return;
    }
    try {
        bindIt();
    } catch (...) {
        writeAdded();
        throw;
    }
    if (mBoundIn[size_t(i)] != mRowCount) {
        mBoundIn[size_t(i)] = mRowCount;
        ++mBound;
    }
}

void BulkInsert::BindDouble(int i, double value) {
    bindTaken(i, [&] {
        const Taken t = mTaken.at(size_t(i));
        if (t.takesDouble) {
            bindReal(mRowSt, mRowPos + t.field, mTable.Fields(t.field), value);
            return;
        }
        bindNumberText(t.field, value);
    });
}

void BulkInsert::BindInt(int i, qint64 value) {
    bindTaken(i, [&] {
        const Taken t = mTaken.at(size_t(i));
        if (t.takesWhole) {
            bindWhole(mRowSt, mRowPos + t.field, mTable.Fields(t.field), value);
            return;
        }
        bindNumberText(t.field, value);
    });
}

void BulkInsert::BindText(int i, const QString& value) {
    bindTaken(i, [&] {
        const Taken t = mTaken.at(size_t(i));
        const Slot s = slotOf(t.field);
        if (t.text) {
            const FieldDef& d = mTable.mDef.fields[size_t(t.field)];
            if (d.required && value.isEmpty()) mTable.Fields(t.field).checkRequired(true);
            bindText(s.st, s.pos, d, value, s.bytes);
        } else {
            bindAt(s.st, s.pos, s.bytes, t.field, value);
        }
    });
}

void BulkInsert::BindNull(int i) {
    bindTaken(i, [&] {
        const int field = mTaken.at(size_t(i)).field;
        mTable.Fields(field).checkRequired(true);
        sqlite3_bind_null(mRowSt, mRowPos + field);
    });
}

Bookmark BulkInsert::Insert() {
    if (mGrouped) {
        Add();
        return Flush();
    }
    checkRow(qsizetype(mFields.size()));
    return stepRow();
}

void BulkInsert::InGroups() {
    prepareGroup();
    mGrouped = true;
    aimRow();
}

void BulkInsert::Add() {
    if (!mGrouped) {
        mLastAdded = Insert().rowId;
        return;
    }
    try {
        checkRow(mBound);
    } catch (...) {
        writeAdded();
        throw;
    }
    mBound = 0;
    ++mRowCount;
    if (++mAdded == kGroup)
        writeAdded();
    else
        aimRow();
}

Bookmark BulkInsert::Flush() {
    writeAdded();
    return {mLastAdded};
}

// The rows taken by Add, in one statement: the group's, limited to them.
void BulkInsert::writeAdded() {
    mBound = 0;
    ++mRowCount;
    const int count = std::exchange(mAdded, 0);
    if (count == 0) return;
    aimRow();
    checkScope(qsizetype(mFields.size()));
    stepGroup(count);
    mLastAdded = sqlite3_last_insert_rowid(mTable.mConn->db());
}

qsizetype BulkInsert::Rows(const std::function<bool(QVariantList&)>& next) {
    writeAdded();
    qsizetype written = 0;
    std::vector<QVariantList> group;
    group.reserve(size_t(kGroup));
    // A short group at the end, or the rows taken before the source failed, go one by one.
    const auto writeSingly = [&] {
        std::vector<QVariantList> rows;
        rows.swap(group);
        for (const QVariantList& v : rows) {
            (*this)(v);
            ++written;
        }
    };
    try {
        QVariantList values;
        while (next(values)) {
            group.push_back(std::move(values));
            values = QVariantList();
            if (group.size() == size_t(kGroup)) {
                std::vector<QVariantList> rows;
                rows.swap(group);
                writeGroup(rows);
                written += kGroup;
            }
        }
    } catch (...) {
        writeSingly();
        throw;
    }
    writeSingly();
    return written;
}

// One statement for up to kGroup rows, the first of its rows as many as bound last. It stops
// at a duplicate key with the rows before it kept (OR FAIL), as one insert a row would; no
// statement journal is needed for that.
void BulkInsert::prepareGroup() {
    if (mGroupStmt) return;
    FileConn& c = *mTable.mConn;
    const size_t n = size_t(mTable.FieldCount());
    // The text is long and the same for every inserter of the table: built once.
    thread_local std::map<QByteArray, QByteArray> texts;
    const QByteArray& one = mTable.mInsertSql;
    QByteArray& sql = texts[one];
    if (sql.isEmpty()) {
        // The table's own insert, "INSERT INTO t(columns) VALUES(?,...)", for kGroup rows.
        QByteArray row = "(?";
        for (size_t f = 1; f < n; ++f) row += ",?";
        row += ')';
        const QByteArray head = "INSERT INTO ", tail = " VALUES" + row;
        if (!one.startsWith(head) || !one.endsWith(tail))
            throw AppError(u"テーブル "_s + mTable.TableName() +
                           u" の行はまとめて追加できません。"_s);
        QByteArray text = "INSERT OR FAIL INTO " +
                          one.sliced(head.size(), one.size() - head.size() - tail.size()) +
                          " SELECT * FROM (VALUES" + row;
        for (int r = 1; r < kGroup; ++r) text += ',' + row;
        sql = text + ") LIMIT ?";
    }
    mGroupStmt = c.acquire(sql);
    mGroupText.assign(size_t(kGroup) * n, QByteArray());
    for (size_t f = 0; f < n; ++f) {
        const QVariant& v = mShared[f];
        if (!v.isValid() || v.isNull()) continue;
        for (size_t r = 0; r < size_t(kGroup); ++r)
            bindAt(mGroupStmt->st, int(r * n + f) + 1, mGroupText[r * n + f], int(f), v);
    }
}

void BulkInsert::writeGroup(const std::vector<QVariantList>& rows) {
    const size_t n = size_t(mTable.FieldCount());
    prepareGroup();
    sqlite3_stmt* st = mGroupStmt->st;
    size_t r = 0;
    try {
        for (; r < rows.size(); ++r) {
            checkRow(rows[r].size());
            for (size_t i = 0; i < mFields.size(); ++i) {
                const size_t at = r * n + size_t(mFields[i]);
                bindAt(st, int(at) + 1, mGroupText[at], mFields[i], rows[r][qsizetype(i)]);
            }
        }
    } catch (...) {
        // The rows before the refused one are written, as they would have been one by one.
        for (size_t k = 0; k < r; ++k) (*this)(rows[k]);
        throw;
    }
    stepGroup(kGroup);
}

// The group's statement, limited to its first count rows.
void BulkInsert::stepGroup(int count) {
    FileConn& c = *mTable.mConn;
    sqlite3_stmt* st = mGroupStmt->st;
    sqlite3_bind_int(st, kGroup * mTable.FieldCount() + 1, count);
    const ResetOnExit reset{st};
    c.beforeWrite();
    c.step(st, "insert");
}

}  // namespace qe::db
