/*
 * Exercises the shell's helpers for file names, copying, deleting and mail as plain calls, then
 * the menu commands of a main window, for the most part on a fake data module. ToolsTest points
 * the sibling folder at a temporary one and replaces the process launcher with a recorder, so no
 * real program starts. MessageScript takes the message boxes, answers them and keeps their texts
 * for the checks. Settings come from QE130.ini in the program folder, which the fixture deletes
 * before and after each test, so a test writes the value it needs before the click that reads it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include "FakeDataModule.h"
#include "platform/IniFile.h"
#include "platform/Mail.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "shell/QEmain.h"
#include "shell/ShellFileOps.h"
#include "shell/SiblingTools.h"
#include "support/MessageScript.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {
// ASSERT_TRUE returns from this helper only: a file that cannot be opened fails the test, but the
// caller runs on. WriteOnly truncates, so a second call replaces the content.
void touchFile(const QString& path, const QByteArray& data = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}
// An empty file and one that cannot be opened both give an empty array, so only a comparison with
// non-empty content proves that the file is there.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Trash of the test's own, not the user's.
struct LocalTrash {
    // The members are initialised before the constructor's body runs, so the folder exists and the
    // old value is kept by the time the variable changes.
    QTemporaryDir dir;
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    LocalTrash() { qputenv("XDG_DATA_HOME", dir.path().toUtf8()); }
    // Runs before dir is destroyed, so the variable no longer names the folder when it is removed.
    // A variable that was unset comes back empty, which the XDG rules treat as unset.
    ~LocalTrash() { qputenv("XDG_DATA_HOME", before); }
};
}  // namespace

TEST(CheckFileName, RefusesTheCharactersOfPathsAndLists) {
    for (const QString& bad : {u"a\\b"_s, u"a/b"_s, u"見積:1"_s, u"a,b"_s, u"a;b"_s, u"a*"_s,
                               u"a?"_s, u"<a"_s, u"a>"_s, u"a|b"_s, u"\"a\""_s})
        EXPECT_FALSE(CheckFileName(bad)) << bad.toStdString();
    // Full-width and half-width letters, spaces and dots pass, and so does the empty name: a
    // caller that needs a name has to test for that itself.
    for (const QString& good : {u"見積 第1号"_s, u"ＡＢＣ工事"_s, u"a.b-c_d"_s, u"ｶﾅ"_s, QString()})
        EXPECT_TRUE(CheckFileName(good)) << good.toStdString();
}

TEST(ShellCopy, CopiesMatchingFilesIntoANewFolder) {
    QTemporaryDir src, dst;
    touchFile(src.filePath(u"M10HINMEI.DB"_s), "hin");
    touchFile(src.filePath(u"m9himst.db"_s), "cls");
    touchFile(src.filePath(u"other.DB"_s));
    const QString to = dst.filePath(u"h20240101_000000"_s);
    // The folder does not exist yet; the copy makes it. Case is ignored, so m*h*.* takes both
    // M10HINMEI.DB and m9himst.db but not other.DB, and hin.*, which matches nothing, does not
    // turn the result into a failure.
    EXPECT_TRUE(ShellCopy({src.filePath(u"m*h*.*"_s), src.filePath(u"hin.*"_s)}, to));
    EXPECT_EQ(QDir(to).entryList(QDir::Files), (QStringList{u"M10HINMEI.DB"_s, u"m9himst.db"_s}));
    EXPECT_EQ(contents(to + u"/M10HINMEI.DB"_s), "hin");
    // Copying again replaces the files.
    touchFile(src.filePath(u"M10HINMEI.DB"_s), "new");
    EXPECT_TRUE(ShellCopy({src.filePath(u"M10HINMEI.DB"_s)}, to));
    EXPECT_EQ(contents(to + u"/M10HINMEI.DB"_s), "new");
    // A plain name that is not there is a failure, unlike the unmatched pattern above.
    EXPECT_FALSE(ShellCopy({src.filePath(u"missing.DB"_s)}, to));
}

TEST(ShellRenameAndDelete, NeverOverwriteAndReportMissingFiles) {
    LocalTrash trash;
    QTemporaryDir d;
    touchFile(d.filePath(u"a.tq9"_s), "a");
    touchFile(d.filePath(u"b.tq9"_s), "b");
    // The target exists, so the rename is refused and b.tq9 keeps its content; the next rename, to
    // a free name, goes through.
    EXPECT_FALSE(ShellRename(d.filePath(u"a.tq9"_s), d.filePath(u"b.tq9"_s)));
    EXPECT_EQ(contents(d.filePath(u"b.tq9"_s)), "b");
    EXPECT_TRUE(ShellRename(d.filePath(u"a.tq9"_s), d.filePath(u"c.tq9"_s)));
    EXPECT_FALSE(QFile::exists(d.filePath(u"a.tq9"_s)));
    // The upper-case pattern takes b.tq9 and c.tq9 alike, which leaves the folder without files.
    EXPECT_TRUE(ShellDelete({d.filePath(u"*.TQ9"_s)}));
    EXPECT_TRUE(QDir(d.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(ShellDelete({d.filePath(u"gone.tq9"_s)}));
    EXPECT_TRUE(ShellDelete({d.filePath(u"_QSQ*.DB"_s)}));  // nothing matched is no error
}

TEST(Mail, EncodesEveryReservedCharacterOfSubjectAndBody) {
    // The first argument holds the body's lines, each ended by %0D%0A, the last one too; the
    // second is the subject. The & in the subject becomes %26, so cc=x stays subject text and does
    // not become a header field.
    const QByteArray a = MailtoAddress({u"a\tb&c"_s, u"50% ?x=1"_s}, u"見積&cc=x"_s);
    EXPECT_EQ(a,
              "mailto:?subject=%E8%A6%8B%E7%A9%8D%26cc%3Dx"
              "&body=a%09b%26c%0D%0A50%25%20%3Fx%3D1%0D%0A");
    EXPECT_EQ(MailtoAddress({}, u"S"_s), "mailto:?subject=S&body=");
}

TEST(Mail, OpensTheAddressAsBuiltAndReportsAFailure) {
    QByteArray opened;
    bool succeed = true;
    const UrlOpener old = setUrlOpener([&](const QUrl& u) {
        // The encoded form is compared with the built address, so a conversion through QUrl that
        // turned %26 back into & would show here.
        opened = u.toEncoded();
        return succeed;
    });
    EXPECT_EQ(QEVOSendMail2({u"1&2"_s}, u"件名?"_s, 0, {}), 0);
    EXPECT_EQ(opened, MailtoAddress({u"1&2"_s}, u"件名?"_s));
    succeed = false;
    {
        test::MessageScript script;
        // The result is 0 on failure as well; only the message tells the user.
        EXPECT_EQ(QEVOSendMail2({u"x"_s}, u"y"_s, 0, {}), 0);
        EXPECT_EQ(script.texts(), QStringList{u"メール送信に失敗しました。"_s});
    }
    // The opener is shared by the whole process and the lambda refers to locals of this test, so
    // it must be put back before they go.
    setUrlOpener(old);
}

class ToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Settings left by an earlier test would change what the commands do, so both stores go
        // before a window is made.
        QFile::remove(RegistryStore::defaultFileName());
        QFile::remove(programFile(u"QE130.ini"_s));
        mOldFolder = setSiblingFolder(mTools.path());
        // The lambda holds this, so TearDown has to restore the old launcher before the fixture is
        // destroyed. It reports success for each start, and no arguments are expected.
        mOldLauncher = setProcessLauncher([this](const QString& p, const QStringList& args) {
            launched << p;
            EXPECT_TRUE(args.isEmpty());
            return true;
        });
    }
    void TearDown() override {
        setSiblingFolder(mOldFolder);
        setProcessLauncher(mOldLauncher);
        QFile::remove(programFile(u"QE130.ini"_s));
    }
    QTemporaryDir mTools;
    QStringList launched;
    QString mOldFolder;
    ProcessLauncher mOldLauncher;
};

TEST_F(ToolsTest, SiblingProgramStartsByAbsolutePathAfterTheQuestion) {
    const QString question = u"\r\nTivrelを終了してから変換処理を行います。続行しますか？"_s;
    test::FakeDataModule dbm;
    TFrmMain main(&dbm);
    main.show();
    {
        test::MessageScript script;  // missing program: said at once, nothing closes
        main.action(u"K1"_s)->trigger();
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_TRUE(script.texts()[0].contains(u"TessrimV901.exe"_s));
        EXPECT_TRUE(main.isVisible());
    }
    // K1 looks for TessrimV901.exe and A1 for TessrimV910.exe, so this file lets A1 get past the
    // check for a missing program to its question.
    touchFile(mTools.filePath(u"TessrimV910.exe"_s));
    {
        test::MessageScript script;
        script.answer(MsgResult::No);
        main.action(u"A1"_s)->trigger();
        EXPECT_EQ(script.texts(), QStringList{question});
        EXPECT_TRUE(launched.isEmpty());
        EXPECT_TRUE(main.isVisible());
    }
    {
        test::MessageScript script;
        script.answer(MsgResult::Yes);
        main.action(u"A1"_s)->trigger();
        // The list holds one entry, since the declined question added none, and the path is the
        // full one in the sibling folder. The main window closes after the start.
        EXPECT_EQ(launched, QStringList{mTools.filePath(u"TessrimV910.exe"_s)});
        EXPECT_FALSE(main.isVisible());
    }
}

TEST_F(ToolsTest, WorkFolderRepairRebuildsOnlyTheWorkTables) {
    test::FakeDataModule dbm;
    TFrmMain main(&dbm);
    {
        test::MessageScript script;
        script.answer(MsgResult::No);
        main.action(u"S1"_s)->trigger();
        EXPECT_TRUE(dbm.calls.isEmpty());
    }
    test::MessageScript script;
    // No answer is queued, and the repair goes ahead on the script's default reply. The calls are
    // checked in order: session tables closed, settings reopened, work tables rebuilt.
    main.action(u"S1"_s)->trigger();
    ASSERT_EQ(dbm.calls.size(), 3);
    EXPECT_EQ(dbm.calls[0], u"SessionTableClose 0"_s);
    EXPECT_EQ(dbm.calls[1], u"ReopenSettings"_s);
    EXPECT_EQ(dbm.calls[2], u"RebuildWorkTables"_s);
    EXPECT_EQ(script.texts().last(),
              u"\r\n修復が終了しました。作業を続ける場合は一度Tivrelを終了してください。"_s);

    // Any child window in the MDI area makes both repair commands refuse with a box each, before a
    // table is touched. The newer script takes these boxes although the first one still lives.
    main.mdiArea()->addSubWindow(new QWidget)->show();
    test::MessageScript refused;
    dbm.calls.clear();
    main.action(u"S1"_s)->trigger();
    main.action(u"MnMIndex1"_s)->trigger();
    EXPECT_EQ(refused.shown().size(), 2u);
    EXPECT_EQ(refused.shown()[0].kind, MsgKind::Warning);
    EXPECT_TRUE(dbm.calls.isEmpty());
}

TEST_F(ToolsTest, AFailedIndexRepairIsReportedAsAFailure) {
    test::FakeDataModule dbm;
    // Makes the fake fail at this table's index, so the second box is the error with its cause in
    // place of the closing message.
    dbm.failIndexOf = u"TblKis"_s;
    TFrmMain main(&dbm);
    main.show();
    test::MessageScript script;
    main.action(u"MnMIndex1"_s)->trigger();
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].kind, MsgKind::Error);
    EXPECT_TRUE(script.texts()[1].contains(u"index failed"_s));
    EXPECT_FALSE(script.texts()[1].contains(u"修復処理終了"_s));
    EXPECT_FALSE(main.isVisible());  // the program ends either way
    dbm.failIndexOf.clear();
    dbm.calls.clear();
    // The first window has closed, so the repair runs again from a new one. The count expected is
    // one call for each master index and one more.
    TFrmMain again(&dbm);
    test::MessageScript ok;
    again.MnMIndex1Click();
    EXPECT_EQ(dbm.calls.size(), 1 + int(TFrmMain::MasterIndexes().size()));
    EXPECT_EQ(ok.texts().last(), u"\r\n修復処理終了。\r\nTivrelを終了します。"_s);
}

TEST_F(ToolsTest, MasterCopyGoesIntoTwoDatedFoldersUnderTheProgramFolder) {
    test::FakeDataModule dbm;
    touchFile(dbm.ItemMasterFolder() + u"/M10HINMEI.DB"_s);
    touchFile(dbm.MasterFolder() + u"/M6BCO.DB"_s);
    touchFile(dbm.MasterFolder() + u"/M10SYA.db"_s);
    // Marks the table open so that the check after the copy can tell whether that state came back.
    dbm.SetTableOpen(u"TblHsy"_s, true);
    TFrmMain main(&dbm);
    const QStringList before = QDir(programFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    test::MessageScript script;
    main.action(u"C1"_s)->trigger();
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(script.texts()[1],
              u"ファイルのコピーが終了しました。コピー先\r\n"_s + programFolder());
    // The new folders are found as the difference from the listing taken before the copy. Entries
    // are sorted by name, so the h folder, with the item master, comes before the m folder.
    QStringList made = QDir(programFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& b : before) made.removeAll(b);
    ASSERT_EQ(made.size(), 2);
    EXPECT_TRUE(made[0].startsWith(u'h') && made[1].startsWith(u'm'))
        << made.join(u' ').toStdString();
    EXPECT_TRUE(QFile::exists(programFile(made[0] + u"/M10HINMEI.DB"_s)));
    EXPECT_TRUE(QFile::exists(programFile(made[1] + u"/M10SYA.db"_s)));
    EXPECT_TRUE(dbm.IsTableOpen(u"TblHsy"_s));  // reopened as it was
    // The copies lie in the real program folder, where they would stay for later tests.
    for (const QString& m : made) QDir(programFile(m)).removeRecursively();

    // With a backup folder that does not exist, one box says so and the usual question before the
    // copy is not asked.
    IniFile(programFile(u"QE130.ini"_s)).WriteString(u"Path"_s, u"HbkDir"_s, u"/nonexistent/qe/"_s);
    test::MessageScript missing;
    main.C1Click();
    EXPECT_EQ(
        missing.texts(),
        QStringList{
            u"退避先フォルダが見つかりません。初期設定の品名退避フォルダを確認してください。"_s});
}

TEST_F(ToolsTest, HelpAndSupportPageSayWhenThereIsNone) {
    TFrmMain main;
    test::MessageScript script;
    main.action(u"N16"_s)->trigger();
    main.action(u"SearchforHelpOn1"_s)->trigger();
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_TRUE(script.texts()[0].contains(u"設定されていません"_s));
    EXPECT_TRUE(script.texts()[1].contains(u"qevo_V9help.chm"_s));
    QUrl opened;
    const UrlOpener old = setUrlOpener([&](const QUrl& u) {
        opened = u;
        return true;
    });
    // The window already exists and has reported that no address is set; the clicks below find
    // this one, so the setting is read at each click.
    IniFile(programFile(u"QE130.ini"_s))
        .WriteString(u"Help"_s, u"SupportURL"_s, u"https://example.invalid/s"_s);
    {
        test::MessageScript declined;
        declined.answer(MsgResult::No);
        main.N16Click();
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(declined.shown().size(), 1u);
        EXPECT_EQ(declined.shown()[0].kind, MsgKind::Confirmation);
    }
    main.N16Click();
    EXPECT_EQ(opened, QUrl(u"https://example.invalid/s"_s));
    IniFile(programFile(u"QE130.ini"_s))
        .WriteString(u"Help"_s, u"SupportURL"_s, u"file:///etc/passwd"_s);
    test::MessageScript bad;
    main.N16Click();
    EXPECT_EQ(bad.shown().size(), 1u);
    setUrlOpener(old);
}
