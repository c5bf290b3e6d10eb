// Whole table files copied through the online backup: what another connection has not
// committed stays out, a held lock is reported as busy with the target untouched, and a
// failed copy leaves no file that could pass for a table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "db/Database.h"
#include "db/Table.h"
#include "db/TableCopy.h"
#include "platform/Msg.h"

using namespace qe;
using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

TableDef itemDef() {
    TableDef d;
    d.name = u"M9ITEM"_s;
    d.fileName = u"M9ITEM.DB"_s;
    d.fields = {{u"fCD"_s, FieldType::LongInt}, {u"fMei"_s, FieldType::Alpha, 20}};
    d.primaryKey = {u"fCD"_s};
    return d;
}

class TableCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        src.CreateTable(itemDef());
        dst.CreateTable(itemDef());
        add(src, 1);
        add(dst, 9);
        Database::ReleaseIdleFiles();
        Database::SetBusyTimeout(100);
    }
    void TearDown() override {
        Database::ReleaseIdleFiles();
        Database::SetBusyTimeout(3000);
    }
    static void add(Database& db, int code) {
        Table t(db, u"M9ITEM.DB"_s);
        t.Open();
        t.Append();
        t.FieldByName(u"fCD"_s).SetAsInteger(code);
        t.Post();
    }
    static QList<int> codes(Database& db) {
        Table t(db, u"M9ITEM.DB"_s);
        t.Open();
        QList<int> out;
        for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName(u"fCD"_s).AsInteger();
        t.Close();
        Database::ReleaseIdleFiles();
        return out;
    }
    // Another program's connection with a write begun and not committed.
    struct Writer {
        explicit Writer(const QString& file) {
            sqlite3_open(QFile::encodeName(file).constData(), &db);
            ok = sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO M9ITEM(fCD) VALUES (2)", nullptr,
                              nullptr, nullptr) == SQLITE_OK;
        }
        ~Writer() {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        sqlite3* db = nullptr;
        bool ok = false;
    };

    QTemporaryDir a, b;
    Database src{{}, a.path() + u'/'}, dst{{}, b.path() + u'/'};
};

TEST_F(TableCopy, CopiesWhatIsCommittedWhileAnotherProgramWrites) {
    const Writer writer(src.FilePath(u"M9ITEM.DB"_s));
    ASSERT_TRUE(writer.ok);
    CopyTableFile(src.FilePath(u"M9ITEM.DB"_s), dst.FilePath(u"M9ITEM.DB"_s));
    EXPECT_EQ(codes(dst), QList<int>{1});
    EXPECT_FALSE(QFileInfo::exists(dst.FilePath(u"M9ITEM.DB"_s) + u"-journal"_s));
    EXPECT_EQ(dst.ReadTableDef(u"M9ITEM.DB"_s).fields.size(), 2u);
}

TEST_F(TableCopy, ALockedTargetIsBusyAndStaysAsItWas) {
    {
        const Writer writer(dst.FilePath(u"M9ITEM.DB"_s));
        ASSERT_TRUE(writer.ok);
        EXPECT_THROW(CheckTableWritable(dst.FilePath(u"M9ITEM.DB"_s)), TableBusy);
        EXPECT_THROW(CopyTableFile(src.FilePath(u"M9ITEM.DB"_s), dst.FilePath(u"M9ITEM.DB"_s)),
                     TableBusy);
    }
    EXPECT_EQ(codes(dst), QList<int>{9});
    EXPECT_NO_THROW(CheckTableWritable(dst.FilePath(u"M9ITEM.DB"_s)));
}

TEST_F(TableCopy, AFailedCopyLeavesNoNewTarget) {
    const QString junk = a.path() + u"/JUNK.DB"_s;
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    const QString target = b.path() + u"/NEW.DB"_s;
    EXPECT_THROW(CopyTableFile(junk, target), AppError);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_THROW(CopyTableFile(a.path() + u"/MISSING.DB"_s, target), AppError);
    EXPECT_FALSE(QFileInfo::exists(target));
}

}  // namespace
