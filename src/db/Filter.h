// Internal: the small filter language of table cursors ("fFLG = 1",
// "(fFLG = 1) and (fPrtFlg = 0)", "fSetFlg = '1'"), parsed once against the table's fields
// and evaluated on the current row; it never reaches SQL.
#pragma once
#include <QString>
#include <memory>
#include <vector>

#include "db/TableDef.h"

namespace qe::db {

class Table;

class FilterExpr {
  public:
    // AppError for an unknown field, a literal that does not fit its field, or bad syntax.
    static std::unique_ptr<FilterExpr> parse(const QString& text, const TableDef& def);
    bool eval(Table& table) const;

    enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
    struct Node {
        enum Kind { And, Or, Cmp } kind = Cmp;
        int left = -1, right = -1;  // And/Or: child nodes
        int field = -1;
        Op op = Op::Eq;
        bool numeric = false;
        double number = 0;
        QString text;
    };

  private:
    bool evalNode(int n, Table& table) const;
    std::vector<Node> mNodes;
    int mRoot = -1;
};

}  // namespace qe::db
