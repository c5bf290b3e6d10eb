// The work-table builder: creates the twelve estimate work tables anew in the work folder, in
// its order. The tables themselves are made through the table store.
#pragma once
#include <vector>

#include "db/TableDef.h"

namespace qe {

namespace db {
class Database;
}

class TFrCreate1 {
  public:
    explicit TFrCreate1(db::Database& workFolder) : mWork(workFolder) {}

    // Headers, header copy buffer, lines, line copy buffer, construction items, item copy
    // buffer, memo pages, grid layouts, save history, print copy, report names, expense-code
    // pairs.
    static const std::vector<db::TableDef>& Layouts();

    // Creates every table of the list, empty; a table that is there is replaced.
    void CreateData0();

  private:
    db::Database& mWork;
};

}  // namespace qe
