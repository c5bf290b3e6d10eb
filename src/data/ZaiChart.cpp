/*
 * Turns the material summary's cells and totals texts into chart figures. The pie takes the
 * material groups first, then expense classes 1 to 7; the bars set the material against the rest
 * of the class totals. Both totals lists hold three texts per entry, so entry n starts at 3 * n
 * and its first text is the amount.
 */
#include "data/ZaiChart.h"

#include "platform/FloatFormat.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// An amount text of the totals lists; empty and malformed texts count as nothing.
bool amountAt(const QStringList& list, int i, Currency& out) {
    if (i < 0 || i >= list.size() || list[i].trimmed().isEmpty()) return false;
    bool ok = false;
    out = Currency::parse(list[i].trimmed(), &ok);
    return ok;
}

}  // namespace

ZaiChartData BuildZaiChartData(const std::vector<QStringList>& gridRows,
                               const QStringList& classTotals, const QStringList& groupTotals,
                               const std::array<QString, 4>& bunMei) {
    ZaiChartData d;
    auto addSlice = [&d](const QString& label, Currency value) {
        if (value > Currency()) d.pie.push_back({label, value});
    };
    // Major groups: the heading rows above the expense group.
    int n = 0;
    for (const QStringList& row : gridRows) {
        const QString code = row.value(0);
        if (code == u"9900"_s) break;
        bool isNumber = false;
        const int value = code.toInt(&isNumber);
        // Headings have a whole hundred as code, such as 1200, and nothing in cells 2 and 5;
        // ZaiRowCells fills those for item rows, so an item with a round code is passed over.
        if (!isNumber || value % 100 != 0 || !row.value(2).isEmpty() || !row.value(5).isEmpty())
            continue;
        Currency amount;
        amountAt(groupTotals, 3 * n, amount);
        addSlice(row.value(1), amount);
        // Counts a heading even when addSlice drops its amount, so the next heading still meets
        // its own entry of groupTotals.
        ++n;
    }
    static const char16_t* const kOther[] = {u"その他１", u"その他２", u"その他３", u"その他４"};
    // Class 0, the material, is already in the pie as groups.
    for (int cls = 1; cls <= 7; ++cls) {
        Currency amount;
        if (!amountAt(classTotals, 3 * cls, amount)) continue;
        QString label;
        if (cls == 1)
            label = u"労務費"_s;
        else if (cls == 2)
            label = u"諸経費"_s;
        else if (cls == 7)
            label = u"その他"_s;
        else
            label = bunMei[size_t(cls - 3)].isEmpty() ? QString::fromUtf16(kOther[cls - 3])
                                                      : bunMei[size_t(cls - 3)];
        addSlice(label, amount);
    }

    Currency total, material;
    for (int cls = 0; cls < 8; ++cls) {
        Currency amount;
        if (amountAt(classTotals, 3 * cls, amount)) total += amount;
    }
    amountAt(classTotals, 0, material);
    // Also keeps a zero total out of the division; 300 of 400 gives 75 and 25.
    if (total != Currency()) {
        const double pct = material.toDouble() / total.toDouble() * 100;
        d.bars = true;
        d.material = material;
        d.expense = total - material;
        d.materialLabel = u"材料費　"_s + FormatFloat(u"#.#", pct) + u'%';
        d.expenseLabel = u"経費　"_s + FormatFloat(u"#.#", 100 - pct) + u'%';
    }
    return d;
}

QString ZaiChartLegend(const ZaiChartSlice& slice, Currency total) {
    const double pct = total == Currency() ? 0 : slice.value.toDouble() / total.toDouble() * 100;
    return slice.label + u' ' + FormatFloat(u"#,##0", slice.value.toDouble()) + u" ("_s +
           FormatFloat(u"##0.#", pct) + u" %)"_s;
}

}  // namespace qe
