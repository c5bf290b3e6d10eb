// What the data module does after a line of the estimate window was posted, and the one order
// in which an item is recomputed (formula lines, subtotal and tax rows, item totals up to the
// header), shared by the post, the bulk changes and the full recalculation.
#include <QSet>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "data/AutoMaster.h"
#include "data/CalcFields.h"
#include "data/EstimateRows.h"
#include "data/QETbl.h"
#include "data/QETbl_Delta.h"

namespace qe {

namespace {

// Fields that no calculation reads: names, remarks, pictures, links, dates.
bool isTextOnlyField(const QString& name) {
    static const QSet<QString> names = {u"fMei"_s,    u"fBikou"_s, u"fBikou2"_s, u"fURL"_s,
                                        u"fImage"_s,  u"fDate"_s,  u"fKaMei0"_s, u"fKaMei"_s,
                                        u"fHinban"_s, u"fHatCD"_s};
    return names.contains(name);
}

// The line about to be posted differs from its stored row in such fields only.
bool onlyTextsDiffer(db::Table& line, db::Table& stored) {
    if (line.FieldCount() != stored.FieldCount()) return false;
    for (int i = 0; i < line.FieldCount(); ++i) {
        const db::Field& a = line.Fields(i);
        if (isTextOnlyField(a.FieldName())) continue;
        const db::Field& b = stored.Fields(i);
        if (a.IsNull() != b.IsNull() || a.AsString() != b.AsString()) return false;
    }
    return true;
}

}  // namespace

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
        // The walk's sums stand as they are when neither pass runs.
        if (!options.formulaRows && !options.rangeRows) {
            writeItemSums(tMisNo, tKouNo, *options.lineSums);
            return;
        }
        // The walk changed lines it noted nowhere: the ranges are summed again (rows moved),
        // from the walk's own lines where it gives them.
        delta.emplace(DbPrv, tMisNo, tKouNo, true);
        delta->setLineRanges(options.lineRanges);
    }
    {
        const ItemDelta::Scope noted(mItemDelta, delta ? &*delta : nullptr);
        if (formulas && options.formulaRows)
            KeiSikiPageCalc(tMisNo, tKouNo, options.fromRow, options.saiSW, options.header);
        if (options.rangeRows)
            SyoukeiPageCalc(tMisNo, tKouNo, options.fromRow, options.relabel, options.header);
    }
    if (options.propagate) {
        kouKinCalc(tMisNo, tKouNo, delta ? &*delta : nullptr, options.header);
    } else if (options.lineSums && delta->exact()) {
        LineSums sums = *options.lineSums;
        for (size_t i = 0; i < sums.kin.size(); ++i) sums.kin[i] += delta->kin()[i];
        writeItemSums(tMisNo, tKouNo, sums);
    } else {
        SumItemLines(tMisNo, tKouNo);
    }
}

TFrmDbm::LinePostResult TFrmDbm::AfterLinePost(const LinePost& post) {
    return afterLinePost(post, nullptr);
}

