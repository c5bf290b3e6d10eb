#include "db/TableDef.h"

namespace qe::db {

int TableDef::fieldIndex(const QString& fieldName) const {
    // Callers nearly always spell the name as the table does: the exact pass is a length test
    // and a memcmp per field, the folding one is for the rest.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == fieldName) return int(i);
    // Case folding keeps a name's length: a name of another length cannot match.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.size() == fieldName.size() &&
            fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool IndexDef::isDescending(const QString& fieldName) const {
    if (!descending) return false;
    return descFields.isEmpty() || descFields.contains(fieldName, Qt::CaseInsensitive);
}

std::shared_ptr<const FieldIndex> FieldIndexOf(const TableDef& def) {
    auto byName = std::make_shared<FieldIndex>();
    // A name given twice is found at its last place.
    for (size_t i = 0; i < def.fields.size(); ++i)
        byName->insert_or_assign(def.fields[i].name, int(i));
    return byName;
}

}  // namespace qe::db
