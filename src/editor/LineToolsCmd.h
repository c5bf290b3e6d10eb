// The estimate window's tools that compute one value into the current line: the write-back of
// a computed price, the miscellaneous-material rate, and the calculator on the current cell.
#pragma once

class TFrmMis;

namespace qe {

// Puts the current line into edit state and writes value into the grid's current column; a
// unit price also sets the tax-inclusive price (tax rounding, tax rate). A value that does not
// fit the field is refused with the range message and the field keeps its value.
void WriteBackRetKin(TFrmMis& window, double retKin);

// 雑材率１ (which 1) or 雑材率２ (2): the per-cent share of the material amounts of the other
// lines of the shown item, written into the current column.
void RunZatu(TFrmMis& window, int which);

}  // namespace qe
