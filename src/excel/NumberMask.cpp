/*
 * Rounds values the way the display masks do and builds cell masks to match. Both roundings return
 * the value with the decimals it still needs, the count GroupedMask takes; one works through
 * formatted text, the other on integers.
 */
#include "excel/NumberMask.h"

#include <algorithm>
#include <cmath>

#include "platform/FloatFormat.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::xls {

ShownNumber RoundShown(double value, int maxDecimals) {
    maxDecimals = std::clamp(maxDecimals, 0, 4);
    // The display formatter rounds the shortest decimal text, so 2.675 keeps its half.
    const QString mask = maxDecimals == 0 ? u"0"_s : u"0."_s + QString(maxDecimals, u'#');
    // The mask has no grouping, so the text reads back as a number; 2.50 gives "2.5" and one
    // decimal.
    const QString text = FormatFloat(mask, value);
    ShownNumber r;
    r.value = text.toDouble();
    if (r.value == 0) r.value = 0;  // no negative zero
    const qsizetype point = text.indexOf(u'.');
    r.decimals = point < 0 ? 0 : int(text.size() - point - 1);
    return r;
}

ShownNumber RoundShown(Currency value, int maxDecimals) {
    maxDecimals = std::clamp(maxDecimals, 0, 4);
    int64_t step = 1;
    for (int i = maxDecimals; i < 4; ++i) step *= 10;
    // Halves away from zero, as the display masks round.
    const int64_t raw = value.raw();
    // Half a step is added to the magnitude, then the rest cut off: 1.25 at 1 decimal is 12500 +
    // 500 = 13000, so 1.3, and -1.25 gives -1.3.
    const int64_t magnitude = (raw < 0 ? -raw : raw) + step / 2;
    const int64_t rounded = (magnitude - magnitude % step) * (raw < 0 ? -1 : 1);
    ShownNumber r;
    r.value = double(rounded) / Currency::kScale;
    if (r.value == 0) r.value = 0;
    int decimals = maxDecimals;
    // Drops trailing zeros: 2.00 at 2 decimals tests 200, then 20, and ends at 0 decimals.
    for (int64_t unit = step; decimals > 0 && (rounded / unit) % 10 == 0; unit *= 10) --decimals;
    r.decimals = decimals;
    return r;
}

QString GroupedMask(int decimals, bool forcedDigit) {
    QString m = forcedDigit ? u"#,##0"_s : u"#,###"_s;
    if (decimals > 0) m += u'.' + QString(decimals, forcedDigit ? u'0' : u'#');
    return m;
}

}  // namespace qe::xls
