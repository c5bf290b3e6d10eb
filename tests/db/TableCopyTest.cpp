// Whole table files: copies through the online backup (what another connection has not
// committed stays out, a held lock is reported as busy with the target untouched, a failed copy
// leaves no file that could pass for a table), and the permissions a new table file and its
// journal get: those of the user's other new files (0666 less the umask), so that a program
// folder shared by a group stays writable by every member.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <ostream>

#include "db/Database.h"
#include "db/Table.h"
#include "db/TableCopy.h"
#include "platform/Msg.h"
#include "support/Unprivileged.h"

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

void add(Database& db, int code) {
    Table t(db, u"M9ITEM.DB"_s);
    t.Open();
    t.Append();
    t.FieldByName(u"fCD"_s).SetAsInteger(code);
    t.Post();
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

// -1 when the file is missing.
int modeOf(const QString& file) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

class UmaskScope {
  public:
    explicit UmaskScope(mode_t mask) : mOld(::umask(mask)) {}
    ~UmaskScope() { ::umask(mOld); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

  private:
    mode_t mOld;
};

struct MaskCase {
    mode_t mask;
    int mode;
};
const MaskCase kMasks[] = {{002, 0664}, {022, 0644}, {077, 0600}, {027, 0640}};

class TableFileMode : public ::testing::TestWithParam<MaskCase> {
  protected:
    void TearDown() override { Database::ReleaseIdleFiles(); }
    QString file(const QString& name) const { return mDir.filePath(name); }
    QTemporaryDir mDir;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << "umask 0" << std::oct << c.mask;
}

TEST_P(TableFileMode, ANewTableAndTheJournalOfItsWritesFollowTheUmask) {
    const UmaskScope mask(GetParam().mask);
    Database db({}, mDir.path() + u'/');
    db.CreateTable(itemDef());
    EXPECT_EQ(modeOf(file(u"M9ITEM.DB"_s)), GetParam().mode);
    // The journal is there while a write is open.
    db.StartTransaction();
    add(db, 1);
    EXPECT_EQ(modeOf(file(u"M9ITEM.DB-journal"_s)), GetParam().mode);
    db.Commit();
    EXPECT_EQ(modeOf(file(u"M9ITEM.DB-journal"_s)), -1);
    // A work table keeps its journal between writes.
    Database work({}, mDir.path() + u"/work/"_s);
    work.SetScratch(true);
    ASSERT_TRUE(QDir().mkpath(mDir.filePath(u"work"_s)));
    work.CreateTable(itemDef());
    add(work, 1);
    EXPECT_EQ(modeOf(file(u"work/M9ITEM.DB"_s)), GetParam().mode);
    EXPECT_EQ(modeOf(file(u"work/M9ITEM.DB-journal"_s)), GetParam().mode);
}

TEST_P(TableFileMode, ATableMadeAgainAndANewCopyFollowTheUmask) {
    {
        const UmaskScope mask(0077);
        Database db({}, mDir.path() + u'/');
        db.CreateTable(itemDef());
        add(db, 1);
    }
    Database::ReleaseIdleFiles();
    const UmaskScope mask(GetParam().mask);
    CopyTableFile(file(u"M9ITEM.DB"_s), file(u"COPY.DB"_s));
    EXPECT_EQ(modeOf(file(u"COPY.DB"_s)), GetParam().mode);
    Database db({}, mDir.path() + u'/');
    db.CreateTable(itemDef());
    EXPECT_EQ(modeOf(file(u"M9ITEM.DB"_s)), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Masks, TableFileMode, ::testing::ValuesIn(kMasks),
                         [](const ::testing::TestParamInfo<MaskCase>& info) {
                             return "Umask0" + QString::number(info.param.mask, 8).toStdString();
                         });

// A folder shared by a group (setgid, group-writable umask): a member who did not make the table
// writes a row to it. Root stands for the first member; the second is an ordinary user who keeps
// root's group.
TEST(SharedTableFolder, AnotherMemberOfTheGroupWritesATableTheFirstMade) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users of one group";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02775), 0);
    const QString path = dir.path() + u'/';
    {
        const UmaskScope mask(002);
        Database first({}, path);
        first.CreateTable(itemDef());
        add(first, 1);
    }
    Database::ReleaseIdleFiles();
    {
        qe::test::Unprivileged member;
        if (!member.ok()) GTEST_SKIP() << "cannot drop the rights of root";
        Database second({}, path);
        add(second, 2);
        Table t(second, u"M9ITEM.DB"_s);
        t.Open();
        EXPECT_EQ(t.RecordCount(), 2);
        t.Close();
        Database::ReleaseIdleFiles();
    }
}

}  // namespace
