#include "db/TableDef.h"

namespace qe::db {

int TableDef::fieldIndex(const QString& fieldName) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

bool IndexDef::isDescending(const QString& fieldName) const {
    if (!descending) return false;
    return descFields.isEmpty() || descFields.contains(fieldName, Qt::CaseInsensitive);
}

}  // namespace qe::db
