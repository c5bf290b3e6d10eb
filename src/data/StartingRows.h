// Rows a new data folder starts with, so that an office can estimate, print and export before
// it has keyed masters of its own. A row the user has is never changed.
#pragma once

namespace qe {

class TFrmDbm;

inline constexpr int kStartingTaxRate = 10;

// Runs once the tables exist; rows already there are kept. Each table is filled whole or not at
// all, so a start stopped half way is completed by the next; firstRun while the first run is not
// done.
void FillStartingRows(TFrmDbm& dbm, bool firstRun);

}  // namespace qe
