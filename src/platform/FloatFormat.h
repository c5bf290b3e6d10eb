// Delphi-style number formatting: FormatFloat masks (",#", "#,##0.###", "0.0000;;#",
// "00/00/00" ...) and FloatToStr, always with '.' and ',' whatever the locale. Rounding works on
// the shortest decimal text of the double, halves away from zero, so 2.675 with "0.00" is 2.68.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace qe {

// Sections "positive;negative;zero"; a missing or empty negative section means the positive
// one with a leading '-', a missing or empty zero section the positive one. An empty positive
// section, values of 1E18 and more (outside scientific masks), infinities and NaN fall back to
// FloatToStr.
QString FormatFloat(QStringView mask, double value);

// Fifteen significant digits, no trailing zeros; exponent form ("1E20", "1.5E-5") when the
// decimal exponent is above 15 or the value is below 0.0001.
QString FloatToStr(double value);
// The same fifteen significant digits, always written out in plain decimals ("0.0000001",
// "1000000000000000000000"): the text of a number bound for a numeric text field. Infinities
// and NaN as FloatToStr writes them.
QString PlainFloatText(double value);
// PlainFloatText's characters as bytes, for a finite value whose text has at most maxSize of
// them; false otherwise.
bool PlainFloatBytes(double value, qsizetype maxSize, QByteArray& out);

}  // namespace qe
