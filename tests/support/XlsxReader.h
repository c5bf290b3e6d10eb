// Reads back what a workbook test needs from an .xlsx file: sheet names in order, each cell's
// value (number or text) or formula with its number format, font size and weight, alignment,
// borders and lock, merged ranges, columns, row heights, page breaks, page setup, pictures,
// highlights, the AutoFilter, frozen panes and the sheet's protection.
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
    QString fontName;  // empty when the file names none
    QString hAlign, vAlign;                           // as the file names them; empty: general
    QString borderLeft, borderRight, borderTop, borderBottom;  // "thin", "hair" ...; empty: none
    bool bold = false;
    bool locked = true;  // as protection leaves it
    QString formula;     // without "="; the cached value is the cell's value
};

struct XlsxColumn {
    int first = 0, last = 0;  // from 0
    double width = 0;
    bool locked = true;  // the lock of the column's own format
};

struct XlsxHighlight {
    QString range;    // "B2:B1000"
    QString type;     // "expression" ...
    QString formula;  // as the file holds it, without "="
    QString fill;     // the fill colour as "RRGGBB", empty when none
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
    std::map<QString, QString> protection;  // the attributes of the protection ("password" ...)
    std::vector<XlsxColumn> columns;
    std::vector<XlsxHighlight> highlights;
    QString autoFilter;       // "A1:V1000"; empty: none
    int paneCol = 0, paneRow = 0;  // frozen columns and rows
    QString paneState;        // "frozen" ...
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

// The attributes of the workbook's <workbookProtection>; nullopt when it has none or the file
// is no readable workbook.
std::optional<std::map<QString, QString>> ReadWorkbookProtection(const QString& fileName);

struct XlsxPartBytes {
    QString name;  // "xl/worksheets/sheet1.xml"
    QByteArray bytes;
};
// Every part of the zip file as stored, in the file's order; nullopt when the file is no zip or
// a part cannot be read.
std::optional<std::vector<XlsxPartBytes>> XlsxParts(const QString& fileName);

// The parts of the zip file that are not well-formed XML (every part of an .xlsx but its
// pictures must be); nullopt when the file is no zip.
std::optional<QStringList> PartsNotXml(const QString& fileName);

// One part of the zip file as stored ("xl/styles.xml"); empty when it is missing.
QByteArray XlsxPart(const QString& fileName, const char* part);

}  // namespace qe::test
