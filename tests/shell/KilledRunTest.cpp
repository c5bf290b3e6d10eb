// Runs killed while they work, as a crash, a forced log-out or a power cut ends them: the next
// run reads every estimate whole, the program and the tools start, and what the user keeps
// (masters, settings) is as it was. The runs are processes of their own, killed at stepped
// moments of their work.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>

#include "ToolRuns.h"
#include "data/EstimateKeys.h"
#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "db/Database.h"
#include "db/Table.h"
#include "formats/EstimateFormats.h"
#include "platform/DumpText.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/SingleInstance.h"
#include "store/Qeio8.h"
#include "support/ChildProcess.h"
#include "support/DamagedTables.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/LeftLockFiles.h"
#include "support/ReportFormFixture.h"
#include "support/TestFiles.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

// What the tools do before their output: the program folder's data module started, then the
// estimate read into its work tables as the open command reads it. Arguments: the program
// folder, the user's configuration folder, the estimate.
QE_CHILD(readEstimate) {
    qputenv("QEVO_HOME", args.value(0).toUtf8());
    qputenv("XDG_CONFIG_HOME", args.value(1).toUtf8());
    setMessagePresenter([](MsgKind, const QString& text, MsgButtons) {
        std::printf("message %s\n", EscapedText(text).toUtf8().constData());
        return MsgResult::Ok;
    });
    SingleInstance lock;
    if (!lock.tryAcquire()) return 3;
    auto dbm = StartDataModuleWithoutWindow();
    if (dbm->Tag != 0) return 1;
    const QString key = u"FrmMis"_s;
    dbm->OpenEstimates.OpenAs(key);
    EstimateEditorState state;
    const int version =
        formats::ReadAsOpened(formats::ReaderFormatFor(args.value(2)), args.value(2), key, &state);
    db::Table lines(dbm->DbPrv, u"M9MEISAI.DB"_s);
    lines.Open();
    lines.SetRange({key}, {key});
    std::printf("read %d %d\n", version, lines.RecordCount());
    return 0;
}

namespace {

constexpr int kBigLines = 20000;

// Every file the user keeps under the program folder and the configuration folder, by its
// bytes: settings, masters, the item master. The private work folder is left out.
std::map<QString, QByteArray> keptFiles(const QString& home, const QString& config) {
    std::map<QString, QByteArray> out;
    for (const QString& root : {home, config}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(u"/temp/"_s) || path.endsWith(u".lock"_s)) continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            out[path] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
        }
    }
    return out;
}

class KilledRun : public test::DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        ASSERT_TRUE(mDir.isValid());
    }
    QString path(const QString& name) const { return mDir.filePath(name); }

    // An estimate of lineCount lines (kBigLines: about 17 MB) in a few hundred items.
    void writeBigEstimate(const QString& file, int lineCount = kBigLines) {
        test::EstimateFixture est(dbm());
        est.header();
        for (int k = 1; k <= 200; ++k) est.item(k);
        {
            db::Table mei(dbm().DbPrv, u"M9MEISAI.DB"_s);
            mei.Open();
            db::Transaction tx(dbm().DbPrv);
            for (int n = 0; n < lineCount; ++n)
                test::AppendRow(mei,
                                {{u"fMisNo"_s, est.misNo()},
                                 {u"fKouNo"_s, 1 + n % 200},
                                 {u"fGyoNo"_s, 1 + n / 200},
                                 {u"fGyoKu"_s, 1},
                                 {u"fHinCD"_s, QString::number(100000 + n)},
                                 {u"fMei"_s, u"鉄筋コンクリート打設工事 "_s + QString::number(n)},
                                 {u"fMSu"_s, u"12.5"_s},
                                 {u"fTani"_s, u"m3"_s},
                                 {u"fMTan"_s, u"8000"_s},
                                 {u"fKin"_s, u"100000"_s},
                                 {u"fBikou"_s, u"備考"_s}});
            tx.Commit();
        }
        WriteEstimateFileV9(file, nullptr, est.window().TblKen(), est.window().TblMei(),
                            est.window().TblKbn());
    }

    void writeSmallEstimateAndLayout() {
        test::WriteSmallEstimate(dbm(), path(u"a.tq9"_s));
        writeLayout();
    }
    void writeLayout() { test::WriteSmallLayout(path(u"a.rp8"_s)); }

    QTemporaryDir mDir;
};

