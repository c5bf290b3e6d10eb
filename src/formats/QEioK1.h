// Korvel files (.kv1): written only.
#pragma once
#include <QString>

namespace qe {

class IEstimateContext;

// Writes the estimate of window.
void WriteKorvelFile(const QString& fileName, IEstimateContext& window);

namespace formats {
struct LayoutFileFormat;
const LayoutFileFormat& FormatKV1();
}  // namespace formats

}  // namespace qe
