// A scratch table survives a process killed in the middle of a write, a damaged table file is
// told apart from a whole one, and a table is never left half made.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "db/Database.h"
#include "db/Table.h"
#include "support/ChildProcess.h"
#include "support/DamagedTables.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::db {

namespace {

constexpr int kKilledRows = 2000;

TableDef linesDef() {
    TableDef d;
    d.name = u"LINES"_s;
    d.fileName = u"LINES.DB"_s;
    d.fields = {{u"fNo"_s, FieldType::LongInt}, {u"fText"_s, FieldType::Alpha, 240}};
    d.primaryKey = {u"fNo"_s};
    d.indexes = {{u"ixText"_s, {u"fText"_s}, false, false, {}, false}};
    return d;
}

QString textOf(int n, char c) {
    return QString(200, QChar::fromLatin1(c)) + QString::number(n);
}

void appendLines(Table& t, int from, int to, char c) {
    for (int n = from; n < to; ++n) {
        t.Append();
        t.FieldByName(u"fNo"_s).SetAsInteger(n);
        t.FieldByName(u"fText"_s).SetAsString(textOf(n, c));
        t.Post();
    }
}

std::unique_ptr<Database> scratchAt(const QString& folder) {
    auto db = std::make_unique<Database>(u"QEVOPRV"_s, folder);
    db->SetScratch(true);
    return db;
}

}  // namespace

// Rewrites every line and adds as many again in one transaction, far more than the engine keeps
// in memory, then dies without a commit, as a killed program does.
QE_CHILD(killedWrite) {
    auto db = scratchAt(args.value(0));
    Table t(*db, u"LINES.DB"_s);
    t.Open();
    db->StartTransaction();
    for (t.First(); !t.Eof(); t.Next()) {
        t.Edit();
        t.FieldByName(u"fText"_s).SetAsString(textOf(t.FieldByName(u"fNo"_s).AsInteger(), 'y'));
        t.Post();
    }
    appendLines(t, kKilledRows, 4 * kKilledRows, 'z');
    ::raise(SIGKILL);
    return 0;
}

namespace {

class KilledWrite : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        db = scratchAt(mDir.path());
        makeLines();
    }
    // The table made anew with its lines.
    void makeLines() {
        db->CreateTable(linesDef());
        Table t(*db, u"LINES.DB"_s);
        t.Open();
        Transaction tx(*db);
        appendLines(t, 0, kKilledRows, 'x');
        tx.Commit();
    }
    void TearDown() override {
        db.reset();
        Database::ReleaseIdleFiles();
    }
    QString file() const { return mDir.filePath(u"LINES.DB"_s); }
    void killAWrite() {
        Database::ReleaseIdleFiles();
        ::test::Child child(u"killedWrite"_s, {mDir.path()});
        EXPECT_EQ(child.finish(), -1) << child.output().toStdString();
    }
    // Every line as it was before the killed write.
    void expectLinesAsBefore() {
        Table t(*db, u"LINES.DB"_s);
        t.Open();
        EXPECT_EQ(t.RecordCount(), kKilledRows);
        int n = 0;
        for (t.First(); !t.Eof(); t.Next(), ++n)
            ASSERT_EQ(t.FieldByName(u"fText"_s).AsString(), textOf(n, 'x')) << n;
    }

    QTemporaryDir mDir;
    std::unique_ptr<Database> db;
};

TEST_F(KilledWrite, IsRolledBackWholeByTheNextOpen) {
    killAWrite();
    EXPECT_TRUE(db->TableIsWhole(u"LINES.DB"_s));
    expectLinesAsBefore();
}

TEST_F(KilledWrite, ATableMadeAgainOverItIsEmptyAndWhole) {
    killAWrite();
    // The killed write's journal must not be played back into the new file.
    db->CreateTable(linesDef());
    EXPECT_FALSE(QFileInfo::exists(file() + u"-journal"_s));
    EXPECT_TRUE(db->TableIsWhole(u"LINES.DB"_s));
    Table t(*db, u"LINES.DB"_s);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0);
}

TEST_F(KilledWrite, ADamagedFileIsNotWholeAndIsMadeAgain) {
    ASSERT_TRUE(db->TableIsWhole(u"LINES.DB"_s));
    for (const test::TableDamage& d : test::kTableDamages) {
        SCOPED_TRACE(d.name);
        makeLines();
        Database::ReleaseIdleFiles();
        ASSERT_TRUE(d.apply(file()));
        EXPECT_FALSE(db->TableIsWhole(u"LINES.DB"_s));
        db->CreateTable(linesDef());
        EXPECT_TRUE(db->TableIsWhole(u"LINES.DB"_s));
    }
}

TEST_F(KilledWrite, ACreationKilledHalfWayLeavesNoTableAndIsDoneAgain) {
    // What a creation killed before its rename leaves: its work file, half made.
    Database other(u"QEVOTBL8"_s, mDir.path());
    TableDef def = linesDef();
    def.name = u"NEW"_s;
    def.fileName = u"NEW.DB"_s;
    {
        QFile half(mDir.filePath(u"NEW.DB.new"_s));
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write("SQLite format 3");
    }
    EXPECT_FALSE(other.TableExists(u"NEW.DB"_s));
    other.CreateTable(def);
    EXPECT_TRUE(other.TableIsWhole(u"NEW.DB"_s));
    EXPECT_EQ(QDir(mDir.path()).entryList({u"NEW.DB*"_s}, QDir::Files), QStringList{u"NEW.DB"_s});
}

}  // namespace
}  // namespace qe::db
