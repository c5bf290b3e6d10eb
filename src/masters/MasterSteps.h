// The master screens' seam (platform/Choosers.h tells how the seams go): the steps tests
// interrupt. Every member starts empty and does nothing then; resetChoosers() empties them.
#pragma once
#include <functional>

#include "platform/Choosers.h"

namespace qe {

struct MasterSteps {
    // Runs after a set row's post or delete, before it is committed (tests make it fail).
    std::function<void()> afterSetChange;
};

inline MasterSteps& masterSteps() {
    return SeamOf<MasterSteps>();
}

}  // namespace qe
