/*
 * Copies a row's field values when shown and later compares the table's current row with that copy
 * in field order; found is taken on the caller's word, so the cursor must be placed before each
 * call.
 */
#include "db/ShownRow.h"

#include <QFileInfo>

#include "db/Database.h"
#include "db/Table.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

namespace {

// Exact values: texts compare by their characters, numbers by their bits.
QVariantList valuesOf(Table& t) {
    QVariantList out;
    for (int i = 0; i < t.FieldCount(); ++i) {
        const Field& f = t.Fields(i);
        out << (f.IsNull() ? QVariant() : f.Value());
    }
    return out;
}

bool same(const QVariant& a, const QVariant& b) {
    if (a.isValid() != b.isValid()) return false;
    if (!a.isValid()) return true;
    // QVariant's == converts between numeric types, so an int 1 would equal a double 1.0 without
    // this.
    if (a.metaType() != b.metaType()) return false;
    return a == b;
}

}  // namespace

void ShownRow::Take(Table& table, bool found) {
    mTaken = true;
    mFound = found;
    mValues = found ? valuesOf(table) : QVariantList{};
}

void ShownRow::Check(Table& table, bool found) const {
    if (!mTaken) return;
    const QString file = QFileInfo(table.TableName()).fileName();
    if (mFound && !found)
        throw AppError(u"テーブル %1 のレコードまたはキーが削除されています。"_s.arg(file));
    if (!mFound && found) throw RowChanged(file);
    // No row then and none now counts as unchanged.
    if (!found) return;
    const QVariantList now = valuesOf(table);
    // Differing field counts skip the loop, which keeps mValues[i] within bounds.
    bool unchanged = now.size() == mValues.size();
    for (qsizetype i = 0; unchanged && i < now.size(); ++i) unchanged = same(now[i], mValues[i]);
    if (!unchanged) throw RowChanged(file);
}

}  // namespace qe::db
