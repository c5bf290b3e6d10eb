// Version-3 estimate files (.tq3, and .tvl, .tqa of the same layout): 346-byte records,
// FormatVersion 300, the window's grid, memo page 1; and the DOS edition's .tw4 files.
#pragma once
#include <QString>

namespace qe {

class IEstimateContext;

struct EstimateEditorState;

// 1 for a refused file, else the FormatVersion of its last header-totals record (0: none).
// The file's grid columns come back in editorState->gridColumns; no window is touched.
int ReadEstimateFileV3(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState = nullptr);
// Writes the estimate of window, with the window's line grid.
void WriteEstimateFileV3(const QString& fileName, IEstimateContext& window);

// The DOS edition's file (read only): 1 when refused (its size, fewer than three header
// records, a damaged number: the warning is shown and nothing is kept), else 0. Every row goes
// under key; the header row is posted.
int ReadTw4File(const QString& fileName, const QString& key,
                EstimateEditorState* editorState = nullptr);

namespace formats {
struct LayoutFileFormat;
const LayoutFileFormat& FormatV3();
}  // namespace formats

}  // namespace qe
