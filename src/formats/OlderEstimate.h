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
    // Reader: the header row before it is posted.
    void (*beforeHeaderPost)(db::Table& row) = nullptr;
    // Reader: the new item row before it is posted.
    void (*beforeItemPost)(db::Table& row) = nullptr;
    // Writer: the second header record's values before they are encoded.
    void (*beforeHeader2Write)(const RecordLayout& layout, Values& values) = nullptr;
    // Writer: false when the file name asks for the format's reduced sub-version, which writes
    // no memo and every supplier code fHatCD (and, where dropsSyaCD, fSyaCD) as 0.
    bool (*fullSubVersion)(const QString& fileName) = nullptr;
    bool dropsSyaCD = false;
    // Stored layouts: the highest display pattern written (0: every pattern); with
    // titlePattern3, a print title fPHyo of 3 writes pattern 1 once more as pattern 3.
    int maxGridPattern = 0;
    bool titlePattern3 = false;
    // The grid records carry the window's line grid, not the stored layouts: the writer takes
    // the window's columns, the reader returns the file's in the editor state.
    bool windowGrid = false;
    // Writer: line kinds above this are not written (0: none left out).
    int maxLineKind = 0;
    // The page memo records belong to when they carry no page byte.
    int memoPage = 0;
    // Reader: lines and items before the header records refuse the file.
    bool headerFirst = false;
    // Where the tagged records lie; -1: the format has none.
    int taggedKind = 8;

    TaggedLayout tagged() const { return {layout->recordSize, taggedKind, 4, 5, 9}; }
};

// The rules most older formats share: a line's rate fKake is kept only for item codes above
// 999, and every number the file leaves empty is 0 in the row.
void KeepRateAbove999(const RecordLayout& layout, Values& values);
void ZeroEmptyNumbers(db::Table& row);
// A value's integer, also from a number held as text (0 for anything else).
qint64 IntegerOf(const Value& value);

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