// The series a tester ran on the tools: each run killed a little later into its reading of a
// large estimate. After each kill every work table is whole (its journal rolled back what the
// killed write left), so the next run neither repairs nor refuses anything.
TEST_F(KilledRun, AReadKilledAtAnyMomentLeavesEveryWorkTableWholeAndTheNextReadsItAll) {
    const QString big = path(u"big.tq9"_s);
    writeBigEstimate(big);
    const QString home = path(u"home"_s), config = path(u"config"_s);
    const QString expected = u"read 900 %1"_s.arg(kBigLines);
    const auto readWhole = [&](qint64* ms) {
        QElapsedTimer clock;
        clock.start();
        ::test::Child run(u"readEstimate"_s, {home, config, big});
        EXPECT_EQ(run.finish(120000), 0) << run.output().toStdString();
        if (ms) *ms = clock.elapsed();
        return run.output();
    };
    EXPECT_TRUE(readWhole(nullptr).endsWith(expected + u'\n'));  // the first run
    qint64 whole = 0;
    EXPECT_EQ(readWhole(&whole), expected + u'\n');
    const auto kept = keptFiles(home, config);

    db::Database work(u"QEVOPRV"_s, home + u"/temp/prv0"_s);
    work.SetScratch(true);
    const test::ToolCommand reader = {"readEstimate",
                                      QCoreApplication::applicationFilePath(),
                                      {u"--qe-child"_s, u"readEstimate"_s, home, config, big}};
    int killedWhileRunning = 0;
    for (int step = 1; step <= 8; ++step) {
        SCOPED_TRACE(step);
        // A run that ended before its kill was quicker than the measured one (a busy machine
        // slows some runs more than others): the moments are stepped over the quickest seen.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const test::ToolRun run = test::RunTool(reader, {home, config}, int(whole * step / 9));
            if (run.status == -1) {
                ++killedWhileRunning;
                break;
            }
            whole = std::min(whole, run.ms);
        }
        for (const db::TableDef& def : WorkTableLayouts())
            if (work.TableExists(def.fileName)) {
                EXPECT_TRUE(work.TableIsWhole(def.fileName)) << def.fileName.toStdString();
            }
        db::Database::ReleaseIdleFiles();
    }
    EXPECT_GE(killedWhileRunning, 6);
    EXPECT_EQ(readWhole(nullptr), expected + u'\n');
    EXPECT_EQ(keptFiles(home, config), kept);
}

// A first run killed at any of its steps: the next run of the same tool completes it, finds the
// item master and does its work, and the program starts after it without a message.
TEST_F(KilledRun, AToolKilledDuringItsFirstRunIsCompletedByTheNextRun) {
    writeSmallEstimateAndLayout();
    int series = 0;
    for (const auto& t : test::EstimateTools(path(u"a.tq9"_s), path(u"a.rp8"_s), mDir.path())) {
        SCOPED_TRACE(t.name);
        const auto env = [](const QString& home) {
            return test::ToolEnv{home, home + u"/config"_s, false};
        };
        const qint64 whole =
            test::RunTool(t, env(path(u"calibrate-"_s + QLatin1StringView(t.name))), 120000).ms;
        for (int step = 1; step <= 4; ++step) {
            SCOPED_TRACE(step);
            const QString home = path(u"home%1"_s.arg(++series));
            test::RunTool(t, env(home), int(whole * step / 5));
            const test::ToolRun next = test::RunTool(t, env(home), 120000);
            EXPECT_EQ(next.status, 0) << next.err.toStdString();
            EXPECT_FALSE(next.err.contains(u"品名マスタが見つかりません"_s))
                << next.err.toStdString();
            EXPECT_FALSE(
                IniFile(home + u"/QE130.ini"_s).ReadString(u"Path"_s, u"AliasIni"_s, {}).isEmpty());
            if (step < 4) continue;
            ::test::Child program(u"program"_s, {home, home + u"/config"_s, QString()});
            EXPECT_EQ(program.finish(60000), 0);
            EXPECT_EQ(program.output(), u"started\nended 0\n"_s);
        }
    }
}

