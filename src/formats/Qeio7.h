// Version-7 estimate files (.tq7): 844-byte records, FormatVersion 703.
#pragma once
#include <QString>

namespace qe {

class IEstimateContext;

struct EstimateEditorState;

// 1 for a refused file, else the FormatVersion of its last header-totals record (0: none).
int ReadEstimateFileV7(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState = nullptr);
// Writes the estimate of window.
void WriteEstimateFileV7(const QString& fileName, IEstimateContext& window);

namespace formats {
struct LayoutFileFormat;
const LayoutFileFormat& FormatV7();
}  // namespace formats

}  // namespace qe
