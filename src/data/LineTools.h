// The numbers behind the estimate window's one-value tools: a total over a range of lines or a
// whole item times a percentage or a labour unit price, and one value of a line times a
// percentage or a factor. Works on plain line values so that the dialogs only show them.
#pragma once
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "data/LineRange.h"

namespace qe {

// The values of one line the totals read; an empty field is nullopt where emptiness matters.
struct ToolLine {
    int gyoNo = 0;
    int kind = 0;  // item kind (fSyu)
    int code = 0;  // item code; 999 or less is a link line
    double kin = 0, mSu = 0, gen = 0, gSu = 0, teiKin = 0;
    std::optional<double> kake;  // labour factor fKake
    double zai = 0, roumu = 0, keihi = 0;
    std::array<double, 4> eKei{}, eGen{};
    double zGen = 0, rGen = 0, kGen = 0;
    double mKake1 = 0, mKake4 = 0, mKake5 = 0, masTan = 0, masGen = 0;
};

// How every tool result is rounded: the header's unit-price mode and the unit-price decimals.
struct ToolRounding {
    int mode = 0;
    int decimals = 1;
    double Apply(double value) const;
};

// Range totals: 見積計, 見積数, 歩掛計(見積), 原価計, 原価数, 歩掛計(原価), 定価金額計.
using RangeTotals = std::array<double, 7>;
// lines are in line order; only the range's lines count, from its first line on (a missing
// first line gives zeros).
RangeTotals RangeTotalsOf(const std::vector<ToolLine>& lines, const LineRange& range);
// Indexes 1, 2, 4 and 5 are multiplied by a labour unit price, the others by a percentage.
bool RangeTotalIsQuantity(int index);

// The seventeen item totals; the line numbered editedGyoNo (the one being edited) is left out.
using ItemTotals = std::array<double, 17>;
ItemTotals ItemTotalsOf(const std::vector<ToolLine>& lines, int editedGyoNo);

// Labour-factor totals: 見積数 with and without compound lines, 原価数 with and without.
using LabourTotals = std::array<double, 4>;
LabourTotals LabourTotalsOf(const std::vector<ToolLine>& lines);

// A number edit's text: empty is nullopt with ok true; "-" alone or not a number gives ok false.
std::optional<double> ToolNumber(const QString& text, bool* ok);

// value × factor (÷ 100 for a percentage), rounded.
double ToolProduct(double value, double factor, bool percent, const ToolRounding& rounding);

// What OK hands back, recomputed from the texts shown: an empty text counts as 0; nullopt when
// either is not a number (the dialog warns and stays open).
std::optional<double> ToolResultOnOk(const QString& valueText, const QString& factorText,
                                     bool percent, const ToolRounding& rounding);

}  // namespace qe
