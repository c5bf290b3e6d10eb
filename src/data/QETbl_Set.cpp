// Set rows of the item master: whole-set and per-child deletion, and the set-row record.
#include "data/QETbl.h"
#include "data/HinSets.h"
#include "data/QETbl_Rows.h"
#include "data/SetRow.h"

#include <vector>

namespace qe {
namespace {

const QString kHinCDIndex = u"fHinCD"_s;

}  // namespace

void TFrmDbm::SetHinDel(int tCD) {
    // The item table keeps the caller's state: open with its range and row, or closed.
    const db::TableScope hin(TblHin);
    if (TblHin.HasRange()) TblHin.CancelRange();
    const db::TableScope set(TblSet, {});
    if (!TblSet.Locate(u"fCD"_s, {tCD})) return;
    while (!TblSet.Eof() && TblSet.FieldByName(u"fCD"_s).AsInteger() == tCD) {
        const int row = TblSet.FieldByName(u"fGyo"_s).AsInteger();
        const int child = TblSet.FieldByName(u"fHinCD"_s).AsInteger();

        TblSet.SetIndexName(kHinCDIndex);
        TblSet.SetRange({child}, {child});
        bool exclusive = true;
        for (TblSet.First(); !TblSet.Eof(); TblSet.Next())
            if (TblSet.FieldByName(u"fCD"_s).AsInteger() != tCD) {
                exclusive = false;
                break;
            }
        TblSet.SetIndexName({});
        TblSet.FindKey({tCD, row});

        if (exclusive && TblHin.Locate(u"fCD"_s, {child})) {
            TblHin.Edit();
            TblHin.FieldByName(u"fSetFlg"_s).SetAsString(QString());
            TblHin.Post();
        }
        TblSet.Delete();
    }
}

void TFrmDbm::KoHinDel(int tHinCD) {
    const db::TableScope set(TblSet, {});
    while (TblSet.Locate(u"fHinCD"_s, {tHinCD})) {
        const int set = TblSet.FieldByName(u"fCD"_s).AsInteger();
        const int row = TblSet.FieldByName(u"fGyo"_s).AsInteger();
        TblSet.Delete();
        TblSet.Close();
        TblSet.SetIndexName({});
        TblSet.Open();
        TblSet.FindNearest({set, row});
        if (TblSet.Eof() || TblSet.FieldByName(u"fGyo"_s).AsInteger() <= row) continue;
        // Each row takes the number below its own, lowest first, so no two rows ever share
        // a key on the way.
        std::vector<int> following;
        for (; !TblSet.Eof() && TblSet.FieldByName(u"fCD"_s).AsInteger() == set; TblSet.Next())
            following.push_back(TblSet.FieldByName(u"fGyo"_s).AsInteger());
        for (int gyo : following) {
            TblSet.FindKey({set, gyo});
            TblSet.Edit();
            TblSet.FieldByName(u"fGyo"_s).SetAsInteger(gyo - 1);
            TblSet.Post();
        }
    }
}

void HinDelKeepSets(TFrmDbm& dbm, db::Table& items) {
    const int code = items.FieldByName(u"fCD"_s).AsInteger();
    const QString flag = items.FieldByName(u"fSetFlg"_s).AsString();
    items.Delete();
    KeepSetsAfterHinDel(dbm, code, flag);
}

void KeepSetsAfterHinDel(TFrmDbm& dbm, int code, const QString& flag) {
    if (flag == u"1"_s)
        dbm.SetHinDel(code);
    else if (flag == u"2"_s)
        dbm.KoHinDel(code);
}

void MoveSetRows(TFrmDbm& dbm, int from, int to, bool childSide) {
    if (from == to) return;
    db::Table& TblSet = dbm.TblSet;
    const db::TableScope set(TblSet, childSide ? kHinCDIndex : QString());
    const QString key = childSide ? u"fHinCD"_s : u"fCD"_s;
    const QString old = childSide ? u"foHinCD"_s : u"foCD"_s;
    TblSet.SetRange({from}, {from});
    // Each post moves its row out of the range, so the first row is always the next one.
    for (TblSet.First(); !TblSet.Eof(); TblSet.First()) {
        TblSet.Edit();
        TblSet.FieldByName(key).SetAsInteger(to);
        TblSet.FieldByName(old).SetAsInteger(to);
        TblSet.Post();
    }
}

void ReadSetRow(TSetRowRec& rec) {
    db::Table& t = FrmDbm->TblSet;
    // An empty key field cannot be converted: the caller hears of it.
    auto whole = [&](const char* name) {
        db::Field& f = t.FieldByName(QString::fromLatin1(name));
        if (f.IsNull()) throw AppError(InvalidIntegerText(QString()));
        return f.AsInteger();
    };
    rec.fCD = whole("fCD");
    rec.fGyo = int16_t(whole("fGyo"));
    rec.fHinCD = whole("fHinCD");
    db::Field& bai = t.FieldByName(u"fbai"_s);
    rec.setBai(bai.IsNull() ? 1.0 : bai.AsFloat());
    rec.foCD = whole("foCD");
    rec.foHinCD = whole("foHinCD");
    db::Field& ku1 = t.FieldByName(u"fKu1"_s);
    rec.fKu1 = int16_t(ku1.IsNull() ? 0 : ku1.AsInteger());
}

void WriteSetRow(const TSetRowRec& rec, bool withCD) {
    db::Table& t = FrmDbm->TblSet;
    if (withCD) t.FieldByName(u"fCD"_s).SetAsInteger(rec.fCD);
    t.FieldByName(u"fGyo"_s).SetAsInteger(rec.fGyo);
    t.FieldByName(u"fHinCD"_s).SetAsInteger(rec.fHinCD);
    // The exact quantity, so that 0.5 survives a copy or an undo.
    t.FieldByName(u"fbai"_s).SetAsFloat(rec.fBaiExact);
    t.FieldByName(u"foCD"_s).SetAsInteger(rec.foCD);
    t.FieldByName(u"foHinCD"_s).SetAsInteger(rec.foHinCD);
    t.FieldByName(u"fKu1"_s).SetAsInteger(rec.fKu1);
}

}  // namespace qe
