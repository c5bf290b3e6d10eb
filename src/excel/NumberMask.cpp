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
    const QString text = FormatFloat(mask, value);
    ShownNumber r;
    r.value = text.toDouble();
    if (r.value == 0) r.value = 0;  // no negative zero
    const qsizetype point = text.indexOf(u'.');
    r.decimals = point < 0 ? 0 : int(text.size() - point - 1);
    return r;
}

QString GroupedMask(int decimals, bool forcedDigit) {
    QString m = forcedDigit ? u"#,##0"_s : u"#,###"_s;
    if (decimals > 0) m += u'.' + QString(decimals, forcedDigit ? u'0' : u'#');
    return m;
}

}  // namespace qe::xls
