// A settings file that cannot be read, as a user, a full disk or a slip of a script can leave
// it: the program and every tool that reads the settings end within seconds, without an abort,
// saying in Japanese which file, and leave it as it was; the tools that read no settings do
// their work beside it. The program and the tools run as processes of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>

#include "ToolRuns.h"
#include "platform/DumpText.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "shell/DbmAdapter.h"
#include "shell/StartUp.h"
#include "store/Qeio8.h"
#include "support/ChildProcess.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/ReportFormFixture.h"
#include "support/Unprivileged.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

// The program's start as main() makes it, its boxes answered and written to standard output.
// Arguments: the program folder, the user's configuration folder, and "user" to run with an
// ordinary user's rights.
QE_CHILD(program) {
    qputenv("QEVO_HOME", args.value(0).toUtf8());
    qputenv("XDG_CONFIG_HOME", args.value(1).toUtf8());
    std::optional<qe::test::Unprivileged> user;
    if (args.value(2) == u"user"_s) user.emplace();
    setMessagePresenter([](MsgKind, const QString& text, MsgButtons) {
        std::printf("message %s\n", EscapedText(text).toUtf8().constData());
        return MsgResult::Ok;
    });
    StartUpHooks hooks;
    hooks.createDataModule = CreateDataModule;
    hooks.runLoop = [] {
        std::printf("started\n");
        return 0;
    };
    const int code = RunProgram(*qApp, hooks);
    std::printf("ended %d\n", code);
    return code;
}

namespace {

struct BadFile {
    const char* name;
    std::function<bool(const QString&)> make;
    QString why;  // after "ファイル "name" を開けません。"
    bool asUser;  // permissions bind only an ordinary user
};

void PrintTo(const BadFile& f, std::ostream* os) {
    *os << f.name;
}

bool writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

const BadFile kBadFiles[] = {
    {"Pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
     u"通常のファイルではありません。"_s, false},
    {"LinkToTheEndlessDevice", [](const QString& p) { return QFile::link(u"/dev/zero"_s, p); },
     u"通常のファイルではありません。"_s, false},
    {"LinkToNothing", [](const QString& p) { return QFile::link(p + u".gone"_s, p); },
     u"ファイルが見つかりません。"_s, false},
    {"Folder", [](const QString& p) { return QDir().mkpath(p); }, u"フォルダです。"_s, false},
    {"FileLargerThanAnySettings",
     [](const QString& p) {
         QFile f(p);
         return f.open(QIODevice::WriteOnly) && f.resize(kMaxSettingsFile + 1);
     },
     u"ファイルが大きすぎます。"_s, false},
    {"FileWithoutReadPermission",
     [](const QString& p) {
         return writeText(p, "[Path]\n") && QFile::setPermissions(p, QFileDevice::Permissions());
     },
     u"アクセスが拒否されました。"_s, true},
};

class BadSettingsFile : public qe::test::DataModuleTest,
                        public ::testing::WithParamInterface<BadFile> {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        ASSERT_TRUE(mDir.isValid());
        qe::test::EstimateFixture est(dbm());
        est.amountLine(0, u"100"_s, {}, {{u"fMei"_s, u"LINE"_s}});
        WriteEstimateFileV9(path(u"a.tq9"_s), nullptr, est.window().TblKen(), est.window().TblMei(),
                            est.window().TblKbn());
        qe::test::ProLayout layout;
        layout.label(1, 1, u"PLACED"_s, 100, 200, 500, 60);
        ASSERT_TRUE(layout.save(path(u"a.rp8"_s)));
        // An ordinary user reaches every folder and file of the test but the bad one.
        for (const QString& d : {mDir.path(), home(), config(), path(u"out"_s)}) {
            ASSERT_TRUE(QDir().mkpath(d));
            ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), 0777), 0);
        }
        ASSERT_TRUE(GetParam().make(settings()));
    }
    QString path(const QString& name) const { return mDir.filePath(name); }
    QString home() const { return path(u"home"_s); }
    QString config() const { return path(u"config"_s); }
    QString settings() const { return path(u"home/QE130.ini"_s); }
    QString refusal() const {
        return u"ファイル \"%1\" を開けません。%2\r\n設定ファイルを読み込めないため起動できません。"_s
            .arg(settings(), GetParam().why);
    }
    // Permissions bind root in no way: its row runs as an ordinary user, where root can be one.
    bool cannotDropRights() const {
        if (!GetParam().asUser || ::geteuid() != 0) return false;
        const qe::test::Unprivileged user;
        return !user.ok();
    }

    qe::test::ToolRun tool(const qe::test::ToolCommand& t) const {
        return qe::test::RunTool(t, {home(), config(), GetParam().asUser}, 10000);
    }

    // The bad file is as it was, and nothing was set up beside it.
    void expectUntouched() const {
        const QFileInfo now(settings());
        EXPECT_TRUE(now.exists() || now.isSymLink());
        if (QString::fromLatin1(GetParam().name) == u"Folder"_s) {
            EXPECT_TRUE(now.isDir());
        }
        if (now.isSymLink()) {
            EXPECT_TRUE(now.symLinkTarget() == u"/dev/zero"_s ||
                        now.symLinkTarget() == settings() + u".gone"_s);
        }
        EXPECT_FALSE(QFileInfo::exists(home() + u"/data"_s));
        EXPECT_FALSE(QFileInfo::exists(home() + u"/aliases.ini"_s));
        EXPECT_TRUE(QDir(config()).isEmpty());
    }

    QTemporaryDir mDir;
};

