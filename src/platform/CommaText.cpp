/*
 * Writes a list of strings as one comma-separated text and reads such a text back. The writer
 * quotes a value holding a blank, comma, quote or NUL and doubles the quotes inside it. The reader
 * accepts more than the writer produces: blanks alone also separate values, and a NUL ends the
 * text even within quotes.
 */
#include "platform/CommaText.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kDelimiter = u',';

bool isBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}

bool needsQuotes(const QString& value) {
    for (const QChar c : value)
        if (c.unicode() <= 32 || c == kQuote || c == kDelimiter) return true;
    return false;
}

}  // namespace

QString toCommaText(const QStringList& values) {
    // Joined plainly, one empty value would give an empty text, which reads back as no values.
    if (values.size() == 1 && values.front().isEmpty()) return u"\"\""_s;
    QString out;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) out += kDelimiter;
        const QString& v = values[i];
        if (needsQuotes(v)) {
            QString quoted = v;
            quoted.replace(kQuote, u"\"\""_s);
            out += kQuote + quoted + kQuote;
        } else {
            out += v;
        }
    }
    return out;
}

QStringList fromCommaText(QStringView text) {
    // A NUL ends the text, as it ended the original character buffer.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) text = text.left(nul);
    const qsizetype n = text.size();
    QStringList values;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i])) ++i;
    };
    skipBlanks();
    while (i < n) {
        QString value;
        if (text[i] == kQuote) {
            ++i;
            while (i < n) {
                if (text[i] == kQuote) {
                    // A doubled quote stands for one: "a""b" reads as a"b. A quote left open takes
                    // the rest of the text.
                    if (i + 1 < n && text[i + 1] == kQuote) {
                        value += kQuote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
        } else {
            // Stops at once on a comma, so a,,b yields an empty middle value.
            const qsizetype start = i;
            while (i < n && text[i].unicode() > 32 && text[i] != kDelimiter) ++i;
            value = text.mid(start, i - start).toString();
        }
        values.append(value);
        skipBlanks();
        if (i < n && text[i] == kDelimiter) {
            // The loop ends after a final comma, so the empty value behind it is added here.
            if (i + 1 == n) values.append(QString());
            ++i;
            skipBlanks();
        }
    }
    return values;
}

}  // namespace qe
