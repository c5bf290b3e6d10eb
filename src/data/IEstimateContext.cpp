#include "data/IEstimateContext.h"

#include "db/Table.h"

namespace qe {
namespace {
IEstimateContext* gCurrent = nullptr;
}

IEstimateContext* CurrentEstimate() {
    return gCurrent;
}
void SetCurrentEstimate(IEstimateContext* context) {
    gCurrent = context;
}

void IEstimateContext::RefreshHeader() {
    if (TblKen().State() == db::DataSetState::Browse) TblKen().Refresh();
}

}  // namespace qe
