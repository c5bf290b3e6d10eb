// The general number text of dumps and cell texts, without Qt's slow route.
#pragma once
#include <QString>
#include <QStringView>
#include <optional>

namespace qe {

// Exactly QString::number(value, 'g', 15) (printf's "%.15g", either zero as "0"), several
// times faster: dumps and cell texts format a number per field.
QString GeneralText15(double value);

// A number, code, date or formula as typed through a Japanese input method or pasted from
// Japanese text: full-width digits, signs, point, comma and the formula characters become
// their ASCII forms, and so do the characters an input method in kana mode gives for the keys
// "-", "/", "." and "," (ー and −, ・, 。 and 、). Every other character stays, one for one.
QString HalfWidthNumberText(QString text);
// A text of a half-width field (a code, a postal code, a mail address, a formula) as typed
// through an input method or pasted: what HalfWidthNumberText takes, and every other full-width
// ASCII character (letters, ＠) and the ideographic space as its ASCII form.
QString HalfWidthAsciiText(QString text);

// A whole number in decimal digits with an optional sign, blanks around it ignored: the codes
// and choices typed into fields. Nothing for other text (empty, a fraction, beyond int).
std::optional<int> WholeNumber(QStringView text);

// The one rule for a number going into a numeric text field of `width` characters. `plain` is
// the number's plain decimal text (an optional '-', digits, an optional '.' and decimals). A
// text that fits is kept; otherwise the decimals are rounded to the ones that fit, half away
// from zero as the number formats round, without trailing zeros. Nothing when the whole digits
// and the sign do not fit, also after a round up ("99.5" in 2): such a number is refused,
// never cut. A width of 0 or less has no limit.
std::optional<QString> FitNumberText(QStringView plain, int width);

}  // namespace qe
