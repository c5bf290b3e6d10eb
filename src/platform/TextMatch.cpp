#include "platform/TextMatch.h"

#include <algorithm>

namespace qe {

QString FoldForMatch(QStringView text, MatchRule rule) {
    QString out = text.toString();
    if (rule == MatchRule::Exact) return out;
    if (rule == MatchRule::CaseFold) return out.toUpper();
    for (QChar& c : out) {
        char16_t u = c.unicode();
        // Full-width ASCII (U+FF01..U+FF5E) and the ideographic space.
        if (rule == MatchRule::AsciiAndWidthFold) {
            if (u >= 0xFF01 && u <= 0xFF5E)
                u = char16_t(u - 0xFEE0);
            else if (u == 0x3000)
                u = u' ';
        }
        if (u >= u'a' && u <= u'z') u = char16_t(u - 0x20);
        c = QChar(u);
    }
    return out;
}

bool ContainsText(QStringView haystack, QStringView needle, MatchRule rule) {
    if (needle.isEmpty()) return true;
    if (rule == MatchRule::Exact) return haystack.contains(needle);
    return FoldForMatch(haystack, rule).contains(FoldForMatch(needle, rule));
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
            if (piece.size() == needle.size() && FoldForMatch(piece, rule) == folded) {
                out += replacement;
                i += needle.size();
                ++n;
            } else {
                out += text[i];
                ++i;
            }
        }
    }
    if (count) *count = n;
    return out;
}

}  // namespace qe
