// The automatic master: a posted item line written back into the item master (M10HINMEI.DB),
// so that the next estimate finds the item as it was last priced.
#pragma once

namespace qe {

class TFrmDbm;
namespace db {
class Table;
}

// Writes the item line that line stands on (in insert or edit state, its fields complete) into
// the item master of dbm; header is the estimate's header (its fTRitsu decides whether the
// prices go in). Lines that are no item of the master's own price list, or whose class is
// unknown, are left alone. True when the master row was written.
bool RegisterLineInMaster(TFrmDbm& dbm, db::Table& line, db::Table& header);

}  // namespace qe