// A work table damaged as a power cut or a torn write leaves it: the program's start and each
// tool's run make it again, say so, and go on with their work.
TEST_F(KilledRun, ADamagedWorkTableIsMadeAgainByTheProgramAndEveryTool) {
    const QString big = path(u"big.tq9"_s);
    writeBigEstimate(big, 2000);
    const QString home = path(u"home"_s);
    const QString table = home + u"/temp/prv0/M9MEISAI.DB"_s;
    writeLayout();
    // The tools, then the program itself.
    std::vector<test::ToolCommand> runs = test::EstimateTools(big, path(u"a.rp8"_s), mDir.path());
    runs.push_back({"the program", {}, {}});
    for (const char* damage : {"TwoPagesOverwritten", "CutShort", "EmptyFile"}) {
        for (const auto& r : runs) {
            SCOPED_TRACE(std::string(damage) + " " + r.name);
            // The estimate's lines in the work table, as a run killed while it read them leaves.
            ::test::Child read(u"readEstimate"_s, {home, home + u"/config"_s, big});
            ASSERT_EQ(read.finish(120000), 0);
            for (const test::TableDamage& d : test::kTableDamages)
                if (QLatin1StringView(d.name) == QLatin1StringView(damage)) {
                    ASSERT_TRUE(d.apply(table));
                }
            QString said;
            if (r.program.isEmpty()) {
                ::test::Child program(u"program"_s, {home, home + u"/config"_s, QString()});
                EXPECT_EQ(program.finish(60000), 0);
                said = program.output();
                EXPECT_TRUE(said.endsWith(u"started\nended 0\n"_s)) << said.toStdString();
            } else {
                const test::ToolRun run = test::RunTool(r, {home, home + u"/config"_s}, 120000);
                said = run.err;
                EXPECT_EQ(run.status, 0) << said.toStdString();
            }
            EXPECT_EQ(said.count(u"作業フォルダを修復しました。"_s), 1) << said.toStdString();
            EXPECT_TRUE(said.contains(u"M9MEISAI.DB"_s)) << said.toStdString();
        }
    }
}

// A lock file that a killed run left, or that a power cut left empty or holding another
// process's number, keeps neither the program nor a tool from starting; a copy that runs keeps
// both out as before: the program ends at once without a word, the tool refuses.
TEST_F(KilledRun, ALockFileLeftBehindKeepsNeitherTheProgramNorAToolFromStarting) {
    writeSmallEstimateAndLayout();
    const QString home = path(u"home"_s), config = home + u"/config"_s;
    const QString lockFile = home + u"/qevo9.0.lock"_s;
    const test::ToolCommand tool =
        test::EstimateTools(path(u"a.tq9"_s), path(u"a.rp8"_s), mDir.path()).front();
    ASSERT_EQ(test::RunTool(tool, {home, config}, 120000).status, 0);
    for (const test::LeftLockFile& c : test::LeftLockFiles()) {
        SCOPED_TRACE(c.name);
        test::writeFile(lockFile, c.bytes);
        ::test::Child program(u"program"_s, {home, config, QString()});
        EXPECT_EQ(program.finish(60000), 0);
        EXPECT_EQ(program.output(), u"started\nended 0\n"_s);
        test::writeFile(lockFile, c.bytes);
        const test::ToolRun run = test::RunTool(tool, {home, config}, 120000);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
    }
    SingleInstance running(home);
    ASSERT_TRUE(running.tryAcquire());
    ::test::Child program(u"program"_s, {home, config, QString()});
    EXPECT_EQ(program.finish(60000), 0);
    EXPECT_EQ(program.output(), u"ended 0\n"_s);
    const test::ToolRun refused = test::RunTool(tool, {home, config}, 120000);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(u"でプログラムが実行中です。"_s)) << refused.err.toStdString();
}

}  // namespace
}  // namespace qe
