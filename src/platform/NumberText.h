// The general number text of dumps and cell texts, without Qt's slow route.
#pragma once
#include <QString>

namespace qe {

// Exactly QString::number(value, 'g', 15) (printf's "%.15g", either zero as "0"), several
// times faster: dumps and cell texts format a number per field.
QString GeneralText15(double value);

}  // namespace qe
