// A move of the grid's cursor posts the row it leaves first; a post whose handlers show other
// rows (a link line's post shows the linked item's lines) leaves the cursor among them, and
// nothing meant for the row asked for goes to another.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "db/Database.h"
#include "db/Table.h"
#include "db/TableModel.h"

using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

class ModelMove : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOINI8"_s, dir.path());
        TableDef d;
        d.name = u"L"_s;
        d.fileName = u"L.DB"_s;
        d.fields = {{u"fKou"_s, FieldType::LongInt},
                    {u"fGyo"_s, FieldType::LongInt},
                    {u"fMei"_s, FieldType::Alpha, 20}};
        d.primaryKey = {u"fKou"_s, u"fGyo"_s};
        db->CreateTable(d);
        Table t(*db, u"L.DB"_s);
        t.Open();
        for (const auto& [kou, gyo] : {std::pair{0, 1}, {0, 2}, {1, 1}}) {
            t.Append();
            t.FieldByName(u"fKou"_s).SetAsInteger(kou);
            t.FieldByName(u"fGyo"_s).SetAsInteger(gyo);
            t.FieldByName(u"fMei"_s).SetAsString(u"行%1-%2"_s.arg(kou).arg(gyo));
            t.Post();
        }
    }
    void TearDown() override {
        db.reset();
        Database::ReleaseIdleFiles();
    }
    QString name(int kou, int gyo) {
        Table t(*db, u"L.DB"_s);
        t.Open();
        return t.FindKey({kou, gyo}) ? t.FieldByName(u"fMei"_s).AsString() : u"<none>"_s;
    }

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

TEST_F(ModelMove, AMoveWhosePostShowsOtherRowsLeavesTheCursorAmongThem) {
    Table t(*db, u"L.DB"_s);
    t.Open();
    t.SetRange({0}, {0});
    // The post of item 0's first line shows item 1's lines, as a link line's post does.
    t.AfterPost = [](Table& posted) {
        if (posted.FieldByName(u"fKou"_s).AsInteger() != 0) return;
        posted.SetRange({1}, {1});
        posted.First();
    };
    TableModel m(t);
    m.SetColumns({{u"fGyo"_s, u"行"_s}, {u"fMei"_s, u"名称"_s}});
    ASSERT_EQ(m.rowCount(), 2);
    t.First();
    t.Edit();
    t.FieldByName(u"fMei"_s).SetAsString(u"名前"_s);
    EXPECT_FALSE(m.GotoRow(1));
    EXPECT_EQ(t.State(), DataSetState::Browse);
    EXPECT_EQ(name(0, 1), u"名前"_s);
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.CurrentRow(), 0);
    EXPECT_EQ(t.FieldByName(u"fKou"_s).AsInteger(), 1);

    // A text for the second row of item 0, typed while its first row was edited, goes nowhere
    // once the post showed item 1.
    t.SetRange({0}, {0});
    t.First();
    t.Edit();
    t.FieldByName(u"fMei"_s).SetAsString(u"もう一度"_s);
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_FALSE(m.setData(m.index(1, 1), u"二行目"_s));
    EXPECT_EQ(name(0, 2), u"行0-2"_s);
    EXPECT_EQ(name(1, 1), u"行1-1"_s);
}

}  // namespace
