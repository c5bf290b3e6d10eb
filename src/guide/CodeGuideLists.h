// The ten masters the code guide lists, and the reading of one list: the rows of a master in
// key order, and for customers the orders, the group filter and the search of the guide's
// tool bar. Rows are read through the data module's table components with their values
// compared in code, so no typed text ever reaches a statement.
#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace qe {

class TFrmDbm;
namespace db {
class Table;
}

inline constexpr int kCodeGuideLists = 10;

struct CodeGuideListDef {
    QString component;  // the data module's table ("TblTis")
    QString codeField, nameField, name2Field;
    QString caption;
    QString checkWord;  // a caption holding it already shows this list
};

// List 0 customers ... 9 customer groups; nullptr outside 0..9.
const CodeGuideListDef* CodeGuideList(int tblIndex);

struct CodeGuideRow {
    QString code, name, name2;
};

enum class CustomerOrder { Code, Tei1, Tei2 };

// The search texts of "提出先　検索"; an empty text is no condition.
struct CustomerSearch {
    QString tei1, tei2, tel1;
    bool Empty() const { return tei1.isEmpty() && tei2.isEmpty() && tel1.isEmpty(); }
    bool Matches(db::Table& tis) const;
};

struct CodeGuideQuery {
    int list = 0;
    // Customers only.
    CustomerOrder order = CustomerOrder::Code;
    std::optional<int> group;  // the customer group (fCD2) to keep
    std::optional<CustomerSearch> search;
};

std::vector<CodeGuideRow> ReadCodeGuideRows(TFrmDbm& dbm, const CodeGuideQuery& query);

}  // namespace qe
