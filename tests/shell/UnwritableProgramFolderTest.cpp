// A program folder that cannot be made (QEVO_HOME below a file) or cannot be written: the
// program and the tools that take its lock say so, naming the folder, instead of taking the
// failed lock for a copy of the program that runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <ostream>

#include "ToolRuns.h"
#include "platform/ProgramFolder.h"
#include "shell/QESpr.h"
#include "shell/StartUp.h"
#include "support/MessageScript.h"
#include "support/Unprivileged.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

struct FolderCase {
    const char* name;
    const char* home;  // below the test's folder
    const char* why;   // after the folder's name
    bool asUser;       // permissions bind only an ordinary user
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

const FolderCase kFolders[] = {
    {"BelowAFile", "file/home", "\" を作成できません。", false},
    {"WithoutWritePermission", "readonly", "\" に書き込めません。", true},
};

class UnwritableProgramFolder : public ::testing::TestWithParam<FolderCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // An ordinary user reaches the test's folder, and may read but not write "readonly".
        ASSERT_EQ(::chmod(QFile::encodeName(mDir.path()).constData(), 0777), 0);
        QFile file(mDir.filePath(u"file"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir().mkpath(mDir.filePath(u"readonly"_s)));
        ASSERT_EQ(::chmod(QFile::encodeName(mDir.filePath(u"readonly"_s)).constData(), 0555), 0);
        if (GetParam().asUser && ::geteuid() == 0 && !qe::test::Unprivileged().ok())
            GTEST_SKIP() << "cannot take an ordinary user's rights";
    }
    QString home() const { return mDir.filePath(QString::fromUtf8(GetParam().home)); }
    QString refusal() const {
        return u"プログラムフォルダ \""_s + QDir::toNativeSeparators(home()) +
               QString::fromUtf8(GetParam().why);
    }
    QTemporaryDir mDir;
};

TEST_P(UnwritableProgramFolder, TheProgramSaysWhichFolderAndEnds) {
    const QByteArray saved = qgetenv("QEVO_HOME");
    qputenv("QEVO_HOME", home().toUtf8());
    bool created = false;
    StartUpHooks hooks;
    hooks.createDataModule = [&](TFrmSpr&) {
        created = true;
        return std::unique_ptr<IShellDataModule>();
    };
    int code = 0;
    qe::test::MessageScript script;
    {
        std::optional<qe::test::Unprivileged> user;
        if (GetParam().asUser) user.emplace();
        code = RunProgram(*qApp, hooks);
    }
    qputenv("QEVO_HOME", saved);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(created);
    EXPECT_EQ(script.texts(), QStringList{u"\r\n"_s + refusal()});
}

TEST_P(UnwritableProgramFolder, TheToolsOnAnEstimateSayWhichFolderAndEnd) {
    const QString estimate = mDir.filePath(u"a.tq9"_s);
    const auto tools = qe::test::EstimateTools(estimate, mDir.filePath(u"a.rp8"_s), mDir.path());
    if (GetParam().asUser && !qe::test::OrdinaryUserCanRun(tools))
        GTEST_SKIP() << "an ordinary user cannot reach the build's tools";
    for (const auto& t : tools) {
        SCOPED_TRACE(t.name);
        const qe::test::ToolRun run = qe::test::RunTool(t, {home(), {}, GetParam().asUser});
        EXPECT_EQ(run.status, 1);
        const QString& err = run.err;
        // After whatever Qt says of the machine.
        EXPECT_TRUE(err.endsWith(u'\n' + refusal() + u'\n' + estimate + u'\n') ||
                    err == refusal() + u'\n' + estimate + u'\n')
            << err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableProgramFolder, ::testing::ValuesIn(kFolders),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
