// Reads back what a workbook test needs from an .xlsx file: sheet names in order, each cell's
// value (number or text) and its number format, merged ranges and column widths.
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
};

struct XlsxSheet {
    QString name;
    std::map<std::pair<int, int>, XlsxCell> cells;  // (row, col) from 0
    QStringList merges;                             // "A1:C1"
    std::map<int, double> columnWidths;             // first column of each <col> from 0
    bool protectedSheet = false;
    const XlsxCell* at(int row, int col) const {
        const auto it = cells.find({row, col});
        return it == cells.end() ? nullptr : &it->second;
    }
};

// nullopt when the file is no readable workbook.
std::optional<std::vector<XlsxSheet>> ReadXlsx(const QString& fileName);

}  // namespace qe::test
