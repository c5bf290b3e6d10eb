// The rules that keep a set's rows numbered 1, 2, 3 ... and its children flagged as rows are
// posted and deleted one by one.
#pragma once

namespace qe {
class TFrmDbm;
namespace db {
class Table;
}
}  // namespace qe

namespace qe::masters {

// Renumbers the rows of a set numbered `from` and above by `by` (+1 or -1), walking so that
// no two rows ever share a number.
void ShiftSetRows(TFrmDbm& dbm, int set, int from, int by);

// A child no set row names any more loses its flag; the posted row's child (0 for none) gets
// "2". items is a cursor on the item table; true when a flag may have changed, so that views
// of the items read them again.
bool FollowChildFlags(TFrmDbm& dbm, db::Table& items, int oldChild, int newChild);

}  // namespace qe::masters
