// The reader and the writer shared by the estimate files of versions 7 and 6 (and, later, 5
// and 4): one walk over the layout tables, with each format's differences as data and hooks.
#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

#include "formats/LayoutCodec.h"
#include "formats/RecordWalker.h"

namespace qe {

struct EstimateEditorState;

namespace formats {

struct OlderEstimateFormat {
    const FormatLayout* layout;
    int version;                   // FormatVersion the writer stores
    QString refusal;               // the warning of a refused file
    QStringList reportExtensions;  // tried in order for each ticked report slot
    bool memoPages;                // records carry a page byte (else page 0 only)
    // Writer: grid columns the format cannot carry.
    bool (*skipGridColumn)(QStringView fieldName) = nullptr;
    // Writer: a line's values before they are encoded.
    void (*beforeLineWrite)(const RecordLayout& layout, Values& values) = nullptr;
    // Reader: the new line row before it is posted.
    void (*beforeLinePost)(db::Table& row) = nullptr;

    TaggedLayout tagged() const { return {layout->recordSize, 8, 4, 5, 9}; }
};

constexpr int kMemoPieceWrite = 344;  // bytes of memo text a writer puts into one record

// Appends the file's estimate under key in one transaction. Returns 1 for a refused file (its
// size, an amount that is no number or beyond the currency range, a number too large for its
// field: the format's warning is shown and nothing is kept), else the FormatVersion of the
// last header-totals record, 0 when there is none. Errors of the tables reach the caller with
// nothing kept. editorState, when given, receives what the first header record carries.
int ReadOlderEstimateFile(const OlderEstimateFormat& format, const QString& fileName,
                          const QString& key, EstimateEditorState* editorState);

// Writes the estimate of the current estimate window (CurrentEstimate()) through its own
// cursors; the file replaces the target only when it is whole.
void WriteOlderEstimateFile(const OlderEstimateFormat& format, const QString& fileName);

}  // namespace formats
}  // namespace qe
