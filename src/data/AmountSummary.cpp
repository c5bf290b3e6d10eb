/*
 * Turns the current header row into label and value texts for the summary. The tax figures come
 * through ReadHeaderAmounts and HeaderTax, the others straight from the header by field name.
 * Small lambdas read, format and append, so the order of the add calls is the order of the rows.
 */
#include "data/AmountSummary.h"

#include "data/CalcFields.h"
#include "data/TaxAmounts.h"
#include "data/myLib50.h"
#include "db/Table.h"
#include "platform/FloatFormat.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

std::vector<AmountSummaryRow> AmountSummaryRows(db::Table& header,
                                                const std::array<std::optional<QString>, 4>& bunMei,
                                                int kinHa) {
    auto cur = [&header](const QString& name) {
        return GetFieldCurrency(header.FieldByName(name));
    };
    auto text = [&header](const QString& name) {
        return header.FieldByName(name).AsString().trimmed();
    };
    auto money = [](Currency c) { return FormatFloat(u",0", c.toDouble()); };
    auto factor = [](Currency c) { return FormatFloat(u"0.####", c.toDouble()); };

    const HeaderAmounts h = ReadHeaderAmounts(header);
    const TaxAmounts tax = HeaderTax(h);
    const bool known = IsKnownTaxProcessing(h.zSyori);
    const Currency net = tax.net;
    const Currency gross = tax.gross;
    const Currency genka = cur(u"fGenka"_s);

    std::vector<AmountSummaryRow> rows;
    auto add = [&rows](const QString& label, const QString& value, bool classRow = false) {
        rows.push_back({label, value, classRow});
    };
    add(u"見積金額"_s, money(net));
    add(u"見積原価"_s, money(genka));
    add(u"定価金額"_s, money(cur(u"fTeiKin"_s)));
    // Profit is taken on the net amount: net 1000 and cost 800 give 200 here and 20% in the next
    // row.
    add(u"粗利益"_s, money(net - genka));
    // A rate only where there is an amount to divide by.
    add(u"利益率"_s,
        net == Currency()
            ? QString()
            : FormatFloat(u"0.###", (net - genka).toDouble() / net.toDouble() * 100) + u'%');
    add(u"材料費"_s, money(cur(u"fZai"_s)), true);
    add(u"労務費"_s, money(cur(u"fRKin"_s)), true);
    add(u"経費"_s, money(cur(u"fKKin"_s)), true);
    // Reads fTa1Kin to fTa4Kin. An unset class name still adds its row, with an empty label, so
    // the row count does not depend on the settings.
    for (int i = 0; i < 4; ++i)
        add(bunMei[size_t(i)].value_or(QString()),
            money(cur(u"fTa"_s + QString::number(i + 1) + u"Kin"_s)), true);
    add(u"その他"_s, money(cur(u"fTa0Kin"_s)), true);
    // Rows the summary cannot fill without a known tax processing stay empty.
    add(u"消費税"_s, known ? money(tax.tax) : QString());
    add(u"税込金額"_s, known ? money(gross) : QString());
    const Currency buKin = cur(u"fBuKin"_s), buKin2 = cur(u"fBuKin2"_s);
    const double roumu1 = GetFieldFloat(header.FieldByName(u"fRoumu1"_s));
    add(u"歩掛合計"_s, factor(buKin), true);
    add(u"(複合含む）"_s, factor(buKin2), true);
    // Labour cost is the factor sum times fRoumu1, rounded by kinHa: 2.5 at 20000 gives 50000. The
    // row after it does the same with fBuKin2.
    add(u"労務費"_s,
        money(Currency::fromDouble(
            RoundAmount(kinHa, 0, Currency::fromDouble(buKin.toDouble() * roumu1)))),
        true);
    add(u"(複合含む）"_s,
        money(Currency::fromDouble(
            RoundAmount(kinHa, 0, Currency::fromDouble(buKin2.toDouble() * roumu1)))),
        true);
    // Invoices only. With 50000 billed before and 30000 received, 20000 is carried over; a gross
    // of 11000 then makes 31000 due.
    if (text(u"fPHyo"_s) == u"2"_s) {
        const Currency zenSei = cur(u"fZenSei"_s), nyukin = cur(u"fNyukin"_s);
        add(u"前月請求額"_s, money(zenSei));
        add(u"当月入金額"_s, money(nyukin));
        add(u"前月繰越額"_s, money(zenSei - nyukin));
        add(u"当月請求額"_s, money(zenSei - nyukin + gross));
    }
    return rows;
}

}  // namespace qe
