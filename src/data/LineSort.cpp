/*
 * Puts the lines of a range into the order of an index by giving them new line numbers.
 * SortLineRange first collects the range's rows as bookmarks with the values that decide folding,
 * then folds equal lines, then numbers the remaining rows through renumber, all inside one
 * transaction. Folding has to come before numbering, since the count of rows left decides the
 * numbers. The caller has to ask RangeHasRangeRows beforehand, because SortLineRange does not look
 * for subtotal or tax rows itself.
 */
#include "data/LineSort.h"

#include <vector>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/TableScope.h"

namespace qe {

namespace {

// One line of the item as the sort sees it, in sort order.
struct SortRow {
    db::Bookmark at;
    int gyoNo = 0;
    bool countable = false;
    bool lump = false;
    int hinsyu = 0, sHin = 0;
    QString mTan, mGen;
    bool deleted = false;
};

bool sameItem(const SortRow& a, const SortRow& b) {
    return a.hinsyu == b.hinsyu && a.sHin == b.sHin && a.mTan == b.mTan && a.mGen == b.mGen;
}

// The 18 amounts of the run from fKin, then the tax-inclusive and list-price amounts.
QStringList summedFields() {
    QStringList names{u"fKin"_s,  u"fGen"_s,   u"fZai"_s,  u"fZGen"_s, u"fRoumu"_s,
                      u"fRGen"_s, u"fKeihi"_s, u"fKGen"_s, u"fEKei"_s, u"fEGen"_s};
    // The loop appends fEKei1, fEGen1 up to fEKei4, fEGen4; with the ten names before it that
    // makes the 18 of the run.
    for (int i = 1; i <= 4; ++i)
        names << u"fEKei"_s + QString::number(i) << u"fEGen"_s + QString::number(i);
    names << u"fSouKin"_s << u"fTeiKin"_s;
    return names;
}

void addField(db::Table& t, const QString& name, Currency extra) {
    db::Field& f = t.FieldByName(name);
    SetFieldCurrency(f, GetFieldCurrency(f) + extra);
}

// Adds row into kept (both in the table; the cursor ends on kept, posted).
void foldInto(db::Table& mei, const SortRow& kept, const SortRow& row) {
    static const QStringList amounts = summedFields();
    static const QStringList quantities{u"fMSu"_s, u"fGSu"_s, u"fBuKin"_s, u"fBuGen"_s};
    // A lump sum stays at quantity 1, so just its amounts grow. An ordinary line adds quantities
    // too: 3 and 2 pieces at 100 become 5 pieces and 500.
    const QStringList& added = kept.lump ? amounts : amounts + quantities;
    std::vector<Currency> values;
    // One cursor serves both rows, so the values of row are read before it moves to kept.
    mei.GotoBookmark(row.at);
    for (const QString& name : added) values.push_back(GetFieldCurrency(mei.FieldByName(name)));
    mei.GotoBookmark(kept.at);
    mei.Edit();
    for (qsizetype i = 0; i < added.size(); ++i) addField(mei, added[i], values[size_t(i)]);
    // With the quantity fixed at 1, the unit prices must equal the summed amounts: two lines of
    // 10000 give 20000 in both fMTan and fKin. Further lines still match, as sameItem compares the
    // price texts read before folding.
    if (kept.lump) {
        const std::pair<const char16_t*, const char16_t*> prices[] = {
            {u"fMTan", u"fKin"}, {u"fMGen", u"fGen"}, {u"fSouTan", u"fSouKin"}};
        for (const auto& [price, amount] : prices)
            SetFieldCurrency(mei.FieldByName(QString::fromUtf16(price)),
                             GetFieldCurrency(mei.FieldByName(QString::fromUtf16(amount))));
    }
    mei.Post();
}

// Gives every listed row its new number, through numbers above the item's range so that no
// two rows ever share a key on the way.
void renumber(db::Table& mei, const std::vector<std::pair<db::Bookmark, int>>& numbers) {
    db::Field& gyo = mei.FieldByName(u"fGyoNo"_s);
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [at, number] : numbers) {
            mei.GotoBookmark(at);
            mei.Edit();
            gyo.SetAsInteger(pass == 0 ? number + 1000 : number);
            mei.Post();
        }
}

}  // namespace

