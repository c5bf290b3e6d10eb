// Korvel files (.kv1): written only.
#pragma once
#include <QString>

namespace qe {

// Writes the estimate of the current estimate window.
void WriteKorvelFile(const QString& fileName);

namespace formats {
struct SiblingFormat;
const SiblingFormat& FormatKV1();
}  // namespace formats

}  // namespace qe
