#include "data/IEstimateContext.h"

namespace qe {
namespace {
IEstimateContext* gCurrent = nullptr;
}

IEstimateContext* CurrentEstimate() { return gCurrent; }
void SetCurrentEstimate(IEstimateContext* context) { gCurrent = context; }

}  // namespace qe
