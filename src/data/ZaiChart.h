// What the amount chart draws from a material summary: pie slices of the material groups and
// expense classes, and the material against the other costs as two stacked bars.
#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "platform/Currency.h"

namespace qe {

struct ZaiChartSlice {
    QString label;
    Currency value;
};

struct ZaiChartData {
    std::vector<ZaiChartSlice> pie;  // zero and negative amounts are left out
    bool bars = false;               // false when every class amount is 0
    QString materialLabel, expenseLabel;
    Currency material, expense;
};

// gridRows: the summary grid's data rows (row 1 on), each its cells; classTotals and
// groupTotals as the summary keeps them; bunMei: the settings' class names 1 to 4.
ZaiChartData BuildZaiChartData(const std::vector<QStringList>& gridRows,
                               const QStringList& classTotals, const QStringList& groupTotals,
                               const std::array<QString, 4>& bunMei);

// A legend entry: "name value (pct %)".
QString ZaiChartLegend(const ZaiChartSlice& slice, Currency total);

}  // namespace qe
