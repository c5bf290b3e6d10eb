// The item columns shared by the material guide's three item grids and the small files that
// keep them: "M8zaicol2.dat" (which columns, in which order, how wide) and "M8zaicol1.dat"
// (the widths of the class list and the kind tree). Both live in the settings folder, are
// shared by every user of it, and are CP932 text with CRLF lines. Widths are 96-dpi units,
// which are Qt's device-independent pixels, so they need no scaling here.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "data/GridColumnFile.h"

namespace qe {

struct ItemColumnDef {
    QString field;
    QString title;
    int width = 70;
};

// The thirteen item columns in their default order; fCD first.
const std::vector<ItemColumnDef>& ItemColumns();
inline constexpr const char16_t* kRequiredItemColumn = u"fCD";
// The lines of the file that name item columns; nullopt when it is missing or names none (a
// damaged shared file then reads as the defaults instead of an empty grid).
std::optional<std::vector<ZaiColLine>> ReadZaiColFile(const QString& path);
// The lines of the defaults: all thirteen columns shown in order.
std::vector<ZaiColLine> DefaultZaiColLines();

// Applies the lines to a grid whose columns are fields (in the grid's own order): every
// column hidden, a listed column takes the line's width, the shown ones move to the front in
// the order of their positions (by name for equal positions); fCD always shown and first.
std::vector<GridColumnLayout> ApplyZaiColLines(const std::vector<ZaiColLine>& lines,
                                               const QStringList& fields);
// The lines that save a grid's columns in their present order.
std::vector<ZaiColLine> LinesFromGrid(const std::vector<GridColumnLayout>& columns);
// The signature that tells whether the user changed a grid since it was saved or loaded.
QString LayoutSignature(const std::vector<GridColumnLayout>& columns);

// "M8zaicol1.dat": the class-list width and the kind-tree width. nullopt when the file is
// missing or is not one line of two numbers.
std::optional<std::pair<int, int>> ReadPanelWidths(const QString& path);
bool WritePanelWidths(const QString& path, int classListWidth, int treeWidth);

}  // namespace qe
