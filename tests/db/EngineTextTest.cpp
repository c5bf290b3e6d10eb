// The table store's refusals reach the user's error box: each is Japanese and names the table.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "db/Database.h"
#include "db/Projection.h"
#include "db/Table.h"
#include "db/TableCopy.h"
#include "platform/Msg.h"
#include "support/MessageScript.h"

using namespace qe;
using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// The code is the primary key, so a second A1 is a duplicate. The name has no extension and the
// file name has one; the bad-filter case expects the first form, M9CODES, where the other refusals
// on this table quote M9CODES.DB.
TableDef codesDef() {
    TableDef d;
    d.name = u"M9CODES"_s;
    d.fileName = u"M9CODES.DB"_s;
    d.fields = {{u"fCode"_s, FieldType::Alpha, 8}, {u"fMei"_s, FieldType::Alpha, 20}};
    d.primaryKey = {u"fCode"_s};
    return d;
}

class EngineTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // folder.
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOINI8"_s, dir.path());
        db->CreateTable(codesDef());
        // This cursor is local and gone before a test body starts, so a case that needs the table
        // in use has to open one itself.
        Table t(*db, u"M9CODES.DB"_s);
        t.Open();
        t.Append();
        t.FieldByName(u"fCode"_s).SetAsString(u"A1"_s);
        t.Post();
    }
    void TearDown() override {
        // The database goes before the idle files are released; the folder is removed last, when
        // the fixture is destroyed.
        db.reset();
        Database::ReleaseIdleFiles();
    }
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

struct RefusalCase {
    const char* what;
    const char* expected;  // a part of the message, with the table's name
    std::function<void(Database&, const QString& folder)> run;
};

// The cases share one database and run in order, so each must leave M9CODES with its single row
// A1. Their cursors are locals, destroyed while the exception unwinds.
TEST_F(EngineTextTest, EveryRefusalIsJapaneseAndNamesTheTable) {
    const RefusalCase cases[] = {
        {"a missing table", "テーブル M9NONE.DB が存在しません。",
         [](Database& d, const QString&) { Table(d, u"M9NONE.DB"_s).Open(); }},
        {"a copy from a missing table", "テーブル M9NONE.DB が存在しません。",
         [](Database&, const QString& f) {
             // The copy takes full paths and no database, yet its message must give the bare file
             // name right after the word for table.
             CopyTableFile(f + u"/M9NONE.DB"_s, f + u"/M9COPY.DB"_s);
         }},
        {"a table in use dropped", "テーブル M9CODES.DB は使用中のため処理できません。",
         [](Database& d, const QString&) {
             // The open cursor is what puts the table in use; it has to be alive when DropTable
             // runs.
             Table t(d, u"M9CODES.DB"_s);
             t.Open();
             d.DropTable(u"M9CODES.DB"_s);
         }},
        {"a duplicate code", "テーブル M9CODES.DB のｺｰﾄﾞ番号が重複しています",
         [](Database& d, const QString&) {
             Table t(d, u"M9CODES.DB"_s);
             t.Open();
             t.Append();
             t.FieldByName(u"fCode"_s).SetAsString(u"A1"_s);
             t.Post();
         }},
        {"a closed table moved", "テーブル M9CODES.DB が閉じているため、この操作は実行できません。",
         [](Database& d, const QString&) { Table(d, u"M9CODES.DB"_s).First(); }},
        {"an unknown field", "テーブル M9CODES.DB にフィールド 'fNone' が見つかりません。",
         [](Database& d, const QString&) {
             Table t(d, u"M9CODES.DB"_s);
             t.Open();
             t.FieldByName(u"fNone"_s);
         }},
        {"an unknown index", "テーブル M9CODES.DB にインデックス 'NoIX' が見つかりません。",
         [](Database& d, const QString&) {
             Table t(d, u"M9CODES.DB"_s);
             t.Open();
             t.SetIndexName(u"NoIX"_s);
         }},
        {"a field set while browsing", "テーブル M9CODES.DB は編集中でも挿入中でもありません。",
         [](Database& d, const QString&) {
             // The cursor has row A1 but neither Append nor an edit came first, so the refusal is
             // about the state and not about a missing row.
             Table t(d, u"M9CODES.DB"_s);
             t.Open();
             t.FieldByName(u"fMei"_s).SetAsString(u"x"_s);
         }},
        {"a delete on no row", "テーブル M9CODES.DB にレコードがないため、この操作は実行できません。",
         [](Database& d, const QString&) {
             Table t(d, u"M9CODES.DB"_s);
             t.Open();
             // A1 lies outside the range Z to Z, so Delete finds no current row.
             t.SetRange({u"Z"_s}, {u"Z"_s});
             t.Delete();
         }},
        {"a bad filter", "テーブル M9CODES のフィルタ式に誤りがあります: フィールド 'fNone' が見つかりません",
         [](Database& d, const QString&) {
             Table t(d, u"M9CODES.DB"_s);
             t.Open();
             t.SetFilter(u"fNone = 1"_s);
             t.SetFiltered(true);
         }},
        {"a scan read off its rows", "テーブル M9CODES.DB の読み取り位置にレコードがありません。",
         [](Database& d, const QString&) {
             // The row id is asked for right after construction, with no step onto a row.
             Projection p(d, u"M9CODES.DB"_s, QString(), {u"fMei"_s});
             p.RowId();
         }},
        {"a file that is no table", "テーブル M9TEXT.DB は壊れているか、テーブルのファイルではありません。",
         [](Database& d, const QString& f) {
             QFile text(f + u"/M9TEXT.DB"_s);
             // This is not an AppError, so a failed setup escapes the catch below and fails the
             // test instead of counting as a refusal.
             if (!text.open(QIODevice::WriteOnly)) throw std::runtime_error("no file");
             // SQLite takes an empty file for an empty database, so the file needs content that
             // cannot be its header.
             text.write(QByteArray(4096, 'x'));
             text.close();
             Table(d, u"M9TEXT.DB"_s).Open();
         }},
    };
    for (const RefusalCase& c : cases) {
        try {
            c.run(*db, dir.path());
            // A non-fatal failure, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no refusal";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected)))
                << c.what << ": " << e.message().toStdString();
            // The check above accepts a longer text around the expected part; this one rejects a
            // message that also carries a "File:" detail.
            EXPECT_FALSE(e.message().contains(u"File:"_s)) << c.what;
        }
    }
}

TEST_F(EngineTextTest, TheErrorBoxShowsADuplicateCodeAsTheSystemDid) {
    qe::test::MessageScript messages;
    Table t(*db, u"M9CODES.DB"_s);
    // Opened outside the guard, so a failure here fails the test rather than becoming a box.
    t.Open();
    runGuarded([&] {
        t.Append();
        t.FieldByName(u"fCode"_s).SetAsString(u"A1"_s);
        t.Post();
    });
    // Fatal, because the next lines index the first message. The box text leaves out the table
    // name that the exception's own message carries.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, u"\r\nｺｰﾄﾞ番号が重複しています"_s);
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Error);
}

}  // namespace
