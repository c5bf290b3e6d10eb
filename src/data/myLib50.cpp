/*
 * Rounds amounts on the integer ten-thousandths of Currency; the rate and unit-price variants only
 * prepare a value and hand it to that same routine. The help functions look up a field code in a
 * fixed table and pick the key line from the editing state. Expressions are reduced from the
 * innermost parentheses outwards: each group's value goes into a shared slot and its text becomes
 * "A" and a digit, until a flat text is left for EvalFlatFormula. The slots are one global array,
 * so evaluations must not run at the same time.
 */
#include "data/myLib50.h"

#include "data/FlatFormula.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <utility>

#include "platform/Msg.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

// ---- rounding

double RoundAmount(int mode, int decimals, Currency value) {
    // Currency carries four decimals, so from four upwards there is nothing left to round.
    if (mode < 0 || mode > 3 || decimals >= 4) return value.toDouble();
    // Work on the ten-thousandths themselves so that a half is always an exact half.
    const int64_t raw = value.raw();
    const bool negative = raw < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and a signed
    // negation would overflow.
    const uint64_t a = negative ? 0 - uint64_t(raw) : uint64_t(raw);
    const uint64_t whole = a / Currency::kScale;
    const uint64_t fraction = a % Currency::kScale;
    static constexpr uint64_t kUnit[] = {10000, 1000, 100, 10};  // one step at 0..3 decimals
    const uint64_t unit = kUnit[decimals < 0 ? 0 : decimals];
    uint64_t steps = fraction / unit;
    const uint64_t rest = fraction % unit;
    if (mode <= 1) {
        // 2.35 at one decimal: fraction 3500, unit 1000, so 3 steps and rest 500; twice 500
        // reaches the unit and gives 4 steps, 2.4.
        if (rest * 2 >= unit) ++steps;
    } else if (mode == 3) {
        if (rest > 0) ++steps;
    }
    // A carry needs no extra case: 1.96 at one decimal reaches 10 steps of 1000, which adds a full
    // 10000 and gives 2.0.
    const double result = double(whole * Currency::kScale + steps * unit) / Currency::kScale;
    return negative && result != 0 ? -result : result;  // no "-0" from a rounded-away amount
}

double RoundWithRate(int mode, int decimals, int percent, Currency value) {
    // Nearest ten-thousandth, ties to even as the currency conversion does.
    const __int128 num = __int128(value.raw()) * (int64_t(percent) + 100);
    // Division truncates toward zero and the remainder keeps the sign, so the correction below
    // steps away from zero. Raw 12345 at 10 percent gives 1357950: quotient 13579, remainder 50, a
    // tie on an odd quotient, hence 13580.
    __int128 q = num / 100;
    const __int128 r = num % 100;
    const __int128 twice = r < 0 ? -2 * r : 2 * r;
    if (twice > 100 || (twice == 100 && (q % 2 != 0))) q += num < 0 ? -1 : 1;
    // A result beyond the currency range stays at its end rather than wrapping around.
    q = std::clamp<__int128>(q, std::numeric_limits<int64_t>::min(),
                             std::numeric_limits<int64_t>::max());
    return RoundAmount(mode, decimals, Currency::fromRaw(int64_t(q)));
}

int UnitPriceBand(double price, double lastTop) {
    static constexpr double kLow[] = {0, 100, 1000, 10000, 100000, 1000000};
    static constexpr double kHigh[] = {99, 999, 9999, 99999, 999999};
    // Only the last band takes its top from the caller; a lastTop under 1,000,000 leaves it empty.
    for (int band = 0; band < 6; ++band)
        if (price >= kLow[band] && price <= (band < 5 ? kHigh[band] : lastTop)) return band;
    return -1;
}

double RoundUnitPrice(int mode, int position, int decimals, double value) {
    if (position < 0) return RoundAmount(mode, decimals, Currency::fromDouble(value));
    // 1250 at position 2 in mode 1 becomes 12.5, rounds to 13 and returns as 1300; decimals plays
    // no part on this path.
    const double scale = std::pow(10.0, position);
    return scale * RoundAmount(mode, 0, Currency::fromDouble(value / scale));
}

// ---- text cleaners

void DelComma(QString& text) {
    text.remove(u',');
}

void DelZenkakuSpace(QString& text) {
    text.remove(QChar(0x3000));
}

// ---- field help

