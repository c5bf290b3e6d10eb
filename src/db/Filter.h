// Internal: the small filter language of table cursors ("fFLG = 1",
// "(fFLG = 1) and (fPrtFlg = 0)", "fSetFlg = '1'"), parsed once against the table's fields
// and evaluated on the current row. What maps exactly onto SQL also bounds the queries.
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

    // The part of the filter that SQL decides exactly as eval does: the comparisons joined by
    // "and" at the top level whose every test maps, as one condition on the columns (quoted
    // names in field order) with its parameters, numbers or UTF-8 texts. whole: the filter
    // says nothing else, so the query alone decides it. Built once per filter.
    struct SqlParam {
        bool numeric = false;
        double number = 0;
        QByteArray text;
    };
    struct Sql {
        bool whole = false;
        QByteArray where;
        std::vector<SqlParam> params;
    };
    const Sql& PushDown(const std::vector<QByteArray>& columns) const;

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
    bool nodeSql(int n, const std::vector<QByteArray>& columns, Sql& out) const;
    std::vector<Node> mNodes;
    int mRoot = -1;
    mutable bool mSqlBuilt = false;
    mutable Sql mSql;
};

}  // namespace qe::db
