/*
 * Decides what a text typed in the code column means and returns the decision for the window to
 * apply. HinCDSetText first separates part numbers from digits, then reads the digits by the entry
 * mode: an item number in mode 0, a class or code in modes 1 and 2. The state passed in is copied
 * to the outcome and changed there, so even a refusal hands back the mode reached so far. Table
 * look-ups on the shared cursors run inside TableScope guards.
 */
#include "data/CodeEntry.h"

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/ReadSnapshot.h"
#include "db/Table.h"
#include "db/TableScope.h"
#include "platform/Choosers.h"
#include "platform/Msg.h"
#include "platform/NumberText.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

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
    // The parent's number is read while the cursor still stands on the item, before Locate moves
    // it.
    return kbn.Locate(u"fMisNo;fKouNo"_s, {misNo, parent.AsInteger()});
}

}  // namespace

// A registered chooser answers in place of the message box.
bool AskTakeOver(const QString& misNo, int fromKouNo, int toKouNo) {
    if (const auto& f = choosers().takeOver) return f(misNo, fromKouNo, toKouNo);
    return Msg::confirm(u"明細データを引き継ぎますか？"_s) == MsgResult::Yes;
}

bool HalfWidthCodeField(const QString& field) {
    return field == u"fHinban"_s || field == u"fURL"_s || field == u"fExpCD1"_s ||
           field == u"fExpCD2"_s;
}

