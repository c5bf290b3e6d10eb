// The estimate window's material-summary grid as shown: its data rows under the titles
// (displayed texts, the totals row last) and the widths of its columns in pixels. The exports
// and the reports read it; the window builds it.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace qe {

struct ZaiGridView {
    std::vector<QStringList> rows;
    std::vector<int> widths;
    QString cell(size_t row, int col) const;  // empty beyond what the row holds
    int width(int col) const;                 // 0 for an unknown column
};

}  // namespace qe
