// The general number text of dumps and cell texts, without Qt's slow route.
#pragma once
#include <QString>
#include <QStringView>
#include <optional>

namespace qe {

// Exactly QString::number(value, 'g', 15) (printf's "%.15g", either zero as "0"), several
// times faster: dumps and cell texts format a number per field.
QString GeneralText15(double value);

// A whole number in decimal digits with an optional sign, blanks around it ignored: the codes
// and choices typed into fields. Nothing for other text (empty, a fraction, beyond int).
std::optional<int> WholeNumber(QStringView text);

}  // namespace qe
