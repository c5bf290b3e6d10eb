/*
 * Sums line values for the dialogs and computes a value times a factor, with no table access. The
 * three total functions differ in the lines they admit: kinds below 4 are admitted by each of
 * them, while kind 7 counts for the labour totals and the range quantities but not for the item
 * totals. ToolResultOnOk parses with ToolNumber and leaves the arithmetic to ToolProduct, which
 * rounds as its last step.
 */
#include "data/LineTools.h"

#include "data/CalcFields.h"
#include "data/myLib50.h"
#include "platform/Currency.h"

namespace qe {

double ToolRounding::Apply(double value) const {
    return RoundAmount(mode, decimals, Currency::fromDouble(value));
}

bool RangeTotalIsQuantity(int index) {
    return index == 1 || index == 2 || index == 4 || index == 5;
}

RangeTotals RangeTotalsOf(const std::vector<ToolLine>& lines, const LineRange& range) {
    RangeTotals t{};
    auto it = lines.begin();
    while (it != lines.end() && it->gyoNo != range.first) ++it;
    for (; it != lines.end() && it->gyoNo <= range.last; ++it) {
        const ToolLine& l = *it;
        if (l.kind >= 4 && l.kind != 7) continue;
        // Kind 7 brings its quantities but leaves the three amount totals alone.
        if (l.kind != 7) {
            t[0] += l.kin;
            t[3] += l.gen;
            t[6] += l.teiKin;
        }
        // A missing factor counts as 0 here, so the line still adds to the quantity totals.
        const double kake = l.kake.value_or(0);
        t[1] += l.mSu;
        t[2] += l.mSu * kake;
        t[4] += l.gSu;
        t[5] += l.gSu * kake;
    }
    return t;
}

ItemTotals ItemTotalsOf(const std::vector<ToolLine>& lines, int editedGyoNo) {
    ItemTotals t{};
    for (const ToolLine& l : lines) {
        if (l.kind >= 4 || l.gyoNo == editedGyoNo) continue;
        // A link line's kin is reduced by mKake1: 1100 with an mKake1 of 100 adds 1000.
        t[0] += l.kin - (IsLinkNumber(l.code) ? l.mKake1 : 0);
        t[1] += l.zai;
        t[2] += l.roumu;
        t[3] += l.keihi;
        for (int i = 0; i < 4; ++i) {
            t[4 + i] += l.eKei[i];
            t[12 + i] += l.eGen[i];
        }
        t[8] += l.gen;
        t[9] += l.zGen;
        t[10] += l.rGen;
        t[11] += l.kGen;
        t[16] += l.teiKin;
    }
    return t;
}

LabourTotals LabourTotalsOf(const std::vector<ToolLine>& lines) {
    LabourTotals t{};
    for (const ToolLine& l : lines) {
        if (l.kind > 3 && l.kind != 7) continue;
        if (IsItemLineNumber(l.code)) {
            if (!l.kake) continue;
            const double m = l.mSu * *l.kake, g = l.gSu * *l.kake;
            t[0] += m;
            t[2] += g;
            if (l.kind != 1) {
                t[1] += m;
                t[3] += g;
            }
        } else {
            // Lines other than item lines bring finished totals, so their quantity is not applied
            // again.
            t[0] += l.mKake4;
            t[1] += l.masTan;
            t[2] += l.mKake5;
            t[3] += l.masGen;
        }
    }
    // Rounding the sums once keeps per-line rounding errors from adding up.
    for (double& v : t) v = RoundAmount(1, 4, Currency::fromDouble(v));
    return t;
}

std::optional<double> ToolNumber(const QString& text, bool* ok) {
    const QString s = text.trimmed();
    // ok must not be null: the empty branch writes through it.
    if (s.isEmpty()) {
        *ok = true;
        return std::nullopt;
    }
    const double v = s.toDouble(ok);
    return *ok ? std::optional<double>(v) : std::nullopt;
}

double ToolProduct(double value, double factor, bool percent, const ToolRounding& rounding) {
    // 1500 with 30 per cent gives 45000, then 450; the division comes before the rounding.
    const double p = value * factor;
    return rounding.Apply(percent ? p / 100 : p);
}

std::optional<double> ToolResultOnOk(const QString& valueText, const QString& factorText,
                                     bool percent, const ToolRounding& rounding) {
    bool ok1 = false, ok2 = false;
    const auto v = ToolNumber(valueText, &ok1);
    const auto f = ToolNumber(factorText, &ok2);
    if (!ok1 || !ok2) return std::nullopt;
    return ToolProduct(v.value_or(0), f.value_or(0), percent, rounding);
}

}  // namespace qe
