// Version-6 estimate files (.tq6): 788-byte records, FormatVersion 600.
#pragma once
#include <QString>

namespace qe {

class IEstimateContext;

struct EstimateEditorState;

int ReadEstimateFileV6(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState = nullptr);
void WriteEstimateFileV6(const QString& fileName, IEstimateContext& window);

namespace formats {
struct LayoutFileFormat;
const LayoutFileFormat& FormatV6();
}  // namespace formats

}  // namespace qe
