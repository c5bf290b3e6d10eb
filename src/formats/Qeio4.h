// Version-4 estimate files (.tq4): 586-byte records, FormatVersion 400, the window's grid.
#pragma once
#include <QString>

namespace qe {

class IEstimateContext;

struct EstimateEditorState;

// 1 for a refused file, else the FormatVersion of its last header-totals record (0: none).
// The file's grid columns come back in editorState->gridColumns; no window is touched.
int ReadEstimateFileV4(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState = nullptr);
// Writes the estimate of window, with the window's line grid.
void WriteEstimateFileV4(const QString& fileName, IEstimateContext& window);

namespace formats {
struct LayoutFileFormat;
const LayoutFileFormat& FormatV4();
}  // namespace formats

}  // namespace qe
