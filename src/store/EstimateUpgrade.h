// The data work of opening an estimate file, below any window: the step-by-step upgrade of an
// estimate read from an older format and its two header rules. Every reader of an estimate
// format hands its result to the same steps.
#pragma once
#include <QString>

namespace qe {

namespace db {
class Table;
}

// Brings the estimate under key in the data module's work tables up to date from the format
// version its reader returned (900 the current one): the amount rounding of versions 100 to 109,
// the settings, item parents and creation date of versions below 600, the labour-factor totals
// below 500 and 700, the unit prices below 703, the calendar kind and print colours below 800;
// a missing creation date becomes the edit date. The estimate must have its header row and its
// construction item 0. Leaves the data module's header table on the estimate's row.
void UpgradeEstimate(const QString& key, int version);

// fCrDate := the date of fYY1, fMM1, fDD1 when that is a valid date; the header must be in edit
// state.
void SetCreateDate(db::Table& header);
// Derives the calendar kind fRekiKu of the header's second date from the era table; true when
// it changed (and posted) the header.
bool SetRekiKubun(db::Table& header);

}  // namespace qe
