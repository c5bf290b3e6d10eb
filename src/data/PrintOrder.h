// The construction items an export or report walks: those in use (fFLG 1) in print order,
// renumbered depth-first from the root when the settings ask for it (fJyun "0"), else in the
// order of their parents.
#pragma once
#include <QString>
#include <vector>

namespace qe {

class TFrmDbm;

struct ItemInUse {
    int kouNo = 0;
    int pNo = 0;  // fPNo: the chosen print heading, 0 for none
};

// Needs the estimate's header row current in TblKen. Leaves TblKbn on the order's index and
// ranged on the estimate: the caller holds the table (db::TableScope).
std::vector<ItemInUse> ItemsInPrintOrder(TFrmDbm& dbm, const QString& misNo);

}  // namespace qe
