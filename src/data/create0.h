// The work-table builder: the twelve work tables it (re)creates in the work folder, in its
// order. The tables themselves are made through the table store.
#pragma once
#include <vector>

#include "db/TableDef.h"

namespace qe {

// Headers, header copy buffer, lines, line copy buffer, construction items, item copy buffer,
// memo pages, grid layouts, save history, print copy, report names, expense-code pairs.
const std::vector<db::TableDef>& CreateData0Layouts();

}  // namespace qe
