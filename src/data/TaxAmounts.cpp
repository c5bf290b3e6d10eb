/*
 * Derives net, tax and gross from the amounts stored in an estimate header. ReadHeaderAmounts
 * collects the fields, CalcHeaderTax picks two of the figures by tax processing and gets the third
 * by adding or subtracting, and HeaderTax turns an unknown processing into zeros. Net plus tax
 * therefore equals gross in each case.
 */
#include "data/TaxAmounts.h"

#include "data/CalcFields.h"
#include "data/myLib50.h"
#include "db/Table.h"
#include "platform/Msg.h"

namespace qe {

namespace {

// Adds the raw integers, so the sum is exact; an overflow throws instead of wrapping round.
Currency checkedAdd(Currency a, Currency b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a.raw(), b.raw(), &r))
        throw AppError(InvalidFloatOperationText());
    return Currency::fromRaw(r);
}

Currency checkedSub(Currency a, Currency b) {
    int64_t r = 0;
    if (__builtin_sub_overflow(a.raw(), b.raw(), &r))
        throw AppError(InvalidFloatOperationText());
    return Currency::fromRaw(r);
}

// Whole yen by the tax rounding mode.
Currency roundYen(int zHasu, Currency value) {
    return Currency::fromDouble(RoundAmount(zHasu, 0, value));
}

}  // namespace

std::optional<TaxAmounts> CalcHeaderTax(const HeaderAmounts& h) {
    TaxAmounts r;
    switch (h.zSyori) {
        case kZeiAuto:
            r.net = h.kin;
            // With kin 1000 and a rate of 10 the tax is 1000 × 10 / 100 = 100 and the gross 1100.
            r.tax = roundYen(h.zHasu, MulDivCurrency(h.kin, h.zRitsu, 100));
            r.gross = checkedAdd(h.kin, r.tax);
            return r;
        case kZeiLines:
            r.gross = h.kin;
            r.tax = h.zei;
            r.net = checkedSub(h.kin, h.zei);
            return r;
        case kZeiKomi:
            // The net is taken back out of the gross, so that it never depends on how the
            // line amounts were rounded.
            r.gross = h.souKin;
            r.net = roundYen(h.zHasu, MulDivCurrency(h.souKin, 100, 100 + int64_t(h.zRitsu)));
            // Tax is the remainder, not rounded by itself: a gross of 1100 at 10 per cent gives
            // net 1000 and tax 100.
            r.tax = checkedSub(h.souKin, r.net);
            return r;
        default:
            return std::nullopt;
    }
}

bool IsKnownTaxProcessing(int zSyori) {
    return zSyori == kZeiAuto || zSyori == kZeiLines || zSyori == kZeiKomi;
}

TaxAmounts HeaderTax(const HeaderAmounts& h) {
    return CalcHeaderTax(h).value_or(TaxAmounts{});
}

Currency LinesAmount(const HeaderAmounts& h) {
    return h.zSyori == kZeiKomi ? h.souKin : h.kin;
}

HeaderAmounts ReadHeaderAmounts(db::Table& header) {
    // Blank or non-numeric text becomes 0, which as a tax processing is unknown and ends in zero
    // amounts.
    auto code = [&header](const QString& name) {
        return header.FieldByName(name).AsString().trimmed().toInt();
    };
    HeaderAmounts h;
    h.zSyori = code(u"fZSyori"_s);
    h.zRitsu = header.FieldByName(u"fZRitsu"_s).AsInteger();
    h.zHasu = code(u"fZHasu"_s);
    h.kin = GetFieldCurrency(header.FieldByName(u"fKin"_s));
    h.zei = GetFieldCurrency(header.FieldByName(u"fZei"_s));
    h.souKin = GetFieldCurrency(header.FieldByName(u"fSouKin"_s));
    return h;
}

TaxAmounts HeaderTaxOf(db::Table& header) {
    return HeaderTax(ReadHeaderAmounts(header));
}

}  // namespace qe
