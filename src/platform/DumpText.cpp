/*
 * Makes a text fit on one line of a dump by replacing control characters and backslashes with
 * visible escapes.
 */
#include "platform/DumpText.h"

#include <algorithm>

namespace qe {

using namespace Qt::Literals::StringLiterals;

QString EscapedText(const QString& s) {
    // Most texts have nothing to escape: those are shared, not copied.
    const bool plain = std::none_of(s.cbegin(), s.cend(), [](QChar c) {
        // Must cover every character the switch below escapes; one missing here would pass
        // unchanged in a text with nothing else to escape.
        return c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'\\';
    });
    if (plain) return s;
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
            case '\r':
                out += u"\\r"_s;
                break;
            case '\n':
                out += u"\\n"_s;
                break;
            case '\t':
                out += u"\\t"_s;
                break;
            // Doubled so that a backslash followed by n in the text differs from an escaped line
            // break.
            case '\\':
                out += u"\\\\"_s;
                break;
            default:
                if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                    out += u"\\x%1"_s.arg(c.unicode(), 2, 16, QChar(u'0'));
                else
                    out += c;
        }
    }
    return out;
}

}  // namespace qe
