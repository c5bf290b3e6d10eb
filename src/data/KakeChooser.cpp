#include "data/KakeChooser.h"

#include <utility>

namespace qe {
namespace {
IKakeChooser* gChooser = nullptr;
}

IKakeChooser* KakeChooser() {
    return gChooser;
}

IKakeChooser* SetKakeChooser(IKakeChooser* chooser) {
    return std::exchange(gChooser, chooser);
}

KakeChoice ChooseKake(const KakeRequest& request) {
    return gChooser ? gChooser->ChooseKake(request) : KakeChoice{};
}

}  // namespace qe
