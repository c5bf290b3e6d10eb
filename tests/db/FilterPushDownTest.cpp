// Filters that the query decides: the rows a filtered cursor shows must be exactly the rows the
// row-by-row evaluator accepts, whatever part of the filter went to SQL.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "db/Database.h"
#include "db/FileConn.h"
#include "db/Filter.h"
#include "db/Table.h"
#include "platform/Msg.h"

using namespace qe;
using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// SetUp creates the table from this definition, and the tests parse their filters against it, so
// field names and types agree on both sides. The fields cover text, memo, integer, float, logical
// and date columns, because a filter compares each kind differently.
TableDef itemsDef() {
    TableDef d;
    d.name = u"M10HINMEI"_s;
    d.fileName = u"M10HINMEI.DB"_s;
    d.fields = {{u"fCD"_s, FieldType::LongInt, 0, true}, {u"fSetFlg"_s, FieldType::Alpha, 1},
                {u"fMei"_s, FieldType::Alpha, 20},      {u"fMemo"_s, FieldType::Memo},
                {u"fTan"_s, FieldType::Number},         {u"fKu"_s, FieldType::Short},
                {u"fOK"_s, FieldType::Logical},         {u"fDate"_s, FieldType::Date}};
    d.primaryKey = {u"fCD"_s};
    IndexDef byName;
    byName.name = u"ixMei"_s;
    // fCD comes second to settle ties: codes 1 and 2 hold "abc" and "ABC", which are equal in a
    // case-insensitive index, so the code decides their order and walks can be compared as lists.
    byName.fields = {u"fMei"_s, u"fCD"_s};
    byName.caseInsensitive = true;
    d.indexes = {byName};
    return d;
}

// A null QVariant leaves the field null.
struct Item {
    int code;
    QVariant flag, name, memo, price, kind, ok, date;
};

const QVariant null;
// Codes ascend from 1 to 10, so an expected list in key order is also in ascending order. Row 3
// has nothing but its code, which puts a null in every other column.
const Item kItems[] = {
    {1, u"1"_s, u"abc"_s, u"x"_s, 1.5, 1, true, 40000.0},
    {2, u"2"_s, u"ABC"_s, u""_s, 0.0, 2, false, 40001.5},
    {3, null, null, null, null, null, null, null},
    {4, u""_s, u""_s, u"品名"_s, -2.0, 0, true, 39999.0},
    {5, u"1"_s, u"ｾｯﾄ品"_s, null, 2.0, 3, null, null},
    {6, u" "_s, u"品名"_s, u"ａｂｃ"_s, 1e9, -1, false, 45000.0},
    {7, u"1"_s, u"😀"_s, u"?"_s, 0.25, 1, true, 40000.0},  // not in CP932: reads as "?"
    {8, u"a"_s, u"?"_s, u"😁"_s, null, 2, false, null},
    {9, u"A"_s, u"ａｂｃ"_s, u"abc"_s, 2.0, null, true, 40002.0},
    {10, u"2"_s, u"abc "_s, null, 1.5, 1, null, 40000.0},
};

struct FilterCase {
    const char16_t* filter;
    bool whole;  // decided by the query alone
};
// The last three cases hold nan or inf, and their whole flag is false. Under "and" the other half
// can still narrow the query; under "or" it cannot, since a row failing fSetFlg = '1' may still
// pass the other half.
const FilterCase kFilters[] = {
    {u"fSetFlg = '1'", true},
    {u"fSetFlg <> '1'", true},
    {u"fSetFlg = ''", true},  // null texts count as empty
    {u"fSetFlg <> ''", true},
    {u"fSetFlg < '2'", true},
    {u"fSetFlg > ''", true},
    {u"fSetFlg <= ''", true},
    {u"fSetFlg >= ' '", true},
    {u"fSetFlg = 'a'", true},  // case counts
    {u"fMei = 'abc'", true},
    {u"fMei > 'ｱ'", true},
    {u"fMei < '品'", true},
    {u"fMei = '😁'", true},  // both pictographs and "?" are the same CP932 text
    {u"fMei >= 'abc'", true},
    {u"fMemo = ''", true},
    {u"fMemo > 'ａ'", true},
    {u"fMei = 'it''s'", true},
    {u"fTan = 0", true},
    {u"fTan <> 0", true},  // null numbers pass only "<>"
    {u"fTan < 1.5", true},
    {u"fTan >= -2", true},
    {u"fTan > 1e8", true},
    {u"fKu = 1 or fSetFlg = '2'", true},
    {u"(fTan > 0) and (fMei = '')", true},
    {u"fKu <> 3 and (fSetFlg = '1' or fTan = 2)", true},
    {u"fOK = true", true},
    {u"fOK <> false", true},
    {u"fDate > 40000", true},
    {u"fDate = 40001.5", true},
    {u"fCD >= 3 and fCD <= 7", true},
    {u"fCD > 2 and fCD < 9 and fSetFlg = '1'", true},
    {u"fCD <= 2 or fCD >= 9", true},
    {u"fTan <> nan", false},
    {u"fSetFlg = '1' and fTan < inf", false},
    {u"fSetFlg = '1' or fTan < inf", false},
};

