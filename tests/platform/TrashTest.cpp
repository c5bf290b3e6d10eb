#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/Trash.h"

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
