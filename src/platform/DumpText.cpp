#include "platform/DumpText.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

QString EscapedText(const QString& s) {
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
