/*
 * Keeps the header, line and construction item rows of an estimate consistent and rolls an invoice
 * forward into the next one. The functions work on the cursors of the tables they are given.
 * ZeroNumericNulls and CarryOverBalance change the current row without posting it, so their caller
 * must start the edit and post it. CarryOverEstimate does so for the header, then thins out the
 * lines and, when asked to, the items of the same key.
 */
#include "data/EstimateRows.h"

#include <map>
#include <vector>

#include "data/CalcFields.h"
#include "data/TaxAmounts.h"
#include "db/Table.h"
#include "db/TableScope.h"
#include "platform/DateTime.h"
#include "platform/FileNames.h"
#include "platform/Msg.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

bool ZeroedWhenNull(const db::Field& f) {
    switch (f.DataType()) {
        case db::FieldType::Short:
        case db::FieldType::LongInt:
        case db::FieldType::Number:
        case db::FieldType::Money:
            return f.FieldName() != u"fPrtColor1"_s && f.FieldName() != u"fPrtColor2"_s;
        default:
            return false;
    }
}

void ZeroNumericNulls(db::Table& t) {
    for (int i = 0; i < t.FieldCount(); ++i) {
        db::Field& f = t.Fields(i);
        if (f.IsNull() && ZeroedWhenNull(f)) f.SetAsInteger(0);
    }
}

void EnsureRootItem(db::Table& kbn, const QString& misNo) {
    kbn.Open();
    // FindKey searches by the current index, and the key of estimate and item number belongs to
    // the primary one, so any other index is switched off first.
    if (!kbn.IndexName().isEmpty()) kbn.SetIndexName({});
    if (kbn.FindKey({misNo, 0})) return;
    kbn.Append();
    kbn.FieldByName(u"fMisNo"_s).SetAsString(misNo);
    kbn.FieldByName(u"fKouNo"_s).SetAsInteger(0);
    kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
    kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
    // Runs after the assignments above and fills only what is still null, so the 1 in fFLG stays.
    ZeroNumericNulls(kbn);
    kbn.Post();
}

bool RefuseFileHeld(db::Table& ken, const QString& fileName, const QString& except) {
    // Every estimate is looked at, whatever row the cursor was on. A link or another spelling
    // of a held file is that file; a name differing only in case is another file.
    const db::TableScope held(ken, {});
    for (ken.First(); !ken.Eof(); ken.Next()) {
        // With except empty no row is skipped, so the file counts as held whichever estimate has
        // it.
        if (!except.isEmpty() && ken.FieldByName(u"fMisNo"_s).AsString() == except) continue;
        if (SameFile(ken.FieldByName(u"fPass"_s).AsString(), fileName)) {
            Msg::warning(u"ﾌｧｲﾙ "_s + FileNameOf(fileName) + u" は既に開かれています"_s,
                         MsgButtons::YesOnly);
            return true;
        }
    }
    return false;
}

Currency BilledAmount(db::Table& header) {
    // What the invoice shows as its gross amount.
    return HeaderTaxOf(header).gross;
}

void CarryOverBalance(db::Table& header) {
    db::Field& zenSei = header.FieldByName(u"fZenSei"_s);
    db::Field& nyukin = header.FieldByName(u"fNyukin"_s);
    // A balance of 100000 with payments of 30000 and a billed 55000 becomes 125000. The payments
    // enter this sum, so they may be zeroed only afterwards.
    SetFieldCurrency(zenSei,
                     GetFieldCurrency(zenSei) - GetFieldCurrency(nyukin) + BilledAmount(header));
    nyukin.SetAsInteger(0);
}

bool CarryOverEstimate(db::Table& ken, db::Table& mei, db::Table& kbn, const QString& key,
                       int deleteSW, const QDateTime& now) {
    const db::TableScope keepKen(ken, {});
    // Leaves before the first edit, so an unknown key changes nothing.
    if (!ken.Locate(u"fMisNo"_s, {key})) return false;
    auto f = [&ken](const char16_t* name) -> db::Field& {
        return ken.FieldByName(QString::fromUtf16(name));
    };
    // Taken from now, so that the second date and the creation time name the same day.
    const QDate today = now.date();
    ken.Edit();
    CarryOverBalance(ken);
    f(u"fCrDate").SetAsDateTime(toTDateTime(now));
    f(u"fEdDate").Clear();
    f(u"fPrDate").Clear();
    f(u"fJyuKu").SetAsString(u"4"_s);
    f(u"fYY2").SetAsInteger(today.year());
    f(u"fMM2").SetAsInteger(today.month());
    f(u"fDD2").SetAsInteger(today.day());
    ken.Post();

    const db::TableScope keepMei(mei, {});
    // Both bounds are the key, which confines DeleteRange and the loop below to the lines of this
    // estimate.
    mei.SetRange({key}, {key});
    if (deleteSW == 0) {
        mei.DeleteRange();
    } else {
        // Item links (codes up to 999) and headings (91000) stay; the rest goes.
        std::map<int, std::vector<db::Bookmark>> kept;
        // The walk only collects bookmarks. Deleting or renumbering rows inside it would move the
        // cursor and could make Next skip lines.
        std::vector<db::Bookmark> dropped;
        for (mei.First(); !mei.Eof(); mei.Next()) {
            const int code = LineCodeNumber(mei.FieldByName(u"fHinCD"_s));
            if (IsLinkNumber(code) || code == kHeadingCode)
                kept[mei.FieldByName(u"fKouNo"_s).AsInteger()].push_back(mei.GetBookmark());
            else
                dropped.push_back(mei.GetBookmark());
        }
        // The dropped lines must go before the renumbering, because they may hold the numbers the
        // kept lines are about to take.
        for (const db::Bookmark& b : dropped) {
            mei.GotoBookmark(b);
            mei.Delete();
        }
        // In key order each kept line moves down to a number no remaining line holds.
        for (const auto& [kouNo, lines] : kept) {
            int gyoNo = 0;
            for (const db::Bookmark& b : lines) {
                mei.GotoBookmark(b);
                mei.Edit();
                mei.FieldByName(u"fGyoNo"_s).SetAsInteger(++gyoNo);
                mei.Post();
            }
        }
    }
    // Items go only when all lines went, since kept lines still refer to their item by fKouNo.
    // DeleteRange would take the root item 0 too, so the others are picked out one by one.
    if (deleteSW == 0) {
        const db::TableScope keepKbn(kbn, {});
        kbn.SetRange({key}, {key});
        std::vector<db::Bookmark> items;
        for (kbn.First(); !kbn.Eof(); kbn.Next())
            if (kbn.FieldByName(u"fKouNo"_s).AsInteger() != 0) items.push_back(kbn.GetBookmark());
        for (const db::Bookmark& b : items) {
            kbn.GotoBookmark(b);
            kbn.Delete();
        }
    }
    return true;
}

}  // namespace qe