// gtest builds a new fixture object for each test, so every test starts from its own folder and
// the full set of rows, and the deletes of one never show in another.
class FilterPushDown : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOHIN8"_s, dir.path());
        db->CreateTable(itemsDef());
        Table t(*db, u"M10HINMEI.DB"_s);
        t.Open();
        // Names and values are paired by position, so this list, the values array below and the
        // loop's bound of 7 must change together when Item gains a member.
        const char16_t* names[] = {u"fSetFlg", u"fMei", u"fMemo", u"fTan", u"fKu", u"fOK", u"fDate"};
        for (const Item& it : kItems) {
            t.Append();
            t.FieldByName(u"fCD"_s).SetAsInteger(it.code);
            const QVariant values[] = {it.flag, it.name, it.memo, it.price, it.kind, it.ok, it.date};
            for (int i = 0; i < 7; ++i)
                if (!values[i].isNull()) t.FieldByName(QString::fromUtf16(names[i])).SetValue(values[i]);
            t.Post();
        }
    }
    void TearDown() override {
        db.reset();
        Database::ReleaseIdleFiles();
    }
    // The codes the evaluator accepts, walking the whole table in the index's order.
    std::vector<int> evaluated(const QString& filter, const QString& index) {
        // A second, unfiltered cursor does the walk, so the table under test keeps its own filter
        // and position.
        Table t(*db, u"M10HINMEI.DB"_s);
        t.SetIndexName(index);
        t.Open();
        // eval is given the cursor and judges the row it stands on, so no SQL made from the filter
        // takes part in the expected result.
        const auto expr = FilterExpr::parse(filter, itemsDef());
        std::vector<int> out;
        for (t.First(); !t.Eof(); t.Next())
            if (expr->eval(t)) out.push_back(t.FieldByName(u"fCD"_s).AsInteger());
        return out;
    }
    static std::vector<int> forward(Table& t) {
        std::vector<int> out;
        for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(u"fCD"_s).AsInteger());
        return out;
    }
    static std::vector<int> backward(Table& t) {
        std::vector<int> out;
        // Rows arrive last to first and each goes in at the front: visiting 7, 5, 1 gives {1, 5,
        // 7}, directly comparable with forward().
        for (t.Last(); !t.Bof(); t.Prior()) out.insert(out.begin(), t.FieldByName(u"fCD"_s).AsInteger());
        return out;
    }
    // Declared before db, so it is destroyed after it: members go in reverse order, and the folder
    // must outlast the database that uses it.
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

}  // namespace

