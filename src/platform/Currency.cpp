#include "platform/Currency.h"

#include <cmath>

namespace qe {

Currency Currency::fromDouble(double value) {
    return Currency(int64_t(std::nearbyint(value * double(kScale))));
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
            if (whole > (INT64_MAX / kScale) / 10) return {};
            whole = whole * 10 + d;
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
    int64_t raw = whole * kScale + frac;
    if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || (raw & 1)))) roundUp = true;
    if (roundUp) ++raw;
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
