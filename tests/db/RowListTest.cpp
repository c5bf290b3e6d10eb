// A grid's row list is read again after every change notice; the cursor keeps the list it read
// while nothing can have changed it. Whatever changed in between (this cursor, another cursor,
// a rolled-back transaction, another program, the view itself), the list and the count are
// those a cursor opened afresh on the same view finds. A filtered walk that goes by the list
// visits the rows a fresh walk visits.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "db/Database.h"
#include "db/Table.h"
#include "support/ChildProcess.h"

using namespace qe;
using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

TableDef rowListDef() {
    TableDef d;
    d.name = u"M9MEISAI"_s;
    d.fileName = u"M9MEISAI.DB"_s;
    d.fields = {{u"fMisNo"_s, FieldType::Alpha, 12},
                {u"fKouNo"_s, FieldType::Short},
                {u"fGyoNo"_s, FieldType::Short},
                {u"fMei"_s, FieldType::Alpha, 20}};
    d.primaryKey = {u"fMisNo"_s, u"fKouNo"_s, u"fGyoNo"_s};
    IndexDef byName;
    byName.name = u"MeiIX5"_s;
    byName.fields = {u"fMisNo"_s, u"fMei"_s};
    d.indexes = {byName};
    return d;
}

void addLine(Table& t, const QString& mis, int kou, int gyo, const QString& mei) {
    t.Append();
    t.FieldByName(u"fMisNo"_s).SetAsString(mis);
    t.FieldByName(u"fKouNo"_s).SetAsInteger(kou);
    t.FieldByName(u"fGyoNo"_s).SetAsInteger(gyo);
    t.FieldByName(u"fMei"_s).SetAsString(mei);
    t.Post();
}

// Another program adds a line to item 1 of estimate A.
QE_CHILD(addline) {
    Database db(u"QEVOTBL8"_s, args.value(0));
    Table t(db, u"M9MEISAI.DB"_s);
    t.Open();
    addLine(t, u"A"_s, 1, 9, u"other"_s);
    std::printf("done\n");
    return 0;
}

std::vector<int64_t> rowIdsOf(const std::vector<Bookmark>& rows) {
    std::vector<int64_t> out;
    for (const Bookmark& b : rows) out.push_back(b.rowId);
    return out;
}

// The line table in a folder of its own, with two cursors open on it: the grid's and another.
struct TwoCursors {
    Database db;
    Table grid, other;
    explicit TwoCursors(const QString& folder)
        : db(u"QEVOINI8"_s, folder), grid(db, u"M9MEISAI.DB"_s), other(db, u"M9MEISAI.DB"_s) {
        db.CreateTable(rowListDef());
        grid.Open();
        other.Open();
    }
};

struct RowListCase {
    const char* name;
    // Runs between the grid's first read and its next one.
    std::function<void(Table& grid, Table& other, Database& db, const QString& dir)> change;
};

