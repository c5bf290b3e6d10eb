// The program and its tools on small file systems filled up, as processes of their own: a tool
// whose output cannot be written says so, naming the output, ends with status 1 and leaves an
// older output of that name as it was and nothing beside it; a start on a full program folder
// shows its message and ends with status 1; default layouts that cannot be written are named,
// and the start goes on without them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ToolRuns.h"
#include "platform/DumpText.h"
#include "platform/FileReplace.h"
#include "platform/IniFile.h"
#include "platform/SystemError.h"
#include "support/DataModuleFixture.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace {

const QString kFull = SystemErrorText(ENOSPC);

QStringList filesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll(u".filler"_s);
    return names;
}

class FullDisk : public test::DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        ASSERT_TRUE(mDir.isValid());
    }
    QString path(const QString& name) const { return mDir.filePath(name); }
    QTemporaryDir mDir;
};

TEST_F(FullDisk, AToolNamesItsOutputAndTheReasonAndLeavesTheOlderOutputAsItWas) {
    test::WriteSmallEstimate(dbm(), path(u"a.tq9"_s));
    test::WriteSmallLayout(path(u"a.rp8"_s));
    const QString home = path(u"home"_s);
    test::SmallDisk disk(1 << 20);
    if (!disk.ok()) GTEST_SKIP() << disk.reason();
    for (const test::ToolCommand& tool :
         test::EstimateTools(path(u"a.tq9"_s), path(u"a.rp8"_s), disk.path())) {
        SCOPED_TRACE(tool.name);
        const QString out = tool.args.last();
        test::writeFile(out, "older output");
        ASSERT_TRUE(disk.leave(0));
        const test::ToolRun run = test::RunTool(tool, {home, home + u"/config"_s}, 120000);
        EXPECT_EQ(run.status, 1);
        // The last line, whatever came before it (a first run may say more).
        EXPECT_TRUE(run.err.endsWith(u'\n'));
        EXPECT_EQ(run.err.section(u'\n', -2, -2), UnwritableFileMessage(out, kFull))
            << run.err.toStdString();
        EXPECT_EQ(test::readAll(out), "older output");
        EXPECT_EQ(filesIn(disk.path()), QStringList{QFileInfo(out).fileName()});
        QFile::remove(out);
    }
}

// The first run on a full program folder, a later start on one that filled up, and a report
// folder that filled up while the tables still have room. The program runs where the file
// system is mounted.
TEST_F(FullDisk, AStartOnAFullProgramFolderEndsWithOneAndAFullReportFolderIsNamed) {
    struct Case {
        const char* name;
        bool startedBefore;  // a first run went through while there was room
        bool reportsOnly;    // only the report folder lies on the full file system
    };
    const Case cases[] = {
        {"a first run", false, false},
        {"a start after the first run", true, false},
        {"a start with a full report folder", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SmallDisk disk(16 << 20);
        if (!disk.ok()) GTEST_SKIP() << disk.reason();
        const QString home =
            c.reportsOnly ? path(QString::fromUtf8(c.name)) : disk.insidePath() + u"/home"_s;
        const QString config = path(QString::fromUtf8(c.name) + u" config"_s);
        const test::ToolCommand program = {
            "program", disk.enterProgram(),
            disk.enterArgs(QCoreApplication::applicationFilePath(),
                           {u"--qe-child"_s, u"program"_s, home, config, QString()})};
        if (c.startedBefore) {
            const test::ToolRun first = test::RunTool(program, {home, config}, 120000);
            ASSERT_EQ(first.out, u"started\nended 0\n"_s) << first.err.toStdString();
        }
        const QString reports = disk.insidePath() + u"/report"_s;
        if (c.reportsOnly) {
            ASSERT_TRUE(QDir().mkpath(disk.filePath(u"report"_s)));
            IniFile(home + u"/QE130.ini"_s).WriteString(u"Path"_s, u"RepDir"_s, reports);
        }
        ASSERT_TRUE(disk.leave(0));
        const test::ToolRun run = test::RunTool(program, {home, config}, 120000);
        if (c.reportsOnly) {
            // Said once, naming the first layout it could not write; the program is usable
            // without it, and the next start writes what is missing.
            const QString layout = reports + u"/見積書A4縦.rp8"_s;
            EXPECT_EQ(run.out, u"message "_s +
                                   EscapedText(u"\r\n"_s + UnwritableFileMessage(layout, kFull)) +
                                   u"\nstarted\nended 0\n"_s);
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(filesIn(disk.filePath(u"report"_s)).isEmpty());
        } else {
            EXPECT_TRUE(run.out.startsWith(u"message "_s)) << run.out.toStdString();
            EXPECT_TRUE(run.out.contains(u"ディスクの空きが足りません"_s)) << run.out.toStdString();
            EXPECT_FALSE(run.out.contains(u"started"_s)) << run.out.toStdString();
            EXPECT_TRUE(run.out.endsWith(u"ended 1\n"_s)) << run.out.toStdString();
            EXPECT_EQ(run.status, 1);
        }
    }
}

}  // namespace
}  // namespace qe
