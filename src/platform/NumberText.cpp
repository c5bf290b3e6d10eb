#include "platform/NumberText.h"

#include <charconv>
#include <cmath>

namespace qe {

using namespace Qt::Literals::StringLiterals;

QString GeneralText15(double value) {
    if (value == 0) return u"0"_s;
    // Qt rounds a value that lies exactly halfway at the 15th digit away from zero, to_chars
    // to even. Such a value has "50" as its 16th and 17th digits; Qt decides those (about one
    // value in a hundred), and NaN and the infinities, whose signs the two write differently.
    if (!std::isfinite(value)) return QString::number(value, 'g', 15);
    char buf[32];  // "-d.dddddddddddddddde-308"
    std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 16);
    const char* digits = buf + (value < 0);  // the 16th digit at [16], the 17th at [17]
    if (digits[16] == '5' && digits[17] == '0') return QString::number(value, 'g', 15);
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15).ptr;
    return QString::fromLatin1(buf, end - buf);
}

std::optional<int> WholeNumber(QStringView text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

}  // namespace qe
