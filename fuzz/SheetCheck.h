// What the workbook harnesses ask of every sheet a reader gives: rows and cells in order and
// within the format's limits, no row without a cell, no blank cell kept, each cell found where
// it stands and shown as text without a fault.
#pragma once
#include <cstdlib>

#include "excel/XlsRead.h"

namespace qe::fuzz {

inline void CheckSheet(const xls::ReadSheet& s) {
    int last = -1;
    for (const xls::ReadSheet::Row& r : s.rows) {
        if (r.index <= last || r.index >= 1048576 || r.cells.empty()) std::abort();
        last = r.index;
        int lastCol = -1;
        for (const auto& [col, cell] : r.cells) {
            if (col <= lastCol || col >= 16384 || cell.isBlank()) std::abort();
            lastCol = col;
            (void)cell.asText();
            if (&s.at(r.index, col) != &cell) std::abort();
        }
    }
}

}  // namespace qe::fuzz