TEST_P(BadSettingsFile, TheProgramSaysWhichFileAndEndsWithoutStarting) {
    if (cannotDropRights()) GTEST_SKIP() << "cannot take an ordinary user's rights";
    QElapsedTimer clock;
    clock.start();
    ::test::Child program(u"program"_s,
                          {home(), config(), GetParam().asUser ? u"user"_s : QString()});
    EXPECT_EQ(program.finish(10000), 1) << program.output().toStdString();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(program.output(), u"message "_s + EscapedText(refusal()) + u"\nended 1\n"_s);
    expectUntouched();
}

TEST_P(BadSettingsFile, EveryToolThatReadsTheSettingsSaysWhichFileAndEnds) {
    if (cannotDropRights()) GTEST_SKIP() << "cannot take an ordinary user's rights";
    const QString out = path(u"out"_s);
    std::vector<qe::test::ToolCommand> tools =
        qe::test::EstimateTools(path(u"a.tq9"_s), path(u"a.rp8"_s), out);
    tools.push_back({"layoutdefaults", QStringLiteral(QE_LAYOUTDEFAULTS), {}});
    if (GetParam().asUser && !qe::test::OrdinaryUserCanRun(tools))
        GTEST_SKIP() << "an ordinary user cannot reach the build's tools";
    for (const auto& t : tools) {
        SCOPED_TRACE(t.name);
        const qe::test::ToolRun r = tool(t);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_LT(r.ms, 10000);
        // After whatever Qt says of the machine.
        EXPECT_TRUE(r.err.endsWith(u'\n' + refusal() + u'\n' + settings() + u'\n') ||
                    r.err == refusal() + u'\n' + settings() + u'\n')
            << r.err.toStdString();
    }
    EXPECT_TRUE(QDir(out).isEmpty());
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadSettingsFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             return std::string(info.param.name);
                         });

// The dumps and a tool given its folder read no settings: a settings file that cannot be read
// changes nothing for them.
class ToolsWithoutSettings : public BadSettingsFile {};

TEST_P(ToolsWithoutSettings, DoTheirWorkBesideASettingsFileThatCannotBeRead) {
    const qe::test::ToolCommand tools[] = {
        {"tq9dump", QStringLiteral(QE_TQ9DUMP), {path(u"a.tq9"_s)}},
        {"tq9dump --roundtrip",
         QStringLiteral(QE_TQ9DUMP),
         {u"--roundtrip"_s, path(u"a.tq9"_s), path(u"out/b.tq9"_s)}},
        {"layoutdump", QStringLiteral(QE_LAYOUTDUMP), {path(u"a.rp8"_s)}},
        {"layoutdefaults FOLDER", QStringLiteral(QE_LAYOUTDEFAULTS), {path(u"out/rep"_s)}},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.name);
        const qe::test::ToolRun r = tool(t);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_LT(r.ms, 10000);
    }
    EXPECT_TRUE(QFileInfo::exists(path(u"out/b.tq9"_s)));
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(Pipe, ToolsWithoutSettings, ::testing::Values(kBadFiles[0]),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
