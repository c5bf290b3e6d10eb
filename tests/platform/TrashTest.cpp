#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/Trash.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Points the user's data folder at a place that does not exist yet, as on a fresh account.
class FreshDataHome {
  public:
    explicit FreshDataHome(const QString& path) : mOld(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", path.toLocal8Bit());
    }
    ~FreshDataHome() {
        if (mOld.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", mOld);
    }

  private:
    QByteArray mOld;
};

void touch(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

}  // namespace

TEST(MoveToTrash, MakesTheUsersTrashAndLeavesNothingBesideTheFile) {
    QTemporaryDir root;
    const QString estimates = root.filePath(u"estimates"_s);
    ASSERT_TRUE(QDir().mkpath(estimates));
    const FreshDataHome home(root.filePath(u"no/such/share"_s));
    const QString old = estimates + u"/~=変更前_見積.tq9"_s;
    touch(old, "old version");

    ASSERT_TRUE(qe::MoveToTrash(old));

    EXPECT_FALSE(QFile::exists(old));
    // The folder holds exactly what the user put there: no files/ or info/ of a trash.
    EXPECT_TRUE(QDir(estimates).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
    const QString trash = qe::UserTrashFolder();
    EXPECT_EQ(trash, root.filePath(u"no/such/share/Trash"_s));
    const QStringList trashed = QDir(trash + u"/files"_s).entryList(QDir::Files);
    ASSERT_EQ(trashed.size(), 1);
    QFile kept(trash + u"/files/"_s + trashed[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old version");
    EXPECT_EQ(QDir(trash + u"/info"_s).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(QFile::permissions(trash) & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST(MoveToTrash, AMissingFileIsNotMoved) {
    QTemporaryDir root;
    const FreshDataHome home(root.filePath(u"share"_s));
    EXPECT_FALSE(qe::MoveToTrash(root.filePath(u"nothing.tq9"_s)));
}

namespace {

QStringList namesIn(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll(u".filler"_s);
    return names;
}

// The lines of a trash entry, its Path decoded.
QStringList entryOf(const QString& infoFile) {
    QStringList lines;
    for (const QByteArray& line : qe::test::readAll(infoFile).split('\n'))
        lines << QString::fromUtf8(QByteArray::fromPercentEncoding(line));
    return lines;
}

}  // namespace

// A file on another file system than the user's data folder goes to the trash in that file
// system's top folder, wherever below it the file sits and also in the top folder itself, with
// an entry that names it from there; a shared ".Trash" the administrator made (sticky) holds a
// folder of the user's.
TEST(MoveToTrash, AFileOnAnotherFileSystemGoesToTheTrashInItsTopFolder) {
    const QString uid = QString::number(::geteuid());
    struct Case {
        const char* folder;  // below the top folder
        bool shared;         // the top folder has a shared ".Trash"
        QString trash;       // below the top folder
    };
    const Case cases[] = {
        {"", false, u".Trash-"_s + uid},
        {"a/b/", false, u".Trash-"_s + uid},
        {"", true, u".Trash/"_s + uid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.shared ? " shared" : ""));
        qe::test::SmallDisk disk(1 << 20);
        if (!disk.ok()) GTEST_SKIP() << disk.reason();
        if (c.shared) {
            ASSERT_TRUE(QDir().mkpath(disk.filePath(u".Trash"_s)));
            ASSERT_EQ(::chmod(QFile::encodeName(disk.filePath(u".Trash"_s)).constData(), 01777), 0);
        }
        const QString folder = disk.filePath(QString::fromUtf8(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + u"~=変更前_見積 1.tq9"_s;
        touch(file, "old version");
        const QStringList usersTrash = namesIn(qe::UserTrashFolder() + u"/files"_s);

        ASSERT_TRUE(qe::MoveToTrash(file));

        EXPECT_FALSE(QFile::exists(file));
        const QString trash = disk.filePath(c.trash);
        EXPECT_EQ(namesIn(trash + u"/files"_s), QStringList{u"~=変更前_見積 1.tq9"_s});
        EXPECT_EQ(qe::test::readAll(trash + u"/files/~=変更前_見積 1.tq9"_s), "old version");
        EXPECT_EQ(namesIn(trash + u"/info"_s), QStringList{u"~=変更前_見積 1.tq9.trashinfo"_s});
        const QStringList entry = entryOf(trash + u"/info/~=変更前_見積 1.tq9.trashinfo"_s);
        ASSERT_GE(entry.size(), 3);
        EXPECT_EQ(entry[0], u"[Trash Info]"_s);
        EXPECT_EQ(entry[1], u"Path="_s + QString::fromUtf8(c.folder) + u"~=変更前_見積 1.tq9"_s);
        EXPECT_TRUE(entry[2].startsWith(u"DeletionDate="_s) &&
                    QDateTime::fromString(entry[2].mid(13), Qt::ISODate).isValid())
            << entry[2].toStdString();
        EXPECT_EQ(namesIn(qe::UserTrashFolder() + u"/files"_s), usersTrash);
    }
}

// A second file of the same name gets an entry of its own; a move that fails leaves no entry.
TEST(MoveToTrash, EveryFileKeepsAnEntryOfItsOwnAndAFailedMoveLeavesNone) {
    QTemporaryDir root;
    // An ordinary user reaches the folders of the test and may not take the file out of "kept".
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0777), 0);
    const QString share = root.filePath(u"share"_s), kept = root.filePath(u"kept"_s);
    ASSERT_TRUE(QDir().mkpath(share));
    ASSERT_EQ(::chmod(QFile::encodeName(share).constData(), 0777), 0);
    const FreshDataHome home(share);
    const QString trash = qe::UserTrashFolder();
    qe::test::Unprivileged user;
    if (!user.ok()) GTEST_SKIP() << "cannot take an ordinary user's rights";
    for (int i = 0; i < 2; ++i) {
        touch(root.filePath(u"est.tq9"_s), QByteArray::number(i));
        ASSERT_TRUE(qe::MoveToTrash(root.filePath(u"est.tq9"_s)));
    }
    const QStringList trashed = namesIn(trash + u"/files"_s);
    ASSERT_EQ(trashed.size(), 2);
    QByteArray contents;
    for (const QString& name : trashed) {
        contents += qe::test::readAll(trash + u"/files/"_s + name);
        EXPECT_EQ(entryOf(trash + u"/info/"_s + name + u".trashinfo"_s).value(1),
                  u"Path="_s + root.filePath(u"est.tq9"_s));
    }
    EXPECT_TRUE(contents == "01" || contents == "10");

    ASSERT_TRUE(QDir().mkpath(kept));
    touch(kept + u"/est.tq9"_s, "kept");
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0555), 0);
    EXPECT_FALSE(qe::MoveToTrash(kept + u"/est.tq9"_s));
    EXPECT_EQ(qe::test::readAll(kept + u"/est.tq9"_s), "kept");
    EXPECT_EQ(namesIn(trash + u"/info"_s).size(), 2);
    EXPECT_EQ(namesIn(trash + u"/files"_s).size(), 2);
    ::chmod(QFile::encodeName(kept).constData(), 0777);
}
