// The deletion of the zero lines of an item and of the items below it, before the full
// recalculation that ends the command.
#include <set>
#include <vector>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "platform/Msg.h"

namespace qe {

bool TFrmDbm::DeleteZeroLines(const QString& tMisNo, int tKouNo, bool zeroQuantity, bool zeroPrice,
                              std::set<int>& visited) {
    if (!visited.insert(tKouNo).second) return true;  // an item walked once; a circle ends
    db::Table mei(DbPrv, u"M9MEISAI.DB"_s);
    mei.Open();
    const db::Field& hinCD = mei.FieldByName(u"fHinCD"_s);
    const db::Field& gyoKu = mei.FieldByName(u"fGyoKu"_s);
    const db::Field& gyoNo = mei.FieldByName(u"fGyoNo"_s);
    const auto range = [&] { mei.SetRange({tMisNo, tKouNo}, {tMisNo, tKouNo}); };
    range();

    // Rows keep their numbers until the end: the ranges record their pending shifts as the
    // line delete does.
    const int count = mei.RecordCount();
    bool deleted = false;
    mei.First();
    for (int i = 0; i < count && !mei.Eof(); ++i) {
        const int row = gyoNo.AsInteger();
        const int link = LinkCode(hinCD.AsString());
        const int kind = int(GetFieldFloat(gyoKu));
        if (link) {
            mei.CancelRange();
            DeleteZeroLines(tMisNo, link, zeroQuantity, zeroPrice, visited);
            range();
            if (!mei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {tMisNo, tKouNo, row})) {
                Msg::error(u"明細の削除に失敗しました。"_s);
                return false;
            }
            mei.Next();
            continue;
        }
        const bool itemLine = IsItemLineNumber(LineCodeNumber(hinCD.AsString()));
        const bool candidate =
            itemLine && (IsPricedKind(kind) || kind == kGyoTanStr || kind == kGyoNyukin);
        const bool zero =
            candidate && ((zeroQuantity && GetFieldFloat(mei.FieldByName(u"fMSu"_s)) == 0) ||
                          (zeroPrice && GetFieldFloat(mei.FieldByName(u"fMTan"_s)) == 0));
        if (!zero) {
            mei.Next();
            continue;
        }
        SyouGyoNoDel(tMisNo, tKouNo, row);
        mei.Delete();  // on the row that follows; on the one before when it was the last
        deleted = true;
        if (mei.Eof() || gyoNo.AsInteger() < row) break;
    }

    // A subtotal or tax row whose range lost every line goes too, and its removal moves the
    // other ranges as a deleted line does (which may empty another).
    std::set<int> gone;
    for (bool more = true; more;) {
        more = false;
        const db::TableScope held(TblMei4, u"MeiIX4"_s);
        TblMei4.SetRange({tMisNo, tKouNo, kGyoZei}, {tMisNo, tKouNo, kGyoSyoukei});
        std::vector<int> emptied;
        for (; !TblMei4.Eof(); TblMei4.Next()) {
            const int row = TblMei4.FieldByName(u"fGyoNo"_s).AsInteger();
            if (gone.count(row)) continue;
            const int first = RequireInteger(TblMei4.FieldByName(u"fMSu"_s)) +
                              int(GetFieldFloat(TblMei4.FieldByName(u"fMKake1"_s)));
            const int last = RequireInteger(TblMei4.FieldByName(u"fGSu"_s)) +
                             int(GetFieldFloat(TblMei4.FieldByName(u"fMKake2"_s)));
            if (last < first) emptied.push_back(row);
        }
        for (int row : emptied) {
            gone.insert(row);
            SyouGyoNoDel(tMisNo, tKouNo, row);
            more = true;
        }
    }
    for (int row : gone)
        if (mei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {tMisNo, tKouNo, row})) {
            mei.Delete();
            deleted = true;
        }
    SyouGyoNoSet(tMisNo, tKouNo);

    if (deleted) {
        int n = 0;
        for (mei.First(); !mei.Eof(); mei.Next()) {
            ++n;
            if (gyoNo.AsInteger() == n) continue;
            mei.Edit();
            mei.FieldByName(u"fGyoNo"_s).SetAsInteger(n);
            mei.Post();
        }
    }
    mei.CancelRange();
    return true;
}

}  // namespace qe
