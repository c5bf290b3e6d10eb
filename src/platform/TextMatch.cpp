/*
 * Compares texts by folding both sides to one form and then using a plain search, so that every
 * rule shares the same search code. Replacing works on pieces of the unfolded text instead, so
 * whatever does not match is copied as it was written. The conversion to half-width katakana
 * stands apart: matching does not use it, and the two share only the ASCII width step.
 */
#include "platform/TextMatch.h"

#include <algorithm>

namespace qe {

char16_t HalfWidthAscii(char16_t c) {
    // The two blocks run in the same order, 0xFEE0 apart: Ａ (FF21) becomes A (0041).
    if (c >= 0xFF01 && c <= 0xFF5E) return char16_t(c - 0xFEE0);
    if (c == 0x3000) return u' ';
    return c;
}

namespace {

// Katakana U+30A1..U+30F6 to half-width: the base form (0 where there is none) and the mark.
struct HalfKana {
    char16_t base;
    // The voiced or semi-voiced mark to append after base; 0 when there is none.
    char16_t mark;
};
constexpr char16_t kDaku = 0xFF9E, kHan = 0xFF9F;

// c must lie in U+30A1..U+30F6, as it indexes the table unchecked; ToHalfWidth tests this before
// calling.
HalfKana halfKana(char16_t c) {
    // ァ..ヶ in code order; 0 marks a katakana without a half-width form.
    static constexpr char16_t kBase[] = {
        0xFF67, 0xFF71, 0xFF68, 0xFF72, 0xFF69, 0xFF73, 0xFF6A, 0xFF74, 0xFF6B, 0xFF75,  // ァ..オ
        0xFF76, 0xFF76, 0xFF77, 0xFF77, 0xFF78, 0xFF78, 0xFF79, 0xFF79, 0xFF7A, 0xFF7A,  // カ..ゴ
        0xFF7B, 0xFF7B, 0xFF7C, 0xFF7C, 0xFF7D, 0xFF7D, 0xFF7E, 0xFF7E, 0xFF7F, 0xFF7F,  // サ..ゾ
        0xFF80, 0xFF80, 0xFF81, 0xFF81, 0xFF6F, 0xFF82, 0xFF82, 0xFF83, 0xFF83, 0xFF84,  // タ..ト
        0xFF84, 0xFF85, 0xFF86, 0xFF87, 0xFF88, 0xFF89,                                  // ド..ノ
        0xFF8A, 0xFF8A, 0xFF8A, 0xFF8B, 0xFF8B, 0xFF8B, 0xFF8C, 0xFF8C, 0xFF8C,          // ハ..プ
        0xFF8D, 0xFF8D, 0xFF8D, 0xFF8E, 0xFF8E, 0xFF8E,                                  // ヘ..ポ
        0xFF8F, 0xFF90, 0xFF91, 0xFF92, 0xFF93,                                          // マ..モ
        0xFF6C, 0xFF94, 0xFF6D, 0xFF95, 0xFF6E, 0xFF96,                                  // ャ..ヨ
        0xFF97, 0xFF98, 0xFF99, 0xFF9A, 0xFF9B,                                          // ラ..ロ
        0, 0xFF9C, 0, 0, 0xFF66, 0xFF9D, 0xFF73, 0, 0,                                   // ヮ..ヶ
    };
    // 86 entries, one per code point: a missing or extra one would shift all the kana after it.
    static_assert(sizeof(kBase) / sizeof(kBase[0]) == 0x30F6 - 0x30A1 + 1);
    const int i = c - 0x30A1;
    const char16_t base = kBase[i];
    if (base == 0) return {0, 0};
    char16_t mark = 0;
    if (c == 0x30F4) {
        mark = kDaku;  // ヴ
    } else if (c >= 0x30AB && c <= 0x30C2) {
        // Plain and voiced forms alternate from カ, so an odd offset is voiced: ガ (30AC) has offset
        // 1.
        mark = (c - 0x30AB) % 2 == 1 ? kDaku : 0;  // ガ ギ ... ヂ
    } else if (c >= 0x30C4 && c <= 0x30C9) {
        // The small ッ (30C3) breaks the alternation, so the voiced ones are named here.
        mark = c == 0x30C5 || c == 0x30C7 || c == 0x30C9 ? kDaku : 0;  // ヅ デ ド
    } else if (c >= 0x30CF && c <= 0x30DD) {
        const int k = (c - 0x30CF) % 3;  // ハ バ パ
        // Groups of three: パ (30D1) has offset 2 and takes the semi-voiced mark.
        mark = k == 1 ? kDaku : k == 2 ? kHan : 0;
    }
    return {base, mark};
}

}  // namespace

QString ToHalfWidth(QStringView text) {
    QString out;
    // Only a first guess at the size: a voiced kana becomes two characters, so the result can be
    // longer than the text.
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0x30A1 && c <= 0x30F6) {
            const HalfKana k = halfKana(c);
            if (k.base == 0) {
                // A katakana without a half-width form, such as ヮ, stays full-width.
                out += ch;
            } else {
                out += QChar(k.base);
                if (k.mark) out += QChar(k.mark);
            }
            continue;
        }
        switch (c) {
            case u'。': out += QChar(0xFF61); break;
            case u'「': out += QChar(0xFF62); break;
            case u'」': out += QChar(0xFF63); break;
            case u'、': out += QChar(0xFF64); break;
            case u'・': out += QChar(0xFF65); break;
            case u'ー': out += QChar(0xFF70); break;
            default: out += QChar(HalfWidthAscii(c));
        }
    }
    return out;
}

