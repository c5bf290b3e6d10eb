#include "data/KinSet.h"

#include <cmath>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/MeisaiCalc.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/Database.h"
#include "db/Projection.h"
#include "db/TableScope.h"
#include "platform/Msg.h"
#include "platform/SettingsFile.h"

using namespace Qt::StringLiterals;

namespace qe {

namespace {

int wholeOf(const db::Field* f) {
    return f ? int(GetFieldFloat(f)) : 0;
}

int hinCodeOf(const QString& hinCD) {
    bool ok = false;
    const int code = hinCD.trimmed().toInt(&ok);
    return ok ? code : 0;
}

// The estimate's line cursor of its own: the walk must not move the window's or the data
// module's cursors, and a link is followed with a second cursor while the first waits.
struct LineCursor {
    db::Table t;
    explicit LineCursor(TFrmDbm& dbm) : t(dbm.DbPrv, u"M9MEISAI.DB"_s) { t.Open(); }
    ~LineCursor() {
        try {
            if (t.Editing()) t.Cancel();
            t.Close();
        } catch (...) {
        }
    }
    db::Field& f(const QString& name) { return t.FieldByName(name); }
};

// The named columns of one item's lines, for the sums that only read them.
struct ItemLines : db::Projection {
    ItemLines(TFrmDbm& dbm, const QString& key, int kouNo, const QStringList& columns)
        : db::Projection(dbm.DbPrv, u"M9MEISAI.DB"_s, {}, columns) {
        Scan({key, kouNo}, {key, kouNo});
    }
};

Currency amount(int kinHa, Currency a, Currency b) {
    return LineAmount(kinHa, a, b);
}

Currency round0(int kinHa, Currency v) {
    return Currency::fromDouble(RoundAmount(kinHa, 0, v));
}

Currency hundredth(int kinHa, Currency v) {
    return round0(kinHa, MulDivCurrency(v, 1, 100));
}

}  // namespace

KinSetRules KinSetRulesOf(TFrmDbm& dbm, const QString& misNo, int kinHa, int taniPer) {
    KinSetRules r;
    r.kinHa = kinHa;
    r.taniPer = taniPer;
    r.gSyori = gGSyori;
    r.tanSyo = gTanSyo;
    {
        const db::TableScope ken(dbm.TblKen, {});
        if (ken->FindKey({misNo})) {
            r.hasu = wholeOf(ken->FindField(u"fHasu"_s));
            r.zRitsu = wholeOf(ken->FindField(u"fZRitsu"_s));
            r.zHasu = wholeOf(ken->FindField(u"fZHasu"_s));
        }
    }
    const db::TableScope drv(dbm.TblDrv);
    drv->First();
    if (!drv->Eof()) {
        r.haHin = wholeOf(drv->FindField(u"fHaHin"_s));
        r.haHinCD = wholeOf(drv->FindField(u"fHaHinCD"_s));
    }
    return r;
}

std::array<Currency, 2> KinNowOf(TFrmDbm& dbm, const QString& misNo, int kouNo) {
    std::array<Currency, 2> now{};
    if (kouNo != 0) {
        const db::TableScope kbn(dbm.TblKbn, {});
        if (!kbn->FindKey({misNo, kouNo})) return now;
        for (const char16_t* name : {u"fTZai", u"fTRou", u"fTKei", u"fTEKei", u"fTEKei1",
                                     u"fTEKei2", u"fTEKei3", u"fTEKei4"})
            now[0] += GetFieldCurrency(kbn->FieldByName(QString::fromUtf16(name)));
        now[1] = GetFieldCurrency(kbn->FieldByName(u"fTGen"_s));
        return now;
    }
    const db::TableScope ken(dbm.TblKen, {});
    if (!ken->FindKey({misNo})) return now;
    now[0] = GetFieldCurrency(ken->FieldByName(u"fKin"_s)) -
             GetFieldCurrency(ken->FieldByName(u"fZei"_s));
    now[1] = GetFieldCurrency(ken->FieldByName(u"fGenka"_s));
    return now;
}

KinSetCalc::KinSetCalc(TFrmDbm& dbm, const KinSetChoice& choice, const KinSetRules& rules)
    : mDbm(dbm), mChoice(choice), mRules(rules) {}

bool KinSetCalc::IsChangeHin(int hinsyu, int hinCD) const {
    for (const KinSetRow& row : mChoice.rows) {
        if (row.hinsyu == 0 && row.hinCD == 0) continue;
        if ((row.hinsyu == 0 || row.hinsyu == hinsyu) && (row.hinCD == 0 || row.hinCD == hinCD))
            return false;
    }
    return true;
}

int KinSetCalc::GetTankaKeta(double price) const {
    const int band = UnitPriceBand(price, 9999999);
    return band < 0 ? -1 : mChoice.bands[size_t(band)] - 1;
}

Currency KinSetCalc::NewPrice(Currency price, double factor) const {
    const int place = GetTankaKeta(price.toDouble());
    return Currency::fromDouble(
        RoundUnitPrice(mRules.hasu, place, mRules.tanSyo, price.toDouble() * factor));
}

// Only an item line of a real kind can change; only such a line counts as held back.
bool KinSetCalc::changeable(int hinCD, int hinsyu) const {
    return hinCD >= 1000 && hinsyu > 0 && hinsyu < 9900;
}

Currency KinSetCalc::Excluded(const QString& misNo, int kouNo) {
    std::set<int> visited;
    return excluded(misNo, kouNo, visited);
}

Currency KinSetCalc::excluded(const QString& misNo, int kouNo, std::set<int>& visited) {
    if (!visited.insert(kouNo).second) return {};
    enum { cGyoKu, cHinCD, cMSu, cHinsyu, cAmount };
    ItemLines c(mDbm, misNo, kouNo,
                {u"fGyoKu"_s, u"fHinCD"_s, u"fMSu"_s, u"fHinsyu"_s,
                 mChoice.mode == 1 ? u"fGen"_s : u"fKin"_s});
    Currency sum;
    while (c.Next()) {
        if (!IsPricedKind(c.Integer(cGyoKu))) continue;
        const QString hinCD = c.Text(cHinCD);
        if (const int link = LinkCode(hinCD)) {
            const Currency inner = excluded(misNo, link, visited);
            sum += amount(mRules.kinHa, c.Amount(cMSu), inner);
            continue;
        }
        const int code = hinCodeOf(hinCD);
        const int kind = c.Integer(cHinsyu);
        if (changeable(code, kind) && !IsChangeHin(kind, code)) sum += c.Amount(cAmount);
    }
    return sum;
}

double KinSetCalc::CalcRitsu(const QString& misNo, int kouNo, Currency target) {
    const Currency current = KinNowOf(mDbm, misNo, kouNo)[size_t(mChoice.mode == 1)];
    Currency z;
    if (kouNo != 0) {
        const db::TableScope kbn(mDbm.TblKbn, {});
        if (kbn->FindKey({misNo, kouNo}))
            z = GetFieldCurrency(kbn->FieldByName(mChoice.mode == 1 ? u"fTZGen"_s : u"fTZai"_s));
    } else {
        const db::TableScope ken(mDbm.TblKen, {});
        if (ken->FindKey({misNo}))
            z = GetFieldCurrency(ken->FieldByName(mChoice.mode == 1 ? u"fZGen"_s : u"fZai"_s));
    }
    LastStop = Stop::NothingToChange;
    if (z == Currency()) return 0;
    const Currency e = Excluded(misNo, kouNo);
    const double changing = (z - e).toDouble();
    if (changing == 0) return 0;
    const double factor = (target - (current - z) - e).toDouble() / changing;
    // A target at or below the part that cannot change would flip or zero every price.
    if (!std::isfinite(factor) || factor <= 0) {
        LastStop = changing > 0 ? Stop::BelowFixed : Stop::NothingToChange;
        return 0;
    }
    LastStop = Stop::None;
    return factor;
}

void KinSetCalc::Adjust(const QString& key, int kouNo, double factor, Currency target) {
    // All of it or nothing: a failure halfway must not leave some prices scaled.
    db::Transaction tx(mDbm.DbPrv);
    std::set<int> visited;
    ChangeTanka(key, kouNo, kouNo, factor, visited);
    if (HasuGyoNo > 0) Remainder(key, kouNo, target);
    mDbm.SyoukeiPageCalc(key, kouNo, 0, false);
    mDbm.KouKinCalc(key, kouNo);
    tx.Commit();
}

void KinSetCalc::ChangeTanka(const QString& key, int kouNo, int shownKouNo, double factor,
                             std::set<int>& visited) {
    if (!visited.insert(kouNo).second) return;
    const bool cost = mChoice.mode == 1;
    const int kinHa = mRules.kinHa;
    LineCursor c(mDbm);
    c.t.SetRange({key, kouNo}, {key, kouNo});
    // Looked up once: the walk touches every line of the estimate.
    db::Field &gyoKu = c.f(u"fGyoKu"_s), &hinCD = c.f(u"fHinCD"_s), &hinsyu = c.f(u"fHinsyu"_s),
              &fKouNo = c.f(u"fKouNo"_s), &gyoNo = c.f(u"fGyoNo"_s), &tani = c.f(u"fTani"_s),
              &mSu = c.f(u"fMSu"_s), &gSu = c.f(u"fGSu"_s), &mTan = c.f(u"fMTan"_s),
              &kin = c.f(u"fKin"_s), &zai = c.f(u"fZai"_s), &souTan = c.f(u"fSouTan"_s),
              &souKin = c.f(u"fSouKin"_s), &mGen = c.f(u"fMGen"_s), &gen = c.f(u"fGen"_s),
              &zGen = c.f(u"fZGen"_s);
    for (c.t.First(); !c.t.Eof(); c.t.Next()) {
        if (!IsPricedKind(gyoKu.AsInteger())) continue;
        const QString codeText = hinCD.AsString();
        const int code = hinCodeOf(codeText);
        const int kind = hinsyu.AsInteger();
        if (HasuGyoNo == 0 && kind == mRules.haHin && code == mRules.haHinCD) {
            HasuKouNo = fKouNo.AsInteger();
            HasuGyoNo = gyoNo.AsInteger();
        }
        if (const int link = LinkCode(codeText)) {
            ChangeTanka(key, link, shownKouNo, factor, visited);
            continue;
        }
        if (!changeable(code, kind) || !IsChangeHin(kind, code)) continue;

        const bool percent = mRules.taniPer == 1 && IsPercentUnit(tani.AsString());
        const Currency su = GetFieldCurrency(mSu);
        c.t.Edit();
        if (!cost) {
            const Currency tan = NewPrice(GetFieldCurrency(mTan), factor);
            Currency k = amount(kinHa, su, tan);
            const Currency st = Currency::fromDouble(
                RoundWithRate(mRules.zHasu, mRules.tanSyo, mRules.zRitsu, tan));
            Currency sk = amount(kinHa, su, st);
            if (percent) {
                k = hundredth(kinHa, k);
                sk = hundredth(kinHa, sk);
            }
            SetFieldCurrency(mTan, tan);
            SetFieldCurrency(kin, k);
            SetFieldCurrency(zai, k);
            SetFieldCurrency(souTan, st);
            SetFieldCurrency(souKin, sk);
        } else {
            const Currency q = mRules.gSyori == 1 ? GetFieldCurrency(gSu) : su;
            const Currency g = NewPrice(GetFieldCurrency(mGen), factor);
            Currency gk = amount(kinHa, q, g);
            if (percent) gk = hundredth(kinHa, gk);
            SetFieldCurrency(mGen, g);
            SetFieldCurrency(gen, gk);
            SetFieldCurrency(zGen, gk);
        }
        c.t.Post();
    }
    if (kouNo != shownKouNo) WriteItemTotals(key, kouNo);
}

// An item below the shown one gets its totals at once, so that the link line its parent walks
// next already carries the new amounts.
void KinSetCalc::WriteItemTotals(const QString& key, int kouNo) {
    mDbm.SyoukeiPageCalc(key, kouNo, 0, false);
    const bool cost = mChoice.mode == 1;
    const int kinHa = mRules.kinHa;
    Currency a, s, m, x;
    {
        enum { cGyoKu, cGen, cZGen, cKin, cSouKin, cZai, cHinCD, cMKake1 };
        ItemLines c(mDbm, key, kouNo,
                    {u"fGyoKu"_s, u"fGen"_s, u"fZGen"_s, u"fKin"_s, u"fSouKin"_s, u"fZai"_s,
                     u"fHinCD"_s, u"fMKake1"_s});
        while (c.Next()) {
            const int gyoKu = c.Integer(cGyoKu);
            if (!IsAmountKind(gyoKu)) continue;
            if (cost) {
                a += c.Amount(cGen);
                m += c.Amount(cZGen);
                continue;
            }
            a += c.Amount(cKin);
            s += c.Amount(cSouKin);
            m += c.Amount(cZai);
            if (gyoKu == kGyoZei) x += c.Amount(cKin);
            if (IsLinkCode(c.Text(cHinCD))) x += c.Amount(cMKake1);
        }
    }
    const db::TableScope kbn(mDbm.TblKbn, {});
    LineCursor link(mDbm);
    link.t.SetIndexName(u"MeiIX2"_s);
    const bool hasLink = link.t.FindKey({key, QString::number(kouNo)});
    if (hasLink) {
        const Currency su = GetFieldCurrency(link.f(u"fMSu"_s));
        link.t.Edit();
        if (!cost) {
            SetFieldCurrency(link.f(u"fMTan"_s), a);
            SetFieldCurrency(link.f(u"fKin"_s), amount(kinHa, su, a));
            SetFieldCurrency(link.f(u"fZai"_s), amount(kinHa, su, m));
            SetFieldCurrency(link.f(u"fMKake1"_s), amount(kinHa, su, x));
            SetFieldCurrency(link.f(u"fSouTan"_s), s);
            SetFieldCurrency(link.f(u"fSouKin"_s), amount(kinHa, su, s));
        } else {
            const Currency q = mRules.gSyori == 1 ? GetFieldCurrency(link.f(u"fGSu"_s)) : su;
            SetFieldCurrency(link.f(u"fMGen"_s), a);
            SetFieldCurrency(link.f(u"fGen"_s), amount(kinHa, q, a));
            SetFieldCurrency(link.f(u"fZGen"_s), amount(kinHa, q, m));
        }
        link.t.Post();
    }
    if (kbn->FindKey({key, kouNo})) {
        kbn->Edit();
        if (!cost) {
            SetFieldCurrency(kbn->FieldByName(u"fTZai"_s), m);
            SetFieldCurrency(kbn->FieldByName(u"fTZei"_s), x);
            SetFieldCurrency(kbn->FieldByName(u"fTKin"_s), a);
            SetFieldCurrency(kbn->FieldByName(u"fTSouKin"_s), s);
        } else {
            SetFieldCurrency(kbn->FieldByName(u"fTZGen"_s), m);
            SetFieldCurrency(kbn->FieldByName(u"fTGen"_s), a);
        }
        kbn->Post();
    }
}

void KinSetCalc::Remainder(const QString& key, int kouNo, Currency target) {
    const bool cost = mChoice.mode == 1;
    const int kinHa = mRules.kinHa;
    Currency d;
    {
        ItemLines c(mDbm, key, kouNo, {u"fGyoKu"_s, cost ? u"fGen"_s : u"fKin"_s});
        while (c.Next())
            if (IsPricedKind(c.Integer(0))) d += c.Amount(1);
    }
    {
        LineCursor c(mDbm);
        if (!c.t.FindKey({key, HasuKouNo, HasuGyoNo})) return;
        const Currency su = GetFieldCurrency(c.f(u"fMSu"_s));
        c.t.Edit();
        if (!cost) {
            const Currency tan = GetFieldCurrency(c.f(u"fMTan"_s)) + (target - d);
            SetFieldCurrency(c.f(u"fMTan"_s), tan);
            SetFieldCurrency(c.f(u"fKin"_s), amount(kinHa, su, tan));
        } else {
            const Currency q = mRules.gSyori == 1 ? GetFieldCurrency(c.f(u"fGSu"_s)) : su;
            const Currency gen = GetFieldCurrency(c.f(u"fMGen"_s)) + (target - d);
            SetFieldCurrency(c.f(u"fMGen"_s), gen);
            SetFieldCurrency(c.f(u"fGen"_s), amount(kinHa, q, gen));
        }
        const Currency souTan = Currency::fromDouble(RoundWithRate(
            mRules.zHasu, mRules.tanSyo, mRules.zRitsu, GetFieldCurrency(c.f(u"fMTan"_s))));
        SetFieldCurrency(c.f(u"fSouTan"_s), souTan);
        SetFieldCurrency(c.f(u"fSouKin"_s), amount(kinHa, su, souTan));
        mDbm.KeihiSetMod(c.t);
        c.t.Post();
    }
    if (HasuKouNo != kouNo) {
        mDbm.SyoukeiPageCalc(key, HasuKouNo, 0, false);
        mDbm.KouKinCalc(key, HasuKouNo);
    }
}

std::optional<KinSetFile> ReadKinSetFile(const QString& fileName) {
    const auto bytes = ReadSettingsFile(fileName);
    if (!bytes) return std::nullopt;
    const QStringList lines = QString::fromLatin1(*bytes).split(u'\n');
    if (lines.size() < 2) return std::nullopt;
    const QStringList bands = lines[0].trimmed().split(u',');
    const QStringList codes = QString(lines[1]).remove(u'\r').split(u',');
    if (bands.size() != 6 || codes.size() != 10) return std::nullopt;
    KinSetFile file;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const int v = bands[i].trimmed().toInt(&ok);
        if (!ok || v < 0 || v > 6) return std::nullopt;
        file.bands[size_t(i)] = v;
    }
    for (int i = 0; i < 10; ++i) {
        const QString code = codes[i].trimmed();
        // Kinds have at most four digits, codes five; anything else was not written by us.
        if (code.size() > (i % 2 == 0 ? 4 : 5)) return std::nullopt;
        for (QChar ch : code)
            if (!ch.isDigit()) return std::nullopt;
        file.codes[size_t(i)] = code;
    }
    return file;
}

bool WriteKinSetFile(const QString& fileName, const KinSetFile& file) {
    QStringList bands;
    for (int b : file.bands) bands << QString::number(b);
    QStringList codes;
    for (const QString& c : file.codes) codes << c;
    const QByteArray text =
        (bands.join(u',') + u"\r\n"_s + codes.join(u',') + u"\r\n"_s).toLatin1();
    return WriteSettingsFile(fileName, text);
}

}  // namespace qe
