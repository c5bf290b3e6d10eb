#include "hin/HinMaster.h"

#include <QDate>
#include <algorithm>
#include <vector>

#include "data/HinSets.h"
#include "data/QETbl.h"
#include "db/BulkWrite.h"
#include "db/Database.h"
#include "db/Projection.h"
#include "db/TableScope.h"
#include "platform/Choosers.h"
#include "platform/DateTime.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/NumberText.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

bool hinNumeric(db::FieldType t) {
    using db::FieldType;
    return t == FieldType::Number || t == FieldType::Short || t == FieldType::LongInt ||
           t == FieldType::Money;
}

void hinMask(db::Table& t, const QString& field, const QString& mask) {
    t.FieldByName(field).OnGetText = [mask](db::Field& f, QString& text, bool display) {
        if (f.IsNull())
            text.clear();
        else
            text = display ? FormatFloat(mask, f.AsFloat()) : f.AsString();
    };
}

HinNotifier& quietNotifier() {
    static struct : HinNotifier {
    } quiet;
    return quiet;
}

}  // namespace

HinMaster::HinMaster(TFrmDbm& dbm, HinNotifier* notifier)
    : TblHin(dbm.DbHin, u"M10HINMEI.DB"_s),
      TblHin2(dbm.DbHin, u"M10HINMEI.DB"_s),
      mDbm(dbm),
      mNotifier(notifier ? notifier : &quietNotifier()) {}

void HinMaster::Open() {
    TblHin.Open();
    TblHin2.Open();
    AttachItemRules();
}