bool RangeHasRangeRows(TFrmDbm& dbm, const QString& misNo, int kouNo, const LineRange& range) {
    const db::TableScope mei(dbm.TblMei, QString());
    mei->SetRange({misNo, kouNo, range.first}, {misNo, kouNo, range.last});
    const db::Field& kind = mei->FieldByName(u"fGyoKu"_s);
    for (; !mei->Eof(); mei->Next())
        if (kind.AsInteger() == kGyoZei || kind.AsInteger() == kGyoSyoukei) return true;
    return false;
}

SortResult SortLineRange(TFrmDbm& dbm, const QString& misNo, int kouNo, const LineRange& range,
                         bool fold) {
    SortResult result;
    db::Transaction tx(dbm.DbPrv);
    const db::TableScope mei(dbm.TblMei, u"MeiIX3"_s);
    // The index does not run by line number, so the cursor range covers the whole item and
    // Contains picks the lines.
    mei->SetRange({misNo, kouNo}, {misNo, kouNo});
    std::vector<SortRow> rows;
    {
        const db::Field& gyo = mei->FieldByName(u"fGyoNo"_s);
        const db::Field& kind = mei->FieldByName(u"fGyoKu"_s);
        const db::Field& hinCD = mei->FieldByName(u"fHinCD"_s);
        const db::Field& hinsyu = mei->FieldByName(u"fHinsyu"_s);
        const db::Field& sHin = mei->FieldByName(u"fSHin"_s);
        const db::Field& mTan = mei->FieldByName(u"fMTan"_s);
        const db::Field& mGen = mei->FieldByName(u"fMGen"_s);
        const db::Field& mSu = mei->FieldByName(u"fMSu"_s);
        const db::Field& tani = mei->FieldByName(u"fTani"_s);
        for (; !mei->Eof(); mei->Next()) {
            SortRow r;
            r.gyoNo = gyo.AsInteger();
            if (!range.Contains(r.gyoNo)) continue;
            r.at = mei->GetBookmark();
            r.countable = IsItemLineNumber(LineCodeNumber(hinCD)) && kind.AsInteger() < kGyoZei;
            r.lump =
                r.countable && mSu.AsString() == u"1"_s && tani.AsString().trimmed() == u"式"_s;
            r.hinsyu = hinsyu.AsInteger();
            r.sHin = sHin.AsInteger();
            r.mTan = mTan.AsString();
            r.mGen = mGen.AsString();
            rows.push_back(std::move(r));
        }
    }

    if (fold) {
        SortRow* kept = nullptr;
        for (SortRow& r : rows) {
            if (!r.countable) continue;
            if (kept && sameItem(*kept, r)) {
                // After a kept 1 式 line, an ordinary line of the same item becomes the new kept
                // row, and later lump sums of that item then fold into it.
                if (!kept->lump || r.lump) {
                    foldInto(*mei, *kept, r);
                    dbm.SyouGyoNoDel(misNo, kouNo, r.gyoNo);
                    // foldInto left the cursor on the kept row; without this move Delete would
                    // remove that one.
                    mei->GotoBookmark(r.at);
                    mei->Delete();
                    r.deleted = true;
                    ++result.folded;
                    continue;
                }
                // A lump sum followed by an ordinary line: the ordinary line starts a group.
            }
            kept = &r;
        }
        if (result.folded > 0) dbm.SyouGyoNoSet(misNo, kouNo);
    }

    // The range's lines in sort order take the numbers ending at its last line; with folding
    // the lines from its first line on then close the gap.
    std::vector<std::pair<db::Bookmark, int>> numbers;
    int kept = 0;
    for (const SortRow& r : rows)
        if (!r.deleted) ++kept;
    int next = fold ? range.first : range.last - kept + 1;
    for (const SortRow& r : rows)
        if (!r.deleted) numbers.emplace_back(r.at, next++);
    if (fold && result.folded > 0) {
        // The lines after the range must follow in line order, so the cursor leaves MeiIX3 for the
        // index by number.
        mei->SetIndexName(QString());
        mei->SetRange({misNo, kouNo, range.last + 1}, {misNo, kouNo, kMaxGyoNo});
        for (mei->First(); !mei->Eof(); mei->Next())
            numbers.emplace_back(mei->GetBookmark(), next++);
    }
    renumber(*mei, numbers);
    tx.Commit();
    return result;
}

}  // namespace qe
