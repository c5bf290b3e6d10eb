// Korvel files (.kv1): written only.
#pragma once
#include <QString>

namespace qe {

// Writes the estimate of the current estimate window.
void WriteKorvelFile(const QString& fileName);

namespace formats {
struct LayoutFileFormat;
const LayoutFileFormat& FormatKV1();
}  // namespace formats

}  // namespace qe
