#include "platform/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/TextMatch.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

QString GeneralText15(double value) {
    if (value == 0) return u"0"_s;
    // Qt rounds a value that lies exactly halfway at the 15th digit away from zero, to_chars
    // to even. Such a value has "50" as its 16th and 17th digits; Qt decides those (about one
    // value in a hundred), and NaN and the infinities, whose signs the two write differently.
    if (!std::isfinite(value)) return QString::number(value, 'g', 15);
    char buf[32];
    // Whole numbers below 15 digits, most of what files hold, are their digits in either
    // rounding.
    if (std::abs(value) < 1e15 && value == std::trunc(value)) {
        const auto end = std::to_chars(buf, buf + sizeof buf, int64_t(value)).ptr;
        return QString::fromLatin1(buf, end - buf);
    }  // "-d.dddddddddddddddde-308"
    std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 16);
    const char* digits = buf + (value < 0);  // the 16th digit at [16], the 17th at [17]
    if (digits[16] == '5' && digits[17] == '0') return QString::number(value, 'g', 15);
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15).ptr;
    return QString::fromLatin1(buf, end - buf);
}

namespace {

char16_t halfWidthNumberCharacter(char16_t c) {
    if (c >= 0xFF10 && c <= 0xFF19) return char16_t(u'0' + (c - 0xFF10));
    switch (c) {
        case 0xFF0B:
            return u'+';
        case 0xFF0D:
        case 0x2212:
        case 0x30FC:
            return u'-';
        case 0xFF0A:
            return u'*';
        case 0xFF0F:
        case 0x30FB:
            return u'/';
        case 0xFF08:
            return u'(';
        case 0xFF09:
            return u')';
        case 0xFF0E:
        case 0x3002:
            return u'.';
        case 0xFF0C:
        case 0x3001:
            return u',';
        default:
            return c;
    }
}

}  // namespace

QString HalfWidthNumberText(QString text) {
    // A text of ASCII alone, as most are, is handed back without a copy.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x2212) continue;
        if (const char16_t h = halfWidthNumberCharacter(c); h != c) text[i] = QChar(h);
    }
    return text;
}

QString HalfWidthAsciiText(QString text) {
    text = HalfWidthNumberText(std::move(text));
    for (QChar& c : text)
        if (c.unicode() >= 0x3000) c = QChar(HalfWidthAscii(c.unicode()));
    return text;
}

std::optional<int> WholeNumber(QStringView text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<QString> FitNumberText(QStringView plain, int width) {
    if (width <= 0 || plain.size() <= width) return plain.toString();
    const bool negative = plain.startsWith(u'-');
    const QStringView magnitude = plain.mid(negative ? 1 : 0);
    const qsizetype point = magnitude.indexOf(u'.');
    const QStringView whole = point < 0 ? magnitude : magnitude.left(point);
    const QStringView decimals = point < 0 ? QStringView() : magnitude.mid(point + 1);
    const qsizetype wholeWidth = whole.size() + (negative ? 1 : 0);
    if (wholeWidth > width) return std::nullopt;
    // Room for the decimals after the point; none when only the whole digits fit.
    const qsizetype room = std::max<qsizetype>(width - wholeWidth - 1, 0);
    QString digits = whole.toString() + decimals.left(room).toString();
    if (decimals.size() > room && decimals[room] >= u'5') {
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits[i] == u'9'; --i) digits[i] = u'0';
        if (i >= 0)
            digits[i] = QChar(digits[i].unicode() + 1);
        else
            digits.prepend(u'1');  // all nines carried over
    }
    const qsizetype wholeDigits = digits.size() - std::min(room, decimals.size());
    QString out = digits.left(wholeDigits);
    QString fraction = digits.mid(wholeDigits);
    while (fraction.endsWith(u'0')) fraction.chop(1);
    if (!fraction.isEmpty()) out += u'.' + fraction;
    if (out.isEmpty()) out = u"0"_s;
    // A value rounded to zero carries no sign.
    const bool zero =
        std::all_of(out.cbegin(), out.cend(), [](QChar c) { return c == u'0' || c == u'.'; });
    if (negative && !zero) out.prepend(u'-');
    if (out.size() > width) return std::nullopt;
    return out;
}

}  // namespace qe
