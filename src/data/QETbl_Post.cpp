// What the data module does after a line of the estimate window was posted, and the one order
// in which an item is recomputed (formula lines, subtotal and tax rows, item totals up to the
// header), shared by the post, the bulk changes and the full recalculation.
#include <cstdint>
#include <optional>
#include <vector>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "data/QETbl_Delta.h"

namespace qe {

void TFrmDbm::RecomputeItem(const QString& tMisNo, int tKouNo, const RecomputeOptions& options) {
    std::optional<ItemDelta> delta;
    // A posted line that no formula line can sum, before or after, leaves them as they are.
    bool formulas = true;
    if (options.propagate && options.before && tKouNo != 0) {
        delta.emplace(DbPrv, tMisNo, tKouNo, options.rowsMoved);
        const LineShare after = delta->shareAt(options.fromRow);
        delta->note(options.fromRow, *options.before, after);
        formulas = options.before->formulaInput || after.formulaInput || !delta->exact();
    } else if (!options.propagate && options.lineSums) {
        // The walk changed lines it noted nowhere: the ranges are summed again (rows moved).
        delta.emplace(DbPrv, tMisNo, tKouNo, true);
    }
    {
        const ItemDelta::Scope noted(mItemDelta, delta ? &*delta : nullptr);
        if (formulas) KeiSikiPageCalc(tMisNo, tKouNo, options.fromRow, options.saiSW);
        SyoukeiPageCalc(tMisNo, tKouNo, options.fromRow, options.relabel);
    }
    if (options.propagate) {
        kouKinCalc(tMisNo, tKouNo, delta ? &*delta : nullptr);
    } else if (options.lineSums && delta->exact()) {
        LineSums sums = *options.lineSums;
        for (size_t i = 0; i < sums.kin.size(); ++i) sums.kin[i] += delta->kin()[i];
        writeItemSums(tMisNo, tKouNo, sums);
    } else {
        SumItemLines(tMisNo, tKouNo);
    }
}

TFrmDbm::LinePostResult TFrmDbm::AfterLinePost(const LinePost& post) {
    LinePostResult result;
    const QString& mis = post.misNo;
    const int kouNo = post.kouNo;
    int r = post.gyoNo;
    if (r == 0) {
        // A new line is posted as row 0: the rows from its place on move down one, and the
        // ranges with them.
        const db::TableScope held(TblMei, {});
        TblMei.SetRange({mis, kouNo}, {mis, kouNo});
        // A start row of 0 means after the last line (the new one counts already).
        const int ins = post.insGyoNo > 0 ? post.insGyoNo : TblMei.RecordCount();
        SyouGyoNoAdd(mis, kouNo, ins, 1);
        // One keyed write moves every row below, however long the item.
        TblMei.SetRange({mis, kouNo, ins}, {mis, kouNo, int(INT16_MAX)});
        TblMei.AddToRange(u"fGyoNo"_s, 1);
        TblMei.SetRange({mis, kouNo}, {mis, kouNo});
        db::Field& gyo = TblMei.FieldByName(u"fGyoNo"_s);
        if (!TblMei.Eof() && gyo.AsInteger() == 0) {
            TblMei.Edit();
            gyo.SetAsInteger(ins);
            TblMei.Post();
        }
        r = ins;
    }
    result.row = r;

    if (post.takeOver) {
        // The lines and child items of the old link move to the new item number.
        const int from = post.takeOverFrom, to = post.takeOverTo;
        const db::TableScope lines(TblMei, {});
        if (TblMei.FindKey({mis, to, 1})) {
            const db::TableScope ken(TblKen, {});
            TblKen.FindKey({mis});
            KouMeiDelete(to);
        }
        std::vector<int> rowsOfOld;
        TblMei.SetRange({mis, from}, {mis, from});
        for (TblMei.First(); !TblMei.Eof(); TblMei.Next())
            rowsOfOld.push_back(TblMei.FieldByName(u"fGyoNo"_s).AsInteger());
        TblMei.CancelRange();
        for (int g : rowsOfOld)
            if (TblMei.FindKey({mis, from, g})) {
                TblMei.Edit();
                TblMei.FieldByName(u"fKouNo"_s).SetAsInteger(to);
                TblMei.Post();
            }
        const db::TableScope kbn(TblKbn, {});
        std::vector<int> children;
        TblKbn.SetRange({mis}, {mis});
        for (TblKbn.First(); !TblKbn.Eof(); TblKbn.Next())
            if (TblKbn.FieldByName(u"fOKouNo"_s).AsInteger() == from)
                children.push_back(TblKbn.FieldByName(u"fKouNo"_s).AsInteger());
        TblKbn.CancelRange();
        for (int c : children)
            if (TblKbn.FindKey({mis, c})) {
                TblKbn.Edit();
                TblKbn.FieldByName(u"fOKouNo"_s).SetAsInteger(to);
                TblKbn.Post();
            }
        result.treeChanged = true;
    }

    // A name or a remark moves no amount: the sums stay as they are.
    if (post.amountsChanged) {
        // The item's totals move by what changed, unless the item's lines moved elsewhere.
        const LineShare* before = post.before && !post.takeOver ? &*post.before : nullptr;
        // The ranges moved with the rows (SyouGyoNoAdd): each still covers the lines it did,
        // and a new line only adds to those it falls in.
        RecomputeItem(mis, kouNo, {r, 0, false, true, before, false});
    }

    if (const int code = LinkCode(post.hinCD)) {
        const QString kouRen = SettingsField(u"fKouRen"_s).toString().trimmed();
        if (kouRen != u"2"_s) {
            // The linked item starts with a heading named like its link line.
            const db::TableScope lines(TblMei, {});
            if (TblMei.FindKey({mis, code, 1})) {
                if (kouRen == u"0"_s &&
                    TblMei.FieldByName(u"fHinCD"_s).AsString().trimmed() == u"91000"_s) {
                    TblMei.Edit();
                    TblMei.FieldByName(u"fMei"_s).SetAsString(post.mei);
                    TblMei.Post();
                }
            } else {
                TblMei.Append();
                TblMei.FieldByName(u"fMisNo"_s).SetAsString(mis);
                TblMei.FieldByName(u"fKouNo"_s).SetAsInteger(code);
                TblMei.FieldByName(u"fGyoNo"_s).SetAsInteger(1);
                TblMei.FieldByName(u"fHinCD"_s).SetAsString(u"91000"_s);
                TblMei.FieldByName(u"fMei"_s).SetAsString(post.mei);
                for (const QString& n : {u"fMSu"_s, u"fGSu"_s, u"fMTan"_s, u"fMGen"_s, u"fKin"_s})
                    TblMei.FieldByName(n).SetAsString(u"0"_s);
                TblMei.FieldByName(u"fGyoKu"_s).SetAsInteger(kGyoKouMei);
                const QVariant hik = SettingsField(u"fHikCD"_s);
                TblMei.FieldByName(u"fHikCD"_s).SetAsInteger(hik.isValid() ? hik.toInt() : 0);
                for (int i = 0; i < TblMei.FieldCount(); ++i) {
                    db::Field& f = TblMei.Fields(i);
                    const auto type = f.DataType();
                    if (f.IsNull() &&
                        (type == db::FieldType::Short || type == db::FieldType::LongInt ||
                         type == db::FieldType::Number || type == db::FieldType::Money))
                        f.SetAsInteger(0);
                }
                TblMei.Post();
            }
            result.headingRow = true;
        }
    }
    return result;
}

}  // namespace qe