TEST(RowList, ARowListReadAgainIsWhatAFreshCursorFinds) {
    bool hideSecond = false;
    const std::vector<RowListCase> cases = {
        {"nothing", [](Table&, Table&, Database&, const QString&) {}},
        {"a line added by another cursor",
         [](Table&, Table& other, Database&, const QString&) {
             addLine(other, u"A"_s, 1, 4, u"d"_s);
         }},
        {"a line deleted by another cursor",
         [](Table&, Table& other, Database&, const QString&) {
             ASSERT_TRUE(other.FindKey({u"A"_s, 1, 2}));
             other.Delete();
         }},
        {"a line moved out of the range by another cursor",
         [](Table&, Table& other, Database&, const QString&) {
             ASSERT_TRUE(other.FindKey({u"A"_s, 1, 1}));
             other.Edit();
             other.FieldByName(u"fKouNo"_s).SetAsInteger(3);
             other.Post();
         }},
        {"the grid's own post moving a line",
         [](Table& grid, Table&, Database&, const QString&) {
             ASSERT_TRUE(grid.Locate(u"fGyoNo"_s, {1}));
             grid.Edit();
             grid.FieldByName(u"fGyoNo"_s).SetAsInteger(7);
             grid.Post();
         }},
        {"the range moved to another item",
         [](Table& grid, Table&, Database&, const QString&) {
             grid.SetRange({u"A"_s, 2}, {u"A"_s, 2});
         }},
        {"the range cancelled",
         [](Table& grid, Table&, Database&, const QString&) { grid.CancelRange(); }},
        {"another order",
         [](Table& grid, Table&, Database&, const QString&) {
             grid.SetIndexName(u"MeiIX5"_s);
             grid.SetRange({u"A"_s}, {u"A"_s});
         }},
        {"a line added and rolled back",
         [](Table& grid, Table& other, Database& db, const QString&) {
             Transaction tx(db);
             addLine(other, u"A"_s, 1, 5, u"e"_s);
             EXPECT_EQ(grid.RowBookmarks().size(), 4u);  // read while it stands
         }},
        {"a line added by another program",
         [](Table&, Table&, Database&, const QString& dir) {
             test::Child child(u"addline"_s, {dir});
             EXPECT_EQ(child.finish(), 0) << child.output().toStdString();
         }},
        {"a filter in code changing its answer",
         [&hideSecond](Table&, Table&, Database&, const QString&) { hideSecond = true; }},
    };
    for (const RowListCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        {
            TwoCursors files(dir.path());
            Database& db = files.db;
            Table &grid = files.grid, &other = files.other;
            for (int g = 1; g <= 3; ++g) addLine(other, u"A"_s, 1, g, QString(QChar(u'a' + 3 - g)));
            addLine(other, u"A"_s, 2, 1, u"x"_s);
            addLine(other, u"B"_s, 1, 1, u"y"_s);
            hideSecond = false;
            const bool filtered = std::string_view(c.name).starts_with("a filter");
            if (filtered) {
                grid.OnFilterRecord = [&hideSecond](Table& t) {
                    return !hideSecond || t.FieldByName(u"fGyoNo"_s).AsInteger() != 2;
                };
                grid.SetFiltered(true);
            }
            grid.SetRange({u"A"_s, 1}, {u"A"_s, 1});
            ASSERT_EQ(grid.RowBookmarks().size(), 3u);
            ASSERT_EQ(grid.RecordCount(), 3);

            c.change(grid, other, db, dir.path());

            Table fresh(db, u"M9MEISAI.DB"_s);
            fresh.SetIndexName(grid.IndexName());
            fresh.Open();
            if (grid.HasRange()) fresh.SetRange(grid.RangeStart(), grid.RangeEnd());
            fresh.OnFilterRecord = grid.OnFilterRecord;
            fresh.SetFiltered(grid.Filtered());
            const std::vector<int64_t> expected = rowIdsOf(fresh.RowBookmarks());
            // The count asked before the list is read again, and after.
            EXPECT_EQ(grid.RecordCount(), int(expected.size()));
            EXPECT_EQ(rowIdsOf(grid.RowBookmarks()), expected);
            EXPECT_EQ(grid.RecordCount(), int(expected.size()));
        }
        Database::ReleaseIdleFiles();
    }
}

TEST(RowList, AGridSharesTheTablesListAndKeepsWhatItReadAfterAChange) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        TwoCursors files(dir.path());
        for (int g = 1; g <= 3; ++g) addLine(files.other, u"A"_s, 1, g, u"a"_s);
        const auto held = files.grid.SharedRowBookmarks();
        ASSERT_EQ(held->size(), 3u);
        // Read again with nothing changed: the same list, not a copy of it.
        EXPECT_EQ(files.grid.SharedRowBookmarks(), held);
        EXPECT_EQ(rowIdsOf(files.grid.RowBookmarks()), rowIdsOf(*held));
        addLine(files.other, u"A"_s, 1, 4, u"a"_s);
        const auto after = files.grid.SharedRowBookmarks();
        EXPECT_NE(after, held);
        EXPECT_EQ(after->size(), 4u);
        EXPECT_EQ(held->size(), 3u);
        // A list under a filter in code is the caller's own.
        files.grid.OnFilterRecord = [](Table& t) { return t.FieldByName(u"fGyoNo"_s).AsInteger() != 2; };
        files.grid.SetFiltered(true);
        EXPECT_EQ(files.grid.SharedRowBookmarks()->size(), 3u);
        EXPECT_NE(files.grid.SharedRowBookmarks(), files.grid.SharedRowBookmarks());
    }
    Database::ReleaseIdleFiles();
}

