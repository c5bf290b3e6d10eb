/*
 * Keeps the computed fields of an estimate line in step with its quantities, prices, unit and
 * labour factor. AttachLineCalc hangs the calculations on the validation of those fields.
 * MeisaiKinCalc then reads the line, has LineAmountsOf compute four amounts and writes them; after
 * that linkTotals scales the linked item's totals for a link line, or KeihiSetMod is called for an
 * item line. MeisaiBuKakeCalc sets quantity times factor on item lines. The line must be open for
 * editing, since the results go straight into the current record.
 */
#include "data/MeisaiCalc.h"

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "data/myLib50.h"
#include "db/Table.h"
#include "db/TableScope.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

Currency rounded(int kinHa, Currency value) {
    return Currency::fromDouble(RoundAmount(kinHa, 0, value));
}

Currency numberOf(db::Table& t, const QString& name) {
    return GetFieldCurrency(t.FieldByName(name));
}

void linkTotals(db::Table& mei, db::Table& kbn, const LineCalcRules& rules, int code, Currency q,
                Currency g0) {
    if (kbn.Editing()) return;       // never move a cursor with a pending record
    const db::TableScope keep(kbn);  // the item cursor stands where it stood afterwards
    // When the item is missing the line keeps its earlier parts; MeisaiKinCalc has already written
    // the four amounts.
    if (!kbn.Locate(u"fMisNo;fKouNo"_s, {rules.misNo, code})) return;
    // The run starts at its own position in each table, but the same offset means the same amount
    // in both.
    const int lineRun = AmountRunStart(mei.Def());
    const int itemRun = AmountRunStart(kbn.Def());
    LinkItemTotals item;
    // Offsets 0 and 1 are fKin and fGen, which MeisaiKinCalc has set from the line's own prices.
    for (int i = 2; i < kAmountFieldCount; ++i)
        item.run[size_t(i)] = GetFieldCurrency(kbn.Fields(itemRun + i));
    item.kake1 = GetFieldFloat(kbn.FieldByName(u"fTKake1"_s));
    item.kake2 = GetFieldFloat(kbn.FieldByName(u"fTKake2"_s));
    item.kakeF1 = GetFieldFloat(kbn.FieldByName(u"fTKakeF1"_s));
    item.kakeF2 = GetFieldFloat(kbn.FieldByName(u"fTKakeF2"_s));
    item.zei = numberOf(kbn, u"fTZei"_s);
    item.nyukin = numberOf(kbn, u"fTNyukin"_s);
    // Every value computed first, so that a refusal leaves the line as it was.
    const LinkLineParts p = LinkPartsOf(rules, q, g0, item);
    for (int i = 2; i < kAmountFieldCount; ++i)
        SetFieldCurrency(mei.Fields(lineRun + i), p.run[size_t(i)]);
    mei.FieldByName(u"fMasTan"_s).SetAsFloat(p.masTan);
    mei.FieldByName(u"fMasGen"_s).SetAsFloat(p.masGen);
    // On a link line fMKake1 holds quantity times the item's fTZei, rounded; it is not a labour
    // factor.
    SetFieldCurrency(mei.FieldByName(u"fMKake1"_s), p.zei);
    SetFieldCurrency(mei.FieldByName(u"fTanStr"_s), p.tanStr);
    mei.FieldByName(u"fMKake4"_s).SetAsFloat(p.kake4);
    mei.FieldByName(u"fMKake5"_s).SetAsFloat(p.kake5);
    // MeisaiBuKakeCalc skips link lines, so these two are filled here.
    mei.FieldByName(u"fBuKin"_s).SetAsFloat(p.kake4);
    mei.FieldByName(u"fBuGen"_s).SetAsFloat(p.kake5);
}

}  // namespace

Currency LineAmount(int kinHa, Currency a, Currency b) {
    return rounded(kinHa, MulCurrency(a, b));
}

LineAmounts LineAmountsOf(const LineCalcRules& rules, Currency q, Currency g0, Currency tan,
                          Currency souTan, Currency teiTan, Currency cost) {
    const int kinHa = rules.kinHa;
    // With q 10, g0 8 and a cost of 100, gSyori 1 gives a cost amount of 800, any other value
    // 1000.
    return {LineAmount(kinHa, q, tan), LineAmount(kinHa, souTan, q), LineAmount(kinHa, teiTan, q),
            rules.gSyori == 1 ? LineAmount(kinHa, cost, g0) : LineAmount(kinHa, q, cost)};
}

