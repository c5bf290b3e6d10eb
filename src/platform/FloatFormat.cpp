#include "platform/FloatFormat.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace {

// The significant digits of a decimal, held in place: grids format a number per cell, and a
// heap string per number would cost more than the formatting.
class Digits {
  public:
    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    char operator[](size_t i) const { return mBuf[i]; }
    char& back() { return mBuf[mSize - 1]; }
    void push_back(char c) {
        if (mSize < sizeof mBuf) mBuf[mSize++] = c;
    }
    void pop_back() { --mSize; }
    void resize(size_t n) { mSize = std::min(n, mSize); }  // shortens only
    const char* data() const { return mBuf; }

  private:
    char mBuf[32] = {};  // the shortest text of a double has 17 digits at most
    size_t mSize = 0;
};

// value = 0.digits × 10^exponent; no trailing zeros; zero has no digits.
struct Decimal {
    Digits digits;
    int exponent = 0;
    bool negative = false;
};

Decimal toDecimal(double value) {
    Decimal d;
    if (value == 0) return d;
    char buf[64];
    // Shortest text that reads back as the same double, "d.ddde±x".
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const char* e = std::find(buf, res.ptr, 'e');
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') d.digits.push_back(*p);
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), res.ptr, exponent);
    d.exponent = exponent + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    d.negative = value < 0;
    return d;
}