TFrmDbm::LinePostResult TFrmDbm::afterLinePost(const LinePost& post, db::Table* header) {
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
        RecomputeOptions options{r, 0, false, true, before, false};
        options.header = header;
        RecomputeItem(mis, kouNo, options);
    }

    if (const int code = LinkCode(post.hinCD)) {
        const QString kouRen = SettingsField(u"fKouRen"_s).toString().trimmed();
        if (kouRen != u"2"_s) {
            // The linked item starts with a heading named like its link line.
            const db::TableScope lines(TblMei, {});
            if (TblMei.FindKey({mis, code, 1})) {
                if (kouRen == u"0"_s && TblMei.FieldByName(u"fHinCD"_s).AsString().trimmed() ==
                                            QString::number(kHeadingCode)) {
                    TblMei.Edit();
                    TblMei.FieldByName(u"fMei"_s).SetAsString(post.mei);
                    TblMei.Post();
                }
            } else {
                TblMei.Append();
                TblMei.FieldByName(u"fMisNo"_s).SetAsString(mis);
                TblMei.FieldByName(u"fKouNo"_s).SetAsInteger(code);
                TblMei.FieldByName(u"fGyoNo"_s).SetAsInteger(1);
                TblMei.FieldByName(u"fHinCD"_s).SetAsString(QString::number(kHeadingCode));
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

void TFrmDbm::CompleteLineForPost(db::Table& line, const QString& misNo, int kouNo) {
    line.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
    line.FieldByName(u"fMisNo"_s).SetAsString(misNo);
    ZeroNumericNulls(line);
    for (const QString& name :
         {u"fMSu"_s, u"fGSu"_s, u"fMTan"_s, u"fMGen"_s, u"fKin"_s, u"fGen"_s}) {
        db::Field& f = line.FieldByName(name);
        if (f.IsNull()) f.SetAsInteger(0);
    }
    line.FieldByName(u"fSHin"_s).SetAsInteger(LineCodeNumber(line.FieldByName(u"fHinCD"_s).AsString()));
}

TFrmDbm::LinePosting::LinePosting(TFrmDbm& dbm, db::Table& line, db::Table& header,
                                  LinePostInput input)
    : mDbm(dbm), mLine(line), mHeader(header), mIn(std::move(input)) {
    db::Table& t = mLine;
    mCode = LineCodeNumber(t.FieldByName(u"fHinCD"_s).AsString());
    // The price rules stay detached only while the line is completed; the guard puts them
    // back on every way out.
    db::HandlerGuard<std::function<void(db::Field&)>> tanGuard(
        t.FieldByName(u"fMTan"_s).OnValidate);
    db::HandlerGuard<std::function<void(db::Field&)>> genGuard(
        t.FieldByName(u"fMGen"_s).OnValidate);
    mTx = std::make_unique<db::Transaction>(dbm.DbPrv);
    const QString& mis = mIn.misNo;
    const int kouNo = mIn.kouNo;
    CompleteLineForPost(t, mis, kouNo);

    // What the line added to its item's totals before: the post moves them by the change.
    if (t.State() == db::DataSetState::Insert) mBefore = LineShare{};
    if (t.State() == db::DataSetState::Edit) {
        db::Table& stored = dbm.TblMei;
        db::TableScope hold(stored, {});
        const int gyo = t.FieldByName(u"fGyoNo"_s).AsInteger();
        if (stored.FindKey({mis, kouNo, gyo})) {
            mOld = LineCodeNumber(stored.FieldByName(u"fHinCD"_s).AsString());
            mTextOnly = onlyTextsDiffer(t, stored);
            if (!mTextOnly) mBefore = dbm.LineShareOf(mis, kouNo, gyo);
        }
    }
    if (mOld != mCode) {
        const bool takeOver =
            mIn.takeOver.value_or(false) && mIn.takeOverFrom == mOld && mIn.takeOverTo == mCode;
        mTreeChanged = dbm.LinkRowsFollowCode(mis, kouNo, mOld, mCode, takeOver);
    }
    if (mIn.autoMaster) mMasterChanged = RegisterLineInMaster(dbm, t, header);
}

TFrmDbm::LinePosting::~LinePosting() = default;

bool TFrmDbm::LinkRowsFollowCode(const QString& mis, int kouNo, int old, int code, bool takeOver) {
    db::Table& kbn = TblKbn;
    db::TableScope hold(kbn, {});
    if (takeOver && IsLinkNumber(old)) {
        if (kbn.FindKey({mis, code})) kbn.Delete();
        if (kbn.FindKey({mis, old})) {
            kbn.Edit();
            kbn.FieldByName(u"fKouNo"_s).SetAsInteger(code);
            kbn.Post();
        }
        return true;
    }
    bool detached = false, existed = false;
    if (IsLinkNumber(old) && kbn.FindKey({mis, old})) {
        kbn.Edit();
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(0);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(1000);
        kbn.Post();
        detached = true;
    }
    if (IsLinkNumber(code)) {
        existed = kbn.FindKey({mis, code});
        if (existed) {
            kbn.Edit();
        } else {
            kbn.Append();
            kbn.FieldByName(u"fMisNo"_s).SetAsString(mis);
            kbn.FieldByName(u"fKouNo"_s).SetAsInteger(code);
        }
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(kouNo);
        if (!existed) {
            for (int i = 0; i < kbn.FieldCount(); ++i) {
                db::Field& f = kbn.Fields(i);
                if (f.IsNull() && f.DataType() != db::FieldType::Alpha &&
                    f.DataType() != db::FieldType::Logical)
                    f.SetAsInteger(0);
            }
        }
        kbn.Post();
    }
    if (existed || detached) {
        kbn.SetIndexName(u"KbnIX2"_s);
        if (existed)
            SetKouFlg(mis, code, 1);
        else
            SetKouFlg(mis, old, 0);
        kbn.SetIndexName({});
    }
    return detached;
}

TFrmDbm::LinePostOutcome TFrmDbm::LinePosting::Finish() {
    LinePostOutcome out;
    out.treeChanged = mTreeChanged;
    out.masterChanged = mMasterChanged;
    const QString codeText = mLine.FieldByName(u"fHinCD"_s).AsString().trimmed();
    if (!codeText.isEmpty()) {
        LinePost post;
        post.misNo = mIn.misNo;
        post.kouNo = mIn.kouNo;
        post.gyoNo = mLine.FieldByName(u"fGyoNo"_s).AsInteger();
        post.insGyoNo = mIn.insGyoNo;
        post.hinCD = codeText;
        post.mei = mLine.FieldByName(u"fMei"_s).AsString();
        post.amountsChanged = !mTextOnly;
        post.before = std::exchange(mBefore, std::nullopt);
        if (mOld != mCode && mIn.takeOver && mIn.takeOverFrom == mOld && mIn.takeOverTo == mCode) {
            post.takeOver = *mIn.takeOver;
            post.takeOverFrom = mOld;
            post.takeOverTo = mCode;
            out.takeOverUsed = true;
        }
        const LinePostResult done = mDbm.afterLinePost(post, &mHeader);
        out.row = done.row;
        out.treeChanged = out.treeChanged || done.treeChanged;
        out.headerChanged = post.amountsChanged;
        if (IsLinkNumber(LineCodeNumber(codeText))) {
            out.linkPosted = true;
            out.headingRow = done.headingRow;
        }
    }
    mTx->Commit();
    mTx.reset();
    return out;
}

}  // namespace qe
