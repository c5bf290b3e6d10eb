// Column layouts of the estimate window's line grid: the 66 column kinds, the grid-pattern
// files (220-byte records of 20 columns) and the layout rows of M7Grid.DB per estimate and
// display pattern. No widget code: the window, the pattern dialog and the file readers share it.
#pragma once
#include <QString>
#include <vector>

#include "data/IEstimateContext.h"

namespace qe {

namespace db {
class Database;
}

struct GridKind {
    const char16_t* displayName;
    const char16_t* field;
    int width;  // default, pixels at 96 dots per inch
};

// The 66 kinds in the order of the pattern dialog's source list.
const std::vector<GridKind>& GridKinds();
// Index into GridKinds() by field name or by display name; -1 when unknown.
int GridKindIndex(const QString& field);
int GridKindIndexByName(const QString& displayName);
// The kind's display name, or an empty string for a field that is no kind.
QString GridKindName(const QString& field);

// Read-only columns and title alignment (0 left, 1 right, 2 centre) of a column loaded from a
// pattern file.
bool GridFieldReadOnly(const QString& field);
int GridTitleAlign(const QString& field);

// TColor values a column gets when nothing else is stored: clWindow and clWindowText.
constexpr int32_t kColumnColor = int32_t(0x80000005);
constexpr int32_t kColumnFontColor = int32_t(0x80000008);

// The pattern file of a display pattern (1, 2, 4, 11 to 15); empty for any other.
QString GridPatternFileName(int pattern);

// A column of a pattern file.
struct PatternColumn {
    QString field;
    int width = 0;  // pixels at 96 dots per inch
    bool operator==(const PatternColumn&) const = default;
};

// The columns of a pattern that has no file, with their kinds' default widths.
std::vector<PatternColumn> DefaultGridPattern(int pattern);

inline constexpr int kPatternRecordSize = 220;
inline constexpr int kPatternSlots = 20;

// Every record's columns up to its first empty name slot. Names that are no kind are skipped,
// widths of 0 or less become the kind's default. False when the file is missing, unreadable,
// empty, over the settings-file cap or names no column: the caller takes the defaults.
bool ReadGridPattern(const QString& fileName, std::vector<PatternColumn>& columns);
// The records of a column list (none for an empty list); widths are clamped to 16 bits.
QByteArray EncodeGridPattern(const std::vector<PatternColumn>& columns);
// Replaces the file as every settings file is written (platform/SettingsFile.h); false when
// it failed, the old file then whole.
bool WriteGridPattern(const QString& fileName, const std::vector<PatternColumn>& columns);

// Layout rows of M7Grid.DB in the database `prv`. Every routine works through a cursor of its
// own, so that no caller's position on the table is touched.
namespace grid {

// The columns stored for (key, pattern) in fNo order; rows whose field is no kind are skipped
// and widths of 0 or less become the kind's default.
std::vector<GridColumnState> ReadRows(db::Database& prv, const QString& key, int pattern);
bool HasRows(db::Database& prv, const QString& key, int pattern);
// The one layout writer: rows 1..n of (key, pattern) get all seven fields of the columns, and
// every row numbered beyond them is deleted in one range.
void WriteRows(db::Database& prv, const QString& key, int pattern,
               const std::vector<GridColumnState>& columns);
// LoadGridIniData: the columns of the pattern file replace the rows of (key, pattern); nothing
// happens when the file does not exist or names no column.
void LoadIniFile(db::Database& prv, const QString& key, const QString& fileName, int pattern);
// The pattern's file as LoadIniFile reads it; a pattern without a file (or with an empty one)
// gets the default columns, as a missing pattern file is no error.
void LoadIniFileOrDefaults(db::Database& prv, const QString& key, const QString& fileName,
                           int pattern);
// FixGridData500: when (key, 3, 1) exists, the pattern-1 rows are deleted and the pattern-3
// rows become pattern 1 with their numbers.
void FixData500(db::Database& prv, const QString& key);

}  // namespace grid

}  // namespace qe
