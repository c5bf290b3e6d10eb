/*
 * Reads chosen columns of a table in the order of its primary key or of an index, straight from
 * SQLite's values and without a cursor. The constructor resolves the names and prepares the fixed
 * parts of the SQL; Scan adds a key range and binds it, Next moves from row to row, and the typed
 * readers convert the current row's values. The readers reach a column through value, which
 * refuses a read off a row and caches SQLite's value until the next step. Views of text or blobs
 * therefore last only as long as the row. A change of the connection's version during a scan makes
 * Next raise.
 */
#include "db/Projection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "db/Database.h"
#include "db/EngineText.h"
#include "db/FileConn.h"
#include "platform/CurrencyAscii.h"
#include "platform/Msg.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

namespace {

[[noreturn]] void badFloat(const QString& s) {
    throw AppError(InvalidFloatText(s));
}
[[noreturn]] void badInteger(const QString& s) {
    throw AppError(InvalidIntegerText(s));
}

// A value's text as stored (UTF-8), valid until the statement moves.
std::string_view textOf(sqlite3_value* v) {
    // The text is asked for before the length, because this call may convert the value and the
    // byte count must be that of the converted form.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

}  // namespace

Projection::Projection(Database& db, const QString& tableFile, const QString& indexName,
                       const QStringList& columns) {
    mConn = db.connect(tableFile);
    if (!mConn->hasDef()) throw AppError(notTableFileText(mConn->path()));
    // The definition is read here only: copying it for every scan costs more than the scan.
    const TableDef& def = mConn->def();
    const FileConn::SqlNames& names = mConn->sqlNames();
    // Built in place: a scan is set up for every item a recalculation visits.
    mHead.reserve(names.selectHead.size());
    // The rowid is always result column 0, so requested column n is result column n + 1; value and
    // RowId rely on this.
    mHead = "SELECT rowid";
    mCols.reserve(size_t(columns.size()));
    mValues.reserve(size_t(columns.size()));
    for (const QString& c : columns) {
        const int f = mConn->fieldIndex(c);
        if (f < 0) throw AppError(noFieldText(tableFile, c));
        mCols.push_back({f, def.fields[size_t(f)].type});
        // One cache slot for each requested column, empty until the column is read on a row.
        mValues.push_back(nullptr);
        mHead += ',';
        mHead += names.quoted[size_t(f)];
    }
    mHead += " FROM ";
    mHead += names.table;

    QStringList keys;
    QStringList desc;
    bool noCase = false;
    if (indexName.isEmpty()) {
        // Without an index name the scan follows the primary key. If that has no fields, the order
        // is by rowid alone.
        keys = def.primaryKey;
    } else {
        bool found = false;
        for (const IndexDef& i : def.indexes)
            if (i.name.compare(indexName, Qt::CaseInsensitive) == 0) {
                keys = i.fields;
                noCase = i.caseInsensitive;
                for (const QString& k : i.fields)
                    if (i.isDescending(k)) desc << k;
                found = true;
                break;
            }
        if (!found) throw AppError(noIndexText(tableFile, indexName));
    }
    // The collation and direction here must match those Scan uses for its bounds. A
    // case-insensitive index on text A and descending text B gives A COLLATE CP932NC,B COLLATE
    // CP932NC DESC,rowid.
    mOrderSql = " ORDER BY ";
    for (const QString& k : keys) {
        const int f = mConn->fieldIndex(k);
        if (f < 0) throw AppError(noFieldText(tableFile, k));
        const FieldType type = def.fields[size_t(f)].type;
        const Order o{f, type, desc.contains(k), noCase && isTextType(type)};
        mOrder.push_back(o);
        mOrderSql += names.quoted[size_t(f)];
        if (o.noCase) mOrderSql += " COLLATE CP932NC";
        mOrderSql += o.desc ? " DESC," : ",";
    }
    // The rowid settles ties, so rows with equal keys come in a fixed order.
    mOrderSql += "rowid";
}

// Defined here, where Stmt is a complete type; destroying a statement still held returns it to the
// pool.
Projection::~Projection() = default;

// start and end give values for the leading index fields, both inclusive, start being the end met
// first in index order. Fewer values than fields select by prefix, and two empty lists select the
// whole table. The first row is reached only by Next.
void Projection::Scan(const QVariantList& start, const QVariantList& end) {
    mOnRow = false;
    // The old statement goes back before anything can throw, so after a failed Scan there is no
    // row and Next returns false.
    mStmt.reset();
    if (start.size() != end.size() || size_t(start.size()) > mOrder.size())
        throw AppError(scanText(u"の範囲の指定がインデックスと合いません。"_s));
    const FileConn::SqlNames& names = mConn->sqlNames();
    const auto col = [&](size_t j) {
        QByteArray r = names.quoted[size_t(mOrder[j].field)];
        if (mOrder[j].noCase) r += " COLLATE CP932NC";
        return r;
    };
    // The values as the column holds them, so that comparisons are those of the cursor.
    struct Value {
        int kind = SQLITE_NULL;  // SQLITE_INTEGER, SQLITE_FLOAT or SQLITE_TEXT
        int64_t i = 0;
        double d = 0;
        QByteArray text;
    };
    // Converts a bound to the storage kind of its field. An empty value is refused, since a
    // comparison with NULL would match nothing. Text is trimmed before it is read as a number, so
    // " 12 " works on an integer field.
    const auto valueOf = [&](size_t j, const QVariant& v) {
        Value out;
        if (!v.isValid() || v.isNull()) throw AppError(scanText(u"の範囲に空の値があります。"_s));
        const FieldType t = mOrder[j].type;
        bool ok = true;
        if (isTextType(t)) {
            const int mt = v.metaType().id();
            out.kind = SQLITE_TEXT;
            // Fifteen significant digits, as in Text, so the double 12.0 looks up "12".
            out.text = (mt == QMetaType::Double || mt == QMetaType::Float
                            ? QString::number(v.toDouble(), 'g', 15)
                            : v.toString())
                           .toUtf8();
        } else if (t == FieldType::Short || t == FieldType::LongInt || t == FieldType::AutoInc ||
                   t == FieldType::Logical) {
            out.kind = SQLITE_INTEGER;
            // Doubles round to the nearest whole number, halves away from zero: 2.5 becomes 3.
            if (v.metaType().id() == QMetaType::Double)
                out.i = std::llround(v.toDouble());
            else if (v.metaType().id() == QMetaType::QString)
                out.i = v.toString().trimmed().toLongLong(&ok);
            else
                out.i = v.toLongLong(&ok);
        } else {
            out.kind = SQLITE_FLOAT;
            out.d = v.metaType().id() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok)
                                                            : v.toDouble(&ok);
        }
        if (!ok)
            throw AppError(
                scanText(u"の範囲の値 '"_s + v.toString() + u"' がインデックスに合いません。"_s));
        return out;
    };
    std::vector<Value> binds;
    QByteArray where;
    const size_t n = size_t(start.size());
    size_t p = 0;
    // Counts the leading fields whose two bounds are equal; these become "=?" tests with one value
    // each. From (5, 10) to (5, 20), p stops at 1 and 5 is bound once.
    for (; p < n; ++p) {
        const Value a = valueOf(p, start[qsizetype(p)]);
        const Value b = valueOf(p, end[qsizetype(p)]);
        if (a.kind != b.kind || a.i != b.i || a.d != b.d || a.text != b.text) break;
        binds.push_back(a);
    }
    // A lookup by key after key asks the same question each time; only the values change.
    const bool same = !mStmtSql.isEmpty() && mStmtFixed == p && mStmtFields == n;
    for (size_t j = 0; j < p && !same; ++j) where += (j ? " AND " : "") + col(j) + "=?";
    if (p < n) {
        // The rest compares as a tuple in index order: a row value on plain ascending columns,
        // or one column of any kind.
        bool plain = true;
        // A row value compares all its fields in one direction, so mixed or descending fields
        // can't share a tuple. A single remaining field has no such limit.
        for (size_t j = p; j < n; ++j) plain = plain && !mOrder[j].desc && !mOrder[j].noCase;
        if (!plain && n - p > 1)
            throw AppError(
                scanText(u"の範囲に降順または大小文字を区別しないフィールドが複数あります。"_s));
        if (!same) {
            QByteArray tuple = "(";
            for (size_t j = p; j < n; ++j) tuple += (j > p ? "," : "") + col(j);
            tuple += ')';
            QByteArray marks = "(";
            for (size_t j = p; j < n; ++j) marks += j > p ? ",?" : "?";
            marks += ')';
            // On a descending field start is the larger value, so the operators swap. For
            // ascending a and b, (5, 10) to (5, 20) gives a=? AND (b)>=(?) AND (b)<=(?) with 5,
            // 10, 20 bound.
            const bool down = mOrder[p].desc;
            where += (where.isEmpty() ? "" : " AND ") + tuple + (down ? "<=" : ">=") + marks;
            where += " AND " + tuple + (down ? ">=" : "<=") + marks;
        }
        // All start values come before all end values, matching the order of the two tuples in the
        // SQL.
        for (size_t j = p; j < n; ++j) binds.push_back(valueOf(j, start[qsizetype(j)]));
        for (size_t j = p; j < n; ++j) binds.push_back(valueOf(j, end[qsizetype(j)]));
    }
    if (!same) {
        mStmtSql = mHead;
        if (!where.isEmpty()) mStmtSql += " WHERE " + where;
        mStmtSql += mOrderSql;
        mStmtFixed = p;
        mStmtFields = n;
    }
    mStmt = mConn->acquire(mStmtSql);
    sqlite3_stmt* st = mStmt->st;
    for (size_t i = 0; i < binds.size(); ++i) {
        const Value& v = binds[i];
        const int pos = int(i) + 1;
        if (v.kind == SQLITE_INTEGER)
            sqlite3_bind_int64(st, pos, v.i);
        else if (v.kind == SQLITE_FLOAT)
            sqlite3_bind_double(st, pos, v.d);
        else
            sqlite3_bind_text(st, pos, v.text.constData(), int(v.text.size()), SQLITE_TRANSIENT);
    }
    // Next compares against this value, so a write, commit or rollback on the connection from here
    // on ends the scan with an error.
    mVersion = mConn->version();
}

