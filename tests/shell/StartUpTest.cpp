/*
 * Checks the start of the program from the printer and alias test to the release of everything at
 * its end. RunProgram takes the instance lock, shows the splash, has the data module made, creates
 * the main window and runs the loop; StartUpHooks replace the module and the loop and record which
 * stage was reached. The tests share one process, so after each run FrmSpr and FrmMain must be
 * null and the lock free: a lock left held would make the next RunProgram return 0 before it
 * builds anything.
 */
#include <gtest/gtest.h>
#include <pwd.h>

#include <QApplication>
#include <QFile>
#include <new>

#include "FakeDataModule.h"
#include "platform/AliasList.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "shell/MessageBoxPresenter.h"
#include "shell/QESpr.h"
#include "shell/QEmain.h"
#include "shell/StartUp.h"
#include "support/ChildProcess.h"
#include "support/FreshProgramFolder.h"
#include "support/LockHolder.h"
#include "support/MessageScript.h"
#include "support/Unprivileged.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNoPrinter =
    u"プリンタが見つかりません。プリンタドライバをインストールしてください。"_s;
const QString kNoAlias =
    u"Tivrelのエリアスが見つかりません。\r\nアップデートを行う場合はTivrelを管理者としで実行してください。"_s;

// One environment and what CheckAlias makes of it: the first four fields answer its probes, the
// last three are the code and the messages expected.
struct AliasCase {
    bool printing;
    // Empty means no ini path is set, a first run, and only then are the two aliases looked at.
    const char* aliasIni;
    bool ini8, tbl8;
    int code;
    bool printerMsg, aliasMsg;
};
// Without printing the code is 4 whatever the aliases are. With printing and an empty aliasIni, a
// missing QEVOINI8 gives 2, a missing QEVOTBL8 gives 3 and both present give 5; a path that is set
// gives 0 even with both missing.
const AliasCase kAliasCases[] = {
    {false, "", false, false, 4, true, false},  // printer first, aliases not tested
    {false, "x", true, true, 4, true, false},
    {true, "", false, true, 2, false, true},
    {true, "", true, false, 3, false, true},
    {true, "", true, true, 5, false, false},
    {true, "/data/ini/", false, false, 0, false, false},  // ordinary start: aliases not tested
};

}  // namespace

TEST(CheckAlias, GivesTheCodeAndMessageOfEachEnvironment) {
    for (const AliasCase& c : kAliasCases) {
        // The namespace is written in full because a global namespace test exists here too, and
        // after using namespace qe a bare test:: would be ambiguous.
        qe::test::MessageScript script;
        // The third probe gets the alias name: QEVOINI8 is answered from ini8, any other name from
        // tbl8.
        AliasCheckEnv env{[&] { return c.printing; }, [&] { return QString::fromUtf8(c.aliasIni); },
                          [&](const QString& a) { return a == u"QEVOINI8"_s ? c.ini8 : c.tbl8; }};
        EXPECT_EQ(TFrmSpr::CheckAlias(env), c.code) << c.printing << c.aliasIni << c.ini8 << c.tbl8;
        QStringList expected;
        if (c.printerMsg) expected << kNoPrinter;
        if (c.aliasMsg) expected << kNoAlias;
        // The whole list is compared, so codes 0 and 5 must come without any message.
        EXPECT_EQ(script.texts(), expected) << c.code;
        for (const auto& m : script.shown()) {
            EXPECT_EQ(m.kind, MsgKind::Error);
            EXPECT_EQ(m.buttons, MsgButtons::Ok);
        }
    }
}

TEST(CheckAlias, PdfOutputCountsAsAPrinter) {
    // The checks of the real environment below depend on this: with printing impossible,
    // CheckAlias would give 4 before it looked at an alias.
    EXPECT_TRUE(printingPossible());
}

