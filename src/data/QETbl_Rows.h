// Cursor helpers shared by the data module's tree and copy routines: the rows of one estimate
// or one construction item in primary-key order. The tables are held with db::TableScope.
#pragma once
#include <QString>

#include "db/Table.h"
#include "db/TableScope.h"

namespace qe::rows {

using namespace Qt::Literals::StringLiterals;

inline QString misOf(db::Table& t) {
    return t.FieldByName(u"fMisNo"_s).AsString();
}
inline int kouOf(db::Table& t) {
    return t.FieldByName(u"fKouNo"_s).AsInteger();
}
inline int gyoOf(db::Table& t) {
    return t.FieldByName(u"fGyoNo"_s).AsInteger();
}

// The cursor stands on a row of estimate mis (and of item kouNo).
inline bool onEstimate(db::Table& t, const QString& mis) {
    return !t.Eof() && misOf(t) == mis;
}
inline bool onItem(db::Table& t, const QString& mis, int kouNo) {
    return onEstimate(t, mis) && kouOf(t) == kouNo;
}

// Moves to the first row of the estimate on a primary-index cursor; false when there is none.
inline bool firstOfEstimate(db::Table& t, const QString& mis) {
    t.FindNearest({mis});
    return onEstimate(t, mis);
}
// Restricts a primary-index cursor to the rows of one item (a range: an index seek, where a
// search for the nearest key would read the table) and moves to the first; false when there
// is none. endItem lifts the range again before the cursor is used for other rows.
inline bool firstOfItem(db::Table& t, const QString& mis, int kouNo) {
    t.SetRange({mis, kouNo}, {mis, kouNo});
    return !t.Eof();
}
inline void endItem(db::Table& t) {
    if (t.HasRange()) t.CancelRange();
}

}  // namespace qe::rows
