// The item-master screen's rules on its class, kind and master-list cursors; the item rules
// belong to the engine below the screen.
#include <QApplication>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/TableModel.h"
#include "db/TableScope.h"
#include "masters/QEHin.h"
#include "platform/Msg.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

// The limits and the required flag are set on the field object itself, so the same three settings
// can be given to fields of different tables with one call.
void setRange(db::Table& t, const QString& field, int lo, int hi, bool required) {
    db::Field& f = t.FieldByName(field);
    f.SetMinValue(lo);
    f.SetMaxValue(hi);
    f.SetRequired(required);
}

}  // namespace

// Changing or deleting a class takes its items along. BeforePost and BeforeDelete start a
// transaction in mClassTx and handle the items. AfterPost and AfterDelete commit it, while the
// failure paths drop it without a commit. A null mClassTx in the later handlers means the items
// were not touched.
void TFrmHin::attachClassRules() {
    db::Table& t = TblHme;
    setRange(t, u"fCD"_s, 1, 90, true);
    setRange(t, u"fHinsyu"_s, 100, 9999, true);
    t.FieldByName(u"fCD"_s).SetDisplayLabel(u"コード"_s);
    t.FieldByName(u"fHinsyu"_s).SetDisplayLabel(u"品種"_s);
    // Keeps the class code as it was before the user types over it, since BeforePost needs both
    // old and new. Valid codes start at 1, so 0 can stand for no edit.
    t.BeforeEdit = [this](db::Table& tbl) { mOldBunCD = int16_t(tbl.FieldByName(u"fCD"_s).AsInteger()); };
    t.AfterCancel = [this](db::Table&) {
        mOldBunCD = 0;
        mClassTx.reset();
    };
    t.BeforePost = [this](db::Table& tbl) {
        // Drops a transaction left from an earlier attempt, so the later handlers judge this post
        // alone.
        mClassTx.reset();
        // A kind can only be demanded once there are kinds to choose from.
        tbl.FieldByName(u"fHinsyu"_s).SetRequired(TblHsy.Active() && TblHsy.RecordCount() > 0);
        // An inserted class has no old code, so it has no items to move.
        if (tbl.State() != db::DataSetState::Edit || mOldBunCD == 0) return;
        const int newClass = tbl.FieldByName(u"fCD"_s).AsInteger();
        if (newClass == mOldBunCD) return;
        {
            // An existing class: the post fails on the key, nothing moves.
            const db::TableScope hme(mDbm.TblHme, {});
            // Changing 12 to 15 when 15 exists leaves here with mClassTx null, so OnPostError has
            // nothing to undo.
            if (mDbm.TblHme.FindKey({newClass})) return;
        }
        // The items move first and the class row is written after them, within one transaction, so
        // neither can be kept without the other. Changing 12 to 15 calls ClassCodeChange(12, 15)
        // here, and the commit waits for AfterPost.
        mClassTx = std::make_unique<db::Transaction>(mDbm.DbHin);
        try {
            Master.ClassCodeChange(mOldBunCD, newClass);
        } catch (...) {
            // The transaction goes before the refreshes, so the cursors do not reread rows of the
            // abandoned move.
            mClassTx.reset();
            TblHin2.Refresh();
            if (TblHin.Active()) TblHin.Refresh();
            ModHin->Reload();
            throw;
        }
    };
    // Reached when the class row fails after its items have moved. mOldBunCD is kept, so posting
    // the same edit again still knows which class to move from.
    t.OnPostError = [this](db::Table&) {
        if (!mClassTx) return;
        mClassTx.reset();
        TblHin2.Refresh();
        if (TblHin.Active()) TblHin.Refresh();
        ModHin->Reload();
    };
    t.AfterPost = [this](db::Table&) {
        if (mClassTx) mClassTx->Commit();
        mClassTx.reset();
        mOldBunCD = 0;
        Combo1Fill();
        Combo1Change();
        ShowCount();
    };
    t.BeforeDelete = [this](db::Table& tbl) {
        mClassTx.reset();
        const int cls = tbl.FieldByName(u"fCD"_s).AsInteger();
        // Cancelling throws before the transaction starts, so the class and its items stay as they
        // are.
        if (Msg::warning(u"分類コード '"_s + QString::number(cls) + u"'"_s +
                             u" の品名マスタを全て削除します。"_s,
                         MsgButtons::OkCancel) != MsgResult::Ok)
            throw SilentAbort{};
        mClassTx = std::make_unique<db::Transaction>(mDbm.DbHin);
        try {
            classDelete(cls);
        } catch (...) {
            mClassTx.reset();
            TblHin2.Refresh();
            Combo1Change();
            throw;
        }
    };
    t.AfterDelete = [this](db::Table&) {
        if (mClassTx) mClassTx->Commit();
        mClassTx.reset();
        TblHin2.Refresh();
        Combo1Fill();
        Combo1Change();
        ShowCount();
    };
}

// Every item of the class goes through the screen's own delete, so the sets are cleaned.
void TFrmHin::classDelete(int cls) {
    const WaitCursor wait;
    if (!TblHin.Active()) TblHin.Open();
    // A pending item edit is posted before the loop below moves this cursor.
    if (TblHin.Editing()) TblHin.Post();
    const db::QuietControls quiet(TblHin);
    const db::TableScope scope(TblHin, {});
    setCodeRange(0, 0);
    // The codes are collected before anything is deleted, because a delete inside the loop would
    // disturb the position that Next() steps from.
    std::vector<int> codes;
    // An item code is the class times 1000 plus up to 999, so class 12 covers 12000 to 12999.
    TblHin.SetRange({cls * 1000}, {cls * 1000 + 999});
    for (TblHin.First(); !TblHin.Eof(); TblHin.Next())
        codes.push_back(TblHin.FieldByName(u"fCD"_s).AsInteger());
    TblHin.CancelRange();
    for (const int code : codes)
        if (TblHin.FindKey({code})) TblHin.Delete();
}

void TFrmHin::attachOtherRules() {
    if (TblHsy.Active()) {
        setRange(TblHsy, u"fCD"_s, 1, 9999, true);
        TblHsy.FieldByName(u"fRi1"_s).SetMinValue(0);
        TblHsy.FieldByName(u"fRi1"_s).SetMaxValue(999);
        TblHsy.FieldByName(u"fRi2"_s).SetMinValue(0);
        TblHsy.FieldByName(u"fRi2"_s).SetMaxValue(999);
        TblHsy.FieldByName(u"fCD"_s).SetDisplayLabel(u"コード"_s);
        // An empty number is accepted. Any other must be found in TblFuku, and while that table is
        // closed the number is refused.
        TblHsy.FieldByName(u"fFTanCD"_s).OnValidate = [this](db::Field& f) {
            if (f.IsNull()) return;
            const int no = f.AsInteger();
            if (TblFuku.Active()) {
                const db::TableScope fuku(TblFuku, {});
                if (TblFuku.FindKey({no})) return;
            }
            Msg::warning(u"\r\n複合単価式が設定されていません"_s);
            throw SilentAbort{};
        };
    }
    // These rules apply only if the table exists, and it is opened first because its fields are
    // needed.
    if (TblHik.Exists()) {
        if (!TblHik.Active()) TblHik.Open();
        setRange(TblHik, u"fCD"_s, 1, 9999, true);
        TblHik.FieldByName(u"fCD"_s).SetDisplayLabel(u"コード"_s);
    }
}

}  // namespace qe::masters