namespace {

// clang-format off
const char16_t* const kInputHelp[] = {
    u" ",  // 0
    u"見積番号 入力（半角２５文字以内）",  // 1
    u"提出日 入力",  // 2
    u"提出先 コード番号入力（画面選択 Ｆ １）",  // 3
    u"提出先名（上段）入力（３２文字以内）",  // 4
    u"提出先名（下段）入力（３２文字以内）",  // 5
    u"敬称 番号入力（１…御中／２…様／３…殿／４…その他）",  // 6
    u"見積単価の掛率（０～５００）単位％",  // 7
    u"単価計算時の端数処理（１…四捨五入／２…切り捨て／３…切り上げ）",  // 8
    u"担当者 コード番号入力（画面選択 Ｆ １）",  // 9
    u"担当者名 入力（１０文字以内）",  // 10
    u"工事名 入力（３２文字以内）備考マスタ...Ｆ １",  // 11
    u"工事場所 入力（３２文字以内）備考マスタ...Ｆ １",  // 12
    u"有効期限 入力（３２文字以内）備考マスタ...Ｆ １",  // 13
    u"備考 入力（３２文字以内）備考マスタ...Ｆ １",  // 14
    u"印刷表題 入力（１…「御見積書」／２…「御請求書」／３…その他）",  // 15
    u"印刷表題 入力(７文字以内）",  // 16
    u"受注区分 入力（１…未定／２…受注／３…失注）",  // 17
    u"労務単価 入力",  // 18
    u"消費税 処理（１…自動計算する／２…自動計算しない／３…消費税込み）",  // 19
    u"メモ 入力（３２文字以内）",  // 20
    u"敬称 入力（３文字以内）",  // 21
    u"年号 入力（２文字以内）",  // 22
    u"",  // 23
    u"項目番号（１～９９９）入力 ※重複不可／品名入力...HOMEキー又はＦ８／材料ガイド...Ｆ １",  // 24
    u"",  // 25
    u"品名コード番号(1001～90999)又は品番入力／項目入力...HOMEキー又はＦ８／材料ガイド...Ｆ １",  // 26
    u"品名コード番号(1001～90999)又は品番入力／品種...HOMEキー又はＦ８／材料ガイド...Ｆ １",  // 27
    u"品名／項目名　入力（４０文字以内）／項目名...Ｆ １",  // 28
    u"数量　入力",  // 29
    u"原価数量　入力",  // 30
    u"単位 入力（２文字以内）／単位名...Ｆ １",  // 31
    u"単価　入力",  // 32
    u"原価　入力",  // 33
    u"歩掛　入力",  // 34
    u"品番　入力（半角６４文字以内）",  // 35
    u"品種コード　入力",  // 36
    u"備考　入力(１５文字以内）",  // 37
    u"明細選択 ↑↓／明細入力...エンターキー／上の階層へ ←／下の階層へ →",  // 38
    u"単価欄 文字入力（漢字６文字以内）",  // 39
    u"金額欄 文字入力（漢字６文字以内）",  // 40
    u"自社名 コード番号入力（画面選択 Ｆ １）",  // 41
    u"発注先コード 入力（画面選択 Ｆ １）",  // 42
    u"雑材率　入力（０～９９９）",  // 43
    u"概要 入力（３２文字以内）備考マスタ...Ｆ １",  // 44
    u"支払条件 入力（３２文字以内）備考マスタ...Ｆ １",  // 45
    u"ＵＲＬ　入力（半角１２８文字以内）",  // 46
    u"画像　○：有り　　空白：無し",  // 47
    u"発注先　選択",  // 48
    u"提出先詳細　入力画面へ",  // 49
    u"消費税率（1～１００）単位％",  // 50
    u"消費税計算時の端数処理（１…四捨五入／２…切り捨て／３…切り上げ）",  // 51
    u"日付　入力（年/月/日, 月/日）",  // 52
    u"単価地域名 入力（漢字６文字以内）",  // 53
    u"補給率 入力",  // 54
    u"備考２ 入力(半角３０文字以内）",  // 55
    u"ﾏｽﾀ単価 入力",  // 56
    u"ﾏｽﾀ原価 入力",  // 57
    u"ﾏｽﾀ歩掛 入力",  // 58
    u"歩掛名称 入力(漢字１６文字以内）",  // 59
    u"提出先グループ コード番号入力（画面選択 Ｆ １）",  // 60
    u"提出先グループ名 入力（３２文字以内）",  // 61
    u"外部コード１ 入力（半角３２文字以内）",  // 62
    u"外部コード２ 入力（半角１８文字以内）",  // 63
    u"単価区分 入力（１…単価／２…原価／３…定価）",  // 64
    u"定価　入力",  // 65
    u"担当者詳細　入力画面へ",  // 66
    u"受注区分（請求書） 入力（４…請求前／５…請求済）",  // 67
    u"受注区分 入力（１…未定／２…受注／３…失注／４…請求前／５…請求済）",  // 68
};
// clang-format on

// The line fields whose key help depends on the line being edited.
bool isLineField(int code) {
    return (code >= 24 && code <= 37) || code == 39 || code == 40 || code == 42 || code == 43 ||
           code == 46 || code == 47 || code == 48 || (code >= 53 && code <= 59);
}

}  // namespace

