// The one way to hold a table, and reads that fail instead of ending early while another
// connection locks the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <stdexcept>
#include <vector>

#include "db/Database.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "db/TableScope.h"
#include "platform/Msg.h"

using namespace qe;
using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

TableDef rowsDef() {
    TableDef d;
    d.name = u"M9MEISAI"_s;
    d.fileName = u"M9MEISAI.DB"_s;
    d.fields = {{u"fMisNo"_s, FieldType::Alpha, 12},
                {u"fKouNo"_s, FieldType::Short},
                {u"fGyoNo"_s, FieldType::Short},
                {u"fHinCD"_s, FieldType::Alpha, 16}};
    d.primaryKey = {u"fMisNo"_s, u"fKouNo"_s, u"fGyoNo"_s};
    IndexDef ix2;
    ix2.name = u"MeiIX2"_s;
    ix2.fields = {u"fMisNo"_s, u"fHinCD"_s};
    d.indexes = {ix2};
    return d;
}

class Held : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOINI8"_s, dir.path());
        db->CreateTable(rowsDef());
        Table t(*db, u"M9MEISAI.DB"_s);
        t.Open();
        // A: 1/1..1/5 with codes in reverse order, B: 1/1
        for (int g = 1; g <= 5; ++g) add(t, u"A"_s, 1, g, QString::number(60 - g));
        add(t, u"B"_s, 1, 1, u"10"_s);
    }
    void TearDown() override {
        db.reset();
        Database::ReleaseIdleFiles();
        Database::SetBusyTimeout(5000);
    }
    static void add(Table& t, const QString& mis, int kou, int gyo, const QString& code) {
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(mis);
        t.FieldByName(u"fKouNo"_s).SetAsInteger(kou);
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(gyo);
        t.FieldByName(u"fHinCD"_s).SetAsString(code);
        t.Post();
    }
    static int gyo(Table& t) { return t.FieldByName(u"fGyoNo"_s).AsInteger(); }

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

TEST_F(Held, AnExceptionInsideTheScopePutsBackIndexRangeAndRow) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    t.SetIndexName(u"MeiIX2"_s);
    t.SetRange({u"A"_s}, {u"A"_s});
    t.Next();
    t.Next();
    ASSERT_EQ(gyo(t), 3);
    try {
        const TableScope held(t, {});
        EXPECT_TRUE(t.IndexName().isEmpty());
        EXPECT_FALSE(t.HasRange());
        t.SetRange({u"B"_s}, {u"B"_s});
        t.Edit();
        t.FieldByName(u"fHinCD"_s).SetAsString(u"99"_s);
        throw std::runtime_error("inside");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(t.IndexName(), u"MeiIX2"_s);
    ASSERT_TRUE(t.HasRange());
    EXPECT_EQ(t.RangeStart(), QVariantList{u"A"_s});
    EXPECT_FALSE(t.Editing());
    EXPECT_EQ(gyo(t), 3);
    EXPECT_EQ(t.FieldByName(u"fMisNo"_s).AsString(), u"A"_s);
    // The walk goes on in the order and range that were put back.
    t.Next();
    EXPECT_EQ(gyo(t), 2);
    t.Next();
    EXPECT_EQ(gyo(t), 1);
    t.Next();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(gyo(t), 1);
}

TEST_F(Held, AClosedTableIsClosedAgainOnItsOwnIndex) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.SetIndexName(u"MeiIX2"_s);
    EXPECT_THROW(
        {
            const TableScope held(t, {});
            EXPECT_TRUE(t.Active());
            t.Last();
            throw AppError(u"inside"_s);
        },
        AppError);
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.IndexName(), u"MeiIX2"_s);
}

TEST_F(Held, ADeletedRowGivesWayToTheNextOneAndEofStaysAsFound) {
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    t.FindKey({u"A"_s, 1, 2});
    {
        const TableScope held(t, {});
        ASSERT_TRUE(t.FindKey({u"A"_s, 1, 2}));
        t.Delete();
        t.First();
    }
    EXPECT_EQ(gyo(t), 3);
    for (t.First(); !t.Eof(); t.Next()) {
    }
    const int last = gyo(t);
    {
        const TableScope held(t, {});
        t.First();
    }
    EXPECT_TRUE(t.Eof());  // a walk that had ended stays ended
    EXPECT_EQ(gyo(t), last);
}

// A second connection holding the write lock: every read raises the table store's error
// instead of reading as no row, and everything reads again once the lock is gone.
TEST_F(Held, ReadsUnderAnotherConnectionsWriteLockRaise) {
    Database::SetBusyTimeout(20);
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    const Bookmark b = t.GetBookmark();
    t.GotoBookmark(b);  // no statement left stepping
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db->FilePath(u"M9MEISAI.DB"_s).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    std::vector<bool> told;  // what a progress cursor would hear
    Database::SetBusyHook([&told](bool waiting) { told.push_back(waiting); });
    try {
        t.RowBookmarks();
        ADD_FAILURE() << "read a locked file";
    } catch (const TableBusy& e) {
        EXPECT_TRUE(e.message().contains(u"M9MEISAI.DB"_s)) << e.what();
    }
    Database::SetBusyHook({});
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_THROW(t.RecordCount(), AppError);
    EXPECT_THROW(t.BookmarkValid(b), AppError);
    EXPECT_THROW(t.Next(), AppError);
    EXPECT_THROW(t.FindKey({u"B"_s}), AppError);
    t.SetFilter(u"fKouNo = 1"_s);
    EXPECT_THROW(t.SetFiltered(true), AppError);
    EXPECT_THROW(t.RowBookmarks(), AppError);
    EXPECT_THROW(t.RecordCount(), AppError);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(t.RowBookmarks().size(), 6u);
    EXPECT_EQ(t.RecordCount(), 6);
    EXPECT_TRUE(t.BookmarkValid(b));
}

// The grid keeps the rows it showed while the file is held, and reads them again after.
TEST_F(Held, TheGridKeepsItsRowsWhileAnotherConnectionHoldsTheFile) {
    Database::SetBusyTimeout(20);
    Table t(*db, u"M9MEISAI.DB"_s);
    t.Open();
    TableModel model(t);
    ASSERT_EQ(model.rowCount(), 6);
    const QString first = model.data(model.index(0, 0)).toString();
    const QString second = model.data(model.index(1, 0)).toString();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db->FilePath(u"M9MEISAI.DB"_s).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    model.Reload();
    EXPECT_EQ(model.rowCount(), 6);
    // No reads until the retry: the texts shown stay.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), first);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), second);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    Table u(*db, u"M9MEISAI.DB"_s);  // a change the retry must pick up
    u.Open();
    ASSERT_TRUE(u.FindKey({u"B"_s}));
    u.Delete();
    QElapsedTimer waited;
    waited.start();
    while (model.rowCount() != 5 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), first);
}

}  // namespace
