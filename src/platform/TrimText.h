// The run time's Trim: leading and trailing blanks and control characters (code points up to
// U+0020) removed; an ideographic space is kept, as the original did.
#pragma once
#include <QString>

namespace qe {

inline QString TrimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

}  // namespace qe
