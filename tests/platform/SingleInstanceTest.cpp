#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "support/ChildProcess.h"
#include "support/LeftLockFiles.h"
#include "support/TestFiles.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

// Holds the lock of the folder given until its input ends.
QE_CHILD(holdLock) {
    SingleInstance lock(args.value(0));
    std::printf("%s\n", lock.tryAcquire() ? "held" : "refused");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}

// Takes and lets go of the lock of the folder given, over and over, until it is killed.
QE_CHILD(churnLock) {
    std::printf("churning\n");
    std::fflush(stdout);
    for (;;) {
        SingleInstance lock(args.value(0));
        if (!lock.tryAcquire()) return 3;
    }
}

namespace {

}  // namespace

TEST(SingleInstance, ASecondCopyOnTheSameFolderIsRefusedUntilTheFirstLetsGo) {
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    SingleInstance second(dir.path());
    EXPECT_EQ(first.lockFileName(), dir.filePath(u"qevo9.0.lock"_s));
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_TRUE(first.tryAcquire());  // holding it already
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.isHeld());
    EXPECT_FALSE(second.Refusal().has_value());  // another copy runs: nothing to say
    first.release();
    EXPECT_FALSE(QFileInfo::exists(first.lockFileName()));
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

// Whatever a holder that was killed or lost its power left in the file, nobody holds it: the
// next copy takes it over and writes its own number.
TEST(SingleInstance, ALockFileLeftBehindIsTakenOverWhateverItHolds) {
    for (const qe::test::LeftLockFile& c : qe::test::LeftLockFiles()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"qevo9.0.lock"_s);
        qe::test::writeFile(file, c.bytes);
        SingleInstance next(dir.path());
        ASSERT_TRUE(next.tryAcquire());
        EXPECT_EQ(qe::test::readAll(file),
                  QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        SingleInstance another(dir.path());
        EXPECT_FALSE(another.tryAcquire());
        next.release();
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

// Held by a live copy in another process: refused for as long as it lives, whatever is done to
// the file's contents; free the moment the holder is killed.
TEST(SingleInstance, ALiveHolderInAnotherProcessKeepsItUntilItIsKilled) {
    QTemporaryDir dir;
    ::test::Child holder(u"holdLock"_s, {dir.path()});
    ASSERT_EQ(holder.waitForLine(u"held"_s), u"held"_s);
    SingleInstance second(dir.path());
    EXPECT_FALSE(second.tryAcquire());
    qe::test::writeFile(second.lockFileName(), QByteArray::number(::test::EndedProcessId()));
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.Refusal().has_value());
    holder.kill();
    EXPECT_TRUE(second.tryAcquire());
}

// A copy killed at any moment of taking or letting go of the lock, over and over at stepped
// moments, never leaves it taken.
TEST(SingleInstance, ACopyKilledWhileItTakesTheLockNeverLeavesItTaken) {
    QTemporaryDir dir;
    for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE(step);
        ::test::Child churn(u"churnLock"_s, {dir.path()});
        ASSERT_EQ(churn.waitForLine(u"churning"_s), u"churning"_s);
        QThread::usleep(unsigned(700 * step + 50));
        churn.kill();
        SingleInstance next(dir.path());
        EXPECT_TRUE(next.tryAcquire());
    }
    // Nothing a killed taking was making stays beside the lock, which went with its last holder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(SingleInstance, AFolderThatCannotBeMadeIsSaid) {
    QTemporaryDir dir;
    SingleInstance lock(dir.filePath(u"missing/home"_s));
    EXPECT_FALSE(lock.tryAcquire());
    ASSERT_TRUE(lock.Refusal().has_value());
    EXPECT_TRUE(lock.Refusal()->contains(u"を作成できません。"_s)) << lock.Refusal()->toStdString();
}
