// The rows of the amount summary window: the money figures of a whole estimate from its header
// row, label and value text, as the window lists them.
#pragma once
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace qe {

namespace db {
class Table;
}

struct AmountSummaryRow {
    QString label;
    QString value;          // empty where nothing is shown
    bool classRow = false;  // class and labour-factor rows, drawn on green
};

// From the current row of the header table. bunMei: the settings' class names fBunMei1 to
// fBunMei4 (unset: null, an empty label). kinHa: the estimate window's amount rounding.
// 19 rows, 23 for an invoice (fPHyo "2").
std::vector<AmountSummaryRow> AmountSummaryRows(db::Table& header,
                                                const std::array<std::optional<QString>, 4>& bunMei,
                                                int kinHa);

}  // namespace qe
