#include "platform/Currency.h"
#include "platform/CurrencyAscii.h"

#include <cfloat>
#include <cmath>

#include <QByteArray>
#include <QList>

#include "platform/Msg.h"

namespace qe {

Currency Currency::fromDouble(double value) {
    // The product is taken exactly (53 + 10 significant bits fit the long double) so that it is
    // rounded once, as the original run time's x87 conversion did. rintl rounds as nearbyintl
    // does, without saving and restoring the floating-point state around it (a tenth of the cost).
    static_assert(LDBL_MANT_DIG >= 64, "the scaled value must be exact");
    // Most amounts are whole yen: those scale exactly in 64-bit integers, the same value
    // without the long-double rounding that would dominate a sum over many rows.
    if (std::fabs(value) < 0x1p49 && value == std::trunc(value))
        return Currency(int64_t(value) * kScale);
    const long double scaled = std::rintl(static_cast<long double>(value) * kScale);
    // NaN fails both comparisons; 2^63 itself does not fit.
    if (!(scaled >= -0x1p63L && scaled < 0x1p63L))
        throw AppError(InvalidFloatOperationText());
    return Currency(int64_t(scaled));
}

namespace {

// The digits of a trimmed text, for UTF-16 and for ASCII bytes alike.
template <class Ch>
Currency parseTrimmed(const Ch* t, qsizetype n, bool* ok) {
    if (ok) *ok = false;
    bool neg = false;
    qsizetype i = 0;
    if (i < n && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    int64_t whole = 0, frac = 0;
    int fracDigits = 0, digits = 0;
    bool roundUp = false, sawDot = false, restNonZero = false;
    int firstDropped = -1;
    for (; i < n; ++i) {
        const Ch c = t[i];
        if (c == '.' && !sawDot) {
            sawDot = true;
            continue;
        }
        if (c < '0' || c > '9') return {};
        const int d = int(c - '0');
        ++digits;
        if (!sawDot) {
            whole = whole * 10 + d;
            if (whole > INT64_MAX / Currency::kScale) return {};
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (firstDropped < 0) {
            firstDropped = d;
        } else if (d != 0) {
            restNonZero = true;
        }
    }
    if (digits == 0) return {};
    for (int k = fracDigits; k < 4; ++k) frac *= 10;
    if (whole == INT64_MAX / Currency::kScale && frac > INT64_MAX % Currency::kScale) return {};
    int64_t raw = whole * Currency::kScale + frac;
    if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || (raw & 1)))) roundUp = true;
    if (roundUp) {
        if (raw == INT64_MAX) return {};
        ++raw;
    }
    if (ok) *ok = true;
    return Currency::fromRaw(neg ? -raw : raw);
}

}  // namespace

Currency Currency::parse(QStringView text, bool* ok) {
    const QStringView t = text.trimmed();
    return parseTrimmed(t.utf16(), t.size(), ok);
}

Currency ParseAsciiCurrency(std::string_view text, bool* ok) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t b = 0, e = text.size();
    while (b < e && space(text[b])) ++b;
    while (e > b && space(text[e - 1])) --e;
    return parseTrimmed(text.data() + b, qsizetype(e - b), ok);
}

QString Currency::toString() const {
    // Written from the end of one buffer: the digits of the fraction without trailing zeros,
    // the point, the whole digits, the sign; one string made at the end.
    const bool neg = mRaw < 0;
    const uint64_t a = neg ? uint64_t(0) - uint64_t(mRaw) : uint64_t(mRaw);
    char16_t buf[32];
    char16_t* p = buf + sizeof buf / sizeof buf[0];
    uint64_t f = a % kScale;
    if (f) {
        int places = 4;
        while (f % 10 == 0) f /= 10, --places;
        for (; places > 0; --places, f /= 10) *--p = char16_t(u'0' + f % 10);
        *--p = u'.';
    }
    uint64_t w = a / kScale;
    do {
        *--p = char16_t(u'0' + w % 10);
        w /= 10;
    } while (w);
    if (neg) *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), buf + sizeof buf / sizeof buf[0] - p);
}

}  // namespace qe

namespace qe {

std::optional<Currency> ParseCommaNumber(QStringView text) {
    QByteArray plain;
    plain.reserve(text.size());
    int digits = 0, points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u',') continue;
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.')
            ++points;
        else if (!(c == u'-' && plain.isEmpty()))
            return std::nullopt;
        plain.append(char(c));
    }
    if (plain.isEmpty()) return std::nullopt;
    if (digits == 0 || points > 1) return std::nullopt;
    // The C-locale reading whatever the machine's locale; the scaling is exact in the long
    // double, so the product is rounded once.
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok) return std::nullopt;
    const long double scaled = std::rintl(static_cast<long double>(value) * 10000.0L);
    if (!(scaled >= -0x1p63L && scaled < 0x1p63L)) return std::nullopt;
    return Currency::fromRaw(int64_t(scaled));
}

Currency CommaStrToCurr(QStringView text) {
    return ParseCommaNumber(text).value_or(Currency());
}

std::optional<Currency> ParseGroupedNumber(QStringView text) {
    const QStringView t = text.trimmed();
    qsizetype point = t.indexOf(u'.');
    if (point < 0) point = t.size();
    if (t.left(point).contains(u',')) {
        // Groups of three after the first, which has one to three digits.
        qsizetype start = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
        const QList<QStringView> groups = t.mid(start, point - start).split(u',');
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const qsizetype n = groups[g].size();
            if (g == 0 ? (n < 1 || n > 3) : n != 3) return std::nullopt;
        }
    }
    if (t.mid(point).contains(u',')) return std::nullopt;
    QString plain = t.toString();
    plain.remove(u',');
    bool ok = false;
    const Currency value = Currency::parse(plain, &ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace qe
