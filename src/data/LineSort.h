// Reordering a range of lines of one construction item by item kind, code, unit price and unit
// cost (the line index MeiIX3), optionally folding the lines of one item at one price into one
// line. Works on the data module's line table; the caller holds the bulk-change scope and
// recomputes the item afterwards.
#pragma once
#include <QString>

#include "data/LineRange.h"

namespace qe {

class TFrmDbm;

// True when a subtotal or tax row lies in the range: sorting it would leave its range covering
// other lines, so the sort refuses such a range.
bool RangeHasRangeRows(TFrmDbm& dbm, const QString& misNo, int kouNo, const LineRange& range);

struct SortResult {
    int folded = 0;  // lines deleted by folding
};

// Sorts the lines range.first..range.last of the item. With fold, item lines (code above 999,
// kind below 4) equal in kind, code, unit-price text and unit-cost text are added into the first
// of their group (a lump-sum line "1 式" only takes other lump-sum lines), the subtotal and tax
// ranges after them follow the deletions, and the lines from range.first on are numbered
// without gaps. Without fold the range's lines keep the numbers ending at range.last.
SortResult SortLineRange(TFrmDbm& dbm, const QString& misNo, int kouNo, const LineRange& range,
                         bool fold);

}  // namespace qe
