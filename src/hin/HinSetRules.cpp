/*
 * Keeps the row numbers of a set in M9HINSET.DB and the fSetFlg marks of its children in step
 * while rows change. FollowChildFlags judges the old child by the rows stored at that moment, so
 * the row's change or deletion has to be posted before the call.
 */
#include "hin/HinSetRules.h"

#include <algorithm>
#include <vector>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

void ShiftSetRows(TFrmDbm& dbm, int set, int from, int by) {
    db::Table rows(dbm.DbHin, u"M9HINSET.DB"_s);
    rows.Open();
    rows.SetRange({set}, {set});
    // Collected first, since posting a new fGyo moves the row within the key order this loop
    // walks.
    std::vector<int> numbers;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const int g = rows.FieldByName(u"fGyo"_s).AsInteger();
        if (g >= from) numbers.push_back(g);
    }
    // Rows 3, 4, 5 shifted by +1 go 5 to 6, 4 to 5, 3 to 4, each into a number just freed; for -1
    // the ascending order does the same, provided from - 1 is free.
    if (by > 0) std::reverse(numbers.begin(), numbers.end());
    for (int g : numbers) {
        if (!rows.FindKey({set, g})) continue;
        rows.Edit();
        rows.FieldByName(u"fGyo"_s).SetAsInteger(g + by);
        rows.Post();
    }
}

bool FollowChildFlags(TFrmDbm& dbm, db::Table& items, int oldChild, int newChild) {
    auto setFlag = [&](int code, const QString& flag) {
        if (!items.FindKey({code})) return;
        if (items.FieldByName(u"fSetFlg"_s).AsString() == flag) return;
        items.Edit();
        items.FieldByName(u"fSetFlg"_s).SetAsString(flag);
        items.Post();
    };
    if (!items.Active()) items.Open();
    bool changed = false;
    if (oldChild != 0 && oldChild != newChild) {
        db::Table uses(dbm.DbHin, u"M9HINSET.DB"_s);
        uses.Open();
        uses.SetIndexName(u"fHinCD"_s);
        if (!uses.FindKey({oldChild})) {
            setFlag(oldChild, QString());
            changed = true;
        }
    }
    if (newChild != 0) {
        setFlag(newChild, u"2"_s);
        changed = true;
    }
    return changed;
}

}  // namespace qe::masters
