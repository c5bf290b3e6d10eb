// How one line adds to its item's totals, for any reader of the line's columns: a projection
// of the stored row, or a line the full recalculation has just computed and not yet written.
#pragma once
#include <QStringList>
#include <optional>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "db/Projection.h"

namespace qe::share {

// The columns a line's share reads, in the order of Columns().
enum Column : int {
    cKin = 0,  // .. cKin + kAmountFieldCount - 1: the amount run
    cGyoKu = kAmountFieldCount,
    cHinCD,
    cSouKin,
    cTeiKin,
    cMKake1,
    cMasTan,
    cMasGen,
    cTanStr,
    cMKake4,
    cMKake5,
    cBuKin,
    cBuGen,
    cRouTan,
    cRouGen,
    cHinsyu,
    cMSu,
    cGSu
};
const QStringList& Columns();

// Single lines' shares read one after another through one projection, as LineShareOf reads
// them.
class Reader {
  public:
    explicit Reader(db::Database& db);
    std::optional<TFrmDbm::LineShare> at(const QString& misNo, int kouNo, int gyoNo);

  private:
    db::Projection mRow;
};

// A labour unit price as an item takes it from its lines: a line's non-zero value replaces what
// the lines before it gave.
inline void TakeLabour(Currency v, Currency& out) {
    if (v != Currency()) out = v;
}

// Adds what the line, of the kind given, adds to a subtotal or tax row over it
// (TFrmDbm::RangeSums). Row reads as AddLine's does.
template <class Row>
void AddRangePart(const Row& p, int kind, TFrmDbm::RangeSums& r) {
    if (IsAmountKind(kind)) {
        // A tax row's own amount is a tax, never taxed or summed again.
        for (int i = kind == kGyoZei ? 1 : 0; i < kAmountFieldCount; ++i)
            r[size_t(i)] += p.Amount(cKin + i);
        r[18] += p.Amount(cSouKin);
        r[19] += p.Amount(cTeiKin);
        if (IsPricedKind(kind) && !p.IsBlank(cKin)) r[22] += p.Amount(cKin);
    }
    if (IsSummedKind(kind)) {
        r[20] += p.Amount(cBuKin);
        r[21] += p.Amount(cBuGen);
    }
}

// Adds the line to an item's running totals, its labour unit prices as TakeLabour takes them.
// Row reads the columns above as db::Projection does (IsNull, IsBlank, Float, Amount, Text).
template <class Row>
void AddLine(const Row& p, TFrmDbm::KinArray& s, Currency& rouTanOut, Currency& rouGenOut) {
    constexpr int kTax = TFrmDbm::kTax, kBuKin = TFrmDbm::kBuKin, kBuGen = TFrmDbm::kBuGen,
                  kSouKin = TFrmDbm::kSouKin, kNyukin = TFrmDbm::kNyukin,
                  kBuKinF = TFrmDbm::kBuKinF, kBuGenF = TFrmDbm::kBuGenF,
                  kTeiKin = TFrmDbm::kTeiKin;
    const int kind = int(p.IsBlank(cGyoKu) ? 0 : p.Float(cGyoKu));
    if (IsSummedKind(kind)) {
        for (int i = 0; i < kAmountFieldCount; ++i) s[size_t(i)] += p.Amount(cKin + i);
        s[kSouKin] += p.Amount(cSouKin);
        s[kTeiKin] += p.Amount(cTeiKin);
        if (kind == kGyoZei) s[kTax] += p.Amount(cKin);
        if (!p.IsNull(cHinCD) && IsLinkCode(p.Text(cHinCD))) {
            s[kTax] += p.Amount(cMKake1);
            s[kBuKin] += p.Amount(cMasTan);
            s[kBuGen] += p.Amount(cMasGen);
            // A unit-price text line keeps a word in fTanStr: no payment.
            if (!p.IsBlank(cTanStr)) {
                bool number = false;
                const Currency v = Currency::parse(p.Text(cTanStr), &number);
                if (number) s[kNyukin] += v;
            }
            s[kBuKinF] += p.Amount(cMKake4);
            s[kBuGenF] += p.Amount(cMKake5);
        } else {
            const Currency bk = p.Amount(cBuKin), bg = p.Amount(cBuGen);
            s[kBuKinF] += bk;
            s[kBuGenF] += bg;
            if (kind != kGyoFuku) {
                s[kBuKin] += bk;
                s[kBuGen] += bg;
            }
        }
        TakeLabour(p.Amount(cRouTan), rouTanOut);
        TakeLabour(p.Amount(cRouGen), rouGenOut);
    }
    if (kind == kGyoNyukin) s[kNyukin] += p.Amount(cKin);
}

}  // namespace qe::share