QString FieldHelpText(int code) {
    // The code is the index into the table, so an entry inserted in the middle would shift the
    // help of all later fields; the empty texts at 23 and 25 hold their places.
    if (code < 0 || code >= int(std::size(kInputHelp))) return QString();
    return QString::fromUtf16(kInputHelp[code]);
}

QString FieldKeyHelp(int code, bool lineEditFlag, bool lineBrowse) {
    if (isLineField(code)) {
        // The keys that add, insert and delete lines show only when both conditions hold;
        // otherwise the line counts as being edited and the keys to store or cancel it show.
        if (lineEditFlag && lineBrowse) return u"[追加：↓] [挿入：Ins] [削除：Ctrl+Del]"_s;
        return u"[登録：↑↓] [キャンセル：Esc]"_s;
    }
    if (code == 38) return u"[編集：Enter] [追加：↓] [挿入：Ins] [削除：Ctrl+Del]"_s;
    return u"[キャンセル：Esc]"_s;
}

// ---- expressions

namespace {

// One slot per parenthesised group, written into the text as "A" and one digit.
constexpr int kSlots = 10;
// Outlives a call so that CalcShikiFlat can resolve "A" references. It is not cleared between
// expressions, so slots the latest one did not fill keep their older values.
std::array<double, kSlots> gSlots{};

// Text the evaluator cannot make sense of; the whole expression then yields 0.
struct Unreadable {};

double factorValue(QStringView factor, int slotsInUse) {
    if (factor.startsWith(u'A')) {
        // A reference is exactly "A" and one digit, which is why there can be no more than ten
        // slots.
        if (factor.size() != 2 || !factor[1].isDigit()) throw Unreadable{};
        const int slot = factor[1].digitValue();
        // Slots from slotsInUse upwards may hold groups of an earlier expression and must not be
        // read.
        if (slot < 0 || slot >= slotsInUse) throw Unreadable{};
        return gSlots[slot];
    }
    bool ok = false;
    const double v = factor.toDouble(&ok);
    if (!ok || !std::isfinite(v)) throw Unreadable{};
    return v;
}

// begin..end are 0-based, end exclusive.
double evalFlat(QStringView text, qsizetype begin, qsizetype end, int slotsInUse) {
    return EvalFlatFormula(
        text.sliced(begin, end - begin),
        [slotsInUse](QStringView factor) { return factorValue(factor, slotsInUse); },
        u"ぜろで割ろうとした"_s);
}

}  // namespace

int CheckShiki(const QString& text) {
    int depth = 0;  // a plain int: a byte counter would let 256 "(" pass as balanced
    for (QChar c : text) {
        if (c == u'(') ++depth;
        if (c == u')') --depth;
    }
    // Only the final depth is compared, so ")(" passes here; ReadShiki rejects it when it finds no
    // "(" before the ")".
    if (depth != 0) return 1;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (IsFormulaOperator(text[i]) && IsFormulaOperator(text[i + 1])) return 1;
    return 0;
}

double CalcShiki(const QString& text) {
    return ReadShiki(text).value_or(0);
}

std::optional<double> ReadShiki(const QString& text) {
    // Slot references belong to the evaluator; typed in, they would read stale groups.
    if (text.contains(u'A')) return std::nullopt;
    QString s = text;
    int n = 0;
    try {
        for (;;) {
            // The first ")" and the nearest "(" before it enclose a group without inner
            // parentheses. "2*(3+(4-1))" becomes "2*(3+A0)" with 3 in slot 0, then "2*A1" with 6
            // in slot 1, and yields 12.
            const qsizetype close = s.indexOf(u')');
            if (close < 0) break;
            const qsizetype open = s.lastIndexOf(u'(', close);
            // An eleventh group makes the whole expression unreadable, since its number would need
            // a second digit.
            if (open < 0 || n >= kSlots) return std::nullopt;
            // Passing n lets the group refer only to those already evaluated in this run.
            gSlots[n] = evalFlat(s, open + 1, close, n);
            s.replace(open, close - open + 1, u'A' + QString::number(n));
            ++n;
        }
        return evalFlat(s, 0, s.size(), n);
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

double CalcShikiFlat(const QString& text, int first, int last) {
    // Turns the 1-based inclusive range into a 0-based one with exclusive end: 3 to 5 becomes 2 to
    // 5, three characters. Bounds outside the text are pulled in, and an empty range gives 0.
    const qsizetype begin = std::max(first, 1) - 1;
    const qsizetype end = std::min<qsizetype>(last, text.size());
    if (begin >= end) return 0;
    try {
        // All ten slots are open here, because the number filled by the last ReadShiki is not
        // kept; the caller must refer only to groups of that expression.
        return evalFlat(text, begin, end, kSlots);
    } catch (const Unreadable&) {
        return 0;
    }
}

}  // namespace qe
