// The file filters of the format dialogs (the Vantor import, the conversion and the extraction
// of report files); their questions go through widgets/Choosers.h.
#pragma once
#include <QString>

namespace qe::formats {

// A Delphi filter "description|pattern|..." as Qt's "description (pattern);;...".
QString QtFilter(const QString& delphiFilter);

}  // namespace qe::formats
