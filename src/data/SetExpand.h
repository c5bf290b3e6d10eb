// Set items into lines: a set's children read from the set rows and the item master, and
// written as lines of an item in place of the line that took the set's code, each filled from
// the item master like a typed code and posted as a line is posted.
#pragma once
#include <QString>
#include <vector>

#include "data/LineFill.h"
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

// The captions of the line's columns that a refusal names.
struct SetLabels {
    QString quantity;  // fMSu
    QString price;     // fMTan
    QString cost;      // fMGen
};

// A set without any row is refused with its message and SilentAbort, before the number of
// sets is asked.
void RequireSetRows(TFrmDbm& dbm, int setCode);

// The children of set setCode that the item master holds, with their quantity per set (the
// master's standard quantity where the set row says so). A set without any, or a count of
// sets or a child's quantity that no line can hold, is refused with its message and
// SilentAbort.
std::vector<SetChild> ReadSetChildren(TFrmDbm& dbm, int setCode, double setCount,
                                      const SetLabels& labels);

// What the caller passes for an expansion: the number of sets it asked for and the options
// of its line entry.
struct SetRequest {
    QString misNo;
    int kouNo = 0;
    double count = 0;  // the number of sets
    int insGyoNo = 0;  // the row a new line takes (0: after the last)
    SetLabels labels;
    LineFillContext fill;     // how each child is filled (mode, row and edit state are set here)
    bool autoMaster = false;  // the automatic master writes each child into the item master
};

// The expansion planned: the request and where the children go.
struct SetExpansion {
    SetRequest request;
    bool replace = false;     // the first child replaces row `row`; else all are appended
    int row = 0;              // the first child's row
    int from = 0, shift = 0;  // the rows from `from` move down by `shift`, with their ranges
    int hasu = 0;             // the estimate's unit-price rounding (fHasu)
    std::vector<SetChild> children;
};

// The expansion of the set whose code the line (edit or insert state) holds: its children
// and the rows they take. Refusals as ReadSetChildren; nothing has moved yet.
SetExpansion PlanSetExpansion(TFrmDbm& dbm, db::Table& line, db::Table& header,
                              const SetRequest& request);

struct SetOutcome {
    int nextRow = 0;             // the row after the last child
    bool treeChanged = false;    // the replaced line was a link: its item was detached
    bool masterChanged = false;  // the item master took a child
};

// Writes the children as lines through the line cursor (no line in edit or insert state),
// each filled from the item master as its code is set: a quantity of count × per rounded as
// quantities, or for a lump sum ("式") a quantity of 1 and the prices scaled. The cursor's
// insert, cancel and post events and the code's validation stay detached meanwhile. All in
// one transaction; a price that no line can hold refuses the whole expansion with its message.
// kbn is the cursor's construction items, header the estimate's header.
SetOutcome WriteSetChildren(TFrmDbm& dbm, db::Table& line, db::Table& kbn, db::Table& header,
                            const SetExpansion& e);

}  // namespace qe
