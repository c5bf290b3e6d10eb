// A read-only walk over a few named columns of a table file, in the order of one of its
// indexes, for the sums and checks that read many rows and few of their columns. There is no
// row buffer: each value is read from the statement when asked for, and a column that is not
// asked for is never converted. Rows that a cursor edits keep going through Table.
//
//   Projection lines(db, u"M9MEISAI.DB"_s, {}, {u"fGyoKu"_s, u"fKin"_s});
//   lines.Scan({misNo, kouNo}, {misNo, kouNo});   // the range of a cursor's SetRange
//   while (lines.Next()) sum += lines.Amount(1);
//
// The walk must not be interleaved with writes to the same file: a write between two Next
// calls raises AppError rather than leave the walk reading rows that moved.
#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "db/TableDef.h"
#include "platform/Currency.h"

struct sqlite3_stmt;
struct sqlite3_value;

namespace qe::db {

class Database;
class FileConn;
struct Stmt;

class Projection {
  public:
    // indexName "" is the primary index. Unknown columns or index raise AppError.
    Projection(Database& db, const QString& tableFile, const QString& indexName,
               const QStringList& columns);
    ~Projection();
    Projection(const Projection&) = delete;
    Projection& operator=(const Projection&) = delete;

    // Starts a walk over the rows whose leading index fields lie between start and end, as
    // Table::SetRange compares them (no values: every row). Null bounds are not supported.
    void Scan(const QVariantList& start, const QVariantList& end);
    // To the next row of the walk; false at its end.
    bool Next();
    // Ends the walk before its end and gives its read back, as reaching the end does.
    void Close();

    int ColumnCount() const { return int(mCols.size()); }
    FieldType ColumnType(int col) const { return mCols.at(size_t(col)).type; }
    int64_t RowId() const;
    // The values of column col (its position in the constructor's list) of the current row,
    // converted as Field converts them.
    bool IsNull(int col) const;
    // Null, or an alpha value of blanks only: what the engine reads as an empty number.
    bool IsBlank(int col) const;
    int Integer(int col) const;   // Field::AsInteger
    int64_t LargeInt(int col) const;  // Field::AsLargeInt
    bool Boolean(int col) const;      // Field::AsBoolean
    QVariant Value(int col) const;    // Field::Value
    double Float(int col) const;  // Field::AsFloat
    QString Text(int col) const;  // Field::AsString (numbers and texts)
    // A number as currency, exact for a text holding a decimal number: 0 for null and blank
    // texts, AppError (the conversion error) for a text that is no number.
    Currency Amount(int col) const;
    // A text value's bytes as stored (UTF-8), valid until the next move.
    std::string_view Bytes(int col) const;
    // A blob's bytes as stored (a text: its UTF-8 bytes), valid until the next move.
    std::string_view Blob(int col) const;
    // The value as stored, for a reader that takes a column once and converts it itself: its
    // storage class, a number's value (a whole number also as the double Float gives), a
    // text's bytes as Bytes gives them. The other members are left as they were.
    enum class StoredType { Whole = 1, Real, Text, Blob, Null };  // SQLite's numbering
    struct Stored {
        StoredType type;
        int64_t whole;
        double number;
        std::string_view bytes;
    };
    void Read(int col, Stored& out) const;

  private:
    struct Col {
        int field;
        FieldType type;
    };
    void checkRow(int col) const;
    [[noreturn]] void refuseRead(int col) const;
    QString scanText(const QString& rest) const;  // a refusal that names the table
    sqlite3_value* value(int col) const;

    std::shared_ptr<FileConn> mConn;
    std::vector<Col> mCols;
    mutable std::vector<sqlite3_value*> mValues;  // of the current row, fetched when first read
    struct Order {
        int field;
        FieldType type;
        bool desc, noCase;
    };
    std::vector<Order> mOrder;
    QByteArray mHead;      // SELECT ... FROM table
    QByteArray mOrderSql;  // ORDER BY ...
    std::unique_ptr<Stmt> mStmt;
    // The statement text of the last scan, for the same number of fixed and ranged fields.
    QByteArray mStmtSql;
    size_t mStmtFixed = 0, mStmtFields = 0;
    uint64_t mVersion = 0;
    bool mOnRow = false;
};

}  // namespace qe::db