TEST_F(FilterPushDown, ShowsExactlyTheRowsTheEvaluatorAccepts) {
    for (bool shared : {true, false}) {
        db->SetShared(shared);
        for (const QString& index : {QString(), u"ixMei"_s}) {
            Table t(*db, u"M10HINMEI.DB"_s);
            t.SetIndexName(index);
            t.Open();
            // Filtering is switched on once, before any filter is set; each SetFilter below then
            // replaces the filter of an open cursor, which must not keep rows or counts from the
            // one before.
            t.SetFiltered(true);
            for (const FilterCase& c : kFilters) {
                const QString f = QString::fromUtf16(c.filter);
                const std::string what = f.toStdString() + " / " + index.toStdString() +
                                         (shared ? " / shared" : "");
                // Walked in the same index as t, so the comparisons check the order of the rows as
                // well as which ones show.
                const std::vector<int> expected = evaluated(f, index);
                t.SetFilter(f);
                EXPECT_EQ(forward(t), expected) << what;
                EXPECT_EQ(backward(t), expected) << what;
                EXPECT_EQ(t.RecordCount(), int(expected.size())) << what;
                EXPECT_EQ(t.RowBookmarks().size(), expected.size()) << what;
                // Locate must not reach outside the view: under fSetFlg = '1' it finds codes 1 and
                // 5 but neither 3 nor 8, though both are in the table.
                for (int code : {1, 3, 5, 8}) {
                    const bool in = std::find(expected.begin(), expected.end(), code) != expected.end();
                    EXPECT_EQ(t.Locate(u"fCD"_s, {code}), in) << what << " " << code;
                }
            }
        }
    }
}

TEST_F(FilterPushDown, TheQueryAloneDecidesWhatMapsExactly) {
    const TableDef def = itemsDef();
    std::vector<QByteArray> columns;
    // One quoted column name per field, in the order of the definition the filters are parsed
    // with.
    for (const FieldDef& f : def.fields) columns.push_back(quoteId(f.name));
    for (const FilterCase& c : kFilters) {
        const auto expr = FilterExpr::parse(QString::fromUtf16(c.filter), def);
        const FilterExpr::Sql& q = expr->PushDown(columns);
        EXPECT_EQ(q.whole, c.whole) << QString::fromUtf16(c.filter).toStdString();
        // Each placeholder needs exactly one bound value; a mismatch would leave a parameter
        // unbound or shift the later ones.
        EXPECT_EQ(q.where.count('?'), qsizetype(q.params.size())) << q.where.toStdString();
        // A literal never reaches the SQL text.
        EXPECT_FALSE(q.where.contains('\'')) << q.where.toStdString();
    }
    // Of a part that does not map, the rest still bounds the query.
    const auto part = FilterExpr::parse(u"fSetFlg = '1' and fTan < inf"_s, def);
    // The single parameter is the '1' of the first half; the inf comparison adds none and is left
    // to the evaluator.
    EXPECT_EQ(part->PushDown(columns).params.size(), 1u);
}

// A delete of the filtered view deletes exactly the view, nulls included, with the events; a row
// edited out of the view leaves it.
TEST_F(FilterPushDown, DeletesAndEditsFollowTheFilter) {
    Table t(*db, u"M10HINMEI.DB"_s);
    t.Open();
    int deletes = 0;
    t.BeforeDelete = [&](Table&) { ++deletes; };
    t.SetFilter(u"fSetFlg = ''"_s);
    t.SetFiltered(true);
    const std::vector<int> empties = evaluated(u"fSetFlg = ''"_s, {});
    // Literal codes check the evaluator itself here, and the assertion stops the test before
    // anything is deleted on a wrong premise.
    ASSERT_EQ(empties, (std::vector<int>{3, 4}));
    // No range is set, so the filter alone limits the delete to two of the ten rows.
    EXPECT_EQ(t.DeleteRange(), 2);
    EXPECT_EQ(deletes, 2);
    t.SetFilter(u"fSetFlg = '1'"_s);
    ASSERT_EQ(forward(t), (std::vector<int>{1, 5, 7}));
    t.FindKey({5});
    t.Edit();
    t.FieldByName(u"fSetFlg"_s).SetAsString(u"2"_s);
    t.Post();
    // Row 5 no longer matches once posted, so the cursor moves on to 7, the next row of the view.
    EXPECT_EQ(t.FieldByName(u"fCD"_s).AsInteger(), 7);
    EXPECT_EQ(forward(t), (std::vector<int>{1, 7}));
    t.SetFiltered(false);
    // Only the two deleted rows are gone, 10 - 2 = 8: the edited row 5 left the view but not the
    // table.
    EXPECT_EQ(t.RecordCount(), int(std::size(kItems)) - 2);
}
