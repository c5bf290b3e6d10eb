// The automatic master: an item line of an estimate written back into the item master.
#include "data/AutoMaster.h"

#include <QDate>
#include <QVariant>

#include "data/CalcFields.h"
#include "data/EstimateRows.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/NumberText.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// A lump sum ("1 式") keeps the master's prices: its price is the whole job, not a unit's.
bool lumpSum(db::Table& line) {
    // Ordinary and full-width spaces are removed anywhere in the unit, so padding does not hide
    // the match.
    QString unit = line.FieldByName(u"fTani"_s).AsString();
    unit.remove(u' ').remove(u'\u3000');
    const QString qty = line.FieldByName(u"fMSu"_s).AsString().trimmed();
    bool ok = false;
    const Currency q = Currency::parse(qty, &ok);
    // The quantity is compared as a number, kScale being the raw value of one whole unit; text
    // that does not parse is no lump sum.
    return ok && q == Currency::fromRaw(Currency::kScale) && unit == u"式"_s;
}

// The master row being written and whether anything in it changed.
struct MasterWriter {
    db::Table& master;
    db::Table& line;
    // Goes from false to true only. The copy methods below set it after finding a difference, and
    // the caller posts or cancels the row by it.
    bool changed = false;

    // The master field comes first and the line field second; the two names can differ, as with
    // fTanka and fMTan.
    void text(const QString& to, const QString& from) {
        const QString v = line.FieldByName(from).AsString();
        db::Field& f = master.FieldByName(to);
        if (f.AsString() == v) return;
        f.SetAsString(v);
        changed = true;
    }
    void number(const QString& to, const QString& from) {
        const Currency v = GetFieldCurrency(line.FieldByName(from));
        db::Field& f = master.FieldByName(to);
        if (GetFieldCurrency(f) == v) return;
        SetFieldCurrency(f, v);
        changed = true;
    }
    void integer(const QString& to, const QString& from) {
        const int v = line.FieldByName(from).AsInteger();
        db::Field& f = master.FieldByName(to);
        if (f.AsInteger() == v) return;
        f.SetAsInteger(v);
        changed = true;
    }
    void bytes(const QString& to, const QString& from) {
        const db::Field& src = line.FieldByName(from);
        db::Field& f = master.FieldByName(to);
        // Two pictures of one size can still differ: the bytes decide.
        if (f.IsNull() == src.IsNull() && f.AsBytes() == src.AsBytes()) return;
        if (src.IsNull())
            f.Clear();
        else
            f.SetAsBytes(src.AsBytes());
        changed = true;
    }
};

}  // namespace

// Returns true only when a master row was posted; false covers both a line that does not qualify
// and one the master already matches. The checks come first, so a refused line leaves the master
// untouched.
bool RegisterLineInMaster(TFrmDbm& dbm, db::Table& line, db::Table& header) {
    const int code = LineCodeNumber(line.FieldByName(u"fHinCD"_s));
    if (!IsItemCode(code) || code > 89999) return false;
    const QVariant hik = dbm.SettingsField(u"fHikCD"_s);
    // A setting that yields no whole number counts as 0, so then only lines whose fHikCD is 0
    // pass.
    const int hikCD = WholeNumber(hik.isValid() ? hik.toString() : QString()).value_or(0);
    if (line.FieldByName(u"fHikCD"_s).AsInteger() != hikCD) return false;
    {
        // A code without its class could never be found again by class.
        const db::TableScope hme(dbm.TblHme, {});
        // Integer division gives the class: code 12345 needs class 12.
        if (!hme->FindKey({code / 1000})) return false;
    }
    // Holds back only fTanka and fGenka further down; texts, rates and the other figures are still
    // copied.
    const bool keepPrices =
        line.FieldByName(u"fGyoKu"_s).AsInteger() == kGyoTanStr || lumpSum(line);

    const db::TableScope hin(dbm.TblHin, {});
    MasterWriter w{*hin, line};
    if (hin->FindKey({code})) {
        hin->Edit();
    } else {
        // A new row starts with zero prices and rates, which stay when the line's own are held
        // back. Setting changed makes sure the row is posted even if no copied field differs.
        hin->Append();
        hin->FieldByName(u"fCD"_s).SetAsInteger(code);
        for (const char16_t* n :
             {u"fTanka", u"fGenka", u"fKake1", u"fKake2", u"fKake3", u"fKake4", u"fKake5"})
            hin->FieldByName(QString::fromUtf16(n)).SetAsFloat(0);
        hin->FieldByName(u"fHinsyu"_s).SetAsInteger(0);
        w.changed = true;
    }

    w.text(u"fMei"_s, u"fMei"_s);
    w.text(u"fHinban"_s, u"fHinban"_s);
    // The ditto mark refers to the line above it in the estimate and would mean nothing in a
    // master row.
    if (line.FieldByName(u"fTani"_s).AsString().trimmed() != u"〃"_s)
        w.text(u"fTani"_s, u"fTani"_s);
    // The line's fKake1 is a selector, not a rate: 3 sends the line's fKake to the master's
    // fKake3. Outside 1 to 5 no rate is copied.
    const int kake = line.FieldByName(u"fKake1"_s).AsInteger();
    if (kake >= 1 && kake <= 5) {
        const QString n = QString::number(kake);
        const Currency lineKake = GetFieldCurrency(line.FieldByName(u"fKake"_s));
        db::Field& masterKake = hin->FieldByName(u"fKake"_s + n);
        if (GetFieldCurrency(masterKake) != lineKake) {
            SetFieldCurrency(masterKake, lineKake);
            // The line is written too, so its fMKake field agrees with the new master rate; this
            // function does not post the line.
            SetFieldCurrency(line.FieldByName(u"fMKake"_s + n), lineKake);
            w.changed = true;
        }
    }
    // Prices go back only from an estimate whose fTRitsu is exactly 100.
    if (header.FieldByName(u"fTRitsu"_s).AsInteger() == 100 && !keepPrices) {
        w.number(u"fTanka"_s, u"fMTan"_s);
        w.number(u"fGenka"_s, u"fMGen"_s);
    }
    for (const char16_t* n : {u"fURL", u"fTiiki", u"fExpCD1", u"fExpCD2"})
        w.text(QString::fromUtf16(n), QString::fromUtf16(n));
    w.bytes(u"fImage"_s, u"fImage"_s);
    w.number(u"fHokyu"_s, u"fHokyu"_s);
    w.integer(u"fRi1"_s, u"fRitsu1"_s);
    w.integer(u"fRi2"_s, u"fRitsu2"_s);
    w.number(u"fTeika"_s, u"fTeiTan"_s);

    if (!w.changed) {
        // Nothing to write: the row does not stay in edit state for the next operation.
        hin->Cancel();
        return false;
    }
    // Reached only after a real change, so an unchanged row keeps its old colour and date.
    hin->FieldByName(u"fColor"_s).SetValue(dbm.SettingsField(u"fAColor"_s));
    hin->FieldByName(u"fDate1"_s).SetAsDateTime(toTDateTime(QDate::currentDate()));
    ZeroNumericNulls(*hin);
    hin->Post();
    return true;
}

}  // namespace qe