std::vector<int> SearchItemsByHinban(TFrmDbm& dbm, const QString& text) {
    std::vector<int> codes;
    db::Table& hin = dbm.TblHin2;
    if (!hin.Active()) hin.Open();
    // The filter holds text by reference and sits on a shared table, so it has to be removed on
    // both the normal and the throwing path before this function returns.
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

// Empty text changes nothing. A code left unset in the outcome means that the field keeps its
// value, as for a class or an open search.
CodeEntryOutcome HinCDSetText(const db::Field& fHinCD, const QString& text,
                              const CodeEntryState& st, db::Table& ken, TFrmDbm& dbm) {
    CodeEntryOutcome out;
    out.mode = st.mode;
    out.takeOver = st.takeOver;
    const int old = LineCodeNumber(fHinCD);
    if (text.isEmpty()) return out;
    auto refuse = [&out](const QString& message, bool asError = false) {
        if (asError)
            Msg::error(message);
        else
            Msg::warning(message);
        out.refused = true;
        return out;
    };

    // A code typed through an input method in kana mode comes in full-width digits.
    const QString typed = HalfWidthNumberText(text);
    // A sign or a decimal point also counts as a non-digit and leads to the part-number search.
    bool digits = true;
    for (QChar c : typed)
        if (c < u'0' || c > u'9') digits = false;
    if (!digits) {
        out.mode = 2;
        out.guideSearch = text;
        const std::vector<int> found = SearchItemsByHinban(dbm, text);
        // Nothing typed goes without a word: no part number begins so.
        if (found.empty())
            return refuse(u"\r\n品番が '"_s + text + u"' で始まる品名はありません"_s);
        const db::TableScope heldHin(dbm.TblHin, {});
        // Takes the code at once only when a single item matches and its whole part number equals
        // the text. If AB finds only AB-10, the guide opens instead. FindKey must come first,
        // since it places the cursor whose part number is compared.
        if (found.size() == 1 && heldHin->FindKey({found.front()}) &&
            FoldForMatch(dbm.TblHin.FieldByName(u"fHinban"_s).AsString(), kHinbanRule) ==
                FoldForMatch(text, kHinbanRule)) {
            out.code = found.front();
            out.guideShows = found.front();
        } else {
            out.returnColumn = CodeEntryOutcome::Return::Here;
            out.help = 27;
        }
        return out;
    }
    // The length is checked on the text, so leading zeros count: 001001 is refused.
    if (typed.size() > 5) return refuse(u"\r\n5桁以内で入力してください"_s);
    const int code = LineCodeNumber(typed);
    if (IsTypedItemCode(code)) out.takeOver.clear();
    out.returnColumn = CodeEntryOutcome::Return::None;
    // A number above 1000 typed in mode 0 cannot be an item number, so 1001 switches to mode 1 and
    // skips the next branch.
    if (out.mode == 0 && IsTypedItemCode(code)) out.mode = 1;

    if (out.mode == 0) {
        if (!IsLinkNumber(code)) return refuse(u"\r\n項目番号は 1～999 の範囲で入力してください"_s);
        if (kouNoInUse(dbm, st.misNo, code)) return refuse(u"項目番号がすでに使用されています"_s);
        TakeOverState& t = out.takeOver;
        // Asks only when one link number replaces another, such as 3 by 7, and only if this same
        // change of this estimate has not been answered already. The stored answer is then reused
        // when the entry is repeated.
        if (IsLinkNumber(old) && old != code &&
            !(t.misNo == st.misNo && t.fromKouNo == old && t.toKouNo == code)) {
            t.misNo = st.misNo;
            t.fromKouNo = old;
            t.toKouNo = code;
            t.ans = AskTakeOver(st.misNo, old, code) ? 1 : 0;
        }
        out.code = code;
        return out;
    }
    if (out.mode != 1 && out.mode != 2) return out;
    if (code >= 91 && code <= 1000)
        return refuse(u"\r\n品種分類は1～90の範囲で入力してください"_s, true);
    if (code == 0) return refuse(u"\r\n品名ｺｰﾄﾞ又は品種分類を入力してください"_s, true);
    // A class is not stored in the line: 12 only points the guide at class 12 and moves on to mode
    // 2, where an item code is expected.
    if (code >= 1 && code <= 90) {
        out.guideShows = code;
        out.mode = 2;
        out.returnColumn = CodeEntryOutcome::Return::Here;
        out.help = 27;
        return out;
    }
    // From here on the code lies between 1001 and 91004.
    if (code > kPaymentCode)
        return refuse(u"\r\n品名ｺｰﾄﾞは 1001 ～ 90999 の範囲で入力してください"_s, true);
    if (code == kTaxRowCode && ken.FieldByName(u"fZSyori"_s).AsString().trimmed() != u"2"_s)
        return refuse(
            u"\r\n消費税行は消費税区分で”自動計算しない”を選択した場合のみ、入力できます。"_s);
    if (code == kPaymentCode) {
        if (ken.FieldByName(u"fPHyo"_s).AsString().trimmed() != u"2"_s)
            return refuse(u"\r\n入金行は表紙の”印刷表題”が請求書の場合のみ、入力できます。"_s);
        // Null, blank and "0" all count as no payment on the header, which lets the payment row
        // in.
        const db::Field& nyuKu = ken.FieldByName(u"fNyuKu"_s);
        if (!nyuKu.IsNull() && nyuKu.AsString().trimmed() != u"0"_s &&
            !nyuKu.AsString().trimmed().isEmpty())
            return refuse(
                u"\r\n入金額が入力されています。明細で入金行を入力するには表紙の”請求項目”で入金入力区分を変更して下さい。"_s);
    }
    // Within the range left, only codes ending in 000 fail here, such as 12000. The special rows
    // from 91000 up pass by.
    if (code < kHeadingCode && !IsItemCode(code))
        return refuse(u"品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"_s, true);
    if (IsItemCode(code)) {
        const QString cls = QString::number(code / 1000);
        const db::TableScope heldHme(dbm.TblHme, {}), heldHin(dbm.TblHin, {});
        // The class must exist, as 12345 needs class 12, but the item need not: an unknown item
        // code is still stored and merely leaves the guide without an item to show.
        if (!heldHme->FindKey({code / 1000})) {
            Msg::warning(u"このコードが属する分類 '"_s + cls + u"' がありません。分類 '"_s + cls +
                         u"' を先に登録してください"_s);
            // Returns before mode and code are set, so the field keeps its value.
            out.abandoned = true;
            return out;
        }
        if (heldHin->FindKey({code})) out.guideShows = code;
    }
    out.mode = 2;
    out.code = code;
    return out;
}

}  // namespace qe

namespace qe {

// A line being edited with a code gets the mode that fits it: 0 for a link number, 2 for anything
// else. Otherwise mode 0 is given only at item 0 with no code and yusen "1"; in the remaining
// cases a current 0 becomes 1, while 1 and 2 stay.
int8_t CodeEntryModeOnEnter(int8_t current, bool editWithCode, int code, int kouNo,
                            const QString& yusen) {
    if (editWithCode) return IsLinkNumber(code) ? 0 : 2;
    if (kouNo == 0 && code == 0)
        return yusen.trimmed() == u"1"_s ? 0 : (current == 0 ? 1 : current);
    return current == 0 ? 1 : current;
}

}  // namespace qe
