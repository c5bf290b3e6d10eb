// The one reader and the one writer of the fixed-record files described by layout tables: the
// older estimate files (versions 7 to 3) and the sibling products' files (Vantor, Korvel). One
// walk each way; what sets one format apart from another is data in its LayoutFileFormat.
#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

#include "formats/LayoutCodec.h"
#include "store/RecordWalker.h"

namespace qe {

class IEstimateContext;
struct EstimateEditorState;

namespace formats {

// Record kinds every layout-table format shares.
namespace layout_kind {
enum : uint8_t { kHeader1 = 0, kHeader2, kTotals, kLine, kItem, kGrid, kMemo };
}

struct LayoutFileFormat {
    const FormatLayout* layout;
    int version;                   // FormatVersion the writer stores
    QString refusal;               // the warning of a refused file
    QStringList reportExtensions;  // tried in order for each ticked report slot
    int lineTextKind;              // record kinds of line texts and tagged blocks; -1: none
    int taggedKind;

    // Rows go to the import's staging tables (else to the work tables); with memoStaged the
    // memo pages too.
    bool staging = false;
    bool memoStaged = false;

    // Memo: records carry a page byte (else every record belongs to memoPage); the writer puts
    // memoPiece bytes into one record.
    bool memoPages = false;
    int memoPage = 0;
    int memoPiece = 344;

    // Report slot names travel as "ren" blocks (else only in the header records' name slots).
    bool reportNamesInRen = false;
    // Empty name slots of the header records become rows of their own.
    bool keepsEmptyReportSlots = false;

    // Grid: the records carry the window's line grid (the writer takes the window's columns,
    // the reader returns the file's in the editor state); else the stored layouts: all
    // patterns up to maxGridPattern (0: every one), pattern 1 once more as 3 under a print
    // title fPHyo of 3 with titlePattern3; with gridOfPrintPattern only the pattern the
    // header prints with, read back under that pattern, the other product's own columns left
    // out, and (fixedGridColors) the system colours written for every column.
    bool windowGrid = false;
    int maxGridPattern = 0;
    bool titlePattern3 = false;
    bool gridOfPrintPattern = false;
    bool fixedGridColors = false;
    // Writer: grid columns the format cannot carry.
    bool (*skipGridColumn)(QStringView fieldName) = nullptr;

    // Writer: line kinds above maxLineKind (0: none) and, with skipsPayments, payment lines
    // (kind 11) are left out.
    int maxLineKind = 0;
    bool skipsPayments = false;
    // Writer: false when the file name asks for the format's reduced sub-version, which writes
    // no memo and every supplier code fHatCD (and, where dropsSyaCD, fSyaCD) as 0.
    bool (*fullSubVersion)(const QString& fileName) = nullptr;
    bool dropsSyaCD = false;
    // Writer: fZSyori above 2 (tax-inclusive prices) is written as 1.
    bool taxInclusiveAsOne = false;
    // Writer: a line's values before they are encoded.
    void (*beforeLineWrite)(const RecordLayout& layout, Values& values) = nullptr;

    // Reader: lines, items and memo before the header records refuse the file.
    bool headerFirst = false;
    // Reader: a tax line (kind 4) keeps no cost shares.
    bool taxLineWithoutShares = false;
    // Reader: the other product's item kinds become ours (fZHsyCD) and every linked item must
    // be in the file.
    bool importsLinks = false;
    // Reader: the totals record's fID is read; fPass stays unset for a "~=" file.
    bool readsID = false;
    bool passUnlessTilde = false;
    // Reader: rows before they are posted.
    void (*beforeHeaderPost)(db::Table& row) = nullptr;
    void (*beforeLinePost)(db::Table& row) = nullptr;
    void (*beforeItemPost)(db::Table& row) = nullptr;

    bool hasTagged() const { return taggedKind >= 0; }
    TaggedLayout tagged() const { return {layout->recordSize, taggedKind, 4, 5, 9}; }
};

// The walk's blocks under their short names in this namespace.
using Block = EstimateBlock;
using Tag = BlockTag;

constexpr int kVantorFixedCellColor = int(0xFF000005);  // the system window colour
constexpr int kVantorFixedFontColor = int(0xFF000008);  // the system window-text colour

// A value's integer, also from a number held as text (0 for anything else).
qint64 IntegerOf(const Value& value);

// Appends the file's estimate under key in one transaction, to the work tables or, for a
// staging format, to the import's staging tables (grid and, without memoStaged, memo into the
// work tables). Returns 1 for a refused file (its size, a damaged record, a value the tables
// refuse: the format's warning is shown and nothing is kept), else the FormatVersion the file
// carries, 0 when none. The file is only read. editorState, when given, receives what the
// first header record carries. With skip set, lines, items, line texts and tagged blocks are
// passed over.
int ReadLayoutFile(const LayoutFileFormat& format, const QString& fileName, const QString& key,
                   EstimateEditorState* editorState, bool skip = false);

// Writes the estimate of window through cursors of its own; the file replaces the target only
// when it is whole.
void WriteLayoutFile(const LayoutFileFormat& format, const QString& fileName,
                     IEstimateContext& window);

}  // namespace formats
}  // namespace qe