QString FoldForMatch(QStringView text, MatchRule rule) {
    QString out = text.toString();
    if (rule == MatchRule::Exact) return out;
    // Full Unicode upper case can change the length (ß becomes SS), so positions in the folded
    // text need not fit the original.
    if (rule == MatchRule::CaseFold) return out.toUpper();
    for (QChar& c : out) {
        char16_t u = c.unicode();
                // Width goes first, so that ａ becomes a and then A on the next line; under
                // AsciiCaseFold ａ stays as it is.
                if (rule == MatchRule::AsciiAndWidthFold) u = HalfWidthAscii(u);
        if (u >= u'a' && u <= u'z') u = char16_t(u - 0x20);
        c = QChar(u);
    }
    return out;
}

bool ContainsText(QStringView haystack, QStringView needle, MatchRule rule) {
    if (needle.isEmpty()) return true;
    // The exact rule searches the views directly and makes no folded copies.
    if (rule == MatchRule::Exact) return haystack.contains(needle);
    return FoldForMatch(haystack, rule).contains(FoldForMatch(needle, rule));
}

bool StartsWithText(QStringView haystack, QStringView needle, MatchRule rule) {
    if (needle.isEmpty()) return true;
    if (rule == MatchRule::Exact) return haystack.startsWith(needle);
    return FoldForMatch(haystack, rule).startsWith(FoldForMatch(needle, rule));
}

QString ReplaceText(QStringView text, QStringView needle, QStringView replacement, MatchRule rule,
                    int* count) {
    int n = 0;
    QString out;
    if (needle.isEmpty()) {
        out = text.toString();
    } else {
        const QString folded = FoldForMatch(needle, rule);
        qsizetype i = 0;
        while (i < text.size()) {
            const QStringView piece = text.sliced(i, std::min(needle.size(), text.size() - i));
            // Near the end the piece is shorter than needle and cannot match, so it is rejected
            // before the folding.
            if (piece.size() == needle.size() && FoldForMatch(piece, rule) == folded) {
                out += replacement;
                // Jumping past the match keeps matches from overlapping, and the inserted text is
                // never searched: aa to b in aaa gives ba with a count of 1.
                i += needle.size();
                ++n;
            } else {
                out += text[i];
                ++i;
            }
        }
    }
    // Overwrites the caller's value rather than adding to it; an empty needle gives 0.
    if (count) *count = n;
    return out;
}

}  // namespace qe
