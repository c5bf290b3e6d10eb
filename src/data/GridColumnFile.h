// The column files of the grids ("M8zaicol2.dat" of the material guide, "h1tiscol.dat",
// "h1grpcol.dat", "M9hincol.dat", "M7hsycol.dat"): which columns a grid shows, in which order
// and how wide, one CP932 line "field,visible,width,position" per column with CRLF. Widths
// in the file are at 96 dots per inch; the caller gives the ratio of its screen to that.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qe {

inline constexpr int kMinColumnWidth = 10;
inline constexpr int kMaxColumnWidth = 4000;
int ClampColumnWidth(int width);

// One line of a column file as read: unreadable values already replaced (visible 0, width
// 50, position -1).
struct ZaiColLine {
    QString field;
    bool visible = false;
    int width = 50;
    int position = -1;
};

// One column of a grid in its present order.
struct GridColumnLayout {
    QString field;
    bool visible = false;
    int width = 50;
};

// The lines that name one of the grid's fields (others are dropped), widths times dpiRatio;
// nullopt when the file is missing, too large to be one, or names none of the fields, so
// that a damaged file reads as the defaults.
std::optional<std::vector<ZaiColLine>> ReadZaiColFile(const QString& path,
                                                      const QStringList& fields,
                                                      double dpiRatio = 1.0);
// Replaces the file safely (its folder is created), widths divided by dpiRatio and clamped;
// false when it could not be written, and the old file is then untouched.
bool WriteZaiColFile(const QString& path, const std::vector<ZaiColLine>& lines,
                     double dpiRatio = 1.0);
// Every column of the defaults shown, in their order.
std::vector<ZaiColLine> DefaultColumnLines(const std::vector<GridColumnLayout>& defaults);

// Applies the lines to a grid whose columns are the defaults (in the grid's own order, with
// their default widths): every column hidden, a listed column takes the line's width, the
// shown ones move to the front in the order of their positions (by name for equal
// positions); the required field, when given, is always shown and first.
std::vector<GridColumnLayout> ApplyZaiColLines(const std::vector<ZaiColLine>& lines,
                                               const std::vector<GridColumnLayout>& defaults,
                                               const QString& requiredField);
// The lines that save a grid's columns in their present order.
std::vector<ZaiColLine> LinesFromGrid(const std::vector<GridColumnLayout>& columns,
                                      const QString& requiredField);
// Tells whether the user changed a grid since it was saved or loaded.
QString LayoutSignature(const std::vector<GridColumnLayout>& columns,
                        const QString& requiredField);

// The file read onto the defaults: the layout a grid takes when it is created.
std::vector<GridColumnLayout> ReadGridColumns(const QString& path,
                                              const std::vector<GridColumnLayout>& defaults,
                                              const QString& requiredField,
                                              double dpiRatio = 1.0);

}  // namespace qe
