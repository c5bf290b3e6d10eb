// The reader of the Vantor files and the writer of the Vantor and Korvel files, one walk over
// the layout tables each, with each version's differences as data.
#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

#include "formats/LayoutCodec.h"
#include "formats/RecordWalker.h"

namespace qe {

struct EstimateEditorState;

namespace formats {

struct SiblingFormat {
    const FormatLayout* layout;
    int version;                   // FormatVersion the writer stores
    QString refusal;               // the warning of a refused file
    QStringList reportExtensions;  // tried in order for each ticked report slot
    int memoPiece;                 // memo bytes the writer puts into one record
    bool memoPages;                // records carry a page byte (else page 0 only)
    bool taxInclusiveAsOne;        // fZSyori above 2 is written as 1
    bool paymentsFromKind11;       // Korvel: every kind above 10 is a payment line
    bool (*keepGridColumn)(QStringView fieldName);
    // Reader only:
    bool passUnlessTilde;  // fPass is left unset for a file whose name begins with "~="
    bool memoStaged;       // memo pages go to the import's own memo table
    bool readsID;          // the totals record's fID is read

    bool hasTagged() const { return layout->kind(11) != nullptr; }
    // Version 1 has no tagged records: a kind-11 record there is passed over like any other.
    TaggedLayout tagged() const { return {layout->recordSize, hasTagged() ? 11 : -1, 4, 5, 9}; }
};

constexpr int kVantorFixedCellColor = int(0xFF000005);  // the system window colour
constexpr int kVantorFixedFontColor = int(0xFF000008);  // the system window-text colour

// Appends the file's estimate to the import's staging tables (header, lines, items and report
// names; grid and, before version 3, memo into the work tables) under key, in one
// transaction. Returns 1 for a refused file (the format's warning is shown and nothing is
// kept), else the FormatVersion of the last header record, 0 when there is none. The file is
// only read. editorState, when given, receives the memo-tab captions a version-3 file carries.
// With skip set, lines, items, line texts and tagged blocks are passed over.
int ReadVantorFile(const SiblingFormat& format, const QString& fileName, const QString& key,
                   EstimateEditorState* editorState, bool skip = false);

// Writes the estimate of the current estimate window through its own cursors; the file
// replaces the target only when it is whole.
void WriteSiblingFile(const SiblingFormat& format, const QString& fileName);

}  // namespace formats
}  // namespace qe
