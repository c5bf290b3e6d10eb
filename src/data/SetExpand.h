// Set items into lines: a set's children read from the set rows and the item master, and
// written as lines of an item in place of the line that took the set's code.
#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "platform/Currency.h"

namespace qe {

class TFrmDbm;
namespace db {
class Table;
}

struct SetChild {
    int code = 0;
    Currency per;  // quantity of the child per set
};

// The children of set setCode that the item master holds, with their quantity per set (the
// master's standard quantity where the set row says so). A set without any, or a count of
// sets or a child's quantity that no line can hold, is refused with its message (label: the
// caption of a column by field name) and SilentAbort.
std::vector<SetChild> ReadSetChildren(TFrmDbm& dbm, int setCode, double setCount,
                                      const std::function<QString(const QString&)>& label);

struct SetExpansion {
    QString misNo;
    int kouNo = 0;
    bool replace = false;     // the first child replaces row `row`; else all are appended
    int row = 0;              // the first child's row
    int from = 0, shift = 0;  // the rows from `from` move down by `shift`, with their ranges
    Currency count;           // the number of sets
    int hasu = 0;             // the estimate's unit-price rounding (fHasu)
    std::function<QString(const QString&)> label;
    // Called before each child's code is set, with the row it will take.
    std::function<void(int row)> beforeChild;
};

// Writes the children as lines through the line cursor, whose field rules fill each line from
// the item master as its code is set: a quantity of count × per rounded as quantities, or for
// a lump sum ("式") a quantity of 1 and the prices scaled. All in one transaction; a price that
// no line can hold refuses the whole expansion with its message. Returns the row after the
// last child.
int WriteSetChildren(TFrmDbm& dbm, db::Table& line, const SetExpansion& e,
                     const std::vector<SetChild>& children);

}  // namespace qe
