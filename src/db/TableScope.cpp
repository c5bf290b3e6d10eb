#include "db/TableScope.h"

namespace qe::db {

TableScope::TableScope(Table& table) : mTable(table), mPlace(table.place()) {
    mTable.Open();
}

TableScope::TableScope(Table& table, const QString& index) : TableScope(table) {
    if (mTable.HasRange()) mTable.CancelRange();
    mTable.SetFiltered(false);
    mTable.SetIndexName(index);
}

TableScope::~TableScope() {
    try {
        mTable.putBack(mPlace);
    } catch (...) {
        // Nothing may leave a destructor. A table that cannot be put back where it stood is
        // closed, so that its next user opens it afresh instead of reading a half-kept state.
        try {
            mTable.Close();
            if (!mPlace.open) mTable.SetIndexName(mPlace.index);
        } catch (...) {
        }
    }
}

QuietControls::~QuietControls() {
    if (!mOn) return;
    try {
        mTable.EnableControls();
    } catch (...) {
    }
}

}  // namespace qe::db
