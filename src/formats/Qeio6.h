// Version-6 estimate files (.tq6): 788-byte records, FormatVersion 600.
#pragma once
#include <QString>

namespace qe {

struct EstimateEditorState;

int ReadEstimateFileV6(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState = nullptr);
void WriteEstimateFileV6(const QString& fileName);

namespace formats {
struct LayoutFileFormat;
const LayoutFileFormat& FormatV6();
}  // namespace formats

}  // namespace qe
