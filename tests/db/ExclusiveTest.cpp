#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "db/Database.h"
#include "db/Table.h"

using namespace qe;
using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

TableDef itemTableDef() {
    TableDef d;
    d.name = u"M10KBN"_s;
    d.fileName = u"M10KBN.DB"_s;
    d.fields = {{u"fMisNo"_s, FieldType::Alpha, 12}, {u"fKouNo"_s, FieldType::Short}};
    d.primaryKey = {u"fMisNo"_s, u"fKouNo"_s};
    return d;
}

// What a connection of its own (another program, a copy routine) sees of the file: the row
// count, or -1 when the file is locked.
int countFromOutside(const QString& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(raw, "SELECT count(*) FROM M10KBN", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return n;
}

class ExclusiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOPRV"_s, dir.path());
        db->SetScratch(true);
        db->SetExclusive(true);
        db->CreateTable(itemTableDef());
        items = std::make_unique<Table>(*db, u"M10KBN.DB"_s);
        items->Open();
    }
    void TearDown() override {
        items.reset();
        db.reset();
        Database::ReleaseIdleFiles();
    }
    void append(int kouNo) {
        items->Append();
        items->FieldByName(u"fMisNo"_s).SetAsString(u"A"_s);
        items->FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        items->Post();
    }
    QString file() const { return db->FilePath(u"M10KBN.DB"_s); }

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<Table> items;
};

TEST_F(ExclusiveTest, TheFileStaysLockedBetweenTransactionsAndRollsBackWhole) {
    append(1);
    items->Close();
    EXPECT_EQ(countFromOutside(file()), -1);  // the lock outlives the post and the cursor
    items->Open();
    {
        Transaction tx(*db);
        append(2);
        append(3);
    }  // left without a commit
    EXPECT_EQ(items->RecordCount(), 1);
}

TEST_F(ExclusiveTest, SwitchedOffTheFileIsFreeAfterTheNextRead) {
    append(1);
    items->Close();  // a resting cursor may keep its own read open
    db->SetExclusive(false);
    Table again(*db, u"M10KBN.DB"_s);
    again.Open();
    EXPECT_EQ(again.RecordCount(), 1);
    again.Close();
    EXPECT_EQ(countFromOutside(file()), 1);
}

// A held file is handed out again without a look at the folder; our own replacement of it
// (a table created anew) is still the file the next cursor reads.
TEST_F(ExclusiveTest, ATableCreatedAnewIsReadFromItsNewFile) {
    append(1);
    append(2);
    items->Close();
    Table again(*db, u"M10KBN.DB"_s);
    again.Open();
    EXPECT_EQ(again.RecordCount(), 2);
    again.Close();
    db->CreateTable(itemTableDef());
    Table fresh(*db, u"M10KBN.DB"_s);
    fresh.Open();
    EXPECT_EQ(fresh.RecordCount(), 0);
    fresh.Append();
    fresh.FieldByName(u"fMisNo"_s).SetAsString(u"B"_s);
    fresh.FieldByName(u"fKouNo"_s).SetAsInteger(1);
    fresh.Post();
    fresh.Close();
    items->Open();
    EXPECT_EQ(items->RecordCount(), 1);
}

// Other programs use a shared database: it is never held, whatever is asked.
TEST(Exclusive, OnlyFilesOfThisProgramAloneAreHeld) {
    for (const bool shared : {true, false}) {
        QTemporaryDir dir;
        {
            Database db(u"QEVOTBL8"_s, dir.path());
            db.SetShared(shared);
            db.SetExclusive(true);
            EXPECT_EQ(db.Exclusive(), !shared);
            db.CreateTable(itemTableDef());
            Table t(db, u"M10KBN.DB"_s);
            t.Open();
            t.Append();
            t.FieldByName(u"fMisNo"_s).SetAsString(u"A"_s);
            t.Post();
            EXPECT_EQ(countFromOutside(db.FilePath(u"M10KBN.DB"_s)), shared ? 1 : -1);
        }
        Database::ReleaseIdleFiles();
    }
}

}  // namespace
