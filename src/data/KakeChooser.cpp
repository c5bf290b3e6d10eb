/*
 * Passes the labour-factor question to the first callable set, test seam before wired dialog.
 */
#include "data/KakeChooser.h"

namespace qe {

DataWiring& dataWiring() {
    // Built on first call, then shared, so a dialog assigned once stays wired.
    static DataWiring w;
    return w;
}

KakeChoice ChooseKake(const KakeRequest& request) {
    if (const KakeQuestion& f = dataChoosers().kake) return f(request);
    if (const KakeQuestion& f = dataWiring().kake) return f(request);
    return KakeChoice{};
}

}  // namespace qe
