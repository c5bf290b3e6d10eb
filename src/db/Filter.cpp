/*
 * Parses a filter text into a flat array of nodes, then answers it in two ways: row by row through
 * eval, or as an SQL condition from PushDown. parse runs a recursive-descent parser over the text,
 * checks fields and literals against the table definition and keeps the index of the root node.
 * PushDown translates what it can and tells through whole whether eval is still needed. evalNode
 * and nodeSql must agree on every comparison that maps, so a change to one has to be matched in
 * the other.
 */
#include "db/Filter.h"

#include <cmath>

#include "db/Table.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

namespace {

// One method per level, from orExpr through andExpr and primary to comparison, so "and" binds
// tighter than "or": "a or b and c" reads as a or (b and c). Each level starts at pos and leaves
// it just after what it consumed. The text, definition and node array are only borrowed and must
// outlive the parser.
struct Parser {
    const QString& s;
    const TableDef& def;
    std::vector<FilterExpr::Node>& nodes;
    qsizetype pos = 0;

    [[noreturn]] void fail(const QString& why) const {
        throw AppError(u"テーブル "_s + def.name + u" のフィルタ式に誤りがあります: "_s + why +
                       u"\r\n"_s + s);
    }
    void skipWs() {
        while (pos < s.size() && s[pos].isSpace()) ++pos;
    }
    // Takes a whole word only: in "order" the "or" is refused because a letter follows. On a
    // mismatch pos moves past leading blanks but not past the word.
    bool keyword(QStringView kw) {
        skipWs();
        if (s.mid(pos, kw.size()).compare(kw, Qt::CaseInsensitive) != 0) return false;
        const qsizetype end = pos + kw.size();
        if (end < s.size() && (s[end].isLetterOrNumber() || s[end] == u'_')) return false;
        pos = end;
        return true;
    }
    // Nodes refer to each other by index, since a pointer would dangle when the vector grows.
    // Children are added before their parent, so the root comes last.
    int add(FilterExpr::Node n) {
        nodes.push_back(std::move(n));
        return int(nodes.size()) - 1;
    }
    int orExpr() {
        int left = andExpr();
        while (keyword(u"or")) {
            FilterExpr::Node n;
            n.kind = FilterExpr::Node::Or;
            n.left = left;
            n.right = andExpr();
            left = add(n);
        }
        return left;
    }
    int andExpr() {
        int left = primary();
        while (keyword(u"and")) {
            FilterExpr::Node n;
            n.kind = FilterExpr::Node::And;
            n.left = left;
            n.right = primary();
            // The tree so far becomes the left child, so a chain groups from the left: "a and b
            // and c" stores a=0, b=1, And(0,1)=2, c=3, And(2,3)=4.
            left = add(n);
        }
        return left;
    }
    int primary() {
        skipWs();
        if (pos < s.size() && s[pos] == u'(') {
            ++pos;
            // Parentheses restart at the lowest level, so an "or" inside them holds together under
            // an "and" outside.
            const int n = orExpr();
            skipWs();
            if (pos >= s.size() || s[pos] != u')') fail(u") がありません"_s);
            ++pos;
            return n;
        }
        return comparison();
    }
    int comparison() {
        skipWs();
        const qsizetype start = pos;
        while (pos < s.size() && (s[pos].isLetterOrNumber() || s[pos] == u'_')) ++pos;
        const QString name = s.mid(start, pos - start);
        if (name.isEmpty()) fail(u"フィールド名がありません"_s);
        FilterExpr::Node n;
        n.field = def.fieldIndex(name);
        if (n.field < 0) fail(u"フィールド '"_s + name + u"' が見つかりません"_s);
        skipWs();
        // The two-character operators come first: were "<" tried before "<=", it would match and
        // leave the "=" to be read as part of the value.
        static const struct {
            const char16_t* text;
            FilterExpr::Op op;
        } ops[] = {{u"<>", FilterExpr::Op::Ne}, {u"<=", FilterExpr::Op::Le},
                   {u">=", FilterExpr::Op::Ge}, {u"=", FilterExpr::Op::Eq},
                   {u"<", FilterExpr::Op::Lt},  {u">", FilterExpr::Op::Gt}};
        bool found = false;
        for (const auto& o : ops) {
            const QStringView t(o.text);
            if (s.mid(pos, t.size()) == t) {
                n.op = o.op;
                pos += t.size();
                found = true;
                break;
            }
        }
        if (!found) fail(name + u" の後に演算子がありません"_s);
        skipWs();
        QString literal;
        if (pos < s.size() && (s[pos] == u'\'' || s[pos] == u'"')) {
            const QChar q = s[pos++];
            for (;;) {
                if (pos >= s.size()) fail(u"文字列が閉じられていません"_s);
                if (s[pos] == q) {
                    // A doubled quote stands for one quote in the text: 'it''s' gives it's. Only
                    // the quote that opened the literal counts.
                    if (pos + 1 < s.size() && s[pos + 1] == q) {
                        literal += q;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                literal += s[pos++];
            }
        } else {
            // Signs are taken anywhere, so 1e-5 is read whole; whether the result is a number is
            // decided below. A closing parenthesis ends the literal.
            const qsizetype b = pos;
            while (pos < s.size() && (s[pos].isLetterOrNumber() || s[pos] == u'.' ||
                                      s[pos] == u'-' || s[pos] == u'+'))
                ++pos;
            literal = s.mid(b, pos - b);
            if (literal.isEmpty()) fail(name + u" の後に値がありません"_s);
        }
        // The field's type decides how the literal is used, not its quotes: 1 on a text field is
        // the text "1", and '1' on a numeric field is the number 1.
        const FieldDef& fd = def.fields[size_t(n.field)];
        if (isTextType(fd.type)) {
            n.text = literal;
        } else if (fd.type == FieldType::Blob) {
            fail(u"バイナリのフィールド '"_s + name + u"' は比較できません"_s);
        } else {
            n.numeric = true;
            bool ok = false;
            if (fd.type == FieldType::Logical &&
                (literal.compare(u"true"_s, Qt::CaseInsensitive) == 0 ||
                 literal.compare(u"false"_s, Qt::CaseInsensitive) == 0)) {
                n.number = literal.compare(u"true"_s, Qt::CaseInsensitive) == 0 ? 1 : 0;
                ok = true;
            } else {
                n.number = literal.toDouble(&ok);
            }
            if (!ok) fail(name + u" の値 "_s + literal + u" は数値ではありません"_s);
        }
        return add(n);
    }
};

// c is the sign of a three-way comparison, negative when the row's value sorts before the literal.
template <class T>
bool compareWith(FilterExpr::Op op, T c) {
    switch (op) {
        case FilterExpr::Op::Eq:
            return c == 0;
        case FilterExpr::Op::Ne:
            return c != 0;
        case FilterExpr::Op::Lt:
            return c < 0;
        case FilterExpr::Op::Le:
            return c <= 0;
        case FilterExpr::Op::Gt:
            return c > 0;
        case FilterExpr::Op::Ge:
            return c >= 0;
    }
    return false;
}

}  // namespace

// A blank text is an error here, since a comparison has to start with a field name.
std::unique_ptr<FilterExpr> FilterExpr::parse(const QString& text, const TableDef& def) {
    auto e = std::make_unique<FilterExpr>();
    Parser p{text, def, e->mNodes};
    e->mRoot = p.orExpr();
    p.skipWs();
    // orExpr stops quietly where it can't go on: in "a = 1 b = 2" it ends before b. Without this
    // check the rest would be dropped unnoticed.
    if (p.pos != text.size()) p.fail(u"余分な文字があります: "_s + text.mid(p.pos));
    return e;
}

bool FilterExpr::eval(Table& table) const {
    return mRoot < 0 || evalNode(mRoot, table);
}

// The result is cached with the column names of the first call, so later calls must pass the same
// names in the same order.
const FilterExpr::Sql& FilterExpr::PushDown(const std::vector<QByteArray>& columns) const {
    if (mSqlBuilt) return mSql;
    mSqlBuilt = true;
    mSql = {};
    mSql.whole = true;
    if (mRoot < 0) return mSql;
    // The top-level "and" is taken apart, so that a part that does not map leaves the rest
    // bounding the query.
    std::vector<int> todo{mRoot};
    std::vector<int> parts;
    while (!todo.empty()) {
        const int i = todo.back();
        todo.pop_back();
        const Node& n = mNodes[size_t(i)];
        if (n.kind == Node::And) {
            // The right child is pushed first so that the left is popped first and the parts keep
            // their written order.
            todo.push_back(n.right);
            todo.push_back(n.left);
        } else {
            parts.push_back(i);
        }
    }
    for (int i : parts) {
        Sql part;
        if (!nodeSql(i, columns, part)) {
            // Leaving out one part of an "and" can only let more rows through, which eval then
            // rejects. If no part maps, where stays empty.
            mSql.whole = false;
            continue;
        }
        if (!mSql.where.isEmpty()) mSql.where += " AND ";
        mSql.where += part.where;
        for (SqlParam& p : part.params) mSql.params.push_back(std::move(p));
    }
    if (!mSql.where.isEmpty()) mSql.where = '(' + mSql.where + ')';
    return mSql;
}

// Only where SQL says exactly what evalNode says: a null text is the empty text, a null
// number passes only "<>", texts compare in the CP932 collation (the same comparison as
// compareCp932), numbers as numbers.
bool FilterExpr::nodeSql(int i, const std::vector<QByteArray>& columns, Sql& out) const {
    const Node& n = mNodes[size_t(i)];
    if (n.kind != Node::Cmp) {
        Sql left, right;
        // Both sides must map: half of an "or" would lose the rows that only the other half
        // accepts.
        if (!nodeSql(n.left, columns, left) || !nodeSql(n.right, columns, right)) return false;
        out.where = '(' + left.where + (n.kind == Node::And ? " AND " : " OR ") + right.where + ')';
        out.params = std::move(left.params);
        for (SqlParam& p : right.params) out.params.push_back(std::move(p));
        return true;
    }
    if (n.field < 0 || size_t(n.field) >= columns.size()) return false;
    // Indexed by Op, so the order must follow the enum.
    static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    const QByteArray& col = columns[size_t(n.field)];
    SqlParam p;
    QByteArray test;
    bool nullPasses = false;
    if (n.numeric) {
        // A NaN binds as NULL, and an infinity is not worth the doubt.
        if (!std::isfinite(n.number)) return false;
        p.numeric = true;
        p.number = n.number;
        test = col + ops[int(n.op)] + '?';
        nullPasses = n.op == Op::Ne;
    } else {
        p.text = n.text.toUtf8();
        test = col + " COLLATE CP932" + ops[int(n.op)] + '?';
        // SQL never passes a null through a plain comparison, so the empty text is tried here in
        // its place. For f <> 'A' it passes, and the condition becomes (f IS NULL OR f COLLATE
        // CP932<>?).
        nullPasses = compareWith(n.op, compareCp932(QString(), n.text));
    }
    out.where = nullPasses ? "(" + col + " IS NULL OR " + test + ')' : test;
    out.params.push_back(std::move(p));
    return true;
}

bool FilterExpr::evalNode(int i, Table& table) const {
    const Node& n = mNodes[size_t(i)];
    switch (n.kind) {
        case Node::And:
            return evalNode(n.left, table) && evalNode(n.right, table);
        case Node::Or:
            return evalNode(n.left, table) || evalNode(n.right, table);
        case Node::Cmp:
            break;
    }
    Field& f = table.Fields(n.field);
    if (!n.numeric) {
        // A null text compares as the empty text, as the original engine stored it.
        return compareWith(n.op, compareCp932(f.AsString(), n.text));
    }
    if (f.IsNull()) return n.op == Op::Ne;
    const double v = f.AsFloat();
    return compareWith(n.op, v < n.number ? -1 : v > n.number ? 1 : 0);
}

}  // namespace qe::db
