// Shorthands for tests: the estimate window the data module (FrmDbm) works for.
#pragma once
#include "data/QETbl.h"

namespace qe {

inline IEstimateContext* CurrentEstimate() {
    return FrmDbm ? FrmDbm->EstimateWindow() : nullptr;
}
inline void SetCurrentEstimate(IEstimateContext* window) {
    if (FrmDbm) FrmDbm->SetEstimateWindow(window);
}

// Makes window the data module's estimate window for the scope.
class CurrentEstimateScope {
  public:
    explicit CurrentEstimateScope(IEstimateContext* window) : mSaved(CurrentEstimate()) {
        SetCurrentEstimate(window);
    }
    ~CurrentEstimateScope() { SetCurrentEstimate(mSaved); }
    CurrentEstimateScope(const CurrentEstimateScope&) = delete;
    CurrentEstimateScope& operator=(const CurrentEstimateScope&) = delete;

  private:
    IEstimateContext* mSaved;
};

}  // namespace qe
