/*
 * Lets an index chosen by the print-order setting do the sorting, then collects one estimate's
 * flagged rows in a single pass.
 */
#include "data/PrintOrder.h"

#include "data/QETbl.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

std::vector<ItemInUse> ItemsInPrintOrder(TFrmDbm& d, const QString& misNo) {
    // An empty or missing setting is not "0", so it takes the else branch without renumbering.
    if (d.SettingsField(u"fJyun"_s).toString() == u"0"_s) {
        int16_t no = 0;
        // Renumbers the estimate TblKen stands on, not misNo, so both must name the same one.
        d.SetKbnIndex(0, no);
        d.TblKbn.SetIndexName(u"KbnIX3"_s);
    } else {
        d.TblKbn.SetIndexName(u"KbnIX2"_s);
    }
    d.TblKbn.SetRange({misNo}, {misNo});
    db::Field& flg = d.TblKbn.FieldByName(u"fFLG"_s);
    db::Field& kouNo = d.TblKbn.FieldByName(u"fKouNo"_s);
    db::Field& pNo = d.TblKbn.FieldByName(u"fPNo"_s);
    std::vector<ItemInUse> items;
    // A row with a null flag is left out; a null fPNo becomes 0.
    for (d.TblKbn.First(); !d.TblKbn.Eof(); d.TblKbn.Next())
        if (!flg.IsNull() && flg.AsInteger() == 1)
            items.push_back({kouNo.AsInteger(), pNo.IsNull() ? 0 : pNo.AsInteger()});
    return items;
}

}  // namespace qe
