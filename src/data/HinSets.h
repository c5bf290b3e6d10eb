// Keeping the set rows of the item master right when items are deleted or re-keyed: the one
// item delete of the item screen and its tools, and the move of set rows to another code.
// The routines work through the data module's set cursor (TblSet), held with a table scope.
#pragma once
#include <QString>

namespace qe {

class TFrmDbm;
namespace db {
class Table;
}

// Deletes the current row of items (any cursor on the item table that carries no item rules)
// and keeps the sets right by the flag the row had: a set ("1") loses its rows
// (TFrmDbm::SetHinDel), a child ("2") leaves every set it was in (TFrmDbm::KoHinDel).
void HinDelKeepSets(TFrmDbm& dbm, db::Table& items);
// The same for an item already deleted, by its code and flag.
void KeepSetsAfterHinDel(TFrmDbm& dbm, int code, const QString& flag);
// The set rows of code `from` take code `to`: the set's own rows (fCD, foCD) or, on the child
// side, the rows naming the child (fHinCD, foHinCD). Nothing when from equals to.
void MoveSetRows(TFrmDbm& dbm, int from, int to, bool childSide);

}  // namespace qe