TEST(CheckAlias, MissingIniIsAFirstRunThatNeedsBothAliases) {
    // Called without an argument, CheckAlias reads the real program folder, so both files must be
    // gone for a first run with no alias.
    QFile::remove(programFile(u"QE130.ini"_s));
    QFile::remove(programFile(u"aliases.ini"_s));
    {
        qe::test::MessageScript script;
        // Both aliases are missing and the code is 2, not 3, so QEVOINI8 is tested first. Setting
        // it moves the code to 3, and setting QEVOTBL8 as well moves it to 5.
        EXPECT_EQ(TFrmSpr::CheckAlias(), 2);
        EXPECT_EQ(script.texts(), QStringList{kNoAlias});
    }
    AliasList().setPath(u"QEVOINI8"_s, programFile(u"data/ini/"_s));
    {
        qe::test::MessageScript script;
        EXPECT_EQ(TFrmSpr::CheckAlias(), 3);
    }
    AliasList().setPath(u"QEVOTBL8"_s, programFile(u"data/tbl/"_s));
    EXPECT_EQ(TFrmSpr::CheckAlias(), 5);
    QFile::remove(programFile(u"aliases.ini"_s));
}

TEST(RunProgram, ASecondCopyEndsAtOnceWithoutAnything) {
    SingleInstance first;
    // The lock counts as held even within the same process, so this object stands in for a running
    // copy until the test ends.
    ASSERT_TRUE(first.tryAcquire());
    bool created = false;
    StartUpHooks hooks;
    hooks.createDataModule = [&](TFrmSpr&) {
        created = true;
        return std::unique_ptr<IShellDataModule>();
    };
    EXPECT_EQ(RunProgram(*qApp, hooks), 0);
    EXPECT_FALSE(created);
    EXPECT_EQ(FrmSpr, nullptr);
}

// A copy in another process holds the program folder: one of the same user is deferred to
// in silence (status 0); one of another user is said, naming the folder and the user, and the
// start ends with 1. Nothing is built either way.
TEST(RunProgram, AStartOnAFolderAnotherProgramHoldsSaysWhyOnlyForAnotherUser) {
    const qe::test::FreshProgramFolder home;
    // Holds the reason why no child can run as another user here, if there is one. It is acted on
    // only in the second pass, so the same-user case is tested in any event.
    const std::optional<std::string> noOtherUser = qe::test::CannotRunAsOrdinaryUserIn(home.home());
    using User = ::test::Child::User;
    for (const User user : {User::Same, User::Ordinary}) {
        if (user == User::Ordinary && noOtherUser) GTEST_SKIP() << *noOtherUser;
        SCOPED_TRACE(user == User::Same ? "the same user" : "another user");
        ::test::Child holder(u"holdLock"_s, {home.home()}, user);
        // The child prints this line once it has the lock. Without the wait, RunProgram could take
        // the lock first and start normally.
        ASSERT_EQ(holder.waitForLine(u"held"_s), u"held"_s);
        bool created = false;
        StartUpHooks hooks;
        hooks.createDataModule = [&](TFrmSpr&) {
            created = true;
            return std::unique_ptr<IShellDataModule>();
        };
        qe::test::MessageScript script;
        const int status = RunProgram(*qApp, hooks);
        EXPECT_FALSE(created);
        EXPECT_EQ(FrmSpr, nullptr);
        if (user == User::Same) {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(script.texts().isEmpty());
            continue;
        }
        EXPECT_EQ(status, 1);
        const passwd* entry = ::getpwuid(qe::test::kOrdinaryUser);
        ASSERT_NE(entry, nullptr);
        // The texts must be this one message, with the folder as %1 and the login name of the
        // holder's user as %2.
        EXPECT_EQ(script.texts(),
                  QStringList{u"\r\nプログラムフォルダ \"%1\" は他のユーザー (%2) のプログラムが使用中のため、起動できません。"_s
                                  .arg(home.home(), QString::fromLocal8Bit(entry->pw_name))});
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].kind, MsgKind::Error);
    }
}

