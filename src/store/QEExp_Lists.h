// What the estimate export writes and in which order: the header items and line columns it can
// offer, the defaults taken from the line grid, and the settings file that remembers a choice
// ("ExpMei50.dat"; the material-summary and purchase-order exports share its layout).
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "data/IEstimateContext.h"

namespace qe {

// One row of an item list: the title shown and the key behind it (a field name for the
// estimate export, an item number for the other exports).
struct ExpRow {
    QString title;
    QString key;
    bool operator==(const ExpRow&) const = default;
};
using ExpRows = std::vector<ExpRow>;

// rKind, CbHyousi and the two chosen lists (data rows only; an empty list is the placeholder).
struct ExportSettings {
    int kind = 0;        // 0 text, 1 CSV, 2 HTML, 3 workbook
    bool hyousi = true;  // write the header items
    ExpRows header;      // ExpGrd2
    ExpRows lines;       // ExpGrd1
    bool operator==(const ExportSettings&) const = default;
};

enum ExportKind : int { kExpText = 0, kExpCsv = 1, kExpHtml = 2, kExpXls = 3 };
constexpr int kExpKindCount = 4;

// The 39 header items in their order.
const ExpRows& ExpHeaderItems();

// Display label of a line field ("金額", "発注先名" ...); the expense classes carry the names
// of the settings when given. An unknown field reads as its own name.
using FieldLabeler = std::function<QString(const QString& field)>;
QString LineFieldLabel(const QString& field);

// The line columns the export offers: every line field except the internal ones, the supplier
// name after the supplier code; titles without full-width spaces.
ExpRows ExpLineColumns(const FieldLabeler& label = LineFieldLabel);
// The default line columns: the grid's columns in their order that are offered, without fKouNo.
ExpRows ExpDefaultLines(const std::vector<GridColumnState>& grid,
                        const FieldLabeler& label = LineFieldLabel);

// The settings a new dialog starts from.
ExportSettings ExpDefaults(const std::vector<GridColumnState>& grid,
                           const FieldLabeler& label = LineFieldLabel);

// The settings file's lines. Keys are what the caller accepts for each list.
QStringList EncodeExportSettings(const ExportSettings& s);
// Reads fileName over defaults: a missing, unreadable or oversized file gives the defaults; a
// damaged one (a number that cannot be read, a row count out of range) gives the defaults
// whole. Rows whose key the list does not offer, and repeated keys, are dropped; a file
// without a header section keeps the default header list.
ExportSettings ReadExportSettings(const QString& fileName, const ExportSettings& defaults,
                                  const QStringList& headerKeys, const QStringList& lineKeys);
// Replaces the file (CP932, CR LF) as every settings file is written
// (platform/SettingsFile.h); false when it failed.
bool WriteExportSettings(const QString& fileName, const ExportSettings& s);

// "ExpMei50.dat" in the folder of QEVOINI8.
QString ExpMeiFileName();

}  // namespace qe
