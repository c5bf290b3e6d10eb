// Holding a table for a piece of work. The scope opens the table when it is closed and, when
// given an index, puts it on that index without range or filter; whatever the work then does
// to it, every way out of the scope puts back what it found: a closed table is closed again,
// an open one is back on its index, range, filter and row (the next row when that one is
// gone). A pending edit that the work left is cancelled; the holder's own edit is kept.
//
//   db::TableScope mei(TblMei, {});            // primary index, every row
//   mei->SetRange({misNo, kouNo}, {misNo, kouNo});
//   for (; !mei->Eof(); mei->Next()) ...
#pragma once
#include <QString>

#include "db/Table.h"

namespace qe::db {

class TableScope {
  public:
    explicit TableScope(Table& table);
    TableScope(Table& table, const QString& index);
    ~TableScope();  // never throws: an exception while unwinding would end the program
    TableScope(const TableScope&) = delete;
    TableScope& operator=(const TableScope&) = delete;

    Table& operator*() const { return mTable; }
    Table* operator->() const { return &mTable; }

  private:
    Table& mTable;
    Table::Place mPlace;
};

// Keeps the controls bound to a table quiet for a piece of work of many rows; every way out
// lets them show the table again. `on` false holds nothing.
class QuietControls {
  public:
    explicit QuietControls(Table& table, bool on = true) : mTable(table), mOn(on) {
        if (mOn) mTable.DisableControls();
    }
    // Never throws: a control that fails to show the table again must not end the program
    // while an error unwinds; the table is enabled before the controls are told.
    ~QuietControls();
    QuietControls(const QuietControls&) = delete;
    QuietControls& operator=(const QuietControls&) = delete;

  private:
    Table& mTable;
    bool mOn;
};

}  // namespace qe::db
