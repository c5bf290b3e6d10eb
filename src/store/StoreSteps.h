// The store's seam (platform/Choosers.h tells how the seams go): the steps of the file store
// that tests interrupt. Every member starts empty and does nothing then; resetChoosers()
// empties them.
#pragma once
#include <functional>

#include "platform/Choosers.h"

namespace qe {

struct EstimateBlock;

struct StoreSteps {
    // Runs between opening a save's work file and locking it (tests pin two saves' order).
    std::function<void()> workFileOpened;
    // Runs after the estimate-file reader has stored each block (tests change the file there).
    std::function<void(const EstimateBlock& block)> readerStep;
};

inline StoreSteps& storeSteps() {
    return SeamOf<StoreSteps>();
}

}  // namespace qe