void HinMaster::AttachItemRules() {
    db::Table& t = TblHin;
    db::Field& code = t.FieldByName(u"fCD"_s);
    code.SetRequired(true);
    code.SetDisplayLabel(u"コード"_s);
    t.FieldByName(u"fHinsyu"_s).SetMinValue(0);
    t.FieldByName(u"fHinsyu"_s).SetMaxValue(9999);
    // Rates are per cent, as the item kinds' are.
    for (const char16_t* rate : {u"fRi1", u"fRi2"}) {
        t.FieldByName(QString::fromUtf16(rate)).SetMinValue(0);
        t.FieldByName(QString::fromUtf16(rate)).SetMaxValue(999);
    }
    for (int i = 1; i <= 5; ++i) hinMask(t, u"fKake"_s + QString::number(i), u"0.0000;;#"_s);
    hinMask(t, u"fHinsyu"_s, u"#"_s);
    hinMask(t, u"fRi1"_s, u"#"_s);
    hinMask(t, u"fRi2"_s, u"#"_s);
    hinMask(t, u"fHokyu"_s, u"0.00;;#"_s);
    t.FieldByName(u"fImage"_s).OnGetText = [](db::Field& f, QString& text, bool) {
        text = f.BlobSize() == 0 ? QString() : u"○"_s;
    };

    code.OnValidate = [this](db::Field& f) {
        if (f.IsNull()) return;
        const int value = f.AsInteger();
        // Numbers ending in 000 are link-line numbers, never item codes.
        if (value % 1000 == 0) {
            Msg::warning(u"品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"_s);
            throw SilentAbort{};
        }
        if (mNotifier->ChosenClass() != 0) return;  // the range keeps the code in the chosen class
        const int cls = value / 1000;
        if (cls <= 0) return;
        db::Table& hme = mDbm.TblHme;
        const db::TableScope scope(hme, {});
        if (hme.FindKey({cls})) return;
        const QString c = QString::number(cls);
        Msg::warning(u"このコードが属する分類 '"_s + c + u"' がありません。分類 '"_s + c +
                     u"' を先に登録してください"_s);
        throw SilentAbort{};
    };

    db::Field& flag = t.FieldByName(u"fSetFlg"_s);
    flag.OnGetText = [](db::Field& f, QString& text, bool) {
        const QString v = f.AsString();
        text = v == u"1"_s ? u"セット"_s : v == u"2"_s ? u"子品番"_s : QString();
    };
    flag.OnSetText = [this](db::Field& f, const QString& text) {
        // The shown text handed back unchanged changes nothing.
        if (text == f.Text()) return;
        if (OldSetFlg == u"2"_s && f.AsString() == u"2"_s &&
            Msg::warning(u"この品コードは子品番として使用されています。子品番を解除しますか？"_s,
                         MsgButtons::OkCancel) != MsgResult::Ok)
            throw SilentAbort{};
        const QString v = HalfWidthNumberText(text).trimmed();
        f.SetAsString(v == u"1"_s || v == u"1 セット"_s ? u"1"_s : QString());
    };

    t.BeforeInsert = [this](db::Table& tbl) {
        InsCD = tbl.Eof() && tbl.Bof() ? 0 : tbl.FieldByName(u"fCD"_s).AsInteger();
        OldHinCD = 0;
        OldSetFlg.clear();
    };
    t.AfterInsert = [this](db::Table&) { proposeCode(); };
    auto remember = [this](db::Table& tbl) {
        OldHinCD = tbl.FieldByName(u"fCD"_s).AsInteger();
        OldSetFlg = tbl.FieldByName(u"fSetFlg"_s).AsString();
    };
    t.BeforeEdit = remember;
    t.BeforeDelete = remember;
    t.BeforePost = [this](db::Table& tbl) {
        for (int i = 0; i < tbl.FieldCount(); ++i) {
            db::Field& f = tbl.Fields(i);
            if (f.FieldName() == u"fCD"_s || f.FieldName() == u"fColor"_s) continue;
            if (hinNumeric(f.DataType()) && f.IsNull()) f.SetAsFloat(0);
        }
        tbl.FieldByName(u"fColor"_s).Clear();
        if (!FClearDate)
            tbl.FieldByName(u"fDate1"_s)
                .SetAsDateTime(ToolDate != 0 ? ToolDate : toTDateTime(CurrentDate()));
    };
    // A row the user posts or deletes would be overwritten by an undo of the tools.
    t.AfterPost = [this](db::Table& tbl) {
        UndoSw = 0;
        afterItemPost();
        // A tool of many rows keeps the grid quiet and counts once at its end.
        if (!tbl.ControlsDisabled()) mNotifier->CountChanged();
    };
    t.AfterDelete = [this](db::Table&) {
        UndoSw = 0;
        afterItemDelete();
        mNotifier->CountChanged();
    };
}

// The code of a new row: the gap before the row the insert began at, within its class.
void HinMaster::proposeCode() {
    if (InsCD == 0 || InsCD == 1001 || LastKey == 40) return;
    const int cls = InsCD / 1000;
    int candidate = 0;
    {
        const db::TableScope second(TblHin2, {});
        if (!TblHin2.FindKey({InsCD})) return;
        TblHin2.Prior();
        candidate = TblHin2.Bof() ? cls * 1000 + 1 : TblHin2.FieldByName(u"fCD"_s).AsInteger() + 1;
    }
    if (candidate / 1000 != cls && mNotifier->ChosenClass() != 0) candidate = cls * 1000 + 1;
    if (candidate % 1000 == 0) ++candidate;
    if (candidate == InsCD) return;
    try {
        db::Field& code = TblHin.FieldByName(u"fCD"_s);
        const db::HandlerGuard quiet(code.OnValidate);
        code.SetAsInteger(candidate);
    } catch (...) {
        // A proposal outside the allowed codes is no proposal.
    }
}

