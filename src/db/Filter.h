// Internal: the small filter language of table cursors ("fFLG = 1",
// "(fFLG = 1) and (fPrtFlg = 0)", "fSetFlg = '1'"), parsed once against the table's fields
// and evaluated on the current row; it never reaches SQL.
#pragma once
#include <QByteArray>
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

    // What comparisons joined by "and" at the top level say of one number field: the lower
    // and upper bound (inclusive unless strict). whole: the filter says nothing else, so the
    // bounds alone decide it.
    struct Bounds {
        bool hasLo = false, hasHi = false;
        bool loStrict = false, hiStrict = false;
        double lo = 0, hi = 0;
        bool whole = true;
        bool any() const { return hasLo || hasHi; }
    };
    Bounds BoundsOn(int field) const;

    // The key bound as the table's queries use it, built by the table on first use.
    struct KeySql {
        bool built = false;
        bool whole = false;  // the filter is the bound and nothing else
        QByteArray sql;
        std::vector<double> values;
    };
    mutable KeySql keySql;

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
    void collectBounds(int n, int field, Bounds& b) const;
    std::vector<Node> mNodes;
    int mRoot = -1;
};

}  // namespace qe::db
