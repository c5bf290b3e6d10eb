// A grid over many rows reads them a page at a time and keeps only the pages around the view:
// whatever the order the view asks in, every cell shows its own row's text.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "db/Database.h"
#include "db/Table.h"
#include "db/TableModel.h"

using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

class ModelPaging : public ::testing::Test {
  protected:
    static constexpr int kRows = 1000;
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOINI8"_s, dir.path());
        TableDef d;
        d.name = u"P"_s;
        d.fileName = u"P.DB"_s;
        d.fields = {{u"fCD"_s, FieldType::LongInt},
                    {u"fMei"_s, FieldType::Alpha, 20},
                    {u"fTanka"_s, FieldType::Number},
                    {u"fImage"_s, FieldType::Blob}};
        d.primaryKey = {u"fCD"_s};
        db->CreateTable(d);
        Transaction tx(*db);
        Table t(*db, u"P.DB"_s);
        t.Open();
        // Appended from the end, so that the rowids run against the key order.
        for (int code = kRows; code >= 1; --code) {
            t.Append();
            t.FieldByName(u"fCD"_s).SetAsInteger(code);
            t.FieldByName(u"fMei"_s).SetAsString(u"品"_s + QString::number(code));
            t.FieldByName(u"fTanka"_s).SetAsFloat(code + 0.5);
            if (code % 7 == 0) t.FieldByName(u"fImage"_s).SetAsBytes(QByteArray(3000, 'x'));
            t.Post();
        }
        tx.Commit();
    }
    void TearDown() override {
        db.reset();
        Database::ReleaseIdleFiles();
    }
    static QStringList expected(int row) {
        const int code = row + 1;
        return {QString::number(code), u"品"_s + QString::number(code),
                QString::number(code) + u".5"_s, code % 7 == 0 ? u"○"_s : QString()};
    }
    static void expectRow(const TableModel& m, int row) {
        const QStringList want = expected(row);
        for (int c = 0; c < m.columnCount(); ++c)
            ASSERT_EQ(m.data(m.index(row, c)).toString(), want[c]) << row << "/" << c;
    }

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

TEST_F(ModelPaging, EveryCellShowsItsRowInAnyOrderOfAsking) {
    Table t(*db, u"P.DB"_s);
    t.Open();
    t.FieldByName(u"fImage"_s).OnGetText = [](Field& f, QString& text, bool) {
        text = f.BlobSize() > 0 ? u"○"_s : QString();
    };
    TableModel m(t);
    m.SetColumns({{u"fCD"_s, u"コード"_s}, {u"fMei"_s, u"品名"_s}, {u"fTanka"_s, u"単価"_s},
                  {u"fImage"_s, u"画像"_s}});
    t.FindKey({500});  // the cursor's row is read from its buffer, the others by pages
    ASSERT_EQ(m.rowCount(), kRows);
    for (int r = 0; r < kRows; ++r) expectRow(m, r);
    for (int r = kRows - 1; r >= 0; --r) expectRow(m, r);
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 3000; ++i) expectRow(m, rng->bounded(kRows));
    EXPECT_EQ(t.FieldByName(u"fCD"_s).AsInteger(), 500);
}

TEST_F(ModelPaging, ARowDeletedElsewhereShowsEmptyCellsUntilTheGridReadsAgain) {
    Table t(*db, u"P.DB"_s);
    t.Open();
    TableModel m(t);
    m.SetColumns({{u"fCD"_s, u"コード"_s}, {u"fMei"_s, u"品名"_s}});
    ASSERT_EQ(m.rowCount(), kRows);
    {
        Table other(*db, u"P.DB"_s);
        other.Open();
        ASSERT_TRUE(other.FindKey({301}));
        other.Delete();
    }
    // Rows 299 to 302 (codes 300 to 303): the deleted one is empty, its neighbours are whole.
    EXPECT_EQ(m.data(m.index(299, 1)).toString(), u"品300"_s);
    EXPECT_EQ(m.data(m.index(300, 0)).toString(), QString());
    EXPECT_EQ(m.data(m.index(300, 1)).toString(), QString());
    EXPECT_EQ(m.data(m.index(301, 1)).toString(), u"品302"_s);
    m.Reload();
    EXPECT_EQ(m.rowCount(), kRows - 1);
    EXPECT_EQ(m.data(m.index(300, 1)).toString(), u"品302"_s);
}

