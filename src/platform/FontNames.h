// The font faces of the layouts and screens made by the Windows program, on this machine.
#pragma once
#include <QString>

namespace qe {

// Layout font names are the Windows faces; each maps to the IPA face with the same metrics.
// An unknown name falls back to IPAPGothic.
QString MapFontName(const QString& layoutName);

}  // namespace qe