TEST(RunProgram, AFailedDataModuleNeverCreatesTheMainWindow) {
    bool mainCreated = false;
    StartUpHooks hooks;
    hooks.createDataModule = [&](TFrmSpr& splash) {
        // The splash is already up and registered in FrmSpr while the data module is being made.
        EXPECT_EQ(FrmSpr, &splash);
        EXPECT_TRUE(splash.isVisible());
        EXPECT_EQ(applicationTitle(), u"Tivrel9"_s);  // start-up boxes already bear it
        auto dbm = std::make_unique<qe::test::FakeDataModule>();
        // A module that comes back with this tag counts as failed: RunProgram returns 1, not the
        // tag, and mainWindowCreated is not called.
        dbm->tag = 4;
        return std::unique_ptr<IShellDataModule>(std::move(dbm));
    };
    hooks.mainWindowCreated = [&](TFrmMain&) { mainCreated = true; };
    EXPECT_EQ(RunProgram(*qApp, hooks), 1);  // the start failed after its message
    EXPECT_FALSE(mainCreated);
    EXPECT_EQ(FrmSpr, nullptr);
    SingleInstance next;  // the lock is released
    EXPECT_TRUE(next.tryAcquire());
}

TEST(RunProgram, RunsTheLoopWithTheMainWindowAndCleansUp) {
    StartUpHooks hooks;
    hooks.createDataModule = [](TFrmSpr&) {
        return std::unique_ptr<IShellDataModule>(std::make_unique<qe::test::FakeDataModule>());
    };
    bool inLoop = false;
    // Takes the place of the event loop. Its result becomes the result of RunProgram, hence the 3
    // expected below.
    hooks.runLoop = [&] {
        inLoop = true;
        EXPECT_NE(FrmMain, nullptr);
        EXPECT_EQ(FrmSpr, nullptr);  // the splash is gone once the main window exists
        EXPECT_EQ(FrmMain->windowTitle(), u"Tivrel for Windows Ver.9"_s);
        SingleInstance other;
        EXPECT_FALSE(other.tryAcquire());  // held for the whole run
        return 3;
    };
    EXPECT_EQ(RunProgram(*qApp, hooks), 3);
    EXPECT_TRUE(inLoop);
    EXPECT_EQ(FrmMain, nullptr);
}

namespace {

// A settings table that cannot be read, as the main window's creation meets it.
class UnreadableSettingsModule : public qe::test::FakeDataModule {
  public:
    // Throws for whichever field is asked, so the module itself is made without trouble and the
    // error comes up at the first setting read.
    QVariant SettingsField(const QString&) const override {
        throw AppError(u"テーブル M11drv.DB が存在しません。"_s);
    }
};

std::unique_ptr<IShellDataModule> fakeModule(TFrmSpr&) {
    return std::make_unique<qe::test::FakeDataModule>();
}

}  // namespace

// Nothing ends the program through terminate: what escapes its start or its loop is shown and
// the program ends with everything released.
TEST(RunProgram, AnErrorThatEscapesIsShownAndEndsTheProgramReleasingEverything) {
    const QString error = u"テーブル M11drv.DB が存在しません。"_s;
    struct Case {
        const char* where;
        StartUpHooks hooks;
        QString shown;
    };
    // Each case fails one stage later than the one before, so more has to be released: in the
    // last, the main window already exists.
    Case cases[] = {{"data module", {}, error}, {"main window", {}, error}, {"loop", {}, {}}};
    // The return type must be given: a body that only throws would deduce void, which the hook
    // does not accept. The same holds for the loop below.
    cases[0].hooks.createDataModule = [&](TFrmSpr&) -> std::unique_ptr<IShellDataModule> {
        throw AppError(error);
    };
    cases[1].hooks.createDataModule = [](TFrmSpr&) -> std::unique_ptr<IShellDataModule> {
        return std::make_unique<UnreadableSettingsModule>();
    };
    cases[2].hooks.createDataModule = fakeModule;
    // bad_alloc carries no text meant for the user, so the message expected is the program's own
    // one about memory.
    cases[2].hooks.runLoop = []() -> int { throw std::bad_alloc(); };
    cases[2].shown = u"メモリが不足しています。"_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        qe::test::MessageScript script;
        EXPECT_EQ(RunProgram(*qApp, c.hooks), 1);
        // One box for each error, its text led by a line break, and status 1 whichever stage
        // failed.
        EXPECT_EQ(script.texts(), QStringList{u"\r\n"_s + c.shown});
        EXPECT_EQ(FrmMain, nullptr);
        EXPECT_EQ(FrmSpr, nullptr);
        SingleInstance next;
        EXPECT_TRUE(next.tryAcquire());
    }
}