// A column that looks its text up in another cursor: the page and its lookups are read under
// one lock that ends with the page, so another program writes at once and the grid shows the
// change when it reads again. Inside a write of this program, the page reads the write.
TEST_F(ModelPaging, APageReadWithItsLookupsLeavesNoLockAndSeesTheNextChange) {
    Table t(*db, u"P.DB"_s), look(*db, u"P.DB"_s);
    t.Open();
    look.Open();
    TableModel m(t);
    ColumnDef next{u"fCD"_s, u"次"_s};
    next.lookup = [&look](const Field& key) {
        return look.FindKey({key.AsInteger() % kRows + 1}) ? look.FieldByName(u"fMei"_s).AsString()
                                                            : QString();
    };
    m.SetColumns({{u"fCD"_s, u"コード"_s}, next});
    m.SetReadTogether({&look});
    ASSERT_EQ(m.rowCount(), kRows);
    for (int r = 0; r < 200; ++r)
        ASSERT_EQ(m.data(m.index(r, 1)).toString(), u"品"_s + QString::number(r + 2)) << r;

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db->FilePath(u"P.DB"_s)).constData(), &other),
              SQLITE_OK);
    sqlite3_busy_timeout(other, 0);  // any lock left behind fails the write
    EXPECT_EQ(sqlite3_exec(other, "UPDATE P SET fMei = '改' WHERE fCD = 7", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    m.Reload();
    EXPECT_EQ(m.data(m.index(5, 1)).toString(), u"改"_s);

    {
        Transaction tx(*db);
        ASSERT_TRUE(look.FindKey({8}));
        look.Edit();
        look.FieldByName(u"fMei"_s).SetAsString(u"書"_s);
        look.Post();
        m.Reload();
        EXPECT_EQ(m.data(m.index(6, 1)).toString(), u"書"_s);
        EXPECT_EQ(m.data(m.index(7, 1)).toString(), u"品9"_s);
        tx.Commit();
    }
    EXPECT_EQ(sqlite3_exec(other, "UPDATE P SET fMei = '再' WHERE fCD = 8", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    m.Reload();
    EXPECT_EQ(m.data(m.index(6, 1)).toString(), u"再"_s);
}

// A page read ahead (as after a move) is one moment with what the caller keeps beside it: no
// other program commits in between, the texts stay as read until the grid reads again, and no
// lock is left. A file held by another program neither raises nor runs the caller's part.
TEST_F(ModelPaging, APageReadAheadIsOneMomentWithTheCallersReadAndLeavesNoLock) {
    std::vector<std::pair<QString, bool>> notices;
    TableModel::SetBusyNotice(
        [&](const QString& file, bool busy) { notices.emplace_back(file, busy); });
    struct Unset {
        ~Unset() { TableModel::SetBusyNotice(nullptr); }
    } unset;
    Table t(*db, u"P.DB"_s), look(*db, u"P.DB"_s);
    t.Open();
    look.Open();
    TableModel m(t);
    m.SetColumns({{u"fCD"_s, u"コード"_s}, {u"fMei"_s, u"品名"_s}});
    m.SetReadTogether({&look});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db->FilePath(u"P.DB"_s)).constData(), &other),
              SQLITE_OK);
    sqlite3_busy_timeout(other, 0);
    auto write = [&](const char* sql) {
        return sqlite3_exec(other, sql, nullptr, nullptr, nullptr);
    };

    QString kept;
    int duringRead = SQLITE_OK;
    m.ReadPageFrom(0, [&] {
        duringRead = write("UPDATE P SET fMei = '中' WHERE fCD = 3");
        ASSERT_TRUE(look.FindKey({900}));
        kept = look.FieldByName(u"fMei"_s).AsString();
    });
    EXPECT_EQ(duringRead, SQLITE_BUSY);
    EXPECT_EQ(kept, u"品900"_s);
    ASSERT_EQ(write("UPDATE P SET fMei = '改' WHERE fCD = 3"), SQLITE_OK);
    EXPECT_EQ(m.data(m.index(2, 1)).toString(), u"品3"_s);  // as read after the move
    m.Reload();
    EXPECT_EQ(m.data(m.index(2, 1)).toString(), u"改"_s);
    EXPECT_TRUE(notices.empty());

    m.Reload();
    ASSERT_EQ(m.rowCount(), kRows);
    ASSERT_EQ(write("BEGIN EXCLUSIVE"), SQLITE_OK);
    bool ran = false;
    EXPECT_NO_THROW(m.ReadPageFrom(0, [&] { ran = true; }));
    EXPECT_FALSE(ran);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::make_pair(u"P.DB"_s, true));
    ASSERT_EQ(write("ROLLBACK"), SQLITE_OK);
    sqlite3_close(other);
}

}  // namespace
