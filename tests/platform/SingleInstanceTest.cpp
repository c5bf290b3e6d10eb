#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

TEST(SingleInstance, ASecondCopyOnTheSameFolderIsRefusedUntilTheFirstLetsGo) {
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    SingleInstance second(dir.path());
    EXPECT_EQ(first.lockFileName(), dir.filePath(u"qevo9.0.lock"_s));
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_TRUE(first.tryAcquire());  // holding it already
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.isHeld());
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

TEST(SingleInstance, OtherFoldersDoNotInterfere) {
    QTemporaryDir a, b;
    SingleInstance first(a.path());
    SingleInstance second(b.path());
    EXPECT_TRUE(first.tryAcquire());
    EXPECT_TRUE(second.tryAcquire());
}

TEST(SingleInstance, TheDefaultLockIsInTheProgramFolder) {
    SingleInstance lock;
    EXPECT_EQ(lock.lockFileName(), programFile(u"qevo9.0.lock"_s));
}

TEST(SingleInstance, TakesOverTheLockOfAProcessThatHasDied) {
    QTemporaryDir dir;
    // A lock file as a live copy writes it, then owned by a process that is gone.
    QByteArray content;
    {
        SingleInstance live(dir.path());
        ASSERT_TRUE(live.tryAcquire());
        QFile f(live.lockFileName());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        content = f.readAll();
    }
    QProcess child;
    child.start(u"/bin/true"_s, {});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 deadPid = child.processId();
    ASSERT_TRUE(child.waitForFinished());
    const qsizetype eol = content.indexOf('\n');
    ASSERT_GT(eol, 0);
    content = QByteArray::number(deadPid) + content.mid(eol);
    {
        QFile f(dir.filePath(u"qevo9.0.lock"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    SingleInstance next(dir.path());
    EXPECT_TRUE(next.tryAcquire());
}
