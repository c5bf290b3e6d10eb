#include "platform/Currency.h"

#include <cfloat>
#include <cmath>

#include <QByteArray>

#include "platform/Msg.h"

namespace qe {

Currency Currency::fromDouble(double value) {
    // The product is taken exactly (53 + 10 significant bits fit the long double) so that it is
    // rounded once, as the original run time's x87 conversion did.
    static_assert(LDBL_MANT_DIG >= 64, "the scaled value must be exact");
    const long double scaled = std::nearbyintl(static_cast<long double>(value) * kScale);
    // NaN fails both comparisons; 2^63 itself does not fit.
    if (!(scaled >= -0x1p63L && scaled < 0x1p63L))
        throw AppError(u"Invalid floating point operation"_s);
    return Currency(int64_t(scaled));
}

Currency Currency::parse(QStringView text, bool* ok) {
    if (ok) *ok = false;
    QStringView t = text.trimmed();
    bool neg = false;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) neg = t[i++] == u'-';
    int64_t whole = 0, frac = 0;
    int fracDigits = 0, digits = 0;
    bool roundUp = false, sawDot = false, restNonZero = false;
    int firstDropped = -1;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && !sawDot) {
            sawDot = true;
            continue;
        }
        if (c < u'0' || c > u'9') return {};
        const int d = c.unicode() - u'0';
        ++digits;
        if (!sawDot) {
            whole = whole * 10 + d;
            if (whole > INT64_MAX / kScale) return {};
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
    if (whole == INT64_MAX / kScale && frac > INT64_MAX % kScale) return {};
    int64_t raw = whole * kScale + frac;
    if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || (raw & 1)))) roundUp = true;
    if (roundUp) {
        if (raw == INT64_MAX) return {};
        ++raw;
    }
    if (ok) *ok = true;
    return Currency(neg ? -raw : raw);
}

QString Currency::toString() const {
    const bool neg = mRaw < 0;
    const uint64_t a = neg ? uint64_t(0) - uint64_t(mRaw) : uint64_t(mRaw);
    QString s = QString::number(a / kScale);
    uint64_t f = a % kScale;
    if (f) {
        QString fs = QString::number(f).rightJustified(4, u'0');
        while (fs.endsWith(u'0')) fs.chop(1);
        s += u'.' + fs;
    }
    return neg ? u'-' + s : s;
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
    const long double scaled = std::nearbyintl(static_cast<long double>(value) * 10000.0L);
    if (!(scaled >= -0x1p63L && scaled < 0x1p63L)) return std::nullopt;
    return Currency::fromRaw(int64_t(scaled));
}

Currency CommaStrToCurr(QStringView text) {
    return ParseCommaNumber(text).value_or(Currency());
}

}  // namespace qe
