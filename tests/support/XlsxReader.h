// Reads back what a workbook test needs from an .xlsx file: sheet names in order, each cell's
// value (number or text) with its number format, font size, alignment and borders, merged
// ranges, column widths, row heights, page breaks, page setup and pictures.
#pragma once
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qe::test {

struct XlsxCell {
    bool isNumber = false;
    double number = 0;
    QString text;
    QString numberFormat;  // "General" when the cell has none
    double fontSize = 0;
    QString hAlign, vAlign;                           // as the file names them; empty: general
    QString borderLeft, borderRight, borderTop, borderBottom;  // "thin", "hair" ...; empty: none
};

struct XlsxPicture {
    int row = 0, col = 0;  // the top-left anchor, from 0
    long long cx = 0, cy = 0;  // size in EMU (12,700 a point), when the file gives it
};

struct XlsxSheet {
    QString name;
    std::map<std::pair<int, int>, XlsxCell> cells;  // (row, col) from 0
    QStringList merges;                             // "A1:C1"
    std::map<int, double> columnWidths;             // first column of each <col> from 0
    std::map<int, double> rowHeights;               // row from 0
    std::vector<int> pageStarts;                    // rows (from 1) that begin a page by a break
    int paperSize = 0;
    int scale = 100;  // per cent
    QString orientation;
    double marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;  // inches
    std::vector<XlsxPicture> pictures;
    bool protectedSheet = false;
    const XlsxCell* at(int row, int col) const {
        const auto it = cells.find({row, col});
        return it == cells.end() ? nullptr : &it->second;
    }
    // By reference ("B12"); nullptr when the cell is not in the file.
    const XlsxCell* at(const QString& ref) const;
    // The text of a cell, or its number as shortest text; empty when missing.
    QString text(const QString& ref) const;
};

// nullopt when the file is no readable workbook.
std::optional<std::vector<XlsxSheet>> ReadXlsx(const QString& fileName);

// The parts of the zip file that are not well-formed XML (every part of an .xlsx but its
// pictures must be); nullopt when the file is no zip.
std::optional<QStringList> PartsNotXml(const QString& fileName);

}  // namespace qe::test