// Returns false at the end, and again on further calls, until Scan is called anew.
bool Projection::Next() {
    if (!mStmt) return false;
    if (mConn->version() != mVersion)
        throw AppError(scanText(u"が読み取りの途中で変更されました。"_s));
    mOnRow = mConn->step(mStmt->st, "scan");
    // SQLite's value pointers are good only until the statement steps, so the cached ones must go
    // with each move.
    std::fill(mValues.begin(), mValues.end(), nullptr);
    if (!mOnRow) mStmt.reset();  // back to the pool: no read is left pending
    return mOnRow;
}

// Ends a scan early. The SQL text is kept, so a following Scan of the same shape still reuses it.
void Projection::Close() {
    mOnRow = false;
    mStmt.reset();
}

QString Projection::scanText(const QString& rest) const {
    return u"テーブル "_s + tableFileName(mConn->path()) + u" "_s + rest;
}

// Every value read passes here: the test stays small, the messages are built out of line.
void Projection::checkRow(int col) const {
    if (!mOnRow || col < 0 || size_t(col) >= mCols.size()) refuseRead(col);
}

// The missing row is tested first, so RowId can pass any column number when it has no row.
void Projection::refuseRead(int col) const {
    if (!mOnRow) throw AppError(scanText(u"の読み取り位置にレコードがありません。"_s));
    throw AppError(scanText(u"の読み取りにない列 %1 が指定されました。"_s.arg(col)));
}

