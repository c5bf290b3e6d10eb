// Construction-item totals: the sums of an item's lines, its link line in the parent, and the
// change carried up through every ancestor to the header.
#include <optional>
#include <vector>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "data/QETbl_Delta.h"
#include "data/QETbl_Rows.h"
#include "data/QETbl_Share.h"
#include "data/TableLayouts.h"
#include "data/myLib50.h"
#include "db/Projection.h"

namespace qe {

namespace {

constexpr int kTax = TFrmDbm::kTax, kBuKin = TFrmDbm::kBuKin, kBuGen = TFrmDbm::kBuGen,
              kSouKin = TFrmDbm::kSouKin, kNyukin = TFrmDbm::kNyukin, kBuKinF = TFrmDbm::kBuKinF,
              kBuGenF = TFrmDbm::kBuGenF, kTeiKin = TFrmDbm::kTeiKin;

// Fields of positions 18..25 at each level, as texts that need no conversion per lookup.
const QString kItemExtra[] = {u"fTZei"_s,    u"fTKake1"_s,  u"fTKake2"_s,  u"fTSouKin"_s,
                              u"fTNyukin"_s, u"fTKakeF1"_s, u"fTKakeF2"_s, u"fTTeiKin"_s};
const QString kHeaderExtra[] = {u"fZei"_s,    u"fBuKin"_s,  u"fBuGen"_s,  u"fSouKin"_s,
                                u"fNyukin"_s, u"fBuKin2"_s, u"fBuGen2"_s, u"fTeiKin"_s};
const QString kLinkExtra[] = {u"fMKake1"_s, u"fMasTan"_s, u"fMasGen"_s, u"fSouKin"_s,
                              u"fTanStr"_s, u"fMKake4"_s, u"fMKake5"_s, u"fTeiKin"_s};

// A link line carries its child's payments in fTanStr, but a unit-price text line keeps a
// word there ("一式"): that is no payment, reads as 0 and is never overwritten.
bool HoldsWords(const db::Field& tanStr) {
    const QString text = tanStr.AsString().trimmed();
    bool number = false;
    Currency::parse(text, &number);
    return !text.isEmpty() && !number;
}

Currency PaymentOf(const db::Field& tanStr) {
    return HoldsWords(tanStr) ? Currency() : GetFieldCurrency(tanStr);
}

// The 26 positions of a row as field pointers: the amount run, then the eight extras.
struct RowFields {
    db::Field* f[26];
    bool linkLine;
    RowFields(db::Table& t, const QString (&extra)[8]) : linkLine(&extra == &kLinkExtra) {
        const int start = AmountRunStart(t.Def());
        for (int i = 0; i < kAmountFieldCount; ++i) f[i] = &t.Fields(start + i);
        for (int i = 0; i < 8; ++i) f[kTax + i] = &t.FieldByName(extra[i]);
    }
    void read(TFrmDbm::KinArray& a) const {
        for (int i = 0; i < 26; ++i)
            a[size_t(i)] = linkLine && i == kNyukin ? PaymentOf(*f[i]) : GetFieldCurrency(*f[i]);
    }
    void write(const TFrmDbm::KinArray& a) const {
        for (int i = 0; i < 26; ++i) {
            if (linkLine && i == kNyukin && HoldsWords(*f[i])) continue;
            SetFieldCurrency(*f[i], a[size_t(i)]);
        }
    }
};

using namespace share;

// The sums of an item's lines as the item's running totals, read through a projection of the
// columns they use.
void sumItemLines(db::Database& db, const QString& misNo, int kouNo, TFrmDbm::KinArray& s,
                  Currency& rouTanOut, Currency& rouGenOut) {
    db::Projection p(db, u"M9MEISAI.DB"_s, {}, Columns());
    p.Scan({misNo, kouNo}, {misNo, kouNo});
    while (p.Next()) AddLine(p, s, rouTanOut, rouGenOut);
}

// What the line adds to a subtotal or tax row over it, as the walk over the ranges adds it.
void addRangePart(const db::Projection& p, TFrmDbm::LineShare& share) {
    const int kind = int(p.IsBlank(cGyoKu) ? 0 : p.Float(cGyoKu));
    share.rangeRow = share.rangeRow || kind == kGyoZei || kind == kGyoSyoukei;
    share.kind = kind;
    if (kind == kGyoZei || kind == kGyoSyoukei) {
        const auto bound = [&p](int col) {
            bool ok = false;
            const int v = p.Text(col).trimmed().toInt(&ok);
            return ok ? v : -1;
        };
        share.first = bound(cMSu);
        share.last = bound(cGSu);
    }
    // As a formula line's range sum selects its parts: links, and factor lines of a kind.
    const bool link = !p.IsNull(cHinCD) && LinkCode(p.Text(cHinCD)) != 0;
    share.formulaInput = share.formulaInput || link ||
                         (IsFactorKind(kind) && !p.IsBlank(cHinsyu) && p.Integer(cHinsyu) >= 1);
    AddRangePart(p, kind, share.range);
}

// None when an amount of the line is no number: only adding up the item reports that.
std::optional<TFrmDbm::LineShare> shareOf(db::Projection& p, const QString& misNo, int kouNo,
                                          int gyoNo) {
    TFrmDbm::LineShare share;
    p.Scan({misNo, kouNo, gyoNo}, {misNo, kouNo, gyoNo});
    try {
        while (p.Next()) {
            AddLine(p, share.kin, share.rouTan, share.rouGen);
            addRangePart(p, share);
        }
    } catch (const AppError&) {
        p.Scan({misNo, kouNo, gyoNo}, {misNo, kouNo, -1});  // leaves no read pending
        return std::nullopt;
    }
    return share;
}

}  // namespace

const QStringList& share::Columns() {
    static const QStringList cols = [] {
        const db::TableDef& def = *Layout(u"M9MEISAI.DB");
        const int start = AmountRunStart(def);
        QStringList c;
        for (int i = 0; i < kAmountFieldCount; ++i) c << def.fields[size_t(start + i)].name;
        c << u"fGyoKu"_s << u"fHinCD"_s << u"fSouKin"_s << u"fTeiKin"_s << u"fMKake1"_s
          << u"fMasTan"_s << u"fMasGen"_s << u"fTanStr"_s << u"fMKake4"_s << u"fMKake5"_s
          << u"fBuKin"_s << u"fBuGen"_s << u"fRouTan"_s << u"fRouGen"_s << u"fHinsyu"_s << u"fMSu"_s
          << u"fGSu"_s;
        return c;
    }();
    return cols;
}

TFrmDbm::ItemDelta::ItemDelta(db::Database& db, const QString& misNo, int kouNo, bool rowsMoved)
    : mRow(db, u"M9MEISAI.DB"_s, {}, Columns()),
      mMisNo(misNo),
      mKouNo(kouNo),
      mRowsMoved(rowsMoved) {}

TFrmDbm::LineShare TFrmDbm::ItemDelta::shareAt(int gyoNo) {
    const std::optional<LineShare> share = shareOf(mRow, mMisNo, mKouNo, gyoNo);
    if (!share) mBroken = true;
    return share.value_or(LineShare{});
}

void TFrmDbm::ItemDelta::note(int gyoNo, const LineShare& before, const LineShare& after) {
    for (size_t i = 0; i < mKin.size(); ++i) mKin[i] += after.kin[i] - before.kin[i];
    if (before.rouTan != after.rouTan || before.rouGen != after.rouGen) mRouMoved = true;
    if (before.rangeRow || after.rangeRow) {
        // A range row that stays one is summed again on its own; one that came or went
        // changes what the others hold in ways only a walk tells.
        if (before.rangeRow && after.rangeRow && before.kind == after.kind)
            mRangeRows.push_back({gyoNo, before.first, before.last});
        else
            mRangeRowChanged = true;
    }
    RangeSums d;
    bool moved = false;
    for (size_t i = 0; i < d.size(); ++i) {
        d[i] = after.range[i] - before.range[i];
        moved = moved || d[i] != Currency();
    }
    if (moved) mRanges.emplace_back(gyoNo, d);
}

share::Reader::Reader(db::Database& db) : mRow(db, u"M9MEISAI.DB"_s, {}, Columns()) {}

std::optional<TFrmDbm::LineShare> share::Reader::at(const QString& misNo, int kouNo, int gyoNo) {
    return shareOf(mRow, misNo, kouNo, gyoNo);
}

std::optional<TFrmDbm::LineShare> TFrmDbm::LineShareOf(const QString& tMisNo, int tKouNo,
                                                       int tGyoNo) {
    return share::Reader(DbPrv).at(tMisNo, tKouNo, tGyoNo);
}

bool TFrmDbm::KouKinCalc(const QString& tMisNo, int tKouNo, db::Table* header) {
    return kouKinCalc(tMisNo, tKouNo, nullptr, header);
}

bool TFrmDbm::kouKinCalc(const QString& tMisNo, int tKouNo, const ItemDelta* delta,
                         db::Table* shown) {
    KinArray oldKin{}, newKin{};
    Currency rouTan, rouGen;
    const db::TableScope ken(TblKen, {}), mei(TblMei, {}), kbn(TblKbn, {}), mei4(TblMei4);
    // One transaction: a failure half-way (a link line without quantity) leaves no item or
    // ancestor changed without the rest.
    db::Transaction tx(DbPrv);

    if (!TblKen.FindKey({tMisNo})) return false;
    mKinHa = int8_t(GetFieldFloat(TblKen.FieldByName(u"fKinHa"_s)));

    // A post that knows how its item changed moves the item's stored totals by that change.
    if (delta && delta->exact() && delta->isItem(tMisNo, tKouNo) && tKouNo != 0 &&
        TblKbn.FindKey({tMisNo, tKouNo})) {
        RowFields(TblKbn, kItemExtra).read(newKin);
        for (size_t i = 0; i < newKin.size(); ++i) newKin[i] += delta->kin()[i];
        rouTan = GetFieldCurrency(TblKbn.FieldByName(u"fRouTan"_s));
        rouGen = GetFieldCurrency(TblKbn.FieldByName(u"fRouGen"_s));
    } else {
        sumItemLines(DbPrv, tMisNo, tKouNo, newKin, rouTan, rouGen);
    }

    const RowFields header(TblKen, kHeaderExtra);
    if (tKouNo == 0) {
        header.read(oldKin);
    } else {
        if (TblKbn.FindKey({tMisNo, tKouNo})) {
            TblKbn.Edit();
            RowFields(TblKbn, kItemExtra).write(newKin);
            SetFieldCurrency(TblKbn.FieldByName(u"fRouTan"_s), rouTan);
            SetFieldCurrency(TblKbn.FieldByName(u"fRouGen"_s), rouGen);
            TblKbn.Post();
        }
        SetOyaKouKin(tMisNo, tKouNo, oldKin, newKin, rouTan, rouGen, shown);
    }

    // The header moves by the change of the top-level link line (item 0: takes the sums).
    KinArray cur;
    header.read(cur);
    const bool ownPayments = GetFieldFloat(TblKen.FieldByName(u"fNyuKu"_s)) == 0;
    TblKen.Edit();
    for (size_t i = 0; i < cur.size(); ++i) {
        if (i == kNyukin && !ownPayments) continue;
        const Currency v = tKouNo == 0 && i == kTax ? newKin[i] : cur[i] - oldKin[i] + newKin[i];
        SetFieldCurrency(*header.f[i], v);
    }
    TblKen.Post();
    tx.Commit();
    return true;
}

void TFrmDbm::SumItemLines(const QString& tMisNo, int tKouNo) {
    LineSums sums;
    sumItemLines(DbPrv, tMisNo, tKouNo, sums.kin, sums.rouTan, sums.rouGen);
    writeItemSums(tMisNo, tKouNo, sums);
}

void TFrmDbm::writeItemSums(const QString& tMisNo, int tKouNo, const LineSums& sums) {
    if (tKouNo != 0) {
        const db::TableScope kbn(TblKbn, {});
        if (!TblKbn.FindKey({tMisNo, tKouNo})) return;  // an item without its row: no totals
        TblKbn.Edit();
        RowFields(TblKbn, kItemExtra).write(sums.kin);
        SetFieldCurrency(TblKbn.FieldByName(u"fRouTan"_s), sums.rouTan);
        SetFieldCurrency(TblKbn.FieldByName(u"fRouGen"_s), sums.rouGen);
        TblKbn.Post();
        return;
    }
    const db::TableScope ken(TblKen, {});
    if (!TblKen.FindKey({tMisNo})) return;
    const RowFields header(TblKen, kHeaderExtra);
    // Payments typed on the cover page (fNyuKu not 0) are not the lines' to replace.
    const bool paymentsFromLines = GetFieldFloat(TblKen.FieldByName(u"fNyuKu"_s)) == 0;
    TblKen.Edit();
    for (size_t i = 0; i < sums.kin.size(); ++i)
        if (i != kNyukin || paymentsFromLines) SetFieldCurrency(*header.f[i], sums.kin[i]);
    TblKen.Post();
}

void TFrmDbm::SetOyaKouKin(const QString& tMisNo, int tKouNo, KinArray& OldKin, KinArray& NewKin,
                           Currency rouTan, Currency rouGen, db::Table* header) {
    TblMei.SetIndexName(u"MeiIX2"_s);
    const RowFields link(TblMei, kLinkExtra);
    const RowFields item(TblKbn, kItemExtra);
    db::Field& mSu = TblMei.FieldByName(u"fMSu"_s);
    db::Field& gSu = TblMei.FieldByName(u"fGSu"_s);
    const auto cmp = [](const char16_t* n) { return QString::fromUtf16(n); };

    // A damaged file may chain items in a circle; each item is visited once.
    std::vector<bool> visited(32768, false);
    int cur = tKouNo;
    bool linked = false;  // the last rewritten link line lies in item 0
    while (cur > 0 && cur < int(visited.size()) && !visited[size_t(cur)]) {
        visited[size_t(cur)] = true;
        linked = false;
        // An item without a link line is in no parent's totals: the change goes no further.
        if (!IsLinkCode(QString::number(cur)) || !TblMei.FindKey({tMisNo, QString::number(cur)}))
            break;
        const int parentOfLine = TblMei.FieldByName(u"fKouNo"_s).AsInteger();
        link.read(OldKin);

        const Currency qM = RequireCurrency(mSu);
        const Currency qG = RequireCurrency(gSu);
        const Currency qCost = gGSyori == 1 ? qG : qM;
        TblMei.Edit();
        SetFieldCurrency(TblMei.FieldByName(cmp(u"fMTan")), NewKin[0]);
        SetFieldCurrency(TblMei.FieldByName(cmp(u"fMGen")), NewKin[1]);
        SetFieldCurrency(TblMei.FieldByName(cmp(u"fSouTan")), NewKin[kSouKin]);
        SetFieldCurrency(TblMei.FieldByName(cmp(u"fTeiTan")), NewKin[kTeiKin]);
        SetFieldCurrency(TblMei.FieldByName(cmp(u"fKake")), NewKin[kBuKinF]);
        const auto round = [](int mode, Currency v) {
            return Currency::fromDouble(RoundAmount(mode, 0, v));
        };
        for (size_t k = 0; k < 9; ++k) {
            NewKin[2 * k] = round(mKinHa, MulCurrency(qM, NewKin[2 * k]));
            NewKin[2 * k + 1] = round(mKinHa, MulCurrency(qCost, NewKin[2 * k + 1]));
        }
        NewKin[kTax] = round(zeiSettings(tMisNo, header).mode, MulCurrency(qM, NewKin[kTax]));
        NewKin[kBuKin] = MulCurrency(qM, NewKin[kBuKin]);
        NewKin[kBuKinF] = MulCurrency(qM, NewKin[kBuKinF]);
        NewKin[kBuGen] = MulCurrency(qG, NewKin[kBuGen]);
        NewKin[kBuGenF] = MulCurrency(qG, NewKin[kBuGenF]);
        for (size_t i : {size_t(kSouKin), size_t(kNyukin), size_t(kTeiKin)})
            NewKin[i] = round(mKinHa, MulCurrency(qM, NewKin[i]));
        link.write(NewKin);
        SetFieldCurrency(TblMei.FieldByName(cmp(u"fBuKin")), NewKin[kBuKinF]);
        SetFieldCurrency(TblMei.FieldByName(cmp(u"fBuGen")), NewKin[kBuGenF]);
        SetFieldCurrency(TblMei.FieldByName(cmp(u"fRouTan")), rouTan);
        SetFieldCurrency(TblMei.FieldByName(cmp(u"fRouGen")), rouGen);
        const int gyoNo = TblMei.FieldByName(u"fGyoNo"_s).AsInteger();
        TblMei.Post();
        Syoukei1Mod(tMisNo, parentOfLine, gyoNo, OldKin, NewKin, header);
        linked = parentOfLine == 0;

        if (!TblKbn.FindKey({tMisNo, cur})) break;
        cur = TblKbn.FieldByName(u"fOKouNo"_s).AsInteger();
        if (cur <= 0 || cur >= int(visited.size()) || visited[size_t(cur)]) break;
        if (TblKbn.FindKey({tMisNo, cur})) {
            KinArray total;
            item.read(total);
            for (size_t i = 0; i < total.size(); ++i) total[i] = total[i] - OldKin[i] + NewKin[i];
            TblKbn.Edit();
            item.write(total);
            SetFieldCurrency(TblKbn.FieldByName(u"fRouTan"_s), rouTan);
            SetFieldCurrency(TblKbn.FieldByName(u"fRouGen"_s), rouGen);
            TblKbn.Post();
            NewKin = total;
        }
    }
    // Only a change that reached a link line in item 0 moves the header.
    if (!linked) OldKin = NewKin;
    TblMei.SetIndexName({});
}

}  // namespace qe
