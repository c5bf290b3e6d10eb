/*
 * Copies text character by character and puts a character reference in place of five of them.
 */
#include "platform/HtmlEscape.h"

namespace qe {

QString HtmlEscape(QStringView text) {
    QString out;
    out.reserve(text.size());
    // A single pass never looks at its own output, so the ampersand of an added reference is not
    // escaped again.
    for (const QChar c : text) switch (c.unicode()) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            case u'\'':
                out += u"&#39;";
                break;
            default:
                out += c;
        }
    return out;
}

}  // namespace qe