sqlite3_value* Projection::value(int col) const {
    checkRow(col);
    sqlite3_value*& v = mValues[size_t(col)];
    // Each value is taken from the statement once a row; the reads go through it.
    if (!v) v = sqlite3_column_value(mStmt->st, col + 1);
    return v;
}

int64_t Projection::RowId() const {
    if (!mOnRow) refuseRead(0);
    return sqlite3_column_int64(mStmt->st, 0);
}

bool Projection::IsNull(int col) const {
    return sqlite3_value_type(value(col)) == SQLITE_NULL;
}

// A null and an empty text both give an empty view; IsNull tells them apart.
std::string_view Projection::Bytes(int col) const {
    return textOf(value(col));
}

// A null is blank; a number never is, nor is a text stored in a field of another type. Text is
// blank when it holds nothing but white space.
bool Projection::IsBlank(int col) const {
    const int type = sqlite3_value_type(value(col));
    if (type == SQLITE_NULL) return true;
    if (type != SQLITE_TEXT || !isTextType(mCols[size_t(col)].type)) return false;
    for (char c : Bytes(col))
        if (c != ' ' && (c < '\t' || c > '\r')) {
            // An ASCII character that isn't white space settles it without decoding. A byte from
            // 0x80 up may begin a wide blank such as U+3000 (E3 80 80), so the whole text is
            // decoded and trimmed.
            if (uchar(c) < 0x80) return false;
            return Text(col).trimmed().isEmpty();  // a wide blank
        }
    return true;
}

QString Projection::Text(int col) const {
    sqlite3_value* v = value(col);
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER: {
            const int64_t i = sqlite3_value_int64(v);
            if (mCols[size_t(col)].type == FieldType::Logical) return i ? u"True"_s : u"False"_s;
            return QString::number(i);
        }
        case SQLITE_FLOAT:
            // Fifteen digits hide binary rounding noise: 0.30000000000000004 reads as 0.3.
            return QString::number(sqlite3_value_double(v), 'g', 15);
        case SQLITE_BLOB: {
            // Read as a blob: a text read would turn the value into a text in the statement.
            const std::string_view b = Blob(col);
            return QString::fromUtf8(b.data(), qsizetype(b.size()));
        }
        default: {
            const std::string_view b = Bytes(col);
            return QString::fromUtf8(b.data(), qsizetype(b.size()));
        }
    }
}

// Null reads as 0 and a real rounds, halves away from zero, but a text must be a whole number
// after trimming: "12.5" or a blank text raises.
int64_t Projection::LargeInt(int col) const {
    sqlite3_value* v = value(col);
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
            return sqlite3_value_int64(v);
        case SQLITE_FLOAT:
            return std::llround(sqlite3_value_double(v));
        default: {
            const QString s = Text(col).trimmed();
            bool ok = false;
            const int64_t v = s.toLongLong(&ok);
            if (!ok) badInteger(s);
            return v;
        }
    }
}

