#include "data/CodeEntry.h"

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/ReadSnapshot.h"
#include "db/Table.h"
#include "db/TableScope.h"
#include "platform/Choosers.h"
#include "platform/Msg.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

void refuse(CodeEntryState& st, const QString& message, bool asError = false) {
    if (asError)
        Msg::error(message);
    else
        Msg::warning(message);
    st.errIX = st.currentColumn;
}

// The item number is in use: its row is marked in use, or its parent row exists.
bool kouNoInUse(TFrmDbm& dbm, const QString& misNo, int kouNo) {
    db::Table& kbn = dbm.TblKbn;
    // A look-up over every item: the item cursor comes back where it stood.
    const db::TableScope held(kbn, {});
    if (!kbn.Locate(u"fMisNo;fKouNo"_s, {misNo, kouNo})) return false;
    const db::Field& flg = kbn.FieldByName(u"fFLG"_s);
    if (!flg.IsNull() && flg.AsInteger() == 1) return true;
    const db::Field& parent = kbn.FieldByName(u"fOKouNo"_s);
    if (parent.IsNull()) return false;
    return kbn.Locate(u"fMisNo;fKouNo"_s, {misNo, parent.AsInteger()});
}

}  // namespace

bool AskTakeOver(const QString& misNo, int fromKouNo, int toKouNo) {
    if (const auto& f = choosers().takeOver) return f(misNo, fromKouNo, toKouNo);
    return Msg::confirm(u"明細データを引き継ぎますか？"_s) == MsgResult::Yes;
}

std::vector<int> SearchItemsByHinban(TFrmDbm& dbm, const QString& text) {
    std::vector<int> codes;
    db::Table& hin = dbm.TblHin2;
    if (!hin.Active()) hin.Open();
    hin.OnFilterRecord = [&](db::Table& t) {
        return StartsWithText(t.FieldByName(u"fHinban"_s).AsString(), text, kHinbanRule);
    };
    hin.SetFiltered(true);
    try {
        const db::ReadSnapshot once({&hin});  // the item master as of one moment
        for (hin.First(); !hin.Eof(); hin.Next())
            codes.push_back(hin.FieldByName(u"fCD"_s).AsInteger());
    } catch (...) {
        hin.SetFiltered(false);
        hin.OnFilterRecord = nullptr;
        throw;
    }
    hin.SetFiltered(false);
    hin.OnFilterRecord = nullptr;
    return codes;
}

