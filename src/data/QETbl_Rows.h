// Cursor helpers shared by the data module's tree and copy routines: the rows of one estimate
// or one construction item in primary-key order, and tables closed again on every way out.
#pragma once
#include <QString>
#include <initializer_list>
#include <vector>

#include "db/Table.h"

namespace qe::rows {

using namespace Qt::Literals::StringLiterals;

// Opens the table when closed and puts it on its primary index without range or filter.
inline void usePrimary(db::Table& t) {
    t.Open();
    if (t.State() != db::DataSetState::Browse) t.Cancel();
    if (t.HasRange()) t.CancelRange();
    if (t.Filtered()) t.SetFiltered(false);
    t.SetIndexName({});
}

inline QString misOf(db::Table& t) {
    return t.FieldByName(u"fMisNo"_s).AsString();
}
inline int kouOf(db::Table& t) {
    return t.FieldByName(u"fKouNo"_s).AsInteger();
}
inline int gyoOf(db::Table& t) {
    return t.FieldByName(u"fGyoNo"_s).AsInteger();
}

// The cursor stands on a row of estimate mis (and of item kouNo).
inline bool onEstimate(db::Table& t, const QString& mis) {
    return !t.Eof() && misOf(t) == mis;
}
inline bool onItem(db::Table& t, const QString& mis, int kouNo) {
    return onEstimate(t, mis) && kouOf(t) == kouNo;
}

// Moves to the first row of the estimate on a primary-index cursor; false when there is none.
inline bool firstOfEstimate(db::Table& t, const QString& mis) {
    t.FindNearest({mis});
    return onEstimate(t, mis);
}
// Restricts a primary-index cursor to the rows of one item (a range: an index seek, where a
// search for the nearest key would read the table) and moves to the first; false when there
// is none. endItem lifts the range again before the cursor is used for other rows.
inline bool firstOfItem(db::Table& t, const QString& mis, int kouNo) {
    t.SetRange({mis, kouNo}, {mis, kouNo});
    return !t.Eof();
}
inline void endItem(db::Table& t) {
    if (t.HasRange()) t.CancelRange();
}

// Closes the tables when the scope ends, whatever way it ends; with ClearIndex they are also
// left on their primary index, as the calculation routines leave the data module's tables.
class CloseOnExit {
  public:
    enum IndexRule { KeepIndex, ClearIndex };
    CloseOnExit(std::initializer_list<db::Table*> tables, IndexRule rule = KeepIndex)
        : mTables(tables), mRule(rule) {}
    ~CloseOnExit() {
        for (db::Table* t : mTables) {
            try {
                if (t->Editing()) t->Cancel();
                t->Close();
                if (mRule == ClearIndex) t->SetIndexName({});
            } catch (...) {  // closing must not hide the error that ended the scope
            }
        }
    }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

  private:
    std::vector<db::Table*> mTables;
    IndexRule mRule;
};

}  // namespace qe::rows