LinkLineParts LinkPartsOf(const LineCalcRules& rules, Currency q, Currency g0,
                          const LinkItemTotals& item) {
    const Currency g = rules.gSyori == 1 ? g0 : q;
    LinkLineParts p;
    // Even offsets are estimate amounts and go with q, odd ones are costs and go with g.
    for (size_t i = 2; i < p.run.size(); ++i)
        p.run[i] = rounded(rules.kinHa, MulCurrency(i % 2 == 0 ? q : g, item.run[i]));
    p.masTan = q.toDouble() * item.kake1;
    // The cost-side products masGen and kake5 take g0 whatever gSyori says, and like masTan and
    // kake4 they stay unrounded.
    p.masGen = g0.toDouble() * item.kake2;
    p.zei = rounded(rules.kinHa, MulCurrency(q, item.zei));
    p.tanStr = MulCurrency(q, item.nyukin);
    p.kake4 = q.toDouble() * item.kakeF1;
    p.kake5 = g0.toDouble() * item.kakeF2;
    return p;
}

bool IsPercentUnit(const QString& unit) {
    const QString u = unit.trimmed();
    return u == u"%"_s || u == u"％"_s;
}

void MeisaiKinCalc(db::Table& mei, db::Table& kbn, const LineCalcRules& rules, TFrmDbm& dbm) {
    const Currency q = numberOf(mei, u"fMSu"_s);
    const Currency g0 = numberOf(mei, u"fGSu"_s);
    const Currency t = numberOf(mei, u"fMTan"_s);
    const Currency c = numberOf(mei, u"fMGen"_s);
    const int code = LineCodeNumber(mei.FieldByName(u"fHinCD"_s));

    LineAmounts a = LineAmountsOf(rules, q, g0, t, numberOf(mei, u"fSouTan"_s),
                                  numberOf(mei, u"fTeiTan"_s), c);
    // The per-cent rule rounds twice: the product, then the hundredth of it.
    if (rules.taniPer == 1 && IsItemLineNumber(code) &&
        IsPercentUnit(mei.FieldByName(u"fTani"_s).AsString())) {
        // 5 per cent of 250000 is first 1250000, then 12500.
        for (Currency* v : {&a.kin, &a.souKin, &a.teiKin, &a.gen})
            *v = rounded(rules.kinHa, MulDivCurrency(*v, 1, 100));
    }
    // AttachLineCalc puts no handler on these result fields, so writing them does not start the
    // calculation again through it.
    SetFieldCurrency(mei.FieldByName(u"fKin"_s), a.kin);
    SetFieldCurrency(mei.FieldByName(u"fSouKin"_s), a.souKin);
    SetFieldCurrency(mei.FieldByName(u"fTeiKin"_s), a.teiKin);
    SetFieldCurrency(mei.FieldByName(u"fGen"_s), a.gen);

    if (IsLinkLine(mei.FieldByName(u"fHinCD"_s))) {
        linkTotals(mei, kbn, rules, code, q, g0);
    } else if (IsItemLineNumber(code)) {
        dbm.KeihiSetMod(mei);
    }
}

void MeisaiBuKakeCalc(db::Table& mei) {
    if (!IsItemLineNumber(LineCodeNumber(mei.FieldByName(u"fHinCD"_s)))) return;
    const Currency kake = Currency::fromDouble(GetFieldFloat(mei.FieldByName(u"fKake"_s)));
    const db::Field& mSu = mei.FieldByName(u"fMSu"_s);
    const db::Field& gSu = mei.FieldByName(u"fGSu"_s);
    auto blank = [](const db::Field& f) { return f.IsNull() || f.AsString().trimmed().isEmpty(); };
    // A blank quantity leaves the product as it was instead of writing 0; 12 with a factor of 0.25
    // gives 3.
    if (!blank(mSu))
        SetFieldCurrency(mei.FieldByName(u"fBuKin"_s), MulCurrency(GetFieldCurrency(mSu), kake));
    if (!blank(gSu))
        SetFieldCurrency(mei.FieldByName(u"fBuGen"_s), MulCurrency(GetFieldCurrency(gSu), kake));
}

}  // namespace qe

namespace qe {

// mei, kbn and dbm are captured by reference and must outlive the handlers; rules is called at
// each validation, so it can hand over changed settings without attaching again.
void AttachLineCalc(db::Table& mei, db::Table& kbn, std::function<LineCalcRules()> rules,
                    TFrmDbm& dbm) {
    auto kin = [&mei, &kbn, &dbm, rules](db::Field&) {
        MeisaiKinCalc(mei, kbn, rules(), dbm);
        MeisaiBuKakeCalc(mei);
    };
    for (const QString& name : {u"fMSu"_s, u"fGSu"_s, u"fMTan"_s, u"fMGen"_s, u"fTeiTan"_s})
        mei.FieldByName(name).OnValidate = kin;
    // The unit matters to the amounts through the per-cent rule but not to quantity times factor,
    // so the labour step is left out.
    mei.FieldByName(u"fTani"_s).OnValidate = [&mei, &kbn, &dbm, rules](db::Field&) {
        MeisaiKinCalc(mei, kbn, rules(), dbm);
    };
    mei.FieldByName(u"fKake"_s).OnValidate = [&mei](db::Field&) { MeisaiBuKakeCalc(mei); };
}

}  // namespace qe
