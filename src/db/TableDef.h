// The layout of a table as the program declares it: fields in their order with the types of
// the original table engine, the primary key and named secondary indexes. Identifiers in
// SQL come only from here.
#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

#include "db/ShortKeyHash.h"

namespace qe::db {

enum class FieldType {
    Alpha,    // text of at most `size` CP932 bytes
    Number,   // double
    Short,    // 16-bit integer
    LongInt,  // 32-bit integer
    Money,    // currency, held as a double as the original engine did
    Logical,
    Date,
    Time,
    Timestamp,
    Memo,  // text of any length
    Blob,  // bytes (pictures, graphics)
    AutoInc,
};

// Text fields compare and sort as text (the no-case collation applies to them only).
inline bool isTextType(FieldType t) {
    return t == FieldType::Alpha || t == FieldType::Memo;
}
// Whole-number fields: range checks take their values as integers.
inline bool isWholeNumberType(FieldType t) {
    return t == FieldType::Short || t == FieldType::LongInt || t == FieldType::AutoInc;
}
inline bool isDateType(FieldType t) {
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::Timestamp;
}
// Numbers an export writes without quotes.
inline bool isNumberType(FieldType t) {
    return t == FieldType::Number || t == FieldType::Short || t == FieldType::LongInt ||
           t == FieldType::Money || t == FieldType::AutoInc;
}

struct FieldDef {
    QString name;
    FieldType type = FieldType::Alpha;
    int size = 0;  // Alpha: CP932 bytes
    bool required = false;
};

struct IndexDef {
    QString name;  // empty for the primary index
    QStringList fields;
    bool caseInsensitive = false;
    bool descending = false;
    QStringList descFields;  // with descending: only these fields descend; empty: all of them
    bool unique = false;     // the primary index is always unique

    bool isDescending(const QString& fieldName) const;
};

struct TableDef {
    QString name;      // "M10HINMEI"
    QString fileName;  // "M10HINMEI.DB": the file in the database's folder
    std::vector<FieldDef> fields;
    QStringList primaryKey;  // empty: no primary index
    std::vector<IndexDef> indexes;

    int fieldIndex(const QString& fieldName) const;  // case-insensitive; -1 when absent
};

// Each field's position by its name as the definition spells it.
using FieldIndex = std::unordered_map<QString, int, ShortKeyHash>;
std::shared_ptr<const FieldIndex> FieldIndexOf(const TableDef& def);

}  // namespace qe::db
