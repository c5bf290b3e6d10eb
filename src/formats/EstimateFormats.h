// Every estimate-file extension the program knows, in one table: record size, the version its
// writer stores, reader, writer, the refusal text and where its tagged blocks lie. The open
// routine, the conversion, the import and the extraction of embedded layout files all choose
// from here.
#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "store/RecordWalker.h"

namespace qe {

class IEstimateContext;
struct EstimateEditorState;
struct GridColumnState;

namespace formats {

using ReaderFn = std::function<int(const QString& fileName, const QString& key,
                                   EstimateEditorState* editorState)>;
// Writes the estimate of window.
using WriterFn = std::function<void(const QString& fileName, IEstimateContext& window)>;

struct EstimateFormat {
    QString extension;  // lower case, with the dot
    int recordSize;
    int version;      // FormatVersion (myVerNo of the extraction for the tagged ones)
    ReaderFn reader;  // empty: not read by this program yet
    WriterFn writer;  // empty: not written
    QString refusal;  // the warning of a file that is no whole number of records
    int taggedKind;   // -1: no embedded layout files
    int tagWidth, sizeOffset, dataOffset;

    bool hasTaggedBlocks() const { return taggedKind >= 0; }
    TaggedLayout tagged() const {
        return {recordSize, taggedKind, tagWidth, sizeOffset, dataOffset};
    }
};

const std::vector<EstimateFormat>& EstimateFormats();
// The row of an extension compared exactly (".TQ9" is not ".tq9"); nullptr when none.
const EstimateFormat* FindEstimateFormat(const QString& extension);
// The row the open routine reads a file with: by the file's lower-case extension, any
// extension without a row of its own as version 3.
const EstimateFormat& ReaderFormatFor(const QString& fileName);
// Reads fileName with format into the work tables under key, as the open command does: a
// format without a reader, and a file that brought no estimate header, are refused by name.
// The reader's version, or 1 when the file was refused.
// What the open routine says of a file a reader gave version 2: one of another version.
QString OtherVersionText();
int ReadAsOpened(const EstimateFormat& format, const QString& fileName, const QString& key,
                 EstimateEditorState* editorState);

// Shows the line grid a file of version 4 or 3 carried in the window of key: the columns
// become, whole, the stored layout of the display pattern the window opens with (2 for a
// print title of 2, else 1). Nothing happens for no columns.
void StoreFileGridColumns(const QString& key, const std::vector<GridColumnState>& columns);

}  // namespace formats
}  // namespace qe
