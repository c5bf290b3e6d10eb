// Version-5 estimate files (.tq5): 586-byte records, FormatVersion 500.
#pragma once
#include <QString>

namespace qe {

class IEstimateContext;

struct EstimateEditorState;

// 1 for a refused file, else the FormatVersion of its last header-totals record (0: none).
int ReadEstimateFileV5(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState = nullptr);
// Writes the estimate of window.
void WriteEstimateFileV5(const QString& fileName, IEstimateContext& window);

namespace formats {
struct LayoutFileFormat;
const LayoutFileFormat& FormatV5();
}  // namespace formats

}  // namespace qe
