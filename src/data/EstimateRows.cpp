#include "data/EstimateRows.h"

#include "data/CalcFields.h"
#include "data/TaxAmounts.h"
#include "db/Table.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

void ZeroNumericNulls(db::Table& t) {
    for (int i = 0; i < t.FieldCount(); ++i) {
        db::Field& f = t.Fields(i);
        switch (f.DataType()) {
            case db::FieldType::Short:
            case db::FieldType::LongInt:
            case db::FieldType::Number:
            case db::FieldType::Money:
                break;
            default:
                continue;
        }
        if (!f.IsNull() || f.FieldName() == u"fPrtColor1"_s || f.FieldName() == u"fPrtColor2"_s)
            continue;
        f.SetAsInteger(0);
    }
}

void EnsureRootItem(db::Table& kbn, const QString& misNo) {
    kbn.Open();
    if (!kbn.IndexName().isEmpty()) kbn.SetIndexName({});
    if (kbn.FindKey({misNo, 0})) return;
    kbn.Append();
    kbn.FieldByName(u"fMisNo"_s).SetAsString(misNo);
    kbn.FieldByName(u"fKouNo"_s).SetAsInteger(0);
    kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
    kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
    ZeroNumericNulls(kbn);
    kbn.Post();
}

Currency BilledAmount(db::Table& header) {
    // What the invoice shows as its gross amount.
    return HeaderTaxOf(header).gross;
}

void CarryOverBalance(db::Table& header) {
    db::Field& zenSei = header.FieldByName(u"fZenSei"_s);
    db::Field& nyukin = header.FieldByName(u"fNyukin"_s);
    SetFieldCurrency(zenSei,
                     GetFieldCurrency(zenSei) - GetFieldCurrency(nyukin) + BilledAmount(header));
    nyukin.SetAsInteger(0);
}

}  // namespace qe