void HinCDSetText(db::Field& fHinCD, const QString& text, CodeEntryState& st, TFrmDbm& dbm,
                  IMaterialGuide* guide) {
    st.tag = 0;
    const int old = LineCodeNumber(fHinCD);
    st.errIX = 999;
    if (text.isEmpty()) return;

    bool digits = true;
    for (QChar c : text)
        if (c < u'0' || c > u'9') digits = false;
    if (!digits) {
        st.mode = 2;
        const std::vector<int> found =
            guide ? guide->SearchHinban(text) : SearchItemsByHinban(dbm, text);
        const db::TableScope heldHin(dbm.TblHin, {});
        if (found.size() == 1 && heldHin->FindKey({found.front()}) &&
            FoldForMatch(dbm.TblHin.FieldByName(u"fHinban"_s).AsString(), kHinbanRule) ==
                FoldForMatch(text, kHinbanRule)) {
            fHinCD.SetAsInteger(found.front());
            if (guide && guide->Visible()) guide->DisplayMod(found.front());
        } else {
            st.prevIX = int8_t(st.currentColumn);
            ShowFieldHelp(27);
        }
        return;
    }
    if (text.size() > 5) {
        refuse(st, u"\r\n5桁以内で入力してください"_s);
        return;
    }
    const int code = LineCodeNumber(text);
    if (IsTypedItemCode(code)) st.takeOver.clear();
    st.prevIX = 0;
    if (st.mode == 0 && IsTypedItemCode(code)) st.mode = 1;

    if (st.mode == 0) {
        if (!IsLinkNumber(code)) {
            refuse(st, u"\r\n項目番号は 1～999 の範囲で入力してください"_s);
            return;
        }
        if (kouNoInUse(dbm, st.misNo, code)) {
            refuse(st, u"項目番号がすでに使用されています"_s);
            return;
        }
        if (IsLinkNumber(old) && old != code &&
            !(st.takeOver.misNo == st.misNo && st.takeOver.fromKouNo == old &&
              st.takeOver.toKouNo == code)) {
            st.takeOver.misNo = st.misNo;
            st.takeOver.fromKouNo = old;
            st.takeOver.toKouNo = code;
            st.takeOver.ans = AskTakeOver(st.misNo, old, code) ? 1 : 0;
        }
        fHinCD.SetAsInteger(code);
        return;
    }
    if (st.mode != 1 && st.mode != 2) return;
    if (code >= 91 && code <= 1000) {
        refuse(st, u"\r\n品種分類は1～90の範囲で入力してください"_s, true);
        return;
    }
    if (code == 0) {
        refuse(st, u"\r\n品名ｺｰﾄﾞ又は品種分類を入力してください"_s, true);
        return;
    }
    if (code >= 1 && code <= 90) {
        if (guide && guide->Visible()) guide->DisplayMod(code);
        st.mode = 2;
        st.prevIX = int8_t(st.currentColumn);
        ShowFieldHelp(27);
        return;
    }
    if (code > kPaymentCode) {
        refuse(st, u"\r\n品名ｺｰﾄﾞは 1001 ～ 90999 の範囲で入力してください"_s, true);
        return;
    }
    if (code == kTaxRowCode && st.ken.FieldByName(u"fZSyori"_s).AsString().trimmed() != u"2"_s) {
        refuse(st,
               u"\r\n消費税行は消費税区分で”自動計算しない”を選択した場合のみ、入力できます。"_s);
        return;
    }
    if (code == kPaymentCode) {
        if (st.ken.FieldByName(u"fPHyo"_s).AsString().trimmed() != u"2"_s) {
            refuse(st, u"\r\n入金行は表紙の”印刷表題”が請求書の場合のみ、入力できます。"_s);
            return;
        }
        const db::Field& nyuKu = st.ken.FieldByName(u"fNyuKu"_s);
        if (!nyuKu.IsNull() && nyuKu.AsString().trimmed() != u"0"_s &&
            !nyuKu.AsString().trimmed().isEmpty()) {
            refuse(
                st,
                u"\r\n入金額が入力されています。明細で入金行を入力するには表紙の”請求項目”で入金入力区分を変更して下さい。"_s);
            return;
        }
    }
    if (code < kHeadingCode && !IsItemCode(code)) {
        refuse(st, u"品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"_s, true);
        return;
    }
    if (IsItemCode(code)) {
        const QString cls = QString::number(code / 1000);
        const db::TableScope heldHme(dbm.TblHme, {}), heldHin(dbm.TblHin, {});
        if (!heldHme->FindKey({code / 1000})) {
            Msg::warning(u"このコードが属する分類 '"_s + cls + u"' がありません。分類 '"_s + cls +
                         u"' を先に登録してください"_s);
            throw SilentAbort{};
        }
        if (heldHin->FindKey({code}) && guide && guide->Visible()) guide->DisplayMod(code);
    }
    st.mode = 2;
    fHinCD.SetAsInteger(code);
}

}  // namespace qe

namespace qe {

int8_t CodeEntryModeOnEnter(int8_t current, bool editWithCode, int code, int kouNo,
                            const QString& yusen) {
    if (editWithCode) return IsLinkNumber(code) ? 0 : 2;
    if (kouNo == 0 && code == 0)
        return yusen.trimmed() == u"1"_s ? 0 : (current == 0 ? 1 : current);
    return current == 0 ? 1 : current;
}

}  // namespace qe
