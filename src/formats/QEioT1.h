// Vantor files, version 1 (.vr1).
#pragma once
#include <QString>

namespace qe {

class IEstimateContext;

struct EstimateEditorState;

// 1 for a refused file, else the FormatVersion of its last kind-0 record (0: none). Rows go to
// the import's staging tables under key; skip passes over lines and items.
int ReadVantorV1(const QString& fileName, const QString& key,
                 EstimateEditorState* editorState = nullptr, bool skip = false);
// Writes the estimate of window.
void WriteVantorV1(const QString& fileName, IEstimateContext& window);

namespace formats {
struct LayoutFileFormat;
const LayoutFileFormat& FormatVR1();
}  // namespace formats

}  // namespace qe
