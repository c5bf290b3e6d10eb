/*
 * Runs the table layer against real files in temporary folders and checks what its cursors,
 * ranges, filters, indexes, events, transactions and item model do. Tests built on the fixture
 * start from a fresh folder holding one empty table made from linesDef(); others build a small
 * table of their own. Rows typically go in through an add() helper that appends, fills and posts,
 * and come out through walk() or keys(), which run the cursor from First() to Eof() and leave it
 * there. Expected lists therefore depend on the active index, range and filter, and a check on the
 * current row has to come before a walk or reposition the cursor after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "platform/Msg.h"

using namespace qe;
using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds an index definition in one expression so that table definitions stay readable. The
// columns in desc run downwards and the remaining ones upwards: ix3 with fields fGen, fGyoNo and
// desc fGen sorts costs from high to low and, within one cost, row numbers from low to high.
IndexDef ix(const QString& name, const QStringList& fields, bool noCase = false,
            const QStringList& desc = {}) {
    IndexDef i;
    i.name = name;
    i.fields = fields;
    i.caseInsensitive = noCase;
    // Derived from the list, so the flag and descFields cannot disagree: an index built without
    // desc has the flag off.
    i.descending = !desc.isEmpty();
    i.descFields = desc;
    return i;
}

// The wide table the fixture creates. Field positions and sizes are part of what the tests check:
// fMSu, fKin, fGen and fFLG are expected at indexes 6 to 9, fMei must hold 4 bytes for the cutting
// cases and fMSu 11 characters for the number cases. Put a new field at the end, and adjust the
// expected count of 13.
TableDef linesDef() {
    TableDef d;
    d.name = u"M9MEISAI"_s;
    d.fileName = u"M9MEISAI.DB"_s;
    d.fields = {{u"fMisNo"_s, FieldType::Alpha, 12}, {u"fKouNo"_s, FieldType::Short},
                {u"fGyoNo"_s, FieldType::Short},     {u"fHinCD"_s, FieldType::Alpha, 16},
                {u"fGyoKu"_s, FieldType::Short},     {u"fMei"_s, FieldType::Alpha, 4},
                {u"fMSu"_s, FieldType::Alpha, 11},   {u"fKin"_s, FieldType::Money},
                {u"fGen"_s, FieldType::Number},      {u"fFLG"_s, FieldType::Short},
                {u"fOK"_s, FieldType::Logical},      {u"fImage"_s, FieldType::Blob},
                {u"fDate"_s, FieldType::Timestamp}};
    // This order is the default walking order: fMisNo first, then fKouNo, then fGyoNo. The three
    // together must be unique, so helpers that post rows have to vary at least one of them.
    d.primaryKey = {u"fMisNo"_s, u"fKouNo"_s, u"fGyoNo"_s};
    // The stored-definition test reads these by position, the case-insensitive one at 1 and the
    // descending one at 2, so their order matters. None of them has to be unique: rows with equal
    // index columns are expected in primary key order.
    d.indexes = {ix(u"MeiIX2"_s, {u"fMisNo"_s, u"fHinCD"_s}),
                 ix(u"MeiIX5"_s, {u"fMisNo"_s, u"fMei"_s}, true),
                 ix(u"ix3"_s, {u"fGen"_s, u"fGyoNo"_s}, false, {u"fGen"_s})};
    return d;
}

// Gives each test its own folder and database, so that no row survives from one test to the next.
// Tables are locals of the test bodies and are gone before TearDown() runs, which lets the
// database object and then the files be released before the folder is removed.
class DbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here leaves SetUp() at once and GoogleTest then skips the test body, so
        // no test runs on a folder that could not be made.
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOINI8"_s, dir.path());
        db->CreateTable(linesDef());
    }
    void TearDown() override {
        // The order counts: the database object goes first, then idle files are released, and the
        // folder itself goes last, when the fixture is destroyed.
        db.reset();
        Database::ReleaseIdleFiles();
    }
    // Appends (misNo, kouNo, gyoNo) with a name and a cost.
    void add(Table& t, const QString& mis, int kou, int gyo, const QString& mei = {},
             double gen = 0) {
        // The table must be open. Key parts are stored as given, so a repeated triple makes Post()
        // throw. With no range or filter in the way, the cursor ends on the new row at its place
        // in the index, not at the end of the table.
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(mis);
        t.FieldByName(u"fKouNo"_s).SetAsInteger(kou);
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(gyo);
        // A null string, the default argument, leaves fMei NULL. fGen has no such way out: it is
        // written on each call, so a row added here holds 0 rather than NULL when no cost is
        // given.
        if (!mei.isNull()) t.FieldByName(u"fMei"_s).SetAsString(mei);
        t.FieldByName(u"fGen"_s).SetAsFloat(gen);
        t.Post();
    }
    // Collects one column as text in the order of the active index, within the current range and
    // filter. It starts with First(), so the earlier position has no influence, and it ends at
    // Eof(), so callers must move the cursor before reading a current row again.
    static QStringList walk(Table& t, const QString& field) {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName(field).AsString();
        return out;
    }
    // Writes each row as item/row number, for example "1/3", and leaves fMisNo out, so rows of
    // different fMisNo can look alike. A NULL part reads as empty text: item 1 without a row
    // number gives "1/", which the backward walk test searches for.
    static QStringList keys(Table& t) {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(u"fKouNo"_s).AsString() + u'/' +
                       t.FieldByName(u"fGyoNo"_s).AsString();
        return out;
    }

    // Declared before db because members are destroyed in reverse order: the folder must outlive
    // the database object that works in it.
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

// Reads back what CreateTable() stored and compares it with the definition it was given, field by
// field. The expected side is rebuilt from linesDef(), so a change there is followed without
// touching this test, apart from the literal checks at the end.
TEST_F(DbTest, StoredDefinitionKeepsFieldsInOrder) {
    const TableDef d = db->ReadTableDef(u"m9meisai.db"_s);  // any case finds the file
    // Fatal on purpose: the loop below indexes both lists by the same i and would run past the
    // shorter one if the sizes differed.
    ASSERT_EQ(d.fields.size(), linesDef().fields.size());
    for (size_t i = 0; i < d.fields.size(); ++i) {
        EXPECT_EQ(d.fields[i].name, linesDef().fields[i].name);
        EXPECT_EQ(d.fields[i].type, linesDef().fields[i].type);
        EXPECT_EQ(d.fields[i].size, linesDef().fields[i].size);
    }
    ASSERT_EQ(d.indexes.size(), 3u);
    EXPECT_TRUE(d.indexes[1].caseInsensitive);
    // The direction is asked per column. Although the index as a whole is flagged descending,
    // fGyoNo is not in descFields and must still run upwards.
    EXPECT_TRUE(d.indexes[2].isDescending(u"fGen"_s));
    EXPECT_FALSE(d.indexes[2].isDescending(u"fGyoNo"_s));
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    EXPECT_EQ(t.FieldCount(), 13);
    EXPECT_EQ(t.Fields(7).FieldName(), u"fKin"_s);
}

// Checks that ranges compare as many leading key columns as a bound names, and that a posted row
// takes its place in index order at once.
TEST_F(DbTest, RangeOnCompositeKeyAndInsertLandsInIndexOrder) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    // The rows go in unsorted. By primary key they read A/1/1, A/1/2, A/1/3, A/2/1, A/10/1, B/1/2,
    // and the ranges below are cut from that sequence.
    add(t, u"B"_s, 1, 2);
    add(t, u"A"_s, 2, 1);
    add(t, u"A"_s, 1, 3);
    add(t, u"A"_s, 1, 1);
    add(t, u"A"_s, 10, 1);
    add(t, u"A"_s, 1, 2);
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 2);  // on the posted row
    t.Next();
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 3);  // index order after it

    // A bound may stop short of the full key. With fGyoNo left out, both ends take in the whole of
    // item 1, whatever its row numbers.
    t.SetRange({u"A"_s, 1}, {u"A"_s, 1});
    EXPECT_EQ(keys(t), (QStringList{u"1/1"_s, u"1/2"_s, u"1/3"_s}));
    EXPECT_EQ(t.RecordCount(), 3);
    // The two bounds may differ in length. The start (A,1,2) cuts off 1/1, the shorter end (A,2)
    // takes in all rows of item 2, and item 10 lies beyond it.
    t.SetRange({u"A"_s, 1, 2}, {u"A"_s, 2});
    EXPECT_EQ(keys(t), (QStringList{u"1/2"_s, u"1/3"_s, u"2/1"_s}));
    // Three rows of item 1 and one each of items 2 and 10 make five. If fKouNo were compared as
    // text, "10" would sort before "2" and Last() would end on item 2.
    t.SetRange({u"A"_s}, {u"A"_s});
    EXPECT_EQ(t.RecordCount(), 5);
    t.Last();
    EXPECT_EQ(t.FieldByName(u"fKouNo"_s).AsInteger(), 10);  // numbers order as numbers
    t.CancelRange();
    EXPECT_EQ(t.RecordCount(), 6);
}

// OpenRange() opens a closed table directly in a range and must give the same position, flags and
// rows as Open() followed by SetRange().
TEST_F(DbTest, ATableOpenedInARangeStandsOnItsFirstRowAsOpenAndSetRangeLeaveIt) {
    {
        // The rows are written through a table that is gone at the end of the block, so the one
        // under test starts out closed.
        Table t(*db, u"M9MEISAI.DB"_s);
        t.Open();
        add(t, u"A"_s, 0, 1);  // first of the table, outside the range
        add(t, u"A"_s, 1, 2);
        add(t, u"A"_s, 1, 1);
        add(t, u"B"_s, 1, 1);
    }
    Table t(*db, u"M9MEISAI.DB"_s);
    // Two rows could be mistaken for the right start: A/0/1 is the first of the table but outside
    // the range, and A/1/2 was posted before A/1/1. The cursor must stand on A/1/1.
    t.OpenRange({u"A"_s, 1}, {u"A"_s, 1});
    ASSERT_TRUE(t.Active());
    EXPECT_TRUE(t.HasRange());
    EXPECT_EQ(t.RangeStart(), (QVariantList{u"A"_s, 1}));
    EXPECT_EQ(t.FieldByName(u"fKouNo"_s).AsInteger(), 1);
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 1);
    // Bof() is relative to the range: it holds on A/1/1 although A/0/1 comes before that row in
    // the table.
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(keys(t), (QStringList{u"1/1"_s, u"1/2"_s}));
    // Open already: the range is taken as SetRange takes it.
    t.OpenRange({u"B"_s}, {u"B"_s});
    EXPECT_EQ(t.FieldByName(u"fMisNo"_s).AsString(), u"B"_s);
    EXPECT_EQ(t.RecordCount(), 1);
    t.CancelRange();
    EXPECT_EQ(t.RecordCount(), 4);
    // A range without rows opens an empty table.
    Table none(*db, u"M9MEISAI.DB"_s);
    // Finding no rows is not an error: the table is active, empty and at its end, so a loop on
    // Eof() does nothing.
    none.OpenRange({u"Z"_s}, {u"Z"_s});
    EXPECT_TRUE(none.Active());
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none.Eof());
}

// Checks that an index defines both the order of a walk and how range bounds and searches compare,
// once without regard to case and once with a descending column.
TEST_F(DbTest, CaseInsensitiveAndDescendingIndexes) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    add(t, u"A"_s, 1, 1, u"abc"_s, 5);
    add(t, u"A"_s, 1, 2, u"ABD"_s, 7);
    add(t, u"A"_s, 1, 3, u"Abc"_s, 7);
    add(t, u"A"_s, 1, 4, u"abe"_s, 1);
    t.SetIndexName(u"MeiIX5"_s);
    // Without case the names sort as abc, Abc, ABD, abe. The first two are equal and follow the
    // primary key, rows 1 and 3. Bounds compare the same way, so "ABC" to "abd" takes in rows 1, 3
    // and 2.
    t.SetRange({u"A"_s, u"ABC"_s}, {u"A"_s, u"abd"_s});
    EXPECT_EQ(walk(t, u"fGyoNo"_s), (QStringList{u"1"_s, u"3"_s, u"2"_s}));
    EXPECT_FALSE(t.FindKey({u"a"_s, u"ABE"_s}));  // outside the range
    t.CancelRange();
    EXPECT_TRUE(t.FindKey({u"a"_s, u"ABE"_s}));
    t.SetIndexName(u"ix3"_s);  // fGen descending, then fGyoNo ascending
    EXPECT_EQ(walk(t, u"fGyoNo"_s), (QStringList{u"2"_s, u"3"_s, u"1"_s, u"4"_s}));
    // Bounds are given in index order, so on a descending column the start is the larger value. 7
    // down to 5 keeps both rows costing 7 and the one costing 5, and leaves out the row costing 1.
    t.SetRange({7}, {5});
    EXPECT_EQ(walk(t, u"fGyoNo"_s), (QStringList{u"2"_s, u"3"_s, u"1"_s}));
    // The last row of the range is row 1 with cost 5; one step back is row 3, the later of the two
    // rows costing 7.
    t.Last();
    t.Prior();
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 3);
}

// Checks ranges whose second column is bounded: both ends count as inside, and rows holding NULL
// in that column stay out unless the range does not bound it.
TEST_F(DbTest, ARangeOnOneColumnKeepsBothBoundsAndLeavesNullsOut) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    // Position i becomes row number i + 1, under Y for even i and X for odd i. So X holds B, C, D,
    // E in rows 2, 4, 6, 8, and Y holds A and BB in rows 3 and 7 plus two rows without a code, 1
    // and 5.
    const QStringList codes = {{}, u"B"_s, u"A"_s, u"C"_s, {}, u"D"_s, u"BB"_s, u"E"_s};
    for (int i = 0; i < codes.size(); ++i) {
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(i % 2 ? u"X"_s : u"Y"_s);
        t.FieldByName(u"fKouNo"_s).SetAsInteger(1);
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(i + 1);
        if (!codes[i].isNull()) t.FieldByName(u"fHinCD"_s).SetAsString(codes[i]);
        // The same code goes into fMei in lower case, so the MeiIX5 case can match it by the
        // bounds "B" and "d" only if case is ignored. Rows without a code have NULL here as well.
        if (!codes[i].isNull()) t.FieldByName(u"fMei"_s).SetAsString(codes[i].toLower());
        t.Post();
    }
    // The last case bounds fMisNo alone, from X to Y. The code column is then free, so the NULL
    // rows 1 and 5 are included and come first within Y, ahead of A and BB.
    struct Case {
        QString index;
        QVariantList from, to;
        QStringList rows;  // fGyoNo in index order
    } cases[] = {
        {u"MeiIX2"_s, {u"X"_s, u"B"_s}, {u"X"_s, u"D"_s}, {u"2"_s, u"4"_s, u"6"_s}},
        {u"MeiIX2"_s, {u"Y"_s, u"A"_s}, {u"Y"_s, u"BB"_s}, {u"3"_s, u"7"_s}},
        {u"MeiIX5"_s, {u"X"_s, u"B"_s}, {u"X"_s, u"d"_s}, {u"2"_s, u"4"_s, u"6"_s}},  // no case
        {u"MeiIX2"_s, {u"X"_s}, {u"Y"_s}, {u"2"_s, u"4"_s, u"6"_s, u"8"_s, u"1"_s, u"5"_s,
                                             u"3"_s, u"7"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.index + u' ' + c.from.last().toString()).toStdString());
        // The index must be chosen before the range, because the bounds are matched to its columns
        // by position: the second value means fHinCD under MeiIX2 and fMei under MeiIX5.
        t.SetIndexName(c.index);
        t.SetRange(c.from, c.to);
        EXPECT_EQ(walk(t, u"fGyoNo"_s), c.rows);
        EXPECT_EQ(t.RecordCount(), c.rows.size());
        // Last() has to find the upper bound by itself, without a walk from the start, so it is
        // checked apart from the forward order.
        t.Last();
        EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsString(), c.rows.last());
        t.CancelRange();
    }
}

// Text keys sort by their CP932 bytes. The half-width ｱ is the single byte B1, above the lead
// bytes 82, 83 and 88, so it comes after the double-byte characters.
TEST_F(DbTest, TextsSortInCp932ByteOrder) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    // A 41, a 61, Ａ 82 60, ア 83 41, 亜 88 9F, ｱ B1 (Unicode order would put Ａ after 亜).
    const QStringList in{u"ｱ"_s, u"亜"_s, u"Ａ"_s, u"a"_s, u"ア"_s, u"A"_s};
    // The other two key columns are the same in all rows, so fMisNo alone decides the order.
    for (int i = 0; i < in.size(); ++i) {
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(in[i]);
        t.FieldByName(u"fKouNo"_s).SetAsInteger(1);
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(1);
        t.Post();
    }
    EXPECT_EQ(walk(t, u"fMisNo"_s),
              (QStringList{u"A"_s, u"a"_s, u"Ａ"_s, u"ア"_s, u"亜"_s, u"ｱ"_s}));
}

// Tells apart the two ways to search: FindNearest() goes by the active index and settles on the
// next row, while Locate() takes named fields and either matches or leaves the cursor alone.
TEST_F(DbTest, FindNearestAndLocate) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    for (int g : {1, 3, 5}) add(t, u"A"_s, 1, g, u"n"_s + QString::number(g));
    // Rows 1, 3 and 5 exist. Asking for 4 stops at the first row not below it, row 5; asking for 3
    // below stops on the exact match.
    t.FindNearest({u"A"_s, 1, 4});
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 5);
    t.FindNearest({u"A"_s, 1, 3});
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 3);
    t.FindNearest({u"B"_s});
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 5);  // none after: the last row
    // Field names are separated by semicolons and paired with the values in order. The text "3"
    // matches the numeric fGyoNo, so values need not have the type of the field.
    EXPECT_TRUE(t.Locate(u"fMisNo;fGyoNo"_s, {u"A"_s, u"3"_s}));
    EXPECT_EQ(t.FieldByName(u"fMei"_s).AsString(), u"n3"_s);
    EXPECT_FALSE(t.Locate(u"fMei"_s, {u"N5"_s}));
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 3);  // a miss stays
    // The first option ignores case, the second accepts a match on the beginning of the text. With
    // neither set, "N5" did not find "n5" above.
    EXPECT_TRUE(t.Locate(u"fMei"_s, {u"N5"_s}, {true, false}));
    // The cursor stands on row 5, yet the partial match gives row 1: the search begins at the top,
    // not at the current row.
    EXPECT_TRUE(t.Locate(u"fMei"_s, {u"n"_s}, {false, true}));
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 1);
    EXPECT_FALSE(t.Locate(u"fMei"_s, {u"%"_s}, {false, true}));  // no wildcards
    EXPECT_THROW(t.Locate(u"fNope"_s, {1}), AppError);
}

// A recursive routine may set ranges on a cursor its caller is still using, as long as the caller
// keeps a bookmark and goes back to it afterwards.
TEST_F(DbTest, BookmarkReturnsAfterARecursiveWalkOnTheSameCursor) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    for (int k : {1, 2, 3})
        for (int g : {1, 2}) add(t, u"A"_s, k, g);
    t.FindKey({u"A"_s, 1, 2});
    const Bookmark b = t.GetBookmark();
    // Each level sets its own range and does not restore the former one, so after visit(2) the
    // cursor is still limited to item 3.
    std::function<void(int)> visit = [&](int k) {
        if (k > 3) return;
        t.SetRange({u"A"_s, k}, {u"A"_s, k});
        visit(k + 1);
    };
    visit(2);
    // The range must go before the bookmark is used: the marked row belongs to item 1, and the
    // range left by the recursion covers item 3.
    t.CancelRange();
    t.GotoBookmark(b);
    EXPECT_EQ(t.FieldByName(u"fKouNo"_s).AsInteger(), 1);
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 2);
    t.Next();
    EXPECT_EQ(t.FieldByName(u"fKouNo"_s).AsInteger(), 2);
    t.Delete();
    // A bookmark carries a row id. Adding 1000 gives an id that none of the five remaining rows
    // has, and BookmarkValid() must say so instead of throwing.
    EXPECT_FALSE(t.BookmarkValid(Bookmark{t.GetBookmark().rowId + 1000}));
}

// Pins the order in which a table calls its handlers, since code attached to them depends on it,
// and what a handler may do: be detached for a while, refuse a post, or fill in defaults.
TEST_F(DbTest, EventsFireInOrderAndGuardDetachesThem) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    QStringList log;
    t.BeforeInsert = [&](Table&) { log << u"BI"_s; };
    t.AfterInsert = [&](Table&) { log << u"AI"_s; };
    t.BeforePost = [&](Table&) { log << u"BP"_s; };
    t.AfterPost = [&](Table&) { log << u"AP"_s; };
    t.BeforeEdit = [&](Table&) { log << u"BE"_s; };
    t.BeforeDelete = [&](Table&) { log << u"BD"_s; };
    t.AfterDelete = [&](Table&) { log << u"AD"_s; };
    t.BeforeCancel = [&](Table&) { log << u"BC"_s; };
    t.AfterScroll = [&](Table&) { log << u"AS"_s; };
    add(t, u"A"_s, 1, 1);
    {
        // BeforePost is detached while g lives. The second add therefore logs BI, AI, AP without
        // BP; the other handlers still fire.
        HandlerGuard g(t.BeforePost);
        add(t, u"A"_s, 1, 2);
    }
    t.First();
    t.Edit();
    t.Cancel();
    t.Delete();
    // The first four entries come from the plain add, the next three from the guarded one. First()
    // gives the single AS, so neither the posts, the cancel nor the delete reports a scroll here.
    // Edit, Cancel and Delete supply the rest.
    EXPECT_EQ(log, (QStringList{u"BI"_s, u"AI"_s, u"BP"_s, u"AP"_s, u"BI"_s, u"AI"_s, u"AP"_s,
                                u"AS"_s, u"BE"_s, u"BC"_s, u"BD"_s, u"AD"_s}));
    // A refusal in BeforePost keeps the insert.
    t.BeforePost = [](Table&) { throw SilentAbort{}; };
    t.Append();
    t.FieldByName(u"fMisNo"_s).SetAsString(u"Z"_s);
    // The handler's exception reaches the caller of Post() unchanged, and the table stays in
    // Insert with the typed values, so the user can correct them or cancel.
    EXPECT_THROW(t.Post(), SilentAbort);
    EXPECT_EQ(t.State(), DataSetState::Insert);
    t.Cancel();

    // Defaults of a new row come before AfterInsert and leave the row unmodified.
    log.clear();
    // Takes off the handler that throws. The log was cleared after the cancel above, so that it
    // starts with the next Append().
    t.BeforePost = nullptr;
    t.OnNewRecord = [&](Table& n) {
        log << u"NR"_s;
        n.FieldByName(u"fGyoKu"_s).SetAsInteger(7);
    };
    t.Append();
    EXPECT_EQ(log, (QStringList{u"BI"_s, u"NR"_s, u"AI"_s}));
    EXPECT_EQ(t.FieldByName(u"fGyoKu"_s).AsInteger(), 7);
    EXPECT_FALSE(t.Modified());
    // The same kind of write that left the row unmodified inside OnNewRecord counts as a change
    // once Append() has returned.
    t.FieldByName(u"fMisNo"_s).SetAsString(u"Z"_s);
    EXPECT_TRUE(t.Modified());
}

// Follows typed text through the field's handlers: SetText() calls OnSetText, whose SetAsString()
// in turn runs OnValidate. Either may throw, and then the old value, the edit state and the
// modified flag must be as before.
TEST_F(DbTest, RefusedTextKeepsTheEditAndTheOldValue) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    add(t, u"A"_s, 1, 1, u"ab"_s);
    // The reference is kept across Edit(), Post() and Refresh(), so the field object must stay the
    // same one throughout.
    Field& mei = t.FieldByName(u"fMei"_s);
    mei.OnSetText = [](Field& f, const QString& text) {
        if (text == u"bad"_s) throw SilentAbort{};
        f.SetAsString(text.toUpper());
    };
    // Validation sees the new value already in the field: "no" arrives as "NO" after OnSetText
    // raised its case. Throwing here makes the field return to "ab".
    mei.OnValidate = [](Field& f) {
        if (f.AsString() == u"NO"_s) throw AppError(u"refused"_s);
    };
    // One handler serves both forms of the text. DisplayText() asks with display set and gets
    // "<OK>"; Text(), meant for editing, gets the bare "OK".
    mei.OnGetText = [](Field& f, QString& text, bool display) {
        text = display ? u"<"_s + f.AsString() + u">"_s : f.AsString();
    };
    t.Edit();
    EXPECT_THROW(mei.SetText(u"bad"_s), SilentAbort);
    EXPECT_THROW(mei.SetText(u"no"_s), AppError);
    EXPECT_EQ(t.State(), DataSetState::Edit);
    EXPECT_EQ(mei.AsString(), u"ab"_s);
    EXPECT_FALSE(t.Modified());
    mei.SetText(u"ok"_s);
    EXPECT_EQ(mei.DisplayText(), u"<OK>"_s);
    t.Post();
    t.Refresh();
    EXPECT_EQ(mei.Text(), u"OK"_s);
}

// Two cursors on one file must see each other's posts without being reopened, and an edit must not
// write back stale values of fields it did not touch.
TEST_F(DbTest, TwoCursorsOnOneFileSeeEachOthersPosts) {
    Table a(*db, u"M9MEISAI.DB"_s), b(*db, u"M9MEISAI.DB"_s);
    a.Open();
    b.Open();
    for (int g : {1, 2, 3}) add(a, u"A"_s, 1, g);
    b.First();
    EXPECT_EQ(b.RecordCount(), 3);
    a.FindKey({u"A"_s, 1, 2});
    a.Edit();
    a.FieldByName(u"fGen"_s).SetAsFloat(42);
    a.Post();
    b.Next();  // b scans on past a's write
    EXPECT_EQ(b.FieldByName(u"fGen"_s).AsFloat(), 42);
    // b changes fMei only. The cost of 42 that a wrote must survive b's post, which the two checks
    // after a.Refresh() confirm.
    b.Edit();  // edit starts from the stored row
    b.FieldByName(u"fMei"_s).SetAsString(u"x"_s);
    b.Post();
    // a already stands on this row, so it has to read it again to show what b posted.
    a.Refresh();
    EXPECT_EQ(a.FieldByName(u"fMei"_s).AsString(), u"x"_s);
    EXPECT_EQ(a.FieldByName(u"fGen"_s).AsFloat(), 42);
    // A second database object on the same folder shares the file.
    Database other(u"X"_s, dir.path());
    Table c(other, u"M9MEISAI.DB"_s);
    c.Open();
    EXPECT_EQ(c.RecordCount(), 3);
}

// One text written to fMei and what the field must hold afterwards, as UTF-16 literals.
struct CutCase {
    const char16_t* in;
    const char16_t* out;
};
// The limit is 4 bytes in CP932, not 4 characters. Three full-width kana take 6 bytes and lose the
// last one. "aアイ" takes 5, and since half a character cannot be kept, it ends as "aア" with 3
// bytes. Half-width kana take one byte each, so four of them fit.
const CutCase kCuts[] = {
    {u"abcdef", u"abcd"}, {u"アイウ", u"アイ"}, {u"aアイ", u"aア"},
    {u"ｱｲｳｴｵ", u"ｱｲｳｴ"},  {u"", u""},           {u"a亜", u"a亜"},
};

// The row is never posted: the cut takes place on assignment, so the field reads back short at
// once.
TEST_F(DbTest, AlphaTextIsCutToItsCp932Size) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    t.Append();
    for (const CutCase& c : kCuts) {
        t.FieldByName(u"fMei"_s).SetAsString(QString::fromUtf16(c.in));  // 4 bytes
        EXPECT_EQ(t.FieldByName(u"fMei"_s).AsString(), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
    }
}

// fMSu holds 11 characters. A number whose whole digits do not fit is refused with the range
// error and the field keeps what it held; decimals beyond the room left are rounded, by every
// number setter alike.
enum class Writer { Integer, Float, Currency };
// One number, the setter that writes it and the text fMSu must then hold.
struct NumberCase {
    Writer writer;
    // The whole numbers listed are far below 2^53, so a double holds them exactly and the cast to
    // a 64-bit integer changes nothing.
    double value;
    const char16_t* stored;  // nullptr: refused
};
// Sign and decimal point take up room too. 123456789.75 has 9 digits, leaving the point and one
// decimal: 123456789.8. With 10 digits no decimal fits, so 1234567890.75 becomes 1234567891.
// 99999999999.5 has 11 whole digits, but rounding would make twelve, so it is refused.
// -12345678901 fails by its sign alone. Small values are written out without an exponent, and
// trailing zeros are dropped, as with 0.1 + 0.2.
const NumberCase kNumbers[] = {
    {Writer::Integer, 1234567890, u"1234567890"},
    {Writer::Integer, 12345678901, u"12345678901"},
    {Writer::Integer, 123456789012, nullptr},
    {Writer::Integer, -1234567890, u"-1234567890"},
    {Writer::Integer, -12345678901, nullptr},
    {Writer::Float, 1234567890, u"1234567890"},
    {Writer::Float, 12345678901, u"12345678901"},
    {Writer::Float, 123456789012, nullptr},
    {Writer::Float, -1234567890, u"-1234567890"},
    {Writer::Float, -12345678901, nullptr},
    {Writer::Float, 1e15, nullptr},
    {Writer::Float, 1e-7, u"0.0000001"},
    {Writer::Float, 12345678.25, u"12345678.25"},
    {Writer::Float, 123456789.75, u"123456789.8"},
    {Writer::Float, 1234567890.75, u"1234567891"},
    {Writer::Float, 99999999999.5, nullptr},
    {Writer::Float, 1.0 / 3, u"0.333333333"},
    {Writer::Float, -1.0 / 3, u"-0.33333333"},
    {Writer::Float, 0.1 + 0.2, u"0.3"},
    {Writer::Currency, 1234567890, u"1234567890"},
    {Writer::Currency, 12345678901, u"12345678901"},
    {Writer::Currency, 123456789012, nullptr},
    {Writer::Currency, -1234567890, u"-1234567890"},
    {Writer::Currency, -12345678901, nullptr},
    {Writer::Currency, 123456.7891, u"123456.7891"},
    {Writer::Currency, 1234567890.5, u"1234567891"},
    {Writer::Currency, -123456.7851, u"-123456.785"},
    {Writer::Currency, 99999999999.5, nullptr},
};

// Runs the table of numbers through the integer, floating and currency setters, which must agree
// on what fits, what is rounded and what is refused.
TEST_F(DbTest, ANumberTooWideForItsTextFieldIsRefusedNeverCut) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    t.Append();
    Field& f = t.FieldByName(u"fMSu"_s);
    for (const NumberCase& c : kNumbers) {
        // Puts a known value in the field before each case, so a refusal can be told from a
        // partial write: the field must still read "7" afterwards.
        f.SetAsString(u"7"_s);
        const QString expected = c.stored ? QString::fromUtf16(c.stored) : u"7"_s;
        try {
            switch (c.writer) {
                case Writer::Integer: f.SetAsLargeInt(qint64(c.value)); break;
                case Writer::Float: f.SetAsFloat(c.value); break;
                case Writer::Currency: f.SetAsCurrency(Currency::fromDouble(c.value)); break;
            }
            // Reaching this line means the setter accepted the number, which is right only if the
            // case names a stored text. The catch block makes the opposite check, so both outcomes
            // are covered.
            EXPECT_TRUE(c.stored) << int(c.writer) << " " << c.value << " was stored";
        } catch (const AppError& e) {
            EXPECT_FALSE(c.stored) << int(c.writer) << " " << c.value << " was refused";
            // Only the end of the message is compared, the part that names the field; whatever
            // precedes it is left open.
            EXPECT_TRUE(e.message().endsWith(u" はフィールド 'fMSu' の有効な値ではありません"_s))
                << e.message().toStdString();
        }
        EXPECT_EQ(f.AsString(), expected) << int(c.writer) << " " << c.value;
    }
    f.SetAsInteger(-1234567890);  // the int overload goes the same way
    EXPECT_EQ(f.AsString(), u"-1234567890"_s);
}

// NULL, zero and empty text must remain three different things in the file, even though the typed
// getters can make them look alike.
TEST_F(DbTest, NullZeroAndEmptyStayDistinct) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    t.Append();
    t.FieldByName(u"fMisNo"_s).SetAsString(u"A"_s);
    t.FieldByName(u"fKouNo"_s).SetAsInteger(0);
    t.FieldByName(u"fMei"_s).SetAsString(u""_s);
    t.FieldByName(u"fGen"_s).SetAsFloat(0);
    t.Post();
    // Closing and opening again makes the checks read the stored row rather than the buffer that
    // was just posted. It is the only row, so the cursor stands on it.
    t.Close();
    t.Open();
    EXPECT_FALSE(t.FieldByName(u"fKouNo"_s).IsNull());
    EXPECT_EQ(t.FieldByName(u"fKouNo"_s).AsInteger(), 0);
    // fGyoNo was not set. As a number it reads 0 and as text it reads empty, so IsNull() is the
    // only way to tell it from a stored value. The post succeeds although the field is part of the
    // primary key.
    EXPECT_TRUE(t.FieldByName(u"fGyoNo"_s).IsNull());
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 0);
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsString(), u""_s);
    EXPECT_FALSE(t.FieldByName(u"fMei"_s).IsNull());
    EXPECT_TRUE(t.FieldByName(u"fHinCD"_s).IsNull());
    EXPECT_EQ(t.FieldByName(u"fGen"_s).AsString(), u"0"_s);
    EXPECT_TRUE(t.FieldByName(u"fKin"_s).IsNull());
    // Text-held numbers stay text; an empty one does not convert.
    t.Edit();
    // The text keeps its trailing zero because nothing normalises it; conversion takes place only
    // when a number is asked for.
    t.FieldByName(u"fMSu"_s).SetAsString(u"1.50"_s);
    EXPECT_EQ(t.FieldByName(u"fMSu"_s).AsString(), u"1.50"_s);
    EXPECT_DOUBLE_EQ(t.FieldByName(u"fMSu"_s).AsFloat(), 1.5);
    EXPECT_EQ(t.FieldByName(u"fMSu"_s).AsCurrency(), Currency::parse(u"1.5"));
    t.FieldByName(u"fMSu"_s).SetAsString(u""_s);
    EXPECT_THROW(t.FieldByName(u"fMSu"_s).AsFloat(), AppError);
    t.FieldByName(u"fKin"_s).SetAsCurrency(Currency::parse(u"1234.5678"));
    EXPECT_EQ(t.FieldByName(u"fKin"_s).AsCurrency(), Currency::parse(u"1234.5678"));
    // The length is given explicitly because the data begins with a zero byte, at which a plain C
    // string would end.
    t.FieldByName(u"fImage"_s).SetAsBytes(QByteArray("\x00\xff\x01", 3));
    t.FieldByName(u"fOK"_s).SetAsBoolean(true);
    // Dates are counted in days from 30 December 1899 with the time as a fraction: 45000 is 15
    // March 2023 and .5 is noon, as the text below shows.
    t.FieldByName(u"fDate"_s).SetAsDateTime(45000.5);
    // A Short field ends at 32767. The refusal does not end the edit: the changes before it are
    // still posted below.
    EXPECT_THROW(t.FieldByName(u"fKouNo"_s).SetAsInteger(40000), AppError);
    t.FieldByName(u"fKin"_s).Clear();
    t.Post();
    t.Refresh();
    EXPECT_EQ(t.FieldByName(u"fImage"_s).AsBytes(), QByteArray("\x00\xff\x01", 3));
    EXPECT_TRUE(t.FieldByName(u"fOK"_s).AsBoolean());
    EXPECT_EQ(t.FieldByName(u"fDate"_s).AsString(), u"2023/03/15 12:00:00"_s);
    EXPECT_TRUE(t.FieldByName(u"fKin"_s).IsNull());
    EXPECT_EQ(t.FieldByName(u"fMSu"_s).AsString(), u""_s);
}

// A duplicate key must not cost the user the new row: the insert stays open, and correcting one
// key field is enough to post it.
TEST_F(DbTest, DuplicateKeyRaisesKeyViolationAndKeepsTheInsert) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    add(t, u"A"_s, 1, 1);
    t.Append();
    t.FieldByName(u"fMisNo"_s).SetAsString(u"A"_s);
    t.FieldByName(u"fKouNo"_s).SetAsInteger(1);
    t.FieldByName(u"fGyoNo"_s).SetAsInteger(1);
    // The triple A, 1, 1 is already stored, so the post fails with its own exception type, which
    // callers can tell from other errors.
    EXPECT_THROW(t.Post(), KeyViolation);
    EXPECT_EQ(t.State(), DataSetState::Insert);
    t.FieldByName(u"fGyoNo"_s).SetAsInteger(2);
    t.Post();
    EXPECT_EQ(t.RecordCount(), 2);
}

// Changing the folder of a database takes its open tables along: they are reopened on the files of
// the new folder, or end up closed if those are not there.
TEST_F(DbTest, SetPathReopensTablesOnTheNewFolder) {
    QTemporaryDir other;
    Database db2(u"QEVOTBL8"_s, other.path());
    db2.CreateTable(linesDef());
    {
        Table w(db2, u"M9MEISAI.DB"_s);
        w.Open();
        // One row with another fMisNo, against two in the first folder, so both the count and the
        // text show which file the table reads.
        add(w, u"OTHER"_s, 1, 1);
    }
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    add(t, u"HERE"_s, 1, 1);
    add(t, u"HERE"_s, 1, 2);
    db->SetPath(other.path());
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName(u"fMisNo"_s).AsString(), u"OTHER"_s);
    QTemporaryDir empty;
    // The last folder holds no such table. The call reports it, and the table is left inactive
    // instead of standing on the previous folder's rows.
    EXPECT_THROW(db->SetPath(empty.path()), AppError);
    EXPECT_FALSE(t.Active());
}

// A filter text and the number of rows it must let through.
struct FilterCase {
    const char16_t* filter;
    // A negative count marks a text that SetFilter() must refuse.
    int count;
};
// Checked against the four rows of the test below, written flag/kind: 1/0, 1/5, 0/5, 0/0, with
// codes 1 and 2 on the first two. "fFLG = 1 or fGyoKu = 5" takes the first three. The refused
// texts name an unknown field, lack a value, compare a number field with a text, or go on after
// the expression has ended.
const FilterCase kFilters[] = {
    {u"fFLG = 1", 2},
    {u"(fFLG = 1) and (fGyoKu = 0)", 1},
    {u"fFLG = 1 or fGyoKu = 5", 3},
    {u"fHinCD = '1'", 1},
    {u"fHinCD = ''", 2},  // null texts count as empty
    {u"fFLG <> 1", 2},
    {u"(fFLG = 0 or fFLG = 1) and not_a_field = 1", -1},
    {u"fFLG = ", -1},
    {u"fFLG = 'x'", -1},
    {u"fFLG = 1; drop table x", -1},
};

// Runs the filter table, then a filter handler, and checks that counting and walking agree on what
// is visible.
TEST_F(DbTest, FilterExpressionsSelectRowsAndRefuseUnknownFields) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    const int flg[] = {1, 1, 0, 0}, kind[] = {0, 5, 5, 0};
    for (int i = 0; i < 4; ++i) {
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(u"A"_s);
        t.FieldByName(u"fKouNo"_s).SetAsInteger(i);
        t.FieldByName(u"fFLG"_s).SetAsInteger(flg[i]);
        t.FieldByName(u"fGyoKu"_s).SetAsInteger(kind[i]);
        // The last two rows keep a NULL code, so the comparison with an empty text finds two rows.
        if (i < 2) t.FieldByName(u"fHinCD"_s).SetAsString(QString::number(i + 1));
        t.Post();
    }
    t.SetFiltered(true);
    for (const FilterCase& c : kFilters) {
        const QString f = QString::fromUtf16(c.filter);
        if (c.count < 0) {
            // The error comes from SetFilter() itself, before a row is read, so a bad filter is
            // reported where it is set.
            EXPECT_THROW(t.SetFilter(f), AppError) << f.toStdString();
            continue;
        }
        t.SetFilter(f);
        EXPECT_EQ(t.RecordCount(), c.count) << f.toStdString();
        int n = 0;
        // RecordCount() and stepping through the rows must give the same number; a filter applied
        // in one but not in the other would show here.
        for (t.First(); !t.Eof(); t.Next()) ++n;
        EXPECT_EQ(n, c.count) << f.toStdString();
    }
    t.SetFilter({});
    // With the filter text cleared, the handler alone decides. It keeps odd item numbers, 1 and 3
    // out of 0 to 3, and like the text it works only while filtering is switched on.
    t.OnFilterRecord = [](Table& r) { return r.FieldByName(u"fKouNo"_s).AsInteger() % 2 == 1; };
    EXPECT_EQ(t.RecordCount(), 2);
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 4);
}

// Pins where the cursor goes after a delete, because loops that delete while walking depend on it.
TEST_F(DbTest, DeleteMovesToTheNextRowOrThePreviousAtTheEnd) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    for (int g : {1, 2, 3}) add(t, u"A"_s, 1, g);
    t.FindKey({u"A"_s, 1, 2});
    // Of rows 1, 2 and 3 the middle one goes first and the cursor moves to 3. Deleting 3 leaves
    // nothing after it, so the cursor falls back to 1 and Eof() stays false. Only the last delete
    // reaches the end.
    t.Delete();
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 3);
    t.Delete();
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 1);
    EXPECT_FALSE(t.Eof());
    t.Delete();
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_THROW(t.Delete(), AppError);
    // The usual loop over a range deletes exactly the range.
    for (int k : {1, 2})
        for (int g : {1, 2, 3}) add(t, u"A"_s, k, g);
    // SetRange() stands on the first row of the range, and each Delete() brings the next one under
    // the cursor, so the loop needs no Next(). Eof() turns true once the range is empty, and the
    // three rows of item 2 remain.
    t.SetRange({u"A"_s, 1}, {u"A"_s, 1});
    while (!t.Eof()) t.Delete();
    t.CancelRange();
    EXPECT_EQ(t.RecordCount(), 3);
}

// A post can make a row leave the range or filter it was reached through. The cursor must then go
// on to the next visible row instead of standing on one that is no longer in view.
TEST_F(DbTest, PostedRowLeavingTheRangeOrFilterMovesTheCursorOn) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    for (int g : {1, 2, 3}) add(t, u"A"_s, 1, g);
    t.SetRange({u"A"_s, 1}, {u"A"_s, 1});
    t.FindKey({u"A"_s, 1, 2});
    t.Edit();
    // Moves row 2 to item 9, outside the range on item 1. The row is still stored, but the cursor
    // goes on to row 3 and the range counts two.
    t.FieldByName(u"fKouNo"_s).SetAsInteger(9);
    t.Post();
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 3);
    EXPECT_EQ(t.RecordCount(), 2);
    t.CancelRange();
    // add() does not set fFLG, so it is NULL in all three rows. The loop below finds all of them,
    // which shows that NULL passes "<> 1".
    t.SetFilter(u"fFLG <> 1"_s);
    t.SetFiltered(true);
    // Clearing the flag of every row while walking: each post moves on by itself.
    int posts = 0;
    t.First();
    // There is no Next() in the loop, because a post takes the row out of the filter and moves the
    // cursor on; calling it as well would skip rows. The limit of 10 keeps a cursor that fails to
    // move from looping forever.
    while (!t.Eof() && posts < 10) {
        t.Edit();
        t.FieldByName(u"fFLG"_s).SetAsInteger(1);
        t.Post();
        ++posts;
        if (t.IsEmpty()) break;
    }
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(t.RecordCount(), 0);
}

// Prior after a post seeks from the posted row's key; rows holding NULL in a key field sort
// first and must still come in order.
TEST_F(DbTest, BackwardWalkThatPostsEachRowVisitsEveryRowInReverseOrder) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    // Takes QVariants so that an empty one can be passed to store NULL in a key field, which add()
    // cannot do with its int parameters.
    auto addNull = [&](const QString& mis, const QVariant& kou, const QVariant& gyo) {
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(mis);
        t.FieldByName(u"fKouNo"_s).SetValue(kou);
        t.FieldByName(u"fGyoNo"_s).SetValue(gyo);
        t.Post();
    };
    for (int k : {0, 1, 2})
        for (int g : {1, 2, 3, 5}) add(t, u"A"_s, k, g);
    add(t, u"B"_s, 1, 1);
    addNull(u"A"_s, 1, QVariant());  // before (A,1,1)
    addNull(u"A"_s, QVariant(), 4);  // before every row of A with an item number
    struct Case {
        QVariantList range;  // empty: the whole table
        bool nullGyo;        // the range holds a row without a row number
    };
    // With equal bounds, {A,2} holds no NULL row. {A,1} holds the one without a row number, and
    // {A} also the one without an item number.
    const Case cases[] = {{{}, true}, {{u"A"_s, 1}, true}, {{u"A"_s, 2}, false}, {{u"A"_s}, true}};
    for (const Case& c : cases) {
        if (c.range.isEmpty())
            t.CancelRange();
        else
            t.SetRange(c.range, c.range);
        // The forward walk supplies the expected order, so the test states that both directions
        // agree rather than listing the rows a second time.
        QStringList forward = keys(t);
        std::reverse(forward.begin(), forward.end());
        QStringList backward;
        // Reaching the first row does not set Bof() yet; one more Prior() from there does. So the
        // first row is visited too, and an empty view ends the loop at once.
        for (t.Last(); !t.Bof() && !t.IsEmpty(); t.Prior()) {
            backward << t.FieldByName(u"fKouNo"_s).AsString() + u'/' +
                            t.FieldByName(u"fGyoNo"_s).AsString();
            // The edit changes no key field, so the row stays where it is, but the post makes the
            // following Prior() find its way from the key just written.
            t.Edit();
            t.FieldByName(u"fMei"_s).SetAsString(u"x"_s);
            t.Post();
        }
        EXPECT_EQ(backward.join(u' ').toStdString(), forward.join(u' ').toStdString())
            << c.range.value(0).toString().toStdString() << " " << c.range.value(1).toInt();
        EXPECT_EQ(forward.contains(u"1/"_s), c.nullGyo);
    }
    // Moving rows up by three from the last one down, as a paste makes room: each post lands
    // the row above the next one to move.
    t.SetRange({u"A"_s, 2}, {u"A"_s, 2});
    // Item 2 has rows 1, 2, 3 and 5. From the end, 5 becomes 8, 3 becomes 6 and 2 becomes 5, and
    // the loop stops at 1. Going upwards instead, 2 + 3 would collide with the 5 still stored.
    for (t.Last(); !t.Bof() && !t.IsEmpty(); t.Prior()) {
        const int gyo = t.FieldByName(u"fGyoNo"_s).AsInteger();
        if (gyo < 2) break;
        t.Edit();
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(gyo + 3);
        t.Post();
    }
    EXPECT_EQ(keys(t), (QStringList{u"2/1"_s, u"2/5"_s, u"2/6"_s, u"2/8"_s}));
}

// A forward walk that posts every row goes on from the row it posted; what another cursor
// changes ahead of the walk meanwhile is seen, and a row it deleted is not visited.
TEST_F(DbTest, ForwardWalkThatPostsEachRowSeesAnotherCursorsChangesAhead) {
    Table t(*db, u"M9MEISAI.DB"_s), other(*db, u"M9MEISAI.DB"_s);
    t.Open();
    for (int g = 1; g <= 8; ++g) add(t, u"A"_s, 1, g, u"a"_s, g);
    add(t, u"A"_s, 2, 1, u"a"_s);
    other.Open();
    // Setting the range already places the cursor on its first row, so the loop below starts
    // without First(). The row of item 2 lies outside and must keep its values.
    t.SetRange({u"A"_s, 1}, {u"A"_s, 1});
    QStringList seen;
    for (; !t.Eof(); t.Next()) {
        const int gyo = t.FieldByName(u"fGyoNo"_s).AsInteger();
        // Notes the name before the row is overwritten, so the list shows what the walk met on
        // arrival.
        seen << QString::number(gyo) + t.FieldByName(u"fMei"_s).AsString();
        t.Edit();
        t.FieldByName(u"fMei"_s).SetAsString(u"w"_s);
        t.FieldByName(u"fGen"_s).SetAsFloat(gyo * 10);
        t.Post();
        // Rows 5 and 6 are changed while the walk stands on row 3, a little ahead of it. Rows
        // fetched in advance and not renewed would show up as "5a" or a visit to row 6.
        if (gyo == 3) {
            ASSERT_TRUE(other.FindKey({u"A"_s, 1, 5}));
            other.Edit();
            other.FieldByName(u"fMei"_s).SetAsString(u"o"_s);
            other.Post();
            ASSERT_TRUE(other.FindKey({u"A"_s, 1, 6}));
            other.Delete();
        }
    }
    EXPECT_EQ(seen.join(u' '), u"1a 2a 3a 4a 5o 7a 8a"_s);
    t.CancelRange();
    EXPECT_EQ(walk(t, u"fMei"_s).join(u' '), u"w w w w w w w a"_s);
    // The costs are ten times the row number for the rows visited; 60 is absent because row 6 was
    // deleted, and the final 0 belongs to item 2.
    EXPECT_EQ(walk(t, u"fGen"_s).join(u' '), u"10 20 30 40 50 70 80 0"_s);
}

// Switching the index changes the neighbours of the current row but not the row itself.
TEST_F(DbTest, IndexSwitchStaysOnTheRow) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    add(t, u"A"_s, 1, 1, u"c"_s);
    add(t, u"A"_s, 1, 2, u"a"_s);
    add(t, u"A"_s, 1, 3, u"b"_s);
    t.FindKey({u"A"_s, 1, 3});
    // By name the order is a, b, c, that is rows 2, 3, 1. The cursor stays on row 3, name b, so
    // Next() gives c and two steps back give a.
    t.SetIndexName(u"MeiIX5"_s);
    EXPECT_EQ(t.FieldByName(u"fMei"_s).AsString(), u"b"_s);
    t.Next();
    EXPECT_EQ(t.FieldByName(u"fMei"_s).AsString(), u"c"_s);
    t.Prior();
    t.Prior();
    EXPECT_EQ(t.FieldByName(u"fMei"_s).AsString(), u"a"_s);
    EXPECT_THROW(t.SetIndexName(u"nope"_s), AppError);
}

// One transaction covers every file of the database that is written while it lasts, so both tables
// must change together or not at all.
TEST_F(DbTest, TransactionCommitsOrRollsBackEveryTouchedFile) {
    TableDef other = linesDef();
    other.name = u"M9WMEI"_s;
    other.fileName = u"M9WMEI.DB"_s;
    db->CreateTable(other);
    Table a(*db, u"M9MEISAI.DB"_s), b(*db, u"M9WMEI.DB"_s);
    a.Open();
    b.Open();
    {
        Transaction tx(*db);
        add(a, u"A"_s, 1, 1);
        add(b, u"A"_s, 1, 1);
    }  // no Commit: rolled back
    // The cursors were last moved by the adds that have since been undone, so they are read anew
    // before the counts.
    a.Refresh();
    b.Refresh();
    EXPECT_EQ(a.RecordCount(), 0);
    EXPECT_EQ(b.RecordCount(), 0);
    {
        Transaction tx(*db);
        add(a, u"A"_s, 1, 1);
        add(b, u"A"_s, 1, 1);
        // After Commit() the destructor at the end of the block has nothing left to undo, and the
        // rows stay.
        tx.Commit();
    }
    EXPECT_EQ(a.RecordCount(), 1);
    EXPECT_EQ(b.RecordCount(), 1);
}

// DisableControls() is counted, and a series of changes made meanwhile reaches the controls as one
// signal at the end.
TEST_F(DbTest, DataSourceIsSilentWhileControlsAreDisabled) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    DataSource ds(&t);
    int sets = 0, states = 0;
    QObject::connect(&ds, &DataSource::dataSetChanged, [&] { ++sets; });
    QObject::connect(&ds, &DataSource::stateChanged, [&] { ++states; });
    t.DisableControls();
    t.DisableControls();
    add(t, u"A"_s, 1, 1);
    // The second call to EnableControls() is the one that counts. After the first, one disable is
    // still in force and nothing may be emitted.
    t.EnableControls();
    EXPECT_EQ(sets + states, 0);
    t.EnableControls();
    EXPECT_EQ(sets, 1);
    // The append and post went through Insert and back to Browse while signals were held, so no
    // change of state is left to report. Edit() afterwards reports one.
    EXPECT_EQ(states, 0);
    t.Edit();
    EXPECT_EQ(states, 1);
}

// Takes one table file through its life: refused while in use, emptied in two ways, replaced,
// reindexed and dropped.
TEST_F(DbTest, CreateTableReplacesAndEmptyTableEmpties) {
    {
        Table t(*db, u"M9MEISAI.DB"_s);
        t.Open();
        add(t, u"A"_s, 1, 1);
        EXPECT_THROW(db->CreateTable(linesDef()), AppError);  // open: busy
        // A cursor may empty its own table while it is open; Database::EmptyTable() below is
        // called after that cursor is gone.
        t.EmptyTable();
        EXPECT_EQ(t.RecordCount(), 0);
        add(t, u"A"_s, 1, 1);
    }
    db->EmptyTable(u"M9MEISAI.DB"_s);
    TableDef d = linesDef();
    d.fileName = u"m9meisai.db"_s;  // another case of the same file
    db->CreateTable(d);
    EXPECT_TRUE(db->TableExists(u"M9MEISAI.DB"_s));
    // The count would be 2 if the create had added a file beside the old one instead of replacing
    // it, on a system where case tells files apart.
    EXPECT_EQ(QDir(dir.path()).entryList({u"*.db"_s, u"*.DB"_s}, QDir::Files).size(), 1);
    db->RebuildIndexes(u"M9MEISAI.DB"_s);
    db->DropTable(u"M9MEISAI.DB"_s);
    EXPECT_FALSE(db->TableExists(u"M9MEISAI.DB"_s));
    Table gone(*db, u"M9MEISAI.DB"_s);
    EXPECT_THROW(gone.Open(), AppError);
}

// Names are asked for again and again, by literals and by texts whose characters change
// under the same address; each answer is the field of that name in that table, and a field
// a table lacked is found once the table has it.
TEST_F(DbTest, FieldsByNameAreThoseOfTheirTableAndName) {
    TableDef other;
    // No file name is given. The table is opened as M9OTHER.DB below, so the name with that ending
    // is used in its place.
    other.name = u"M9OTHER"_s;
    other.fields = {{u"fKin"_s, FieldType::Money}, {u"fMSu"_s, FieldType::Alpha, 11},
                    {u"fGen"_s, FieldType::Number}};
    db->CreateTable(other);
    Table lines(*db, u"M9MEISAI.DB"_s), second(*db, u"M9OTHER.DB"_s);
    lines.Open();
    second.Open();
    char16_t chars[] = u"fMSu";
    // fromRawData() does not copy: the string reads the array directly, so overwriting chars
    // changes the name while its address and length stay the same. The fixed length means that
    // each name in the list has four characters.
    const QString borrowed = QString::fromRawData(reinterpret_cast<const QChar*>(chars), 4);
    // The two tables share names at different positions, so an answer meant for the other table
    // shows by its index. "fOK_" must not be taken for fOK, and "FMSU" shows that case is ignored.
    const struct {
        const char16_t* text;  // what the borrowed name reads
        Table* table;
        const char* field;  // expected field; nullptr: none
        int index;
    } cases[] = {
        {u"fMSu", &lines, "fMSu", 6}, {u"fMSu", &second, "fMSu", 1},
        {u"fKin", &lines, "fKin", 7}, {u"fKin", &second, "fKin", 0},
        {u"fGen", &lines, "fGen", 8}, {u"fGen", &second, "fGen", 2},
        {u"fOK_", &lines, nullptr, 0}, {u"FMSU", &lines, "fMSu", 6},
        {u"fFLG", &lines, "fFLG", 9}, {u"fFLG", &second, nullptr, 0},
    };
    // Later rounds ask for names again after the same buffer has held others, which catches an
    // answer remembered by address instead of by text.
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : cases) {
            std::copy_n(c.text, 4, chars);
            SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
            const Field* f = c.table->FindField(borrowed);
            if (!c.field) {
                EXPECT_EQ(f, nullptr);
                continue;
            }
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->FieldName(), QString::fromLatin1(c.field));
            EXPECT_EQ(f->Index(), c.index);
            EXPECT_EQ(&f->DataSet(), c.table);
        }
    }

    EXPECT_EQ(second.FindField(u"fNew"_s), nullptr);
    // The table has to be closed first, since CreateTable() refuses a file that is open. The miss
    // just recorded for fNew must not outlast the new definition.
    second.Close();
    other.fields.push_back({u"fNew"_s, FieldType::Short});
    db->CreateTable(other);
    second.Open();
    const Field* added = second.FindField(u"fNew"_s);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Index(), 3);
}

}  // namespace

namespace {

// The model reads rows the cursor is not on, through the same text handlers, and must leave the
// cursor where it was. Writing a cell is different: it moves the cursor and starts an edit.
TEST_F(DbTest, ModelShowsRowsThroughDisplayHandlersWithoutMovingTheCursor) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    for (int g : {1, 2, 3}) add(t, u"A"_s, 1, g, u"n"_s + QString::number(g));
    add(t, u"B"_s, 1, 1, u"other"_s);
    t.FieldByName(u"fMei"_s).OnGetText = [](Field& f, QString& text, bool) {
        text = u"["_s + f.AsString() + u"]"_s;
    };
    TableModel m(t);
    // The closing true makes the name column read-only, as the flags check shows; the row number
    // column is left editable for setData() below.
    m.SetColumns({{u"fGyoNo"_s, u"行"_s}, {u"fMei"_s, u"名称"_s, 120, true}});
    t.SetRange({u"A"_s}, {u"A"_s});
    t.FindKey({u"A"_s, 1, 2});
    EXPECT_EQ(m.rowCount(), 3);
    // The cursor is on the second row while the third is read, and the handler still receives the
    // value of the row asked for.
    EXPECT_EQ(m.data(m.index(2, 1)).toString(), u"[n3]"_s);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), u"名称"_s);
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(m.CurrentRow(), 1);
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 2);
    // Writes to the first row, so the cursor goes there and the table enters Edit. Row 1 becomes
    // 7, and after the post it sorts behind 2 and 3, at model row 2.
    EXPECT_TRUE(m.setData(m.index(0, 0), u"7"_s));
    EXPECT_EQ(t.State(), DataSetState::Edit);
    t.Post();
    EXPECT_EQ(m.data(m.index(2, 0)).toString(), u"7"_s);
}

}  // namespace

// Rows of one item renumbered from a row on, under the unique primary key: every row moves
// as one block, the rows outside the range stay, a second cursor reads the new numbers, and
// a block that would leave the field's range changes nothing.
TEST_F(DbTest, AddToRangeMovesAKeyBlockWithoutCollidingOrTouchingOtherRows) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    // fMei keeps the original row number as text, so after a move it shows which row received
    // which new number.
    for (int g = 1; g <= 6; ++g) add(t, u"A"_s, 5, g, QString::number(g));
    add(t, u"A"_s, 6, 1, u"x"_s);
    add(t, u"B"_s, 5, 3, u"y"_s);
    Table other(*db, u"M9MEISAI.DB"_s);
    other.Open();
    // This cursor keeps its range on the whole of item 5 during the test, so it reads the result
    // independently of the cursor that moves the rows.
    other.SetRange({u"A"_s, 5}, {u"A"_s, 5});
    ASSERT_EQ(walk(other, u"fGyoNo"_s).size(), 6);

    int posts = 0;
    t.BeforePost = [&](Table&) { ++posts; };
    struct Case {
        int from;
        int delta;
        int moved;
        const char* rows;  // fGyoNo of item A/5 in order, then fMei
        const char* names;
    };
    // The cases build on one another: 1 to 6 becomes 1,2,4,5,6,7, then the block from 4 moves to 6
    // and back again. The names stay in order throughout because a block keeps its inner order.
    const Case cases[] = {
        {3, 1, 4, "1,2,4,5,6,7", "1,2,3,4,5,6"},   // the gap for a line inserted at 3
        {4, 2, 4, "1,2,6,7,8,9", "1,2,3,4,5,6"},   // a block of two
        {6, -2, 4, "1,2,4,5,6,7", "1,2,3,4,5,6"},  // and back up, against the order
        {50, 1, 0, "1,2,4,5,6,7", "1,2,3,4,5,6"},  // an empty range moves nothing
    };
    for (const Case& c : cases) {
        // 32767 is the largest value of a Short field, so the range runs from the given row to the
        // end of the item.
        t.SetRange({u"A"_s, 5, c.from}, {u"A"_s, 5, 32767});
        EXPECT_EQ(t.AddToRange(u"fGyoNo"_s, c.delta), c.moved) << c.from << "/" << c.delta;
        EXPECT_TRUE(t.Eof());
        EXPECT_EQ(walk(other, u"fGyoNo"_s).join(u','), QString::fromLatin1(c.rows)) << c.from;
        EXPECT_EQ(walk(other, u"fMei"_s).join(u','), QString::fromLatin1(c.names)) << c.from;
    }
    // AddToRange() does not go through Post() row by row, so BeforePost does not run. Code that
    // relies on that handler has to allow for this.
    EXPECT_EQ(posts, 0);
    t.CancelRange();
    EXPECT_EQ(keys(t).size(), 8);
    EXPECT_TRUE(t.FindKey({u"A"_s, 6, 1}));
    EXPECT_TRUE(t.FindKey({u"B"_s, 5, 3}));

    // Past the 16-bit row number: refused, and nothing moved.
    t.SetRange({u"A"_s, 5, 1}, {u"A"_s, 5, 32767});
    // The range holds 1,2,4,5,6,7. The last would become 32768, one past the limit, while the
    // first would still fit at 32762. The whole move must be refused, not just the rows that fail.
    EXPECT_THROW(t.AddToRange(u"fGyoNo"_s, 32761), AppError);
    EXPECT_EQ(walk(other, u"fGyoNo"_s).join(u','), u"1,2,4,5,6,7"_s);
    EXPECT_THROW(t.AddToRange(u"fMei"_s, 1), AppError);  // no whole-number field
}

// DeleteRange() works in two ways: without a filter the range goes without delete events, with a
// filter the rows are deleted singly and the events run.
TEST(TableDeleteRange, DeletesTheRangeOnlyAndLeavesTheCursorWithoutARow) {
    QTemporaryDir dir;
    Database db(u"T"_s, dir.path());
    TableDef def;
    def.name = u"R"_s;
    def.fileName = u"R.DB"_s;
    def.fields = {{u"fMisNo"_s, FieldType::Alpha, 12}, {u"fGyoNo"_s, FieldType::LongInt}};
    def.primaryKey = {u"fMisNo"_s, u"fGyoNo"_s};
    db.CreateTable(def);
    Table t(db, u"R.DB"_s);
    t.Open();
    for (const char* key : {"A", "B", "C"})
        for (int i = 1; i <= 3; ++i) {
            t.Append();
            t.FieldByName(u"fMisNo"_s).SetAsString(QString::fromLatin1(key));
            t.FieldByName(u"fGyoNo"_s).SetAsInteger(i);
            t.Post();
        }
    int deletes = 0;
    t.BeforeDelete = [&](Table&) { ++deletes; };
    t.SetRange({u"B"_s}, {u"B"_s});
    EXPECT_EQ(t.DeleteRange(), 3);
    // No row follows into view after the delete, since the range is now empty, and the cursor
    // reports its end.
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(deletes, 0);
    t.CancelRange();
    EXPECT_EQ(t.RecordCount(), 6);
    // Rows numbered 2 remain under A and C, so two are deleted, four of the six are left and the
    // handler has run twice.
    t.SetFilter(u"fGyoNo = 2"_s);
    t.SetFiltered(true);
    EXPECT_EQ(t.DeleteRange(), 2);  // row by row, with the events
    EXPECT_EQ(deletes, 2);
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 4);
}

namespace {

// A small table in its own folder, for tests that need no fixture. dir comes before db because db
// is built from its path and has to be destroyed first.
struct TwoFieldTable {
    QTemporaryDir dir;
    Database db{u"T"_s, dir.path()};
    TwoFieldTable() {
        TableDef def;
        def.name = u"T"_s;
        def.fileName = u"T.DB"_s;
        def.fields = {{u"fKey"_s, FieldType::Short}, {u"fName"_s, FieldType::Alpha, 20}};
        def.primaryKey = {u"fKey"_s};
        db.CreateTable(def);
    }
    // fKey is the whole primary key, so a key can be used once. The table passed in decides which
    // cursor does the writing.
    void add(Table& t, int key, const QString& name) {
        t.Append();
        t.FieldByName(u"fKey"_s).SetAsInteger(key);
        t.FieldByName(u"fName"_s).SetAsString(name);
        t.Post();
    }
    // Counts through a new cursor, so a range, filter or unfinished edit on the cursors under test
    // does not affect the number.
    int count() {
        Table c(db, u"T.DB"_s);
        c.Open();
        return c.RecordCount();
    }
};

}  // namespace

// An edit whose row was deleted meanwhile must fail on Post(), not bring the row back. The edit
// stays open, and the count of 1 is the other row.
TEST(TableSharing, PostingAnEditOfARowAnotherCursorDeletedFails) {
    TwoFieldTable f;
    Table a(f.db, u"T.DB"_s), b(f.db, u"T.DB"_s);
    a.Open();
    b.Open();
    f.add(a, 1, u"one"_s);
    f.add(a, 2, u"two"_s);
    ASSERT_TRUE(a.FindKey({1}));
    a.Edit();
    ASSERT_TRUE(b.FindKey({1}));
    b.Delete();
    a.FieldByName(u"fName"_s).SetAsString(u"changed"_s);
    EXPECT_THROW(a.Post(), AppError);
    EXPECT_EQ(a.State(), DataSetState::Edit);
    EXPECT_EQ(f.count(), 1);
}

// A field given the value it already holds: the post stores and refuses as it does for any
// value, on a file only this program writes as on a shared one.
TEST(TableSharing, APostOfValuesTheRowAlreadyHoldsStoresAndRefusesAsAnyPost) {
    // What the second cursor does to the row between the first cursor's Edit() and its Post().
    enum Between { Nothing, OtherCursorDeletes, OtherCursorChanges };
    struct Case {
        const char* name;
        Between between;
        QStringList names;  // set one after another, each followed by a post
        QString stored;     // fName afterwards; empty: the post is refused
        bool refusedAsChanged = false;
    } const cases[] = {
        {"the same name", Nothing, {u"one"_s}, u"one"_s},
        {"same, new, same, new again", Nothing, {u"one"_s, u"uno"_s, u"uno"_s, u"one"_s}, u"one"_s},
        {"the same name after another cursor deleted the row", OtherCursorDeletes, {u"one"_s}, {}},
        {"the same name after another cursor changed it", OtherCursorChanges, {u"one"_s},
         u"one"_s, true},
    };
    // Each case runs twice because the two kinds of file differ in one point: a shared file
    // refuses an edit whose row was changed meanwhile, a scratch file accepts it.
    for (const bool scratch : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scratch ? " (own file)" : " (shared file)"));
            TwoFieldTable f;
            // Set before the tables are opened, so that both cursors work under the same setting.
            f.db.SetScratch(scratch);
            Table a(f.db, u"T.DB"_s), b(f.db, u"T.DB"_s);
            a.Open();
            b.Open();
            f.add(a, 1, u"one"_s);
            f.add(a, 2, u"two"_s);
            ASSERT_TRUE(a.FindKey({1}));
            for (qsizetype i = 0; i < c.names.size(); ++i) {
                a.Edit();
                // Interferes in the first round only, and after Edit(), so the first cursor holds
                // values that are out of date by the time it posts.
                if (i == 0 && c.between != Nothing) {
                    ASSERT_TRUE(b.FindKey({1}));
                    if (c.between == OtherCursorDeletes) {
                        b.Delete();
                    } else {
                        b.Edit();
                        b.FieldByName(u"fName"_s).SetAsString(u"changed"_s);
                        b.Post();
                    }
                }
                // Writes the key the row already has. The row's own key must not count as a
                // duplicate.
                a.FieldByName(u"fKey"_s).SetAsInteger(1);
                a.FieldByName(u"fName"_s).SetAsString(c.names[i]);
                if (c.stored.isEmpty()) {
                    EXPECT_THROW(a.Post(), AppError);
                    EXPECT_EQ(a.State(), DataSetState::Edit);
                    EXPECT_EQ(f.count(), 1);
                    continue;
                }
                // A shared file refuses the stale edit; a file of our own takes it.
                if (c.refusedAsChanged && !scratch) {
                    // Has its own exception type, apart from the deleted row above. After Cancel()
                    // the other cursor's "changed" must still be stored.
                    EXPECT_THROW(a.Post(), RowChanged);
                    a.Cancel();
                    ASSERT_TRUE(b.FindKey({1}));
                    EXPECT_EQ(b.FieldByName(u"fName"_s).AsString(), u"changed"_s);
                    continue;
                }
                // On a scratch file the value equals what this cursor read but not what is stored
                // now. The post must write "one" over "changed", so it cannot be skipped as having
                // nothing to do.
                a.Post();
            }
            if (c.stored.isEmpty() || (c.refusedAsChanged && !scratch)) continue;
            // Reads through a new cursor, so the check concerns the file and not the buffer of the
            // cursor that posted.
            Table fresh(f.db, u"T.DB"_s);
            fresh.Open();
            ASSERT_TRUE(fresh.FindKey({1}));
            EXPECT_EQ(fresh.FieldByName(u"fName"_s).AsString(), c.stored);
            EXPECT_EQ(a.FieldByName(u"fName"_s).AsString(), c.stored);
            ASSERT_TRUE(fresh.FindKey({2}));
            EXPECT_EQ(fresh.FieldByName(u"fName"_s).AsString(), u"two"_s);
        }
    }
}

// What a BeforeDelete handler began must hear of a delete that failed, and only of that.
TEST(TableSharing, AFailedDeleteTellsItsErrorEventAndASuccessfulOneDoesNot) {
    TwoFieldTable f;
    Table a(f.db, u"T.DB"_s), b(f.db, u"T.DB"_s);
    a.Open();
    b.Open();
    f.add(a, 1, u"one"_s);
    f.add(a, 2, u"two"_s);
    int begun = 0, failed = 0, done = 0;
    a.BeforeDelete = [&](Table&) { ++begun; };
    a.OnDeleteError = [&](Table&) { ++failed; };
    a.AfterDelete = [&](Table&) { ++done; };
    ASSERT_TRUE(a.FindKey({1}));
    // Puts both cursors on row 1 before it goes, so that a still stands on a row that no longer
    // exists.
    ASSERT_TRUE(b.FindKey({1}));
    b.Delete();
    EXPECT_THROW(a.Delete(), AppError);
    // BeforeDelete has already run when the delete fails. OnDeleteError is then called in place of
    // AfterDelete, and the exception still reaches the caller.
    EXPECT_EQ(std::tuple(begun, failed, done), std::tuple(1, 1, 0));
    ASSERT_TRUE(a.FindKey({2}));
    a.Delete();
    // Only begun and done go up. A handler pair that opens something in BeforeDelete can therefore
    // close it in exactly one of the other two.
    EXPECT_EQ(std::tuple(begun, failed, done), std::tuple(2, 1, 1));
    EXPECT_EQ(f.count(), 0);
}

// Nested transactions stand or fall together: once an inner one has ended without Commit(), the
// outer one can no longer succeed, even if the error itself was caught.
TEST(TableTransactions, AnInnerRollbackFailsTheOuterCommitAndKeepsNothing) {
    TwoFieldTable f;
    Table t(f.db, u"T.DB"_s);
    t.Open();
    bool outerFailed = false;
    try {
        Transaction outer(f.db);
        f.add(t, 1, u"outer-before"_s);
        try {
            Transaction inner(f.db);
            f.add(t, 2, u"inner"_s);
            // Leaving the block by the exception destroys inner without a commit. The catch below
            // hides the error from the outer code, which carries on as if nothing had happened.
            throw AppError(u"inner failed"_s);
        } catch (const AppError&) {
        }
        f.add(t, 3, u"outer-after"_s);
        // This call has to throw. The rows written before, inside and after the inner transaction
        // are all gone, so the count is 0.
        outer.Commit();
    } catch (const AppError&) {
        outerFailed = true;
    }
    EXPECT_TRUE(outerFailed);
    EXPECT_EQ(f.count(), 0);
    // The database is usable afterwards.
    {
        // The failure must not stick to the database: a new transaction starts clean and its
        // commit holds.
        Transaction tx(f.db);
        f.add(t, 4, u"later"_s);
        tx.Commit();
    }
    EXPECT_EQ(f.count(), 1);
}

// Empty bounds name no column and so exclude nothing. Posting and refreshing under such a range
// have to work as they do without one.
TEST(TableRanges, ARangeOnNoFieldsHoldsEveryRow) {
    TwoFieldTable f;
    Table t(f.db, u"T.DB"_s);
    t.Open();
    f.add(t, 1, u"one"_s);
    t.SetRange({}, {});
    EXPECT_NO_THROW(f.add(t, 2, u"two"_s));
    EXPECT_NO_THROW(t.Refresh());
    EXPECT_EQ(t.RecordCount(), 2);
}

namespace {

// The rows a model shows, by their fGyoNo; the row being inserted shows its buffer.
QStringList shownRows(const TableModel& m) {
    // Reads column 0, so the caller must have put fGyoNo there. Going through the model leaves the
    // cursor where it is.
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r, 0)).toString();
    return out;
}

// A new row is shown at the place where it was begun and takes its sorted place only when posted.
// Insert() puts it before the current row, Append() at the end.
TEST_F(DbTest, ModelShowsARowBeingInsertedOrAppendedUntilItIsPostedOrCancelled) {
    struct Case {
        bool append;
        bool post;
        int gyo;  // of the new row
        QStringList whileNew, after;
        int currentWhileNew, currentAfter;
    };
    // The cursor starts on row 2, model row 1. Inserted there, 5 shows at 1 and after the post
    // sorts to 3; appended, 0 shows at 3 and sorts to 0. A cancel brings the cursor back to model
    // row 1 in both cases.
    const Case cases[] = {
        {false, true, 5, {u"1"_s, u"5"_s, u"2"_s, u"3"_s}, {u"1"_s, u"2"_s, u"3"_s, u"5"_s}, 1, 3},
        {true, true, 0, {u"1"_s, u"2"_s, u"3"_s, u"0"_s}, {u"0"_s, u"1"_s, u"2"_s, u"3"_s}, 3, 0},
        {false, false, 5, {u"1"_s, u"5"_s, u"2"_s, u"3"_s}, {u"1"_s, u"2"_s, u"3"_s}, 1, 1},
        {true, false, 5, {u"1"_s, u"2"_s, u"3"_s, u"5"_s}, {u"1"_s, u"2"_s, u"3"_s}, 3, 1},
    };
    for (const Case& c : cases) {
        Table t(*db, u"M9MEISAI.DB"_s);
        t.Open();
        // All cases share the fixture's file, so what the previous one posted is removed first.
        t.EmptyTable();
        for (int g : {1, 2, 3}) add(t, u"A"_s, 1, g);
        TableModel m(t);
        m.SetColumns({{u"fGyoNo"_s, u"行"_s}, {u"fMei"_s, u"名称"_s}});
        int inserted = 0, removed = 0;
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
        ASSERT_TRUE(t.FindKey({u"A"_s, 1, 2}));
        ASSERT_EQ(m.rowCount(), 3);
        c.append ? t.Append() : t.Insert();
        const std::string what =
            std::string(c.append ? "append" : "insert") + (c.post ? " post" : " cancel");
        EXPECT_EQ(inserted, 1) << what;
        // InsertRow() gives the model row of the unposted record, and -1 once there is none.
        EXPECT_EQ(m.InsertRow(), c.currentWhileNew) << what;
        EXPECT_EQ(m.CurrentRow(), c.currentWhileNew) << what;
        EXPECT_TRUE(m.data(m.index(c.currentWhileNew, 1)).toString().isEmpty()) << what;
        // The cell editor types into the new row.
        EXPECT_TRUE(m.setData(m.index(c.currentWhileNew, 1), u"新"_s)) << what;
        t.FieldByName(u"fMisNo"_s).SetAsString(u"A"_s);
        t.FieldByName(u"fKouNo"_s).SetAsInteger(1);
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(c.gyo);
        EXPECT_EQ(t.State(), DataSetState::Insert) << what;
        EXPECT_EQ(m.data(m.index(c.currentWhileNew, 1)).toString(), u"新"_s) << what;
        EXPECT_EQ(m.Value(c.currentWhileNew, u"fGyoNo"_s).toInt(), c.gyo) << what;
        EXPECT_EQ(shownRows(m), c.whileNew) << what;
        c.post ? t.Post() : t.Cancel();
        EXPECT_EQ(m.InsertRow(), -1) << what;
        EXPECT_EQ(shownRows(m), c.after) << what;
        EXPECT_EQ(m.CurrentRow(), c.currentAfter) << what;
        // The temporary row is taken out exactly once, on a post as on a cancel, so views see one
        // insertion matched by one removal.
        EXPECT_EQ(removed, 1) << what;
    }
}

// Begins a row where the view has none, and checks that moving to another row in the model posts
// an unfinished one.
TEST_F(DbTest, ModelShowsTheFirstRowOfAnEmptyTableAndLeavingItPostsIt) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    add(t, u"B"_s, 1, 1);
    // The one stored row lies outside the range, so the model starts with no rows although the
    // table is not empty.
    t.SetRange({u"A"_s}, {u"A"_s});
    TableModel m(t);
    m.SetColumns({{u"fGyoNo"_s, u"行"_s}});
    ASSERT_EQ(m.rowCount(), 0);
    t.Append();
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.CurrentRow(), 0);
    EXPECT_TRUE(m.GotoRow(0));  // already there: nothing is posted
    EXPECT_EQ(t.State(), DataSetState::Insert);
    t.FieldByName(u"fMisNo"_s).SetAsString(u"A"_s);
    t.FieldByName(u"fKouNo"_s).SetAsInteger(1);
    t.FieldByName(u"fGyoNo"_s).SetAsInteger(1);
    t.Post();
    t.Append();  // a second new row after the stored one
    // The new row's number is still NULL and shows as empty text behind the stored row.
    EXPECT_EQ(shownRows(m), (QStringList{u"1"_s, QString()}));
    t.FieldByName(u"fMisNo"_s).SetAsString(u"A"_s);
    t.FieldByName(u"fKouNo"_s).SetAsInteger(1);
    t.FieldByName(u"fGyoNo"_s).SetAsInteger(2);
    // The key must be filled in first, since the move posts the row. Row 2 is then stored and the
    // cursor stands on row 1 in Browse.
    EXPECT_TRUE(m.GotoRow(0));  // going to another row posts the new one
    EXPECT_EQ(t.State(), DataSetState::Browse);
    EXPECT_EQ(t.FieldByName(u"fGyoNo"_s).AsInteger(), 1);
    EXPECT_EQ(shownRows(m), (QStringList{u"1"_s, u"2"_s}));
}

}  // namespace

namespace {

// A table with a single-column key, used to check filters that bound it. Its ix3 sorts newer dates
// first and, within one date, lower codes first.
TableDef itemsDef() {
    TableDef d;
    d.name = u"M10HINMEI"_s;
    d.fileName = u"M10HINMEI.DB"_s;
    d.fields = {{u"fCD"_s, FieldType::LongInt, 0, true},
                {u"fFlg"_s, FieldType::Short},
                {u"fDate1"_s, FieldType::Date}};
    d.primaryKey = {u"fCD"_s};
    d.indexes = {ix(u"ix3"_s, {u"fDate1"_s, u"fCD"_s}, false, {u"fDate1"_s})};
    return d;
}

// A filter, the index to walk by and the codes expected in that order.
struct KeyFilterCase {
    const char16_t* filter;
    // Left empty, the walk follows the primary key, that is ascending codes.
    QString index;
    std::vector<int> codes;  // in the cursor's order
};

}  // namespace

// A filter bounding the primary key reads only that slice of the table, in any order, and
// says exactly what the filter says, also when it holds more than the bound.
TEST_F(DbTest, AKeyBoundingFilterShowsItsSliceInEveryOrder) {
    db->CreateTable(itemsDef());
    Table t(*db, u"M10HINMEI.DB"_s);
    t.Open();
    // 2999, 4000 and 4001 lie just outside the bounds 3001 to 3999 used below, so a bound that is
    // off by one shows up.
    for (int code : {2999, 3001, 3002, 3003, 3500, 3999, 4000, 4001}) {
        t.Append();
        t.FieldByName(u"fCD"_s).SetAsInteger(code);
        // Odd codes get flag 1. It gives one case a condition besides the key, which must be
        // applied on top of the bounds.
        t.FieldByName(u"fFlg"_s).SetAsInteger(code % 2);
        // Newer dates for higher codes, except 3002 which is the newest of all.
        t.FieldByName(u"fDate1"_s).SetAsDateTime(code == 3002 ? 50000 : 40000 + code);
        t.Post();
    }
    // Strict bounds must leave out 3001 and 3999 themselves. The case joined by "or" leaves a gap
    // in the middle, so it cannot be read as one slice and must still give both ends.
    const KeyFilterCase cases[] = {
        {u"fCD >= 3001 AND fCD <= 3999", {}, {3001, 3002, 3003, 3500, 3999}},
        {u"fCD >= 3001 AND fCD <= 3999", u"ix3"_s, {3002, 3999, 3500, 3003, 3001}},
        {u"fCD > 3001 and fCD < 3999", {}, {3002, 3003, 3500}},
        {u"fCD >= 3001 and fCD <= 3999 and fFlg = 1", {}, {3001, 3003, 3999}},
        {u"(fCD >= 3001) and (fCD <= 3999) and (fCD <> 3500)", {}, {3001, 3002, 3003, 3999}},
        {u"fCD = 4000", {}, {4000}},
        {u"fCD <= 3001 or fCD >= 4001", {}, {2999, 3001, 4001}},
        {u"fCD >= 5000", {}, {}},
    };
    t.SetFiltered(true);
    for (const KeyFilterCase& c : cases) {
        const QString f = QString::fromUtf16(c.filter);
        t.SetIndexName(c.index);
        t.SetFilter(f);
        std::vector<int> seen;
        for (t.First(); !t.Eof(); t.Next()) seen.push_back(t.FieldByName(u"fCD"_s).AsInteger());
        EXPECT_EQ(seen, c.codes) << f.toStdString() << " " << c.index.toStdString();
        EXPECT_EQ(t.RecordCount(), int(c.codes.size())) << f.toStdString();
        std::vector<int> back;
        // Codes are put in front as they are read from the end, so the list compares directly with
        // the forward one. When nothing matches, Last() leaves Bof() true and the loop body does
        // not run.
        for (t.Last(); !t.Bof(); t.Prior()) back.insert(back.begin(), t.FieldByName(u"fCD"_s).AsInteger());
        EXPECT_EQ(back, c.codes) << "backwards " << f.toStdString();
        t.SetIndexName({});
    }
    // Searches stay within the slice; a delete of the view deletes only the slice.
    t.SetFilter(u"fCD >= 3001 AND fCD <= 3999"_s);
    // 3600 is not stored; the next code in the slice is 3999. The search for 4000 fails although
    // that row exists, because the filter hides it.
    t.FindNearest({3600});
    EXPECT_EQ(t.FieldByName(u"fCD"_s).AsInteger(), 3999);
    EXPECT_FALSE(t.FindKey({4000}));
    EXPECT_TRUE(t.Locate(u"fCD"_s, {3500}));
    EXPECT_EQ(t.DeleteRange(), 5);
    t.SetFiltered(false);
    // Eight rows less the five of the slice leave 2999, 4000 and 4001.
    EXPECT_EQ(t.RecordCount(), 3);
}
