// What the report form's loaders take from a layout file: the header's page settings, the
// texts of the estimate's print title, and every component in file order with its pictures
// resolved. The form builds its printable components from it.
#pragma once
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "print/ReportFile.h"

namespace qe {

struct LayoutImage {
    RfImage slot;
    QImage picture;  // empty when the file or the embedded picture gave none
};

struct LayoutMeisaiGrid {
    RfGridLook look;
    std::vector<double> colWidths;  // 0.1 mm, one per column (ColCount, at least 1)
};

// One record's component (or header, or page patterns) in file order: which per-kind vector
// holds it and where. The form counts its running numbers and places band-4 components in
// this order.
struct LayoutEntry {
    enum Kind { Header, Patterns, Shape, Image, Label, DataLabel, LineGrid, MeisaiGrid, HiroiGrid };
    Kind kind = Header;
    size_t index = 0;  // into the vector of that kind (Header, Patterns: 0)
    int record = 0;    // the record's position in the file, from 0
};

struct ReportLayout {
    ReportFormat format = ReportFormat::Pro;
    std::optional<RfHeader> header;  // the last header read
    // Set before loading: the print title of the estimate printed (1 estimate, 2 invoice,
    // 3 other); 0 without one.
    int printTitle = 0;
    // The texts of codes 007 to 009: taken from the record whose kind is printTitle, when the
    // report kind is not 4 or 6.
    std::optional<RfTexts> texts;
    QString rRepStr;
    uint8_t rRuiKu = 0;
    std::vector<RfShape> shapes;
    std::vector<LayoutImage> images;
    std::vector<RfLabel> labels;
    std::vector<RfDataLabel> dataLabels;
    std::vector<RfLineGrid> lineGrids;
    std::vector<LayoutMeisaiGrid> meisaiGrids;
    std::vector<RfHiroiGrid> hiroiGrids;
    std::optional<RfPatterns> patterns;
    std::vector<LayoutEntry> order;
};

// The readers of both formats, each with the screen's pixels per inch as FPixel. A file that
// cannot be opened raises AppError; a record that stops the reading raises ReportFileError,
// and what was read before it stays in the layout.
void FileLoadPro(ReportLayout& layout, const QString& tFName, int FPixel);
void FileLoad(ReportLayout& layout, const QString& tFName, int FPixel);
// The reader that the file's extension calls for.
void LoadReportFile(ReportLayout& layout, const QString& fileName, int FPixel);

}  // namespace qe
