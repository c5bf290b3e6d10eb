// tq9dump converts in a private program folder in the temporary folder. A run killed on its way
// leaves that folder behind; the next run removes it, and never the folder of a run that goes
// on, a link, or anything that is not such a folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "platform/SingleInstance.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class ToolScratch : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(mTemp.isValid() && mOther.isValid()); }
    void start(QProcess& p) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TMPDIR"_s, mTemp.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QE_TQ9DUMP),
                {u"--roundtrip"_s, mOther.filePath(u"none.tq9"_s), mOther.filePath(u"out.tq9"_s)});
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // The folder of the run of pid, once the run holds it; empty when the run ended first.
    QString folderOf(QProcess& p) const {
        const QString prefix = u"qevo-tq9dump-%1-"_s.arg(p.processId());
        QElapsedTimer clock;
        clock.start();
        while (p.state() == QProcess::Running && clock.elapsed() < 10000) {
            for (const QString& name : QDir(mTemp.path()).entryList({prefix + u'*'}, QDir::Dirs)) {
                const QString folder = mTemp.filePath(name);
                if (QFile::exists(folder + u"/qevo9.0.lock"_s)) return folder;
            }
            QThread::msleep(2);
        }
        return {};
    }
    // A folder with a file in it, in the temporary folder unless a path is given.
    QString planted(const QString& name) const {
        const QString folder = QDir(mTemp.path()).absoluteFilePath(name);
        EXPECT_TRUE(QDir().mkpath(folder + u"/data"_s));
        qe::test::writeFile(folder + u"/data/kept"_s, "kept");
        return folder;
    }
    QTemporaryDir mTemp;   // the tools' temporary folder
    QTemporaryDir mOther;  // outside it
};

}  // namespace

TEST_F(ToolScratch, ARunRemovesWhatAKilledRunLeftAndNothingElse) {
    QProcess killed;
    start(killed);
    const QString left = folderOf(killed);
    ASSERT_FALSE(left.isEmpty()) << "the run ended before it could be killed";
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(10000));
    ASSERT_TRUE(QDir(left).exists());

    const qint64 gone = ::test::EndedProcessId();
    // A run that goes on: this process holds the lock of its folder.
    const QString live =
        planted(u"qevo-tq9dump-%1-live00"_s.arg(QCoreApplication::applicationPid()));
    qe::SingleInstance liveRun(live);
    ASSERT_TRUE(liveRun.tryAcquire());
    // Killed before it took its lock.
    const QString unlocked = planted(u"qevo-tq9dump-%1-nolock"_s.arg(gone));
    // Its number given to a live process since, its lock file left empty by a power cut.
    const QString emptyLock =
        planted(u"qevo-tq9dump-%1-empty0"_s.arg(QCoreApplication::applicationPid()));
    qe::test::writeFile(emptyLock + u"/qevo9.0.lock"_s, {});
    // A link of the tool's name, to a folder outside that must stay whole.
    const QString target = planted(mOther.filePath(u"target"_s));
    const QString link = mTemp.filePath(u"qevo-tq9dump-%1-link00"_s.arg(gone));
    ASSERT_TRUE(QFile::link(target, link));
    // Folders of other names.
    const QStringList others = {planted(u"qevo-tq9dumpx-%1-aaaaaa"_s.arg(gone)),
                                planted(u"qevo-reportpdf-%1-aaaaaa"_s.arg(gone)),
                                planted(u"tq9dump-aaaaaa"_s)};

    QProcess next;
    start(next);
    ASSERT_TRUE(next.waitForFinished(30000));
    EXPECT_EQ(next.exitCode(), 1);  // the estimate is not there
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_FALSE(QFileInfo::exists(unlocked));
    EXPECT_FALSE(QFileInfo::exists(emptyLock));
    EXPECT_EQ(qe::test::readAll(live + u"/data/kept"_s), "kept");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(qe::test::readAll(target + u"/data/kept"_s), "kept");
    for (const QString& o : others) EXPECT_TRUE(QDir(o).exists()) << o.toStdString();
    // The run's own folder went with it.
    EXPECT_TRUE(QDir(mTemp.path())
                    .entryList({u"qevo-tq9dump-%1-*"_s.arg(next.processId())}, QDir::AllEntries)
                    .isEmpty());
}
