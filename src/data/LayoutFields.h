// Short constructors for field and index definitions, so that a layout reads like its table.
// Internal to the layout units.
#pragma once
#include <QString>
#include <QStringList>

#include "db/TableDef.h"

namespace qe::layout {

using db::FieldDef;
using db::FieldType;
using db::IndexDef;

// Alpha alone carries a size here; the constructors below pass 0 instead.
inline FieldDef alpha(const QString& name, int size) {
    return {name, FieldType::Alpha, size};
}
inline FieldDef shortInt(const QString& name) {
    return {name, FieldType::Short, 0};
}
inline FieldDef longInt(const QString& name) {
    return {name, FieldType::LongInt, 0};
}
inline FieldDef number(const QString& name) {
    return {name, FieldType::Number, 0};
}
inline FieldDef money(const QString& name) {
    return {name, FieldType::Money, 0};
}
inline FieldDef logical(const QString& name) {
    return {name, FieldType::Logical, 0};
}
inline FieldDef date(const QString& name) {
    return {name, FieldType::Date, 0};
}
inline FieldDef timestamp(const QString& name) {
    return {name, FieldType::Timestamp, 0};
}
inline FieldDef memo(const QString& name) {
    return {name, FieldType::Memo, 0};
}
inline FieldDef blob(const QString& name) {
    return {name, FieldType::Blob, 0};
}

// Wraps another constructor, as in required(shortInt(name)): the field arrives by value, so only
// the returned copy is marked and the caller's own definition stays as it was.
inline FieldDef required(FieldDef field) {
    field.required = true;
    return field;
}

// The names are split at each semicolon and nothing is trimmed, so "fA;fB" gives two fields, while
// a space after the semicolon would become part of the second name.
inline IndexDef index(const QString& name, const QString& fields, bool caseInsensitive = false) {
    IndexDef def;
    def.name = name;
    def.fields = fields.split(u';');
    def.caseInsensitive = caseInsensitive;
    return def;
}

// Splits as index() does; an empty string yields a list holding one empty name, not an empty list.
inline QStringList key(const QString& fields) {
    return fields.split(u';');
}

// "fBase1" ... "fBaseN"
inline QString numbered(const QString& base, int n) {
    return base + QString::number(n);
}

// The table name is the file name without its extension.
inline db::TableDef table(const QString& fileName) {
    // Cuts at the last dot only, so "a.b.db" is named "a.b"; without a dot, lastIndexOf gives -1
    // and left(-1) returns the whole file name.
    db::TableDef def;
    def.fileName = fileName;
    def.name = fileName.left(fileName.lastIndexOf(u'.'));
    return def;
}

}  // namespace qe::layout
