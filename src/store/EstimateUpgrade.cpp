/*
 * Brings an estimate in the work tables up to date by steps chosen by its format version, and one
 * estimate can pass through several: version 650 skips those below 600 and 500 and runs those
 * below 700, 703 and 800. The steps share the data module's tables and their cursors, so the
 * header row is looked up afresh before it is used. New header values are posted before the totals
 * are worked out. A missing header row ends the upgrade with an exception.
 */
#include "store/EstimateUpgrade.h"

#include "db/TableScope.h"

#include <QDate>
#include <map>
#include <utility>
#include <vector>

#include "data/DrvSettings.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "platform/DateTime.h"
#include "platform/Msg.h"
#include "store/Qeio8Records.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// The data module's header table on the estimate's row, opened when closed.
db::Table& headerOn(const QString& key) {
    db::Table& ken = FrmDbm->TblKen;
    ken.Open();
    // The search by estimate key needs the primary index, and earlier work may have left another
    // one set.
    if (!ken.IndexName().isEmpty()) ken.SetIndexName({});
    if (!ken.FindKey({key})) throw AppError(u"見積 "_s + key + u" の見積書データがありません。"_s);
    return ken;
}

// Items that hung under 999 in the old files are out of use under 1000; their flags follow.
void moveItemsOutOfUse(TFrmDbm& dbm, const QString& key) {
    db::Table& kbn = dbm.TblKbn;
    // The numbers are collected first, so the scan and its range are finished before rows change
    // and the index is switched.
    std::vector<int> moved;
    kbn.Open();
    kbn.SetIndexName({});
    kbn.SetRange({key}, {key});
    for (kbn.First(); !kbn.Eof(); kbn.Next())
        if (kbn.FieldByName(u"fOKouNo"_s).AsInteger() == 999)
            moved.push_back(kbn.FieldByName(u"fKouNo"_s).AsInteger());
    kbn.CancelRange();
    for (int no : moved) {
        kbn.SetIndexName({});
        if (!kbn.FindKey({key, no})) continue;
        kbn.Edit();
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(1000);
        kbn.Post();
        // SetKouFlg runs under this index; the primary one is put back for the next FindKey.
        kbn.SetIndexName(u"KbnIX2"_s);
        dbm.SetKouFlg(key, no, 0);
        kbn.SetIndexName({});
    }
    kbn.Open();
    kbn.SetIndexName({});
    kbn.FindKey({key, 0});
}

}  // namespace

void SetCreateDate(db::Table& header) {
    const int yy = header.FieldByName(u"fYY1"_s).AsInteger();
    const int mm = header.FieldByName(u"fMM1"_s).AsInteger();
    const int dd = header.FieldByName(u"fDD1"_s).AsInteger();
    // A refused date leaves fCrDate alone. 31 February passes this test and is stopped by
    // isValid() below.
    if (yy < 1 || yy > 9999 || mm < 1 || mm > 12 || dd < 1 || dd > 31) return;
    // A day beyond the month's end runs on into the next month, as the date encoding did not;
    // such a date is left alone.
    const QDate date(yy, mm, dd);
    if (!date.isValid()) return;
    header.FieldByName(u"fCrDate"_s).SetAsDateTime(toTDateTime(date));
}

bool SetRekiKubun(db::Table& header) {
    db::Table& rki = FrmDbm->TblRki;
    const db::TableScope held(rki);
    const QString nengo2 = header.FieldByName(u"fNengo2"_s).AsString();
    const int yy2 = header.FieldByName(u"fYY2"_s).AsInteger();
    const int wa2 = header.FieldByName(u"fWa2"_s).AsInteger();
    QString s;
    int offset = 0;
    // An empty s means undecided, and the first rule that fits wins. The three rules here give "0"
    // with offset 0; then the era table is searched by name, and last by the stored offset.
    if (nengo2.isEmpty() && yy2 > 999) s = u"0"_s;
    if (s.isEmpty() && wa2 == 0 && nengo2.isEmpty()) s = u"0"_s;
    if (s.isEmpty() && yy2 - wa2 > 999) s = u"0"_s;
    if (s.isEmpty() && rki.Locate(u"fMei1"_s, {nengo2})) {
        s = rki.FieldByName(u"fMei2"_s).AsString();
        offset = rki.FieldByName(u"fSa1"_s).AsInteger();
    }
    if (s.isEmpty() && rki.Locate(u"fSa1"_s, {wa2})) {
        s = rki.FieldByName(u"fMei2"_s).AsString();
        offset = rki.FieldByName(u"fSa1"_s).AsInteger();
    }
    if (s.isEmpty()) return false;
    if (!header.Editing()) header.Edit();
    header.FieldByName(u"fRekiKu"_s).SetAsString(s);
    // Takes the old offset out and puts the new one in: year 12 with offset 0 and an era row whose
    // fSa1 is 1988 becomes 12 - 0 + 1988 = 2000.
    header.FieldByName(u"fYY2"_s).SetAsInteger(yy2 - wa2 + offset);
    header.FieldByName(u"fWa2"_s).SetAsInteger(offset);
    header.Post();
    return true;
}

void UpgradeEstimate(const QString& key, int V) {
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    TFrmDbm& dbm = *FrmDbm;
    if (V >= 100 && V <= 109) {
        dbm.SetKingakuHasu(key);
        headerOn(key);
        dbm.RecordChk(0);
    }
    if (V < 600) {
        db::Table& h = headerOn(key);
        h.Edit();
        const QVariant yusen =
            DrvValue([&dbm](const QString& f) { return dbm.SettingsField(f); }, u"fYusen"_s);
        h.FieldByName(u"fYusen"_s).SetAsString(yusen.toString());
        h.FieldByName(u"fTanKu"_s).SetAsString(u"1"_s);
        // Must come before Post, since it writes into the row being edited.
        if (V < 500) SetCreateDate(h);
        h.Post();
        moveItemsOutOfUse(dbm, key);
    }
    {
        db::Table& h = headerOn(key);
        const db::Field& cr = h.FieldByName(u"fCrDate"_s);
        const db::Field& ed = h.FieldByName(u"fEdDate"_s);
        const double crDate = cr.IsNull() ? 0 : cr.AsDateTime();
        const double edDate = ed.IsNull() ? 0 : ed.AsDateTime();
        // Tested for every version and after the step above, so a date built from fYY1, fMM1 and
        // fDD1 has precedence over the edit date.
        if (crDate == 0 && edDate != 0) {
            h.Edit();
            h.FieldByName(u"fCrDate"_s).SetAsDateTime(edDate);
            h.Post();
        }
    }
    if (V < 500) {
        headerOn(key);
        dbm.BuKakeKeiSet(0);
    }
    if (V < 700) {
        db::Table& h = headerOn(key);
        h.Edit();
        h.FieldByName(u"fKinHa"_s).SetAsInteger(gKinHa);
        h.FieldByName(u"fTaniPer"_s).SetAsInteger(gTaniPer);
        h.Post();
        dbm.SetBukakeGoukei(key);
        dbm.BukakeSyoukeiPageCalc(key);
        dbm.SetZeroToNewField(key);
    }
    if (V < 703) dbm.SetBukakeTanka(key);
    if (V < 800) {
        SetRekiKubun(headerOn(key));
        // SetRekiKubun has either posted the row or left it alone, so a new edit starts here.
        db::Table& h = headerOn(key);
        h.Edit();
        h.FieldByName(u"fPrtColor1"_s).SetAsInteger(kNoColor);
        h.FieldByName(u"fPrtColor2"_s).SetAsInteger(kNoColor);
        h.Post();
    }
    headerOn(key);
}

}  // namespace qe
