// What a dialog showed of a row, so that what it later writes to a shared table is refused, as
// a post would be, when another program changed the row in between: the dialog reads the row
// afresh before it writes, and that read alone would take the other program's change for
// what the user saw.
//
//   mShown.Take(hin, found);             // when the values are shown
//   ...
//   found = hin.FindKey({code});
//   mShown.Check(hin, found);            // RowChanged, or the deleted-row message
//   hin.Edit(); ... hin.Post();
#pragma once
#include <QString>
#include <QVariantList>

namespace qe::db {

class Table;

class ShownRow {
  public:
    // The current row when found, else that there was none.
    void Take(Table& table, bool found);
    void Clear() { mTaken = false; }
    bool Taken() const { return mTaken; }
    // Raises RowChanged when the table's current row (found) is not the one taken, holds
    // other values, or stands where none was shown; AppError when the shown row is gone.
    // Nothing is checked when nothing was taken.
    void Check(Table& table, bool found) const;

  private:
    bool mTaken = false;
    bool mFound = false;
    QVariantList mValues;
};

}  // namespace qe::db