int Projection::Integer(int col) const {
    const int64_t v = LargeInt(col);
    // Without the range check 2147483648 would wrap to a negative number in the cast.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        badInteger(QString::number(v));
    return int(v);
}

bool Projection::Boolean(int col) const {
    sqlite3_value* v = value(col);
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return false;
        case SQLITE_INTEGER:
            return sqlite3_value_int64(v) != 0;
        case SQLITE_FLOAT:
            return sqlite3_value_double(v) != 0;
        // Text counts as true when it begins with T or Y in either case, or is exactly "1";
        // anything else is false, without an error.
        default: {
            const QString s = Text(col).trimmed();
            return s.startsWith(u'T', Qt::CaseInsensitive) ||
                   s.startsWith(u'Y', Qt::CaseInsensitive) || s == u"1"_s;
        }
    }
}

// The variant's type follows the stored value, adjusted by the field: logical integers become
// bool, and a null becomes an invalid variant.
QVariant Projection::Value(int col) const {
    sqlite3_value* v = value(col);
    const FieldType t = mCols[size_t(col)].type;
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER: {
            const int64_t i = sqlite3_value_int64(v);
            if (t == FieldType::Logical) return QVariant(i != 0);
            // A date or time without a fraction may be stored as an integer; it is handed out as a
            // double like one with a fraction.
            if (t == FieldType::Date || t == FieldType::Time || t == FieldType::Timestamp)
                return QVariant(double(i));
            return QVariant(qlonglong(i));
        }
        case SQLITE_FLOAT:
            return QVariant(sqlite3_value_double(v));
        case SQLITE_BLOB: {
            const std::string_view b = Blob(col);
            return QVariant(QByteArray(b.data(), qsizetype(b.size())));
        }
        default: {
            const std::string_view b = Bytes(col);
            return QVariant(QString::fromUtf8(b.data(), qsizetype(b.size())));
        }
    }
}

// SQLite gives a null pointer for an empty blob as well as for a null, and both become an empty
// view.
std::string_view Projection::Blob(int col) const {
    sqlite3_value* v = value(col);
    const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// Read casts SQLite's type code straight to StoredType, so the numbers must agree.
static_assert(int(Projection::StoredType::Whole) == SQLITE_INTEGER &&
              int(Projection::StoredType::Real) == SQLITE_FLOAT &&
              int(Projection::StoredType::Text) == SQLITE_TEXT &&
              int(Projection::StoredType::Blob) == SQLITE_BLOB &&
              int(Projection::StoredType::Null) == SQLITE_NULL);

// Fills only the members that belong to the stored type: an integer sets whole and number, a real
// number alone, a text bytes. The others keep what out held before, so a caller reusing one Stored
// must look at type first.
void Projection::Read(int col, Stored& out) const {
    sqlite3_value* v = value(col);
    const int type = sqlite3_value_type(v);
    out.type = StoredType(type);
    switch (type) {
        case SQLITE_INTEGER:
            out.whole = sqlite3_value_int64(v);
            out.number = double(out.whole);
            break;
        case SQLITE_FLOAT:
            out.number = sqlite3_value_double(v);
            break;
        case SQLITE_TEXT:
            out.bytes = textOf(v);
            break;
        default:
            break;
    }
}

// Null reads as 0, but a blank text raises, unlike in Amount.
double Projection::Float(int col) const {
    sqlite3_value* v = value(col);
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
            return double(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return sqlite3_value_double(v);
        default: {
            const QString s = Text(col).trimmed();
            bool ok = false;
            const double v = s.toDouble(&ok);
            if (!ok) badFloat(s);
            return v;
        }
    }
}

Currency Projection::Amount(int col) const {
    sqlite3_value* v = value(col);
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return Currency::fromDouble(double(sqlite3_value_int64(v)));
        case SQLITE_FLOAT:
            return Currency::fromDouble(sqlite3_value_double(v));
        case SQLITE_TEXT: {
            bool ok = false;
            // Plain ASCII numbers are parsed from SQLite's bytes without building a QString. Only
            // when that fails is the value tested for blank, which gives a default Currency in a
            // text field.
            const Currency v = ParseAsciiCurrency(Bytes(col), &ok);
            if (ok) return v;
            if (IsBlank(col)) return {};
            // Not a plain ASCII number: the text path decides, with its message.
            const QString s = Text(col).trimmed();
            const Currency w = Currency::parse(s, &ok);
            if (!ok) badFloat(s);
            return w;
        }
        default:
            return Currency::fromDouble(Float(col));
    }
}

}  // namespace qe::db
