// Load repair and the totals check: the services that look at a whole estimate rather than at
// one line. Walks over the item tree keep the items they have been through, so that a cyclic
// tree ends the walk.
#include <QHash>
#include <QSet>
#include <array>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "data/QETbl_Rows.h"
#include "data/TableLayouts.h"
#include "data/myLib50.h"

namespace qe {

using namespace rows;

namespace {

const QString kHinCD = u"fHinCD"_s;
const QString kMSu = u"fMSu"_s;
const QString kGSu = u"fGSu"_s;

// Positions 18 to 22 of the repair's running totals.
enum { kZei = 18, kKake1 = 19, kKake2 = 20, kKakeF1 = 21, kKakeF2 = 22, kTotals = 23 };
using Totals = std::array<double, kTotals>;

double num(db::Table& t, const QString& field) {
    return GetFieldFloat(t.FieldByName(field));
}

// Writes value unless the field already holds it; true when it wrote.
bool writeIfDiffers(db::Field& f, double value) {
    if (!f.IsNull() && GetFieldFloat(f) == value) return false;
    f.SetAsFloat(value);
    return true;
}

double roundKin(int mode, double v) {
    return RoundAmount(mode, 0, Currency::fromDouble(v));
}

void repairItem(TFrmDbm& dbm, int8_t kinHa, const QString& mis, int kouNo, QSet<int>& visited) {
    visited.insert(kouNo);
    db::Table& mei = dbm.TblMei;
    Totals sum{};
    mei.SetIndexName({});
    const int run = AmountRunStart(mei.Def());
    for (bool ok = firstOfItem(mei, mis, kouNo); ok && onItem(mei, mis, kouNo); mei.Next()) {
        if (const int code = LinkCode(mei.FieldByName(kHinCD).AsString())) {
            if (!visited.contains(code)) {
                const db::Bookmark here = mei.GetBookmark();
                repairItem(dbm, kinHa, mis, code, visited);  // rewrites this very line
                mei.SetRange({mis, kouNo}, {mis, kouNo});
                mei.GotoBookmark(here);
            }
            sum[kZei] += num(mei, u"fMKake1"_s);
            sum[kKake1] += num(mei, u"fMasTan"_s);
            sum[kKake2] += num(mei, u"fMasGen"_s);
            sum[kKakeF1] += num(mei, u"fMKake4"_s);
            sum[kKakeF2] += num(mei, u"fMKake5"_s);
        } else {
            if (mei.FieldByName(u"fHinsyu"_s).AsInteger() >= 9900 && num(mei, u"fZai"_s) != 0) {
                // Expense items carry no material amount.
                mei.Edit();
                mei.FieldByName(u"fZai"_s).SetAsFloat(0);
                mei.FieldByName(u"fZGen"_s).SetAsFloat(0);
                mei.Post();
            }
            const double kake = num(mei, u"fKake"_s);
            const double bu = num(mei, kMSu) * kake;
            const double buGen = num(mei, kGSu) * kake;
            sum[kKake1] += bu;
            sum[kKake2] += buGen;
            sum[kKakeF1] += bu;
            sum[kKakeF2] += buGen;
        }
        const int kind = mei.FieldByName(u"fGyoKu"_s).AsInteger();
        if (kind >= kGyoNormal && kind <= kGyoZei)
            for (int i = 0; i < kAmountFieldCount; ++i)
                sum[size_t(i)] += GetFieldFloat(mei.Fields(run + i));
        if (kind == kGyoZei) sum[kZei] += num(mei, u"fKin"_s);
    }
    endItem(mei);

    if (kouNo == 0) {
        db::Table& ken = dbm.TblKen;
        const int hrun = AmountRunStart(ken.Def());
        ken.Edit();
        for (int i = 0; i < 21; ++i) writeIfDiffers(ken.Fields(hrun + i), sum[size_t(i)]);
        ken.FieldByName(u"fBuKin2"_s).SetAsFloat(sum[kKakeF1]);
        ken.FieldByName(u"fBuGen2"_s).SetAsFloat(sum[kKakeF2]);
        ken.Post();
        return;
    }

    db::Table& kbn = dbm.TblKbn;
    kbn.Open();
    if (!kbn.Locate(u"fMisNo;fKouNo"_s, {mis, kouNo})) return;
    const int krun = AmountRunStart(kbn.Def());
    kbn.Edit();
    bool changed = false;
    for (int i = 0; i < kAmountFieldCount; ++i)
        changed |= writeIfDiffers(kbn.Fields(krun + i), sum[size_t(i)]);
    changed |= writeIfDiffers(kbn.FieldByName(u"fTZei"_s), sum[kZei]);
    changed |= writeIfDiffers(kbn.FieldByName(u"fTKake1"_s), sum[kKake1]);
    changed |= writeIfDiffers(kbn.FieldByName(u"fTKake2"_s), sum[kKake2]);
    changed |= writeIfDiffers(kbn.FieldByName(u"fTKakeF1"_s), sum[kKakeF1]);
    changed |= writeIfDiffers(kbn.FieldByName(u"fTKakeF2"_s), sum[kKakeF2]);
    changed ? kbn.Post() : kbn.Cancel();

    // The item's link line in its parent: unit prices are the totals, amounts the totals
    // times its quantities (costs always by the cost quantity here).
    if (!mei.Locate(u"fMisNo;fHinCD"_s, {mis, QString::number(kouNo)})) return;
    const double tkin = kbn.FieldByName(u"fTKin"_s).AsFloat();
    const double tgen = kbn.FieldByName(u"fTGen"_s).AsFloat();
    const double q = num(mei, kMSu);
    const double g = num(mei, kGSu);
    for (int k = 0; k < kAmountFieldCount / 2; ++k) {
        sum[size_t(2 * k)] = roundKin(kinHa, q * sum[size_t(2 * k)]);
        sum[size_t(2 * k + 1)] = roundKin(kinHa, g * sum[size_t(2 * k + 1)]);
    }
    sum[kZei] = roundKin(kinHa, q * sum[kZei]);
    sum[kKake1] *= q;
    sum[kKakeF1] *= q;
    sum[kKake2] *= g;
    sum[kKakeF2] *= g;
    mei.Edit();
    changed = writeIfDiffers(mei.FieldByName(u"fMTan"_s), tkin);
    changed |= writeIfDiffers(mei.FieldByName(u"fMGen"_s), tgen);
    for (int i = 0; i < kAmountFieldCount; ++i)
        changed |= writeIfDiffers(mei.Fields(run + i), sum[size_t(i)]);
    changed |= writeIfDiffers(mei.FieldByName(u"fMKake1"_s), sum[kZei]);
    changed |= writeIfDiffers(mei.FieldByName(u"fMasTan"_s), sum[kKake1]);
    changed |= writeIfDiffers(mei.FieldByName(u"fMasGen"_s), sum[kKake2]);
    changed |= writeIfDiffers(mei.FieldByName(u"fMKake4"_s), sum[kKakeF1]);
    changed |= writeIfDiffers(mei.FieldByName(u"fMKake5"_s), sum[kKakeF2]);
    changed ? mei.Post() : mei.Cancel();
}

bool isNumericType(db::FieldType t) {
    return t == db::FieldType::Short || t == db::FieldType::LongInt || t == db::FieldType::Number ||
           t == db::FieldType::Money;
}

void zeroEmptyNumbers(db::Table& t, bool skipColours) {
    t.Edit();
    for (int i = 0; i < t.FieldCount(); ++i) {
        db::Field& f = t.Fields(i);
        if (!isNumericType(f.DataType()) || !f.IsNull()) continue;
        if (skipColours && (f.FieldName() == u"fPrtColor1"_s || f.FieldName() == u"fPrtColor2"_s))
            continue;
        f.SetAsInteger(0);
    }
    t.Post();
}

}  // namespace

void TFrmDbm::RecordChk(int tKouNo) {
    const QString mis = misOf(TblKen);
    TblMei.Open();
    if (TblMei.HasRange()) TblMei.CancelRange();
    if (tKouNo != 0) TblKbn.Open();
    QSet<int> visited;
    repairItem(*this, mKinHa, mis, tKouNo, visited);
}

void TFrmDbm::SetZeroToNewField(const QString& tMisNo) {
    zeroEmptyNumbers(TblKen, true);
    CloseOnExit closer{&TblKbn};
    usePrimary(TblKbn);
    for (bool ok = firstOfEstimate(TblKbn, tMisNo); ok && onEstimate(TblKbn, tMisNo); TblKbn.Next())
        zeroEmptyNumbers(TblKbn, false);
}

void TFrmDbm::ZairyoSuCalc(const QString& tMisNo, int tKouNo, double& tMSu, double& tGSu) {
    IEstimateContext* window = CurrentEstimate();
    const QStringList chosen = window ? window->ZaiKNos() : QStringList();
    QSet<int> chosenNos;
    for (const QString& s : chosen) chosenNos.insert(s.trimmed().toInt());
    QSet<int> visited;
    for (int cur = tKouNo; !visited.contains(cur);) {
        visited.insert(cur);
        if (!TblKbn.Locate(u"fMisNo;fKouNo"_s, {tMisNo, cur})) return;
        const int parent = TblKbn.FieldByName(u"fOKouNo"_s).AsInteger();
        if (!chosen.isEmpty() && !chosenNos.contains(parent)) return;
        if (cur == 0) return;  // the estimate itself has no link line
        if (TblMei4.Locate(u"fMisNo;fHinCD"_s, {tMisNo, QString::number(cur)})) {
            tMSu *= GetFieldFloat(TblMei4.FieldByName(kMSu));
            tGSu *= GetFieldFloat(TblMei4.FieldByName(kGSu));
        }
        cur = parent;
    }
}

int TFrmDbm::CheckGoukei(const QString& myMisNo) {
    TblMei.Close();
    CloseOnExit closer{&TblKen, &TblMei, &TblKbn};
    usePrimary(TblKen);
    usePrimary(TblMei);
    usePrimary(TblKbn);
    if (!TblKen.FindKey({myMisNo})) return -1;
    const Currency headerKin = GetFieldCurrency(TblKen.FieldByName(u"fKin"_s));
    const Currency headerGen = GetFieldCurrency(TblKen.FieldByName(u"fGenka"_s));

    // One walk over the estimate's lines: the sums of every item and the first link line of
    // each item (its unit price and cost are what the item must come to).
    struct Pair {
        Currency kin, gen;
    };
    QHash<int, Pair> sums;
    QHash<int, std::pair<QString, QString>> links;
    TblMei.SetRange({myMisNo}, {myMisNo});
    for (TblMei.First(); !TblMei.Eof(); TblMei.Next()) {
        const int kou = kouOf(TblMei);
        // The same lines as the item totals add: kinds 0 to 4 and the unit-price text rows.
        if (IsSummedKind(TblMei.FieldByName(u"fGyoKu"_s).AsInteger())) {
            Pair& p = sums[kou];
            p.kin += GetFieldCurrency(TblMei.FieldByName(u"fKin"_s));
            p.gen += GetFieldCurrency(TblMei.FieldByName(u"fGen"_s));
        }
        const int code = LinkCode(TblMei.FieldByName(kHinCD).AsString());
        if (code && !links.contains(code))
            links.insert(code, {TblMei.FieldByName(u"fMTan"_s).AsString(),
                                TblMei.FieldByName(u"fMGen"_s).AsString()});
    }
    auto amount = [](const QString& text) {
        if (text.trimmed().isEmpty()) return Currency();
        bool ok = false;
        const Currency c = Currency::parse(text.trimmed(), &ok);
        if (!ok) throw AppError(u"'"_s + text + u"' is not a valid floating point value"_s);
        return c;
    };

    TblKbn.SetRange({myMisNo}, {myMisNo});
    for (TblKbn.First(); !TblKbn.Eof(); TblKbn.Next()) {
        if (TblKbn.FieldByName(u"fFLG"_s).AsInteger() == 0) continue;
        const int no = kouOf(TblKbn);
        Currency wantKin = headerKin, wantGen = headerGen;
        if (no != 0) {
            const auto link = links.value(no);
            wantKin = amount(link.first);
            wantGen = amount(link.second);
        }
        const Pair have = sums.value(no);
        if (have.kin != wantKin || have.gen != wantGen) return no;
    }
    return -1;
}

}  // namespace qe
