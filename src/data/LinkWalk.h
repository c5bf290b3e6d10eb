// The walk up the link lines above a construction item, as the material summary counts it,
// over lookups that the caller provides (the engine's cursors, or rows read once).
#pragma once
#include <QSet>
#include <functional>
#include <optional>
#include <utility>

namespace qe {

// From item kouNo up through the parents, each item's link line multiplies msu and gsu by
// its quantity and cost quantity, until the estimate, an item that is missing, or (with
// chosen) an item whose parent is not chosen. parentOf: the item's parent, none when the item
// is missing; linkOf(item, parent): the quantities of the item's link line (the one in the
// parent item where a damaged file has several), none without one. A cycle ends the walk.
void WalkLinkQuantities(
    int kouNo, const QSet<int>* chosen, const std::function<std::optional<int>(int item)>& parentOf,
    const std::function<std::optional<std::pair<double, double>>(int item, int parent)>& linkOf,
    double& msu, double& gsu);

}  // namespace qe