// Another program adds two rows that the filter keeps, near either end of item 1.
QE_CHILD(addkeptline) {
    Database db(u"QEVOTBL8"_s, args.value(0));
    Table t(db, u"M9MEISAI.DB"_s);
    t.Open();
    addLine(t, u"A"_s, 1, 3, u"k"_s);
    addLine(t, u"A"_s, 1, 38, u"k"_s);
    std::printf("done\n");
    return 0;
}

struct WalkCase {
    const char* name;
    // Runs after the grid read its list and stood on its first (or last) row.
    std::function<void(Table& other, const QString& dir)> change;
};

std::vector<int> walk(Table& t, bool backward) {
    std::vector<int> out;
    if (backward) {
        for (t.Last(); !t.Bof(); t.Prior()) out.push_back(t.FieldByName(u"fGyoNo"_s).AsInteger());
    } else {
        for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(u"fGyoNo"_s).AsInteger());
    }
    return out;
}

TEST(RowList, AFilteredWalkAfterTheGridsListVisitsWhatAFreshWalkVisits) {
    const std::vector<WalkCase> cases = {
        {"nothing", [](Table&, const QString&) {}},
        {"kept rows added by another cursor",
         [](Table& other, const QString&) {
             addLine(other, u"A"_s, 1, 3, u"k"_s);
             addLine(other, u"A"_s, 1, 38, u"k"_s);
         }},
        {"the next kept rows deleted by another cursor",
         [](Table& other, const QString&) {
             for (int gyo : {8, 36}) {
                 ASSERT_TRUE(other.FindKey({u"A"_s, 1, gyo}));
                 other.Delete();
             }
         }},
        {"kept rows dropped by another cursor's edits",
         [](Table& other, const QString&) {
             for (int gyo : {12, 32}) {
                 ASSERT_TRUE(other.FindKey({u"A"_s, 1, gyo}));
                 other.Edit();
                 other.FieldByName(u"fMei"_s).SetAsString(u"n"_s);
                 other.Post();
             }
         }},
        {"kept rows added by another program",
         [](Table&, const QString& dir) {
             test::Child child(u"addkeptline"_s, {dir});
             EXPECT_EQ(child.finish(), 0) << child.output().toStdString();
         }},
    };
    for (const bool backward : {false, true}) {
        for (const WalkCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (backward ? " (backward)" : ""));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            {
                TwoCursors files(dir.path());
                Database& db = files.db;
                Table &grid = files.grid, &other = files.other;
                // Every fourth row is kept, so that a seek passes over rows the filter leaves out.
                for (int g = 1; g <= 40; ++g)
                    if (g != 3 && g != 38)
                        addLine(other, u"A"_s, 1, g, g % 4 == 0 ? u"k"_s : u"n"_s);
                addLine(other, u"A"_s, 2, 1, u"k"_s);
                grid.SetFilter(u"fMei = 'k'"_s);
                grid.SetFiltered(true);
                grid.SetRange({u"A"_s, 1}, {u"A"_s, 1});
                ASSERT_EQ(grid.RowBookmarks().size(), 10u);
                if (backward) {
                    grid.Last();
                    ASSERT_EQ(grid.FieldByName(u"fGyoNo"_s).AsInteger(), 40);
                } else {
                    ASSERT_EQ(grid.FieldByName(u"fGyoNo"_s).AsInteger(), 4);
                }
                std::vector<int> seen{grid.FieldByName(u"fGyoNo"_s).AsInteger()};

                c.change(other, dir.path());

                while (backward ? (grid.Prior(), !grid.Bof()) : (grid.Next(), !grid.Eof()))
                    seen.push_back(grid.FieldByName(u"fGyoNo"_s).AsInteger());

                Table fresh(db, u"M9MEISAI.DB"_s);
                fresh.Open();
                fresh.SetFilter(grid.Filter());
                fresh.SetFiltered(true);
                fresh.SetRange(grid.RangeStart(), grid.RangeEnd());
                // From the row the grid stood on before the change, on in its direction.
                std::vector<int> expected{seen.front()};
                for (int g : walk(fresh, backward))
                    if (backward ? g < seen.front() : g > seen.front()) expected.push_back(g);
                EXPECT_EQ(seen, expected);
                // Walked a second time, the grid agrees with the fresh cursor throughout.
                EXPECT_EQ(walk(grid, backward), walk(fresh, backward));
            }
            Database::ReleaseIdleFiles();
        }
    }
}

}  // namespace
