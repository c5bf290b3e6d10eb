#include "data/KinSet.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/MeisaiCalc.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/BulkWrite.h"
#include "db/Database.h"
#include "db/Projection.h"
#include "db/TableScope.h"
#include "platform/CurrencyAscii.h"
#include "platform/Msg.h"
#include "platform/SettingsFile.h"

using namespace Qt::StringLiterals;

namespace qe {

namespace {

int wholeOf(const db::Field* f) {
    return f ? int(GetFieldFloat(f)) : 0;
}

// The code of a line as LineCodeNumber reads its text. Codes are mostly plain digits, read from
// their stored bytes (as a blob, so that no stored value is turned into a text) without a QString;
// anything else goes the way of the text.
int hinCodeAt(const db::Projection& c, int col) {
    const std::string_view b = c.Blob(col);
    if (b.empty() || b.size() > 9) return LineCodeNumber(c.Text(col));
    int code = 0;
    for (const char ch : b) {
        if (ch < '0' || ch > '9') return LineCodeNumber(c.Text(col));
        code = code * 10 + (ch - '0');
    }
    return code;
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
    return IsItemLineNumber(hinCD) && hinsyu > 0 && hinsyu < 9900;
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
        const int code = LineCodeNumber(hinCD);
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

// The adjustment's writer: the changed columns of a line by its row, under the bulk write that
// holds the lines' file for the whole run, and the cursor whose fields convert and check the
// values as a post does (and that finds the link lines of the items below).
struct KinSetCalc::PriceWriter {
    // A line's part of its item's totals; the tax only on a link line, for the item it stands
    // for.
    using Share = Parts;
    enum { cGyoKu, cHinCD, cHinsyu, cKouNo, cGyoNo, cTani, cMSu, cGSu, cPrice, cShare };
    enum { sGyoKu, sGen, sZGen, sKin, sSouKin, sZai, sHinCD, sMKake1 };
    const bool cost;
    db::Projection read, sums;  // an item's lines to change, and to sum once changed
    db::Table lines, items;     // the fields that convert the values; the link lines and items
    db::Field *tan, *kin, *zai, *souTan, *souKin, *gen, *zGen;
    std::unique_ptr<db::BulkUpdate> update;
    // The link lines written so far, by row: their parts as a read of the row gives them now
    // (none where a read would not take a part as a plain number).
    std::map<int64_t, std::optional<Share>> linkShares;

    PriceWriter(TFrmDbm& dbm, bool cost)
        : cost(cost),
          read(dbm.DbPrv, u"M9MEISAI.DB"_s, {},
               QStringList{u"fGyoKu"_s, u"fHinCD"_s, u"fHinsyu"_s, u"fKouNo"_s, u"fGyoNo"_s,
                           u"fTani"_s, u"fMSu"_s, u"fGSu"_s, cost ? u"fMGen"_s : u"fMTan"_s} +
                   (cost ? QStringList{u"fGen"_s, u"fZGen"_s}
                         : QStringList{u"fKin"_s, u"fSouKin"_s, u"fZai"_s, u"fMKake1"_s})),
          sums(dbm.DbPrv, u"M9MEISAI.DB"_s, {},
               {u"fGyoKu"_s, u"fGen"_s, u"fZGen"_s, u"fKin"_s, u"fSouKin"_s, u"fZai"_s, u"fHinCD"_s,
                u"fMKake1"_s}),
          lines(dbm.DbPrv, u"M9MEISAI.DB"_s),
          items(dbm.DbPrv, u"M10KBN.DB"_s) {
        lines.Open();
        lines.SetIndexName(u"MeiIX2"_s);
        items.Open();
        auto f = [this](const QString& name) { return &lines.FieldByName(name); };
        tan = f(cost ? u"fMGen"_s : u"fMTan"_s);
        kin = f(u"fKin"_s);
        zai = f(u"fZai"_s);
        souTan = f(u"fSouTan"_s);
        souKin = f(u"fSouKin"_s);
        gen = f(u"fGen"_s);
        zGen = f(u"fZGen"_s);
        update = std::make_unique<db::BulkUpdate>(
            lines, cost
                       ? QStringList{u"fMGen"_s, u"fGen"_s, u"fZGen"_s}
                       : QStringList{u"fMTan"_s, u"fKin"_s, u"fZai"_s, u"fSouTan"_s, u"fSouKin"_s});
    }

    // The share of the line the read stands on; AppError where a read of a column refuses it.
    Share shareOf(const db::Projection& c) const {
        if (cost) return {c.Amount(cShare), {}, c.Amount(cShare + 1), {}};
        return {c.Amount(cShare), c.Amount(cShare + 1), c.Amount(cShare + 2), c.Amount(cShare + 3)};
    }
};

namespace {

// What a read of a column gives back for a value bound to it (FieldCurrencyValue's): a text
// through the read's own parse, a number through its double. Nothing for a text the read
// would not take as a plain number.
std::optional<Currency> readBack(const QVariant& stored) {
    if (stored.metaType().id() != QMetaType::QString)
        return Currency::fromDouble(stored.toDouble());
    // The texts written here are short numbers: their bytes go through the same parse
    // without a copy on the heap.
    const QString& text = *static_cast<const QString*>(stored.constData());
    char bytes[32];
    const bool ascii =
        text.size() <= qsizetype(sizeof bytes) &&
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        for (qsizetype i = 0; i < text.size(); ++i) bytes[i] = char(text[i].unicode());
    bool ok = false;
    const Currency v = ascii ? ParseAsciiCurrency({bytes, size_t(text.size())}, &ok)
                             : ParseAsciiCurrency(text.toStdString(), &ok);
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace

bool KinSetCalc::Adjust(const QString& key, int kouNo, double factor, Currency target) {
    // All of it or nothing: a failure halfway must not leave some prices scaled. The lines'
    // file is held for the whole run, so each changed line is written by its row without a
    // cursor's read and check.
    db::BulkWrite bulk(mDbm.DbPrv, {u"M9MEISAI.DB"_s});
    {
        PriceWriter writer(mDbm, mChoice.mode == 1);
        std::set<int> visited;
        ChangeTanka(writer, key, kouNo, kouNo, factor, visited);
    }
    if (HasuGyoNo > 0) Remainder(key, kouNo, target);
    mDbm.SyoukeiPageCalc(key, kouNo, 0, false, Header);
    const bool headerChanged = mDbm.KouKinCalc(key, kouNo, Header);
    bulk.Commit();
    return headerChanged;
}

void KinSetCalc::ChangeTanka(PriceWriter& w, const QString& key, int kouNo, int shownKouNo,
                             double factor, std::set<int>& visited) {
    if (!visited.insert(kouNo).second) return;
    using W = PriceWriter;
    const bool cost = mChoice.mode == 1;
    const int kinHa = mRules.kinHa;
    const bool summed = kouNo != shownKouNo;
    // The item's priced lines are read first: the scan must end before the first write.
    struct Line {
        int64_t row;
        int kouNo, gyoNo, kind, code, link;
        bool change = false, percent = false;
        Currency su, q, price;
        W::Share share;
    };
    std::vector<Line> lines;
    // Subtotal and tax rows are rewritten by the item's subtotals; without them, and with every
    // part read, the item's totals follow from its lines as read and as written here.
    bool rangeRows = false, sharesKnown = summed;
    {
        db::Projection& c = w.read;
        c.Scan({key, kouNo}, {key, kouNo});
        while (c.Next()) {
            const int gyoKu = c.Integer(W::cGyoKu);
            if (gyoKu == kGyoZei || gyoKu == kGyoSyoukei) rangeRows = true;
            if (!IsPricedKind(gyoKu)) continue;
            Line l{};
            l.row = c.RowId();
            l.kouNo = c.Integer(W::cKouNo);
            l.gyoNo = c.Integer(W::cGyoNo);
            l.kind = c.Integer(W::cHinsyu);
            l.code = hinCodeAt(c, W::cHinCD);
            // LinkCode of the same text: a link is a line code of 1 to 999.
            l.link = IsLinkNumber(l.code) ? l.code : 0;
            l.change = !l.link && changeable(l.code, l.kind) && IsChangeHin(l.kind, l.code);
            if (l.change) {
                l.percent = mRules.taniPer == 1 && IsPercentUnit(c.Text(W::cTani));
                l.su = c.Amount(W::cMSu);
                l.q = cost && mRules.gSyori == 1 ? c.Amount(W::cGSu) : l.su;
                l.price = c.Amount(W::cPrice);
            } else if (sharesKnown) {
                // A part the read refuses: the item is summed over its rows once changed, and
                // that sum stops with the read's message where it always did.
                try {
                    l.share = w.shareOf(c);
                } catch (const AppError&) {
                    sharesKnown = false;
                }
            }
            lines.push_back(l);
        }
    }
    sharesKnown = sharesKnown && !rangeRows;
    // The item's new prices go several rows to a statement; those waiting are written before
    // an item below is walked, so that every line is written in the order of the walk.
    std::vector<std::pair<db::Bookmark, QVariantList>> pending;
    const auto write = [&] {
        size_t next = 0;
        w.update->Rows([&](db::Bookmark& row, QVariantList& values) {
            if (next == pending.size()) return false;
            row = pending[next].first;
            values = std::move(pending[next++].second);
            return true;
        });
        pending.clear();
    };
    // The part of a changed line as its row is read back.
    const auto sharePart = [&](const QVariant& stored) {
        const std::optional<Currency> v = readBack(stored);
        if (!v) sharesKnown = false;
        return v.value_or(Currency());
    };
    for (Line& l : lines) {
        if (HasuGyoNo == 0 && l.kind == mRules.haHin && l.code == mRules.haHinCD) {
            HasuKouNo = l.kouNo;
            HasuGyoNo = l.gyoNo;
        }
        if (l.link) {
            write();
            ChangeTanka(w, key, l.link, shownKouNo, factor, visited);
            continue;
        }
        if (!l.change) continue;

        QVariantList values;
        if (!cost) {
            const Currency tan = NewPrice(l.price, factor);
            Currency k = amount(kinHa, l.su, tan);
            const Currency st = Currency::fromDouble(
                RoundWithRate(mRules.zHasu, mRules.tanSyo, mRules.zRitsu, tan));
            Currency sk = amount(kinHa, l.su, st);
            if (l.percent) {
                k = hundredth(kinHa, k);
                sk = hundredth(kinHa, sk);
            }
            values = {FieldCurrencyValue(*w.tan, tan), FieldCurrencyValue(*w.kin, k),
                      FieldCurrencyValue(*w.zai, k), FieldCurrencyValue(*w.souTan, st),
                      FieldCurrencyValue(*w.souKin, sk)};
            if (sharesKnown)
                l.share = {sharePart(values[1]), sharePart(values[4]), sharePart(values[2]), {}};
        } else {
            const Currency g = NewPrice(l.price, factor);
            Currency gk = amount(kinHa, l.q, g);
            if (l.percent) gk = hundredth(kinHa, gk);
            values = {FieldCurrencyValue(*w.tan, g), FieldCurrencyValue(*w.gen, gk),
                      FieldCurrencyValue(*w.zGen, gk)};
            if (sharesKnown) l.share = {sharePart(values[1]), {}, sharePart(values[2]), {}};
        }
        pending.emplace_back(db::Bookmark{l.row}, std::move(values));
    }
    write();
    if (!summed) return;
    if (!sharesKnown) {
        WriteItemTotals(w, key, kouNo, rangeRows, nullptr);
        return;
    }
    Parts sums{};
    for (const Line& l : lines) {
        W::Share share = l.share;
        // A link line of an item walked after this one was read holds that item's new totals.
        if (l.link)
            if (const auto it = w.linkShares.find(l.row); it != w.linkShares.end()) {
                if (!it->second) {
                    WriteItemTotals(w, key, kouNo, rangeRows, nullptr);
                    return;
                }
                share = *it->second;
            }
        for (size_t i = 0; i < 3; ++i) sums[i] += share[i];
        if (l.link) sums[3] += share[3];
    }
    WriteItemTotals(w, key, kouNo, rangeRows, &sums);
}

// An item below the shown one gets its totals at once, so that the link line its parent walks
// next already carries the new amounts. Its subtotals come first (only an item with subtotal or
// tax rows has any); its sums are summed over its lines unless known.
void KinSetCalc::WriteItemTotals(PriceWriter& w, const QString& key, int kouNo, bool rangeRows,
                                 const Parts* known) {
    if (rangeRows) mDbm.SyoukeiPageCalc(key, kouNo, 0, false, Header);
    const bool cost = mChoice.mode == 1;
    const int kinHa = mRules.kinHa;
    Currency a, s, m, x;
    if (known) {
        a = (*known)[0], s = (*known)[1], m = (*known)[2], x = (*known)[3];
    } else {
        using W = PriceWriter;
        db::Projection& c = w.sums;
        c.Scan({key, kouNo}, {key, kouNo});
        while (c.Next()) {
            const int gyoKu = c.Integer(W::sGyoKu);
            if (!IsAmountKind(gyoKu)) continue;
            if (cost) {
                a += c.Amount(W::sGen);
                m += c.Amount(W::sZGen);
                continue;
            }
            a += c.Amount(W::sKin);
            s += c.Amount(W::sSouKin);
            m += c.Amount(W::sZai);
            if (gyoKu == kGyoZei) x += c.Amount(W::sKin);
            if (IsLinkCode(c.Text(W::sHinCD))) x += c.Amount(W::sMKake1);
        }
    }
    db::Table& link = w.lines;
    const bool hasLink = link.FindKey({key, QString::number(kouNo)});
    if (hasLink) {
        const Currency su = GetFieldCurrency(link.FieldByName(u"fMSu"_s));
        // The new parts of the link line, for the sums of the item that holds it.
        const auto part = [](const db::Field& f, Currency v) {
            return readBack(FieldCurrencyValue(f, v));
        };
        std::optional<Currency> parts[4];
        link.Edit();
        if (!cost) {
            const Currency k = amount(kinHa, su, a), z = amount(kinHa, su, m),
                           t = amount(kinHa, su, x), sk = amount(kinHa, su, s);
            SetFieldCurrency(link.FieldByName(u"fMTan"_s), a);
            SetFieldCurrency(*w.kin, k);
            SetFieldCurrency(*w.zai, z);
            SetFieldCurrency(link.FieldByName(u"fMKake1"_s), t);
            SetFieldCurrency(*w.souTan, s);
            SetFieldCurrency(*w.souKin, sk);
            parts[0] = part(*w.kin, k);
            parts[1] = part(*w.souKin, sk);
            parts[2] = part(*w.zai, z);
            parts[3] = part(link.FieldByName(u"fMKake1"_s), t);
        } else {
            const Currency q =
                mRules.gSyori == 1 ? GetFieldCurrency(link.FieldByName(u"fGSu"_s)) : su;
            const Currency g = amount(kinHa, q, a), zg = amount(kinHa, q, m);
            SetFieldCurrency(link.FieldByName(u"fMGen"_s), a);
            SetFieldCurrency(*w.gen, g);
            SetFieldCurrency(*w.zGen, zg);
            parts[0] = part(*w.gen, g);
            parts[1] = Currency();
            parts[2] = part(*w.zGen, zg);
            parts[3] = Currency();
        }
        const int64_t row = link.GetBookmark().rowId;
        link.Post();
        std::optional<PriceWriter::Share>& share = w.linkShares[row];
        share.reset();
        if (parts[0] && parts[1] && parts[2] && parts[3])
            share = PriceWriter::Share{*parts[0], *parts[1], *parts[2], *parts[3]};
    }
    if (w.items.FindKey({key, kouNo})) {
        w.items.Edit();
        if (!cost) {
            SetFieldCurrency(w.items.FieldByName(u"fTZai"_s), m);
            SetFieldCurrency(w.items.FieldByName(u"fTZei"_s), x);
            SetFieldCurrency(w.items.FieldByName(u"fTKin"_s), a);
            SetFieldCurrency(w.items.FieldByName(u"fTSouKin"_s), s);
        } else {
            SetFieldCurrency(w.items.FieldByName(u"fTZGen"_s), m);
            SetFieldCurrency(w.items.FieldByName(u"fTGen"_s), a);
        }
        w.items.Post();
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
        mDbm.SyoukeiPageCalc(key, HasuKouNo, 0, false, Header);
        mDbm.KouKinCalc(key, HasuKouNo, Header);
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
