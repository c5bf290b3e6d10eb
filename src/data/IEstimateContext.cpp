/*
 * Refreshes the estimate's header cursor only in Browse state, leaving pending edits alone.
 */
#include "data/IEstimateContext.h"

#include "db/Table.h"

namespace qe {
void IEstimateContext::RefreshHeader() {
    if (TblKen().State() == db::DataSetState::Browse) TblKen().Refresh();
}

}  // namespace qe