// Keeps at most `precision` significant digits and `decimals` digits after the point,
// rounding the decimal text half away from zero. A result of zero carries no sign, as the
// formats print zero without one.
void roundDecimal(Decimal& d, int precision, int decimals) {
    if (d.digits.empty()) return;
    const long long keep =
        std::min<long long>(static_cast<long long>(d.exponent) + decimals, precision);
    if (keep < 0) {
        d = Decimal{};
        return;
    }
    const auto n = size_t(keep);
    if (n < d.digits.size()) {
        const bool up = d.digits[n] >= '5';
        d.digits.resize(n);
        if (up) {
            while (!d.digits.empty() && d.digits.back() == '9') d.digits.pop_back();
            if (d.digits.empty()) {
                d.digits.push_back('1');  // all nines carried over
                ++d.exponent;
            } else {
                ++d.digits.back();
            }
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d = Decimal{};
}

bool isQuote(QChar c) {
    return c == u'\'' || c == u'"';
}

// Start of section `index` of the mask, section 0 when that one is missing or empty; -1 when
// the section to use is an empty section 0.
qsizetype findSection(QStringView mask, int index) {
    qsizetype i = 0;
    bool found = index > 0;
    for (int left = index; found && left > 0;) {
        if (i >= mask.size()) {
            found = false;
            break;
        }
        const QChar c = mask[i++];
        if (isQuote(c)) {
            const qsizetype close = mask.indexOf(c, i);
            if (close < 0) found = false;
            i = close + 1;
        } else if (c == u';') {
            --left;
        }
    }
    if (found && i < mask.size() && mask[i] != u';') return i;
    return mask.isEmpty() || mask[0] == u';' ? -1 : 0;
}

struct Layout {
    qsizetype start = 0;
    int digitCount = 0;    // '#' and '0' placeholders
    int decimalIndex = 0;  // placeholders before the decimal point
    int firstDigit = 0;    // integer places that always show a digit
    int lastDigit = 0;     // minus the fraction places that always show a digit
    bool thousands = false;
    bool scientific = false;
};

Layout scanSection(QStringView mask, qsizetype start) {
    Layout l;
    l.start = start;
    int count = 0, firstZero = INT_MAX, afterLastZero = 0, decimalIndex = -1;
    for (qsizetype i = start; i < mask.size();) {
        const QChar c = mask[i++];
        if (c == u';') break;
        if (c == u'#') {
            ++count;
        } else if (c == u'0') {
            firstZero = std::min(firstZero, count);
            afterLastZero = ++count;
        } else if (c == u'.') {
            if (decimalIndex < 0) decimalIndex = count;
        } else if (c == u',') {
            l.thousands = true;
        } else if (isQuote(c)) {
            const qsizetype close = mask.indexOf(c, i);
            if (close < 0) break;
            i = close + 1;
        } else if ((c == u'E' || c == u'e') && i < mask.size() &&
                   (mask[i] == u'+' || mask[i] == u'-')) {
            l.scientific = true;
            ++i;
            while (i < mask.size() && mask[i] == u'0') ++i;  // exponent digits, not placeholders
        }
    }
    l.digitCount = count;
    l.decimalIndex = decimalIndex < 0 ? count : decimalIndex;
    l.lastDigit = std::min(l.decimalIndex - afterLastZero, 0);
    l.firstDigit = firstZero == INT_MAX ? 0 : std::max(l.decimalIndex - firstZero, 0);
    return l;
}

// The text being formatted, on the stack until it is done.
using Out = QVarLengthArray<QChar, 64>;

void putExponent(Out& out, QChar letter, bool plus, const Decimal& d, int minDigits,
                 int exponent) {
    out.append(letter);
    int x = d.digits.empty() ? 0 : exponent;
    if (x < 0) {
        out.append(u'-');
        x = -x;
    } else if (plus) {
        out.append(u'+');
    }
    const QString digits = QString::number(x).rightJustified(minDigits, u'0');
    out.append(digits.constData(), digits.size());
}

QString applyFormat(QStringView mask, const Layout& l, const Decimal& d) {
    int digitPlace = l.scientific ? l.decimalIndex : std::max(d.exponent, l.decimalIndex);
    int digitDelta = l.scientific ? 0 : d.exponent - l.decimalIndex;
    size_t next = 0;
    Out out;

    auto putChar = [&](char digit) {
        if (digitPlace == 0) out.append(u'.');
        out.append(QLatin1Char(digit));
        if (digitPlace != 0 && l.thousands && digitPlace > 1 && digitPlace % 3 == 1)
            out.append(u',');
    };
    auto putNext = [&] {
        if (next < d.digits.size())
            putChar(d.digits[next++]);
        else if (digitPlace > l.lastDigit)
            putChar('0');
        --digitPlace;
    };
    auto putDigit = [&] {
        if (digitDelta < 0) {
            ++digitDelta;
            if (digitPlace <= l.firstDigit) putChar('0');
            --digitPlace;
            return;
        }
        // More integer digits than placeholders: the first placeholder takes them all.
        for (; digitDelta > 0; --digitDelta) putNext();
        putNext();
    };

    if (d.negative && l.start == 0) out.append(u'-');
    for (qsizetype i = l.start; i < mask.size();) {
        const QChar c = mask[i++];
        if (c == u';') break;
        if (c == u'#' || c == u'0') {
            putDigit();
        } else if (c == u'.' || c == u',') {
            // placed by the digits
        } else if (isQuote(c)) {
            const qsizetype close = mask.indexOf(c, i);
            const QStringView quoted = mask.mid(i, (close < 0 ? mask.size() : close) - i);
            out.append(quoted.data(), quoted.size());
            if (close < 0) break;
            i = close + 1;
        } else if ((c == u'E' || c == u'e') && i < mask.size() &&
                   (mask[i] == u'+' || mask[i] == u'-')) {
            const bool plus = mask[i++] == u'+';
            int zeros = 0;
            while (i < mask.size() && mask[i] == u'0') ++i, ++zeros;
            putExponent(out, c, plus, d, std::min(zeros, 4), d.exponent - l.decimalIndex);
        } else {
            out.append(c);
        }
    }
    return QString(out.constData(), out.size());
}

}  // namespace

namespace {

constexpr int kGeneralPrecision = 15;

// The general text's digits of a finite value.
Decimal generalDecimal(double value) {
    Decimal d = toDecimal(value);
    roundDecimal(d, kGeneralPrecision, 9999);
    return d;
}

// The plain layout of d ("-", the digits, zeros up to the point, the point and the rest; "0"
// for zero) written at out; its length, and only that when out is null.
size_t plainChars(const Decimal& d, char* out) {
    if (d.digits.empty()) {
        if (out) *out = '0';
        return 1;
    }
    const size_t nd = d.digits.size();
    const long long e = d.exponent;
    const size_t n = (d.negative ? 1 : 0) +
                     (e <= 0 ? 2 + size_t(-e) + nd
                             : std::max(size_t(e), nd) + (nd > size_t(e) ? 1 : 0));
    if (!out) return n;
    char* p = out;
    if (d.negative) *p++ = '-';
    if (e <= 0) {
        *p++ = '0';
        *p++ = '.';
        p = std::fill_n(p, size_t(-e), '0');
        std::copy_n(d.digits.data(), nd, p);
    } else {
        for (size_t i = 0; i < size_t(e); ++i) *p++ = i < nd ? d.digits[i] : '0';
        if (nd > size_t(e)) {
            *p++ = '.';
            std::copy(d.digits.data() + e, d.digits.data() + nd, p);
        }
    }
    return n;
}

QString generalText(double value, bool exponentForm) {
    if (std::isnan(value)) return u"NAN"_s;
    if (std::isinf(value)) return value < 0 ? u"-INF"_s : u"INF"_s;
    const Decimal d = generalDecimal(value);
    if (!d.digits.empty() && exponentForm &&
        (d.exponent > kGeneralPrecision || d.exponent < -3)) {
        QString out = d.negative ? u"-"_s : QString();
        const QString digits = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
        out += digits.left(1);
        if (digits.size() > 1) out += u'.' + digits.mid(1);
        out += u'E' + QString::number(d.exponent - 1);
        return out;
    }
    QVarLengthArray<char, 64> chars(qsizetype(plainChars(d, nullptr)));
    plainChars(d, chars.data());
    return QString::fromLatin1(chars.constData(), chars.size());
}

}  // namespace

QString FloatToStr(double value) {
    return generalText(value, true);
}

QString PlainFloatText(double value) {
    return generalText(value, false);
}

bool PlainFloatBytes(double value, qsizetype maxSize, QByteArray& out) {
    if (!std::isfinite(value)) return false;
    const Decimal d = generalDecimal(value);
    const size_t n = plainChars(d, nullptr);
    if (n > size_t(maxSize)) return false;
    out.resize(qsizetype(n));
    plainChars(d, out.data());
    return true;
}

QString FormatFloat(QStringView mask, double value) {
    if (!std::isfinite(value)) return FloatToStr(value);
    const int index = value > 0 ? 0 : value < 0 ? 1 : 2;
    qsizetype start = findSection(mask, index);
    if (start < 0) return FloatToStr(value);
    Layout layout = scanSection(mask, start);

    Decimal d = toDecimal(value);
    if (layout.scientific)
        roundDecimal(d, layout.digitCount, 9999);
    else
        roundDecimal(d, 18, layout.digitCount - layout.decimalIndex);
    if (!layout.scientific && d.exponent > 18) return FloatToStr(value);

    if (d.digits.empty()) {  // zero once rounded: the zero section
        start = findSection(mask, 2);
        if (start < 0) return FloatToStr(value);
        if (start != layout.start) layout = scanSection(mask, start);
    }
    return applyFormat(mask, layout, d);
}

}  // namespace qe
