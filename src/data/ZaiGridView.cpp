/*
 * Bounds-checked lookups, so readers may ask for rows or columns the grid lacks.
 */
#include "data/ZaiGridView.h"

namespace qe {

QString ZaiGridView::cell(size_t row, int col) const {
    return row < rows.size() ? rows[row].value(col) : QString();
}

int ZaiGridView::width(int col) const {
    return col >= 0 && size_t(col) < widths.size() ? widths[size_t(col)] : 0;
}

}  // namespace qe
