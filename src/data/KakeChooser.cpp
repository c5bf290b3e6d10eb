#include "data/KakeChooser.h"

#include "platform/Choosers.h"

namespace qe {

KakeChoice ChooseKake(const KakeRequest& request) {
    const auto& f = choosers().kake;
    return f ? f(request) : KakeChoice{};
}

}  // namespace qe
