// Cost classes of a line's amount, and the labour-factor totals of lines, subtotals, items and
// the header.
#include <algorithm>
#include <vector>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "data/QETbl_Rows.h"
#include "data/TableLayouts.h"

namespace qe {

namespace {

// The expense ranges in the order they are tested, with the run position of their class:
// labour, expenses, class 1, class 2, class 3, class 4, then other.
struct ExpenseRange {
    // The number that ends the names of the two bound fields, fBunS and fBunE.
    int range;
    // Offset of the class amount from the start of the amount run; the class cost follows at the
    // next offset.
    int position;
};
// The first match wins, so ranges 9 and 10 stand last: a code that also lies in one of the other
// ranges gets that range's class and not position 8.
constexpr ExpenseRange kExpenseOrder[] = {{1, 4},   {2, 4},   {3, 6},  {4, 6},   {5, 10},
                                          {6, 10},  {7, 12},  {8, 12}, {11, 14}, {12, 14},
                                          {13, 16}, {14, 16}, {9, 8},  {10, 8}};

}  // namespace

// Copies the line's amount and cost into the one pair of class columns its kind and code select.
// It neither edits nor posts, so the caller must have the row in edit state and post it
// afterwards, as KeiSikiPageCalc does. A line with a blank code returns before the clearing and
// keeps its class columns.
void TFrmDbm::KeihiSetMod(db::Table& tTbl) {
    db::Field& hinCD = tTbl.FieldByName(u"fHinCD"_s);
    if (hinCD.IsNull() || hinCD.AsString().trimmed().isEmpty()) return;
    const int start = AmountRunStart(tTbl.Def());
    // Offsets 0 and 1 are the amount and cost themselves and stay. The class columns are cleared
    // first, so that a line whose kind or code changed does not keep a share in its former class.
    for (int i = 2; i < kAmountFieldCount; ++i) tTbl.Fields(start + i).SetAsFloat(0);
    const int kind = int(GetFieldFloat(tTbl.FieldByName(u"fHinsyu"_s)));
    if (kind == 0) return;
    const Currency kin = GetFieldCurrency(tTbl.Fields(start));
    const Currency gen = GetFieldCurrency(tTbl.Fields(start + 1));
    int position = -1;
    if (kind < 9900) {
        position = 2;
    } else {
        const double code = GetFieldFloat(hinCD);
        const db::TableScope drv(TblDrv);
        if (TblDrv.Eof() && TblDrv.Bof()) TblDrv.First();
        for (const ExpenseRange& r : kExpenseOrder) {
            db::Field* s = TblDrv.FindField(u"fBunS"_s + QString::number(r.range));
            db::Field* e = TblDrv.FindField(u"fBunE"_s + QString::number(r.range));
            // A range with an empty bound holds no code.
            if (!s || !e || s->IsNull() || e->IsNull()) continue;
            // Both bounds belong to the range: with bounds 100 and 199, the codes 100 and 199 both
            // match.
            if (s->AsFloat() <= code && code <= e->AsFloat()) {
                position = r.position;
                break;
            }
        }
    }
    // No range took the code: the line keeps its amount and cost, with every class at zero.
    if (position < 0) return;
    SetFieldCurrency(tTbl.Fields(start + position), kin);
    SetFieldCurrency(tTbl.Fields(start + position + 1), gen);
}

// Loads the amount rounding and the percent-unit switch into mKinHa and mTaniPer, which
// KeiSikiPageCalc uses for its amounts. An estimate without a header row gets the global settings.
void TFrmDbm::SetKingakuHasu(const QString& tMisNo) {
    // The one routine that leaves a cursor moved: its callers go on from the header row.
    TblKen.Open();
    // The key looked up below is the estimate number alone, so the table is put on its default
    // index first.
    TblKen.SetIndexName({});
    if (TblKen.FindKey({tMisNo})) {
        mKinHa = int8_t(GetFieldFloat(TblKen.FieldByName(u"fKinHa"_s)));
        mTaniPer = int8_t(GetFieldFloat(TblKen.FieldByName(u"fTaniPer"_s)));
    } else {
        mKinHa = int8_t(gKinHa);
        mTaniPer = int8_t(gTaniPer);
    }
}

// Works on the estimate of the current TblKen row, which must therefore be positioned beforehand;
// without a header row nothing happens. One transaction spans the whole recursion, so the items'
// totals and the header's are committed together.
void TFrmDbm::BuKakeKeiSet(int tKouNo) {
    if (!TblKen.Active() || (TblKen.Eof() && TblKen.Bof())) return;
    const QString misNo = TblKen.FieldByName(u"fMisNo"_s).AsString();
    const db::TableScope mei(TblMei, {}), kbn(TblKbn, {});
    db::Transaction tx(DbPrv);
    std::vector<int> visited;
    buKakeKeiSet(misNo, tKouNo, visited);
    tx.Commit();
}

// Sums one item depth first: the linked items are totalled, their totals are multiplied into the
// link lines, and only then are the item's own lines added up. The order matters because the last
// step reads what the first two wrote.
void TFrmDbm::buKakeKeiSet(const QString& misNo, int tKouNo, std::vector<int>& visited) {
    // Marked before its links are followed, so that an item linking back to itself or to an
    // ancestor does not recurse for ever.
    visited.push_back(tKouNo);
    struct Link {
        int gyoNo;
        int child;
    };
    // The links are collected before any is followed, because the recursion sets its own range on
    // TblMei and moves the cursor.
    std::vector<Link> links;
    TblMei.SetRange({misNo, tKouNo}, {misNo, tKouNo});
    for (; !TblMei.Eof(); TblMei.Next())
        if (const int child = LinkCode(TblMei.FieldByName(u"fHinCD"_s).AsString()))
            links.push_back({TblMei.FieldByName(u"fGyoNo"_s).AsInteger(), child});
    TblMei.CancelRange();

    for (const Link& l : links) {
        // Every item is summed once; a link back up a damaged chain uses what is there.
        if (std::find(visited.begin(), visited.end(), l.child) == visited.end())
            buKakeKeiSet(misNo, l.child, visited);
        if (!TblKbn.FindKey({misNo, l.child})) continue;
        const Currency f1 = GetFieldCurrency(TblKbn.FieldByName(u"fTKakeF1"_s));
        const Currency f2 = GetFieldCurrency(TblKbn.FieldByName(u"fTKakeF2"_s));
        // The recursion has moved TblMei, so the link line is looked up again by its full key.
        if (!TblMei.FindKey({misNo, tKouNo, l.gyoNo})) continue;
        const Currency q = GetFieldCurrency(TblMei.FieldByName(u"fMSu"_s));
        const Currency g = GetFieldCurrency(TblMei.FieldByName(u"fGSu"_s));
        TblMei.Edit();
        // A child total of 2.5 on a line with quantity 4 gives 10, stored both in fMKake4, which
        // the sum below reads, and in fBuKin, which the subtotals read. The cost side does the
        // same with fGSu and the second total.
        SetFieldCurrency(TblMei.FieldByName(u"fMKake4"_s), MulCurrency(q, f1));
        SetFieldCurrency(TblMei.FieldByName(u"fMKake5"_s), MulCurrency(g, f2));
        SetFieldCurrency(TblMei.FieldByName(u"fBuKin"_s), MulCurrency(q, f1));
        SetFieldCurrency(TblMei.FieldByName(u"fBuGen"_s), MulCurrency(g, f2));
        TblMei.Post();
    }

    Currency f1, f2;
    TblMei.SetRange({misNo, tKouNo}, {misNo, tKouNo});
    db::Field& kind = TblMei.FieldByName(u"fGyoKu"_s);
    db::Field& hinCD = TblMei.FieldByName(u"fHinCD"_s);
    db::Field& mKake4 = TblMei.FieldByName(u"fMKake4"_s);
    db::Field& mKake5 = TblMei.FieldByName(u"fMKake5"_s);
    db::Field& mSu = TblMei.FieldByName(u"fMSu"_s);
    db::Field& gSu = TblMei.FieldByName(u"fGSu"_s);
    db::Field& kake = TblMei.FieldByName(u"fKake"_s);
    for (; !TblMei.Eof(); TblMei.Next()) {
        const int k = int(GetFieldFloat(kind));
        if (!((k >= 0 && k <= kGyoZei) || k == kGyoTanStr)) continue;
        // fMKake4 and fMKake5 of a link line already include the quantity, so they are added as
        // they are. Other lines are multiplied here: quantity 3 with factor 0.5 adds 1.5.
        if (IsLinkLine(hinCD)) {
            f1 += GetFieldCurrency(mKake4);
            f2 += GetFieldCurrency(mKake5);
        } else {
            const Currency factor = GetFieldCurrency(kake);
            f1 += MulCurrency(GetFieldCurrency(mSu), factor);
            f2 += MulCurrency(GetFieldCurrency(gSu), factor);
        }
    }
    TblMei.CancelRange();

    // The top level has its totals in the header, in the row TblKen stands on. Any other item
    // keeps them in its own row, where the call for the parent item picks them up.
    if (tKouNo <= 0) {
        TblKen.Edit();
        SetFieldCurrency(TblKen.FieldByName(u"fBuKin2"_s), f1);
        SetFieldCurrency(TblKen.FieldByName(u"fBuGen2"_s), f2);
        TblKen.Post();
    } else if (TblKbn.FindKey({misNo, tKouNo})) {
        TblKbn.Edit();
        SetFieldCurrency(TblKbn.FieldByName(u"fTKakeF1"_s), f1);
        SetFieldCurrency(TblKbn.FieldByName(u"fTKakeF2"_s), f2);
        TblKbn.Post();
    }
}

// Writes fBuKin and fBuGen on every line of the estimate. Link lines take fMKake4 and fMKake5 as
// stored, so buKakeKeiSet has to have run for them to be current.
void TFrmDbm::SetBukakeGoukei(const QString& tMisNo) {
    const db::TableScope mei(TblMei, {});
    db::Transaction tx(DbPrv);
    TblMei.SetRange({tMisNo}, {tMisNo});
    db::Field& kind = TblMei.FieldByName(u"fGyoKu"_s);
    db::Field& hinCD = TblMei.FieldByName(u"fHinCD"_s);
    db::Field& mKake4 = TblMei.FieldByName(u"fMKake4"_s);
    db::Field& mKake5 = TblMei.FieldByName(u"fMKake5"_s);
    db::Field& mSu = TblMei.FieldByName(u"fMSu"_s);
    db::Field& gSu = TblMei.FieldByName(u"fGSu"_s);
    db::Field& kake = TblMei.FieldByName(u"fKake"_s);
    db::Field& buKin = TblMei.FieldByName(u"fBuKin"_s);
    db::Field& buGen = TblMei.FieldByName(u"fBuGen"_s);
    for (; !TblMei.Eof(); TblMei.Next()) {
        const int k = int(GetFieldFloat(kind));
        // Both start at zero and are written for every row, so a kind outside the test below loses
        // any old value.
        Currency kin, gen;
        if ((k >= 0 && k <= kGyoJido) || k == kGyoTanStr) {
            if (IsLinkLine(hinCD)) {
                kin = GetFieldCurrency(mKake4);
                gen = GetFieldCurrency(mKake5);
            } else {
                const Currency factor = GetFieldCurrency(kake);
                kin = MulCurrency(GetFieldCurrency(mSu), factor);
                gen = MulCurrency(GetFieldCurrency(gSu), factor);
            }
        }
        TblMei.Edit();
        SetFieldCurrency(buKin, kin);
        SetFieldCurrency(buGen, gen);
        TblMei.Post();
    }
    tx.Commit();
}

// Fills the labour-factor totals of the subtotal rows from fBuKin and fBuGen of the lines they
// cover, so those columns must be up to date before the call. TblMei4 walks the subtotal rows
// while TblMei walks the covered lines, which keeps the two positions apart.
void TFrmDbm::BukakeSyoukeiPageCalc(const QString& tMisNo) {
    const db::TableScope kbn(TblKbn, {}), mei4(TblMei4, u"MeiIX4"_s), mei(TblMei, {});
    db::Transaction tx(DbPrv);
    // An estimate without its item 0 is left before anything is written.
    if (!TblKbn.FindKey({tMisNo, 0})) return;
    std::vector<int> items;
    TblKbn.SetRange({tMisNo}, {tMisNo});
    for (; !TblKbn.Eof(); TblKbn.Next())
        items.push_back(TblKbn.FieldByName(u"fKouNo"_s).AsInteger());

    db::Field& kind = TblMei.FieldByName(u"fGyoKu"_s);
    db::Field& buKin = TblMei.FieldByName(u"fBuKin"_s);
    db::Field& buGen = TblMei.FieldByName(u"fBuGen"_s);
    for (const int kouNo : items) {
        TblMei4.SetRange({tMisNo, kouNo, kGyoSyoukei}, {tMisNo, kouNo, kGyoSyoukei});
        for (; !TblMei4.Eof(); TblMei4.Next()) {
            // On a subtotal row fMSu and fGSu hold the first and last row number covered, not
            // quantities. With 3 and 7, rows 3 to 7 are summed, both ends included.
            const int first = RequireInteger(TblMei4.FieldByName(u"fMSu"_s));
            const int last = RequireInteger(TblMei4.FieldByName(u"fGSu"_s));
            Currency f1, f2;
            // A range whose first row lies after its last covers nothing; the row is still posted,
            // with zero totals.
            if (first <= last) {
                TblMei.SetRange({tMisNo, kouNo, first}, {tMisNo, kouNo, last});
                for (; !TblMei.Eof(); TblMei.Next()) {
                    const int k = int(GetFieldFloat(kind));
                    if (!((k >= 0 && k <= kGyoZei) || k == kGyoTanStr)) continue;
                    f1 += GetFieldCurrency(buKin);
                    f2 += GetFieldCurrency(buGen);
                }
            }
            TblMei4.Edit();
            SetFieldCurrency(TblMei4.FieldByName(u"fBuKin"_s), f1);
            SetFieldCurrency(TblMei4.FieldByName(u"fBuGen"_s), f2);
            TblMei4.Post();
        }
    }
    tx.Commit();
}

// Carries each item's total fTKakeF1 into fKake of the line that links to the item. The totals
// come from buKakeKeiSet, so that has to run first.
void TFrmDbm::SetBukakeTanka(const QString& tMisNo) {
    const db::TableScope kbn(TblKbn, {}), mei(TblMei, u"MeiIX2"_s);
    db::Transaction tx(DbPrv);
    TblKbn.SetRange({tMisNo}, {tMisNo});
    for (; !TblKbn.Eof(); TblKbn.Next()) {
        const QString code = QString::number(TblKbn.FieldByName(u"fKouNo"_s).AsInteger());
        // The lookup goes from child to parent line: the item number, written as text, is the code
        // searched for in MeiIX2. Items whose number is no link code, or that no line refers to,
        // are passed over.
        if (!IsLinkCode(code) || !TblMei.FindKey({tMisNo, code})) continue;
        TblMei.Edit();
        SetFieldCurrency(TblMei.FieldByName(u"fKake"_s),
                         GetFieldCurrency(TblKbn.FieldByName(u"fTKakeF1"_s)));
        TblMei.Post();
    }
    tx.Commit();
}

}  // namespace qe
