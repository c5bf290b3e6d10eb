// The developer dump tools print one field a line, so a text value must not break its line.
#pragma once
#include <QString>

namespace qe {

// "\r", "\n", "\t" and "\\" as two-character escapes, any other control character (U+0000 to
// U+001F, U+007F) as "\xNN"; nothing else is changed.
QString EscapedText(const QString& s);

}  // namespace qe
