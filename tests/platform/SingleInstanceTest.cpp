#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "support/ChildProcess.h"
#include "support/LeftLockFiles.h"
#include "support/LockHolder.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

// Takes and lets go of the lock of the folder given, over and over, until it is killed.
QE_CHILD(churnLock) {
    std::printf("churning\n");
    std::fflush(stdout);
    for (;;) {
        SingleInstance lock(args.value(0));
        if (!lock.tryAcquire()) return 3;
    }
}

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

// The system's lock list names the holder of a whole-file lock by its device and inode; record
// locks, other files and holders this process cannot see name none.
TEST(SingleInstance, TheHolderIsTheOneTheSystemsLockListNamesForThatFile) {
    const QByteArray list =
        "1: POSIX  ADVISORY  WRITE 11959 fe:00:77 0 EOF\n"
        "2: FLOCK  ADVISORY  WRITE 14693 fe:00:10953260 0 EOF\n"
        "2: -> FLOCK  ADVISORY  WRITE 15000 fe:00:10953260 0 EOF\n"
        "3: FLOCK  ADVISORY  WRITE 0 fe:01:88 0 EOF\n"
        "4: FLOCK  ADVISORY  WRITE 321 103:1f:99 0 EOF\n"
        "5: OFDLCK ADVISORY  READ  -1 fe:00:66 0 EOF\n";
    struct Case {
        const char* name;
        dev_t dev;
        quint64 ino;
        qint64 holder;
    };
    const Case cases[] = {
        {"a whole-file lock", makedev(0xfe, 0), 10953260, 14693},
        {"a record lock", makedev(0xfe, 0), 77, 0},
        {"an open-file record lock", makedev(0xfe, 0), 66, 0},
        {"a holder not seen from here", makedev(0xfe, 1), 88, 0},
        {"the same inode on another device", makedev(0xfe, 1), 10953260, 0},
        {"a device numbered in hexadecimal above 255", makedev(0x103, 0x1f), 99, 321},
        {"an unlocked file", makedev(0xfe, 0), 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlockHolderIn(list, c.dev, c.ino), c.holder) << c.name;
    EXPECT_EQ(FlockHolderIn("", makedev(0xfe, 0), 10953260), 0);
}

// The holder process's user decides, where the system shows it: the lock file's owner may be
// another user whose killed copy left the file. The owner counts only for a hidden holder.
TEST(SingleInstance, TheHoldersUserIsItsProcesssUserElseTheLockFilesOwner) {
    EXPECT_EQ(LockHolderUser(uid_t(1000), 1001), uid_t(1000));
    EXPECT_EQ(LockHolderUser(std::nullopt, 1001), uid_t(1001));
    EXPECT_EQ(ProcessUser(QCoreApplication::applicationPid()), ::geteuid());
    EXPECT_EQ(ProcessUser(::test::EndedProcessId()), std::nullopt);
    EXPECT_EQ(ProcessUser(0), std::nullopt);
}

// A copy of the same user in another process holds the folder: the next copy defers to it in
// silence, whoever owns the lock file it took over and whatever the file holds.
TEST(SingleInstance, ACopyOfTheSameUserIsDeferredToWhoeverOwnsItsFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"qevo9.0.lock"_s);
    qe::test::writeFile(file, "1\n");
    const bool givenAway =
        ::geteuid() == 0 &&
        ::chown(QFile::encodeName(file).constData(), qe::test::kOrdinaryUser,
                qe::test::kOrdinaryUser) == 0;
    ::test::Child holder(u"holdLock"_s, {dir.path()});
    ASSERT_EQ(holder.waitForLine(u"held"_s), u"held"_s);
    SingleInstance second(dir.path());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_EQ(second.holderUser(), ::geteuid());
    EXPECT_EQ(second.Refusal(), std::nullopt);
    if (!givenAway) GTEST_SKIP() << "only root can give the lock file to another user";
}

// Another user's copy holds the folder: the refusal names the folder and that user, whether
// this user may open its lock file or not; the file's contents play no part.
TEST(SingleInstance, AnotherUsersCopyIsSaidNamingTheFolderAndTheUser) {
    QTemporaryDir dir;
    if (const auto why = qe::test::CannotRunAsOrdinaryUserIn(dir.path())) GTEST_SKIP() << *why;
    using User = ::test::Child::User;
    struct Case {
        const char* name;
        User holder;
        const char* umask;
        bool secondIsOrdinary;
        uid_t holderUid;
    };
    const Case cases[] = {
        {"a lock file this user may open", User::Ordinary, "022", false, qe::test::kOrdinaryUser},
        {"a lock file this user may not open", User::Same, "077", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const passwd* entry = ::getpwuid(c.holderUid);
        const QString name =
            entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(c.holderUid);
        ::test::Child holder(u"holdLock"_s, {dir.path(), QString::fromLatin1(c.umask)}, c.holder);
        ASSERT_EQ(holder.waitForLine(u"held"_s), u"held"_s);
        SingleInstance second(dir.path());
        {
            std::optional<qe::test::Unprivileged> user;
            if (c.secondIsOrdinary) user.emplace();
            EXPECT_FALSE(second.tryAcquire());
            EXPECT_EQ(second.holderUser(), c.holderUid);
            EXPECT_EQ(second.Refusal(),
                      u"プログラムフォルダ \"%1\" は他のユーザー (%2) のプログラムが使用中のため、起動できません。"_s
                          .arg(dir.path(), name));
        }
        holder.kill();
        EXPECT_TRUE(second.tryAcquire());
        second.release();
    }
}