void HinMaster::afterItemPost() {
    const QString oldFlag = OldSetFlg;
    const QString newFlag = TblHin.FieldByName(u"fSetFlg"_s).AsString();
    const int oldCode = OldHinCD;
    const int newCode = TblHin.FieldByName(u"fCD"_s).AsInteger();
    // The next edit of this row starts from what was posted.
    OldHinCD = newCode;
    OldSetFlg = newFlag;
    if (oldFlag.isEmpty() && newFlag.isEmpty()) return;
    bool newSet = false;
    if (newFlag == u"1"_s && (oldFlag.isEmpty() || oldFlag == u"2"_s)) {
        // A child made a set leaves the sets it was in first.
        if (oldFlag == u"2"_s) mDbm.KoHinDel(oldCode);
        mDbm.SetHinDel(newCode);
        newSet = true;
    } else if (oldFlag == u"1"_s && newFlag.isEmpty()) {
        mDbm.SetHinDel(oldCode);
        mDbm.SetHinDel(newCode);
        mNotifier->ItemsReloaded();
    } else if (oldFlag == u"1"_s && newFlag == u"1"_s && oldCode != newCode) {
        mDbm.SetHinDel(newCode);
        MoveSetRows(mDbm, oldCode, newCode, false);
    } else if (oldFlag == u"2"_s && newFlag.isEmpty()) {
        mDbm.KoHinDel(oldCode);
    } else if (oldFlag == u"2"_s && newFlag == u"2"_s && oldCode != newCode) {
        MoveSetRows(mDbm, oldCode, newCode, true);
    }
    mDbm.TblSet.Close();
    mDbm.TblSet.SetIndexName({});
    mNotifier->SetRowsChanged();
    if (newSet) mNotifier->SetCreated();
}

void HinMaster::afterItemDelete() {
    KeepSetsAfterHinDel(mDbm, OldHinCD, OldSetFlg);
    mDbm.TblSet.Close();
    mDbm.TblSet.SetIndexName({});
    mNotifier->SetRowsChanged();
}

void HinMaster::ClassCodeChange(int oldClass, int newClass) {
    const HinBusy busy(*mNotifier);
    db::Table& items = mDbm.TblHin;
    const bool wasOpen = items.Active();
    const db::TableScope dm(items, {});
    const db::QuietControls quiet(items, wasOpen);
    // The set table stays open for the whole move instead of opening once per set.
    const db::TableScope sets(mDbm.TblSet, {});
    const db::TableScope second(TblHin2, {});
    // The item and set files are held from the first read: the rows read below cannot change
    // before their own posts, which then skip the check against another program's write.
    db::BulkWrite bulk(mDbm.DbHin, {u"M10HINMEI.DB"_s, u"M9HINSET.DB"_s});
    // The codes first, from the code index alone, then each row by its key: a row that leaves
    // a range makes the cursor look for its next row, which a bare key lookup does not.
    const auto codesOf = [&](int cls) {
        std::vector<int> found;
        db::Projection scan(mDbm.DbHin, u"M10HINMEI.DB"_s, {}, {u"fCD"_s});
        scan.Scan({cls * 1000}, {cls * 1000 + 999});
        while (scan.Next()) found.push_back(scan.Integer(0));
        return found;
    };
    const std::vector<int> codes = codesOf(oldClass);
    // No item is added on the way and each target is only taken away in its own item's turn,
    // so a target is there in that turn exactly when it was there before the first move.
    const std::vector<int> taken = codesOf(newClass);
    for (const int code : codes) {
        if (!TblHin2.FindKey({code})) continue;
        const int target = newClass * 1000 + code % 1000;
        if (std::binary_search(taken.begin(), taken.end(), target) && items.FindKey({target}))
            HinDelKeepSets(mDbm, items);
        const QString flag = TblHin2.FieldByName(u"fSetFlg"_s).AsString();
        if (flag == u"1"_s)
            MoveSetRows(mDbm, code, target, false);
        else if (flag == u"2"_s)
            MoveSetRows(mDbm, code, target, true);
        TblHin2.Edit();
        TblHin2.FieldByName(u"fCD"_s).SetAsInteger(target);
        TblHin2.Post();
    }
    bulk.Commit();
}

}  // namespace qe::masters
