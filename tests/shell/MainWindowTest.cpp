/*
 * Checks the main window with a fake data module or with none: what it loads when made, how its
 * tool bars are stored and restored, which commands it offers and how it shuts down. Settings and
 * registry values have to be in place before TFrmMain is made, and the bar layout is looked at
 * once the window has been shown. Closing ends the child windows before the temporary files go,
 * and leaves in the registry the layout values that a later start reads. Backup deletion and the
 * turning of Enter into Tab are tested without the main window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolBar>

#include "FakeDataModule.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "editor/MisHost.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "shell/EnterKeyHook.h"
#include "shell/MisHostImpl.h"
#include "shell/QEmain.h"
#include "support/MessageScript.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// A failed ASSERT in here leaves this helper but not the calling test, which then goes on without
// the file.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// The main window keeps its bar layout in the default registry file. It is removed before a test,
// so a file left by an interrupted run has no effect, and again afterwards, so what a closing
// window stores does not reach the next test.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { QFile::remove(RegistryStore::defaultFileName()); }
    void TearDown() override { QFile::remove(RegistryStore::defaultFileName()); }
};

// An estimate window stand-in that asks its save question when it closes and notes whether
// the undo file was still there at each question.
class SavingChild : public QWidget {
  public:
    SavingChild(QString undoFile, QList<bool>& undoAtClose)
        : mUndoFile(std::move(undoFile)), mUndoAtClose(undoAtClose) {}

  protected:
    void closeEvent(QCloseEvent* e) override {
        mUndoAtClose << QFile::exists(mUndoFile);
        // Only Cancel keeps the window open. Yes and No both let it close, and nothing is saved
        // here.
        if (Msg::confirm(u"\r\n保存しますか？"_s, MsgButtons::YesNoCancel) == MsgResult::Cancel)
            e->ignore();
        else
            e->accept();
    }

  private:
    QString mUndoFile;
    QList<bool>& mUndoAtClose;
};

}  // namespace

TEST_F(MainWindowTest, CloseEndsChildrenFirstThenCleansUpInOrder) {
    qe::test::FakeDataModule dbm;
    dbm.settings[u"fBkDay"_s] = 0;
    const QString undo1 = dbm.WorkFolder() + u"/temp001.dat"_s;
    touch(undo1);
    touch(dbm.WorkFolder() + u"/temp002.dat"_s);
    touch(dbm.BackupDir() + u"~=today.tq9"_s);
    touch(programFile(u"_QSQ12.DB"_s));
    touch(programFile(u"keep.DB"_s));

    TFrmMain main(&dbm);
    QList<bool> undoAtClose;
    auto* child = new SavingChild(undo1, undoAtClose);
    bool childGone = false;
    main.mdiArea()->addSubWindow(child)->show();
    main.show();

    qe::test::MessageScript script;
    // The first question gets Cancel and the second No. A single close() therefore has to ask the
    // child again instead of giving up, and undoAtClose ends with two entries, both true because
    // the undo file is still there.
    script.answer(MsgResult::Cancel).answer(MsgResult::No);
    QObject::connect(child, &QObject::destroyed, [&] { childGone = true; });
    main.close();

    EXPECT_EQ(script.shown().size(), 2u);  // cancelled once, so asked again
    // The children close while the undo files are still there; the files go afterwards.
    EXPECT_EQ(undoAtClose, (QList<bool>{true, true}));
    EXPECT_TRUE(childGone);
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(QFile::exists(undo1));
    EXPECT_FALSE(QFile::exists(dbm.WorkFolder() + u"/temp002.dat"_s));
    EXPECT_TRUE(QFile::exists(dbm.BackupDir() + u"~=today.tq9"_s));
    EXPECT_FALSE(QFile::exists(programFile(u"_QSQ12.DB"_s)));
    EXPECT_TRUE(QFile::exists(programFile(u"keep.DB"_s)));
    QFile::remove(programFile(u"keep.DB"_s));

    const RegistryStore reg;
    // The length is given because QByteArray would otherwise end at the first zero byte, which
    // matters for BarBreak. The order 1, 2, 3, 5, 4 is the designed one that ResetLayoutClick also
    // brings back.
    EXPECT_EQ(reg.ReadBinaryData(u"BarName"_s), QByteArray("\x01\x02\x03\x05\x04", 5));
    EXPECT_EQ(reg.ReadBinaryData(u"BarBreak"_s), QByteArray("\x00\x00\x00\x00\x01", 5));
    EXPECT_EQ(reg.ReadBinaryData(u"BarVisible"_s), QByteArray("\x01\x01\x01\x01\x01", 5));
    EXPECT_EQ(reg.ReadBinaryData(u"BarWidth"_s).size(), 10);
    EXPECT_EQ(reg.ReadInteger(u"StBar"_s, -1), 1);
    EXPECT_EQ(reg.ReadInteger(u"AutoG"_s, -1), 0);
    EXPECT_EQ(reg.ReadInteger(u"BarCaps"_s, -1), 0);
}

// One file made today and looked at daysLater days on. With bkDay 3 it is kept on day 3 and
// deleted on day 4. A setting of 0 keeps it through day 10 and deletes it on day 11, and -5 also
// deletes it on day 11.
struct BackupCase {
    int bkDay;
    int daysLater;
    bool deleted;
};
const BackupCase kBackupCases[] = {
    {0, 0, false},  {0, 10, false}, {0, 11, true}, {3, 3, false}, {3, 4, true},
    {-5, 0, false}, {-5, 11, true}, {1, 1, false}, {1, 2, true},
};

TEST(DeleteOldBackups, KeepsFilesForTheSettingsDaysAndNeverTodays) {
    for (const BackupCase& c : kBackupCases) {
        QTemporaryDir dir;
        // Only the first name has both the ~= prefix and the .tq9 ending. The other two have one
        // of the two each and have to stay whatever the days are.
        touch(dir.filePath(u"~=a.tq9"_s));
        touch(dir.filePath(u"a.tq9"_s));
        touch(dir.filePath(u"~=a.tq8"_s));
        // The files are new, so they are aged by passing a later date as today instead of changing
        // their times.
        TFrmMain::DeleteOldBackups(dir.path(), c.bkDay, QDate::currentDate().addDays(c.daysLater));
        EXPECT_EQ(!QFile::exists(dir.filePath(u"~=a.tq9"_s)), c.deleted)
            << c.bkDay << "/" << c.daysLater;
        EXPECT_TRUE(QFile::exists(dir.filePath(u"a.tq9"_s)));
        EXPECT_TRUE(QFile::exists(dir.filePath(u"~=a.tq8"_s)));
    }
    TFrmMain::DeleteOldBackups({}, 0, QDate::currentDate().addDays(100));  // no folder: nothing
}

TEST_F(MainWindowTest, CreationLoadsSettingsAndStatusTexts) {
    qe::test::FakeDataModule dbm;
    dbm.settings = {{u"fSuSyo"_s, 2},
                    {u"fKakeKu"_s, 3},
                    {u"fOffHSW"_s, 1},
                    {u"fOffHin"_s, u"fMei,fKika"_s},
                    {u"fDEdit"_s, 1}};
    TFrmMain main(&dbm);
    EXPECT_EQ(qe::gSuSyo, 2);
    EXPECT_EQ(qe::gTanSyo, 1);  // null gives the default
    EXPECT_EQ(qe::gSouTanSyo, 1);
    EXPECT_EQ(gOffHin, u"fMei,fKika"_s);
    EXPECT_EQ(qe::gBackupDir, dbm.BackupDir());
    EXPECT_EQ(main.PanelText(3), u"歩掛 3"_s);
    EXPECT_TRUE(main.action(u"SpDEdit"_s)->isChecked());
    EXPECT_FALSE(main.action(u"SpDEdit"_s)->isEnabled());
    // The call redraws the panel from the global, and 0 shows the word for choosing in place of a
    // number.
    qe::gKakeKu = 0;
    main.DisplayKakeKu();
    EXPECT_EQ(main.PanelText(3), u"歩掛 選択"_s);
    main.action(u"SpAuto"_s)->trigger();
    EXPECT_EQ(main.PanelText(2), u"ｵｰﾄﾏｽﾀ ON"_s);
    main.action(u"SpAuto"_s)->trigger();
    EXPECT_EQ(main.PanelText(2), QString());
    EXPECT_EQ(main.StBar1()->findChildren<QLabel*>().size(), 5);
    // An estimate window's field help goes to panels 0 and 1 through the main window's host.
    const MainMisHost host(main);
    misHost().SetPanelText(0, FieldHelpText(1));
    misHost().SetPanelText(1, FieldKeyHelp(1, false, false));
    EXPECT_EQ(main.PanelText(0), FieldHelpText(1));
    EXPECT_FALSE(main.PanelText(1).isEmpty());
}

TEST_F(MainWindowTest, CommandsOfLaterUnitsStayDisabledUntilWired) {
    TFrmMain main;
    for (const char* n :
         {"New1", "Open1", "MnHin", "K8", "MnList9", "MnLstGen", "B1", "SpBtn3", "SpSum"})
        EXPECT_FALSE(main.action(QString::fromUtf8(n))->isEnabled()) << n;
    for (const char* n : {"Exit1", "SBStnd", "MnCaps", "MnStBar", "About1", "K1", "N2"})
        EXPECT_TRUE(main.action(QString::fromUtf8(n))->isEnabled()) << n;
    bool ran = false;
    main.Wire(u"New1"_s, [&] { ran = true; });
    // Qt ignores trigger() on a disabled action, so ran also proves that Wire has enabled the
    // command.
    main.action(u"New1"_s)->trigger();
    EXPECT_TRUE(ran);
}

TEST_F(MainWindowTest, FirstShowingRestoresTheStoredToolBarLayout) {
    {
        RegistryStore reg;
        reg.WriteBinaryData(u"BarWidth"_s, QByteArray(10, '\x40'));
        reg.WriteBinaryData(u"BarName"_s, QByteArray("\x05\x04\x03\x02\x01", 5));
        // The zero is in the third place, and the third bar in the stored order 5, 4, 3, 2, 1 is
        // bar 3, so place and number agree on the bar that is hidden. Its command SBHani is then
        // unchecked.
        reg.WriteBinaryData(u"BarVisible"_s, QByteArray("\x01\x01\x00\x01\x01", 5));
        reg.WriteBinaryData(u"BarBreak"_s, QByteArray("\x00\x01\x00\x00\x00", 5));
        reg.WriteInteger(u"BarCaps"_s, 1);
    }
    TFrmMain main;
    main.show();
    const auto l = main.currentBands();
    EXPECT_EQ(l.name, (std::array<int, 5>{5, 4, 3, 2, 1}));
    EXPECT_EQ(l.visible, (std::array<bool, 5>{true, true, false, true, true}));
    EXPECT_TRUE(l.brk[1]);
    EXPECT_FALSE(main.action(u"SBHani"_s)->isChecked());
    EXPECT_TRUE(main.captionsShown());
    main.ResetLayoutClick();
    EXPECT_EQ(main.currentBands().name, (std::array<int, 5>{1, 2, 3, 5, 4}));
    EXPECT_FALSE(main.captionsShown());
    EXPECT_TRUE(main.action(u"SBHani"_s)->isChecked());
}

TEST_F(MainWindowTest, ABarWidthOfAnotherLengthKeepsTheDesignedLayout) {
    {
        RegistryStore reg;
        // One byte short of the ten that the window itself writes. The reversed BarName is
        // complete, but has to be ignored along with it.
        reg.WriteBinaryData(u"BarWidth"_s, QByteArray(9, '\x40'));
        reg.WriteBinaryData(u"BarName"_s, QByteArray("\x05\x04\x03\x02\x01", 5));
    }
    TFrmMain main;
    main.show();
    EXPECT_EQ(main.currentBands().name, (std::array<int, 5>{1, 2, 3, 5, 4}));
}

// Enter-to-Tab mapping.
struct EnterCase {
    EnterKeyState s;
    std::optional<int> key;
};
TEST(MapEnterKey, FollowsTheEstimateWindowsState) {
    const int enter = Qt::Key_Return;
    // Takes the fields in the order of EnterKeyState, so the rows below read as columns. An err of
    // 999 stands for no field error, and the last row, with 5, gets no key although its edit flag
    // is set.
    auto st = [](int err, int wEdit, bool grid, bool dbgrd1, bool table, bool ins, bool edit,
                 bool radio, bool cover = false) {
        return EnterKeyState{err, wEdit, grid, dbgrd1, table, ins, edit, radio, cover};
    };
    // The rows show which state wins. Inserting a line turns Down into Tab for the same grid, and
    // the grid counts only with the edit flag at 1: without it Enter stays Enter.
    const EnterCase cases[] = {
        {st(999, 0, false, false, false, false, true, false), Qt::Key_Tab},  // data edit
        {st(999, 0, false, false, false, false, false, true), Qt::Key_Tab},  // radio button
        {st(999, 0, false, false, false, false, false, false), enter},       // other control
        {st(999, 0, false, false, false, false, false, false, true), Qt::Key_Tab},  // cover list
        {st(999, 1, true, false, true, false, false, false), Qt::Key_Down},  // table input
        {st(999, 1, true, false, true, true, false, false), Qt::Key_Tab},    // inserting a line
        {st(999, 1, true, false, false, false, false, false), Qt::Key_Tab},  // grid, form input
        {st(999, 1, false, true, true, false, false, false), Qt::Key_Down},  // focus "DBGrd1"
        {st(999, 0, true, false, true, false, false, false), enter},         // not editing
        {st(5, 1, true, false, true, false, true, false), std::nullopt},     // field error
    };
    for (const EnterCase& c : cases)
        EXPECT_EQ(MapEnterKey(c.s, enter), c.key) << c.s.errIX << c.s.wEditFLG;
}

namespace {
class FakeHost : public IEnterKeyHost {
  public:
    int err = 999;
    int lastKey = -1;
    QWidget* edits = nullptr;
    bool isCurrentEstimate() const override { return true; }
    int errIX() const override { return err; }
    int wEditFLG() const override { return 0; }
    bool tableInput() const override { return false; }
    bool linesInserting() const override { return false; }
    bool isDataGrid(const QWidget*) const override { return false; }
    bool isDataEdit(const QWidget* w) const override { return w->parentWidget() == edits; }
    void setLastKey(int key) override { lastKey = key; }
};
}  // namespace

TEST(EnterKeyHook, EnterInADataEditMovesOnAsTabDoes) {
    FakeHost host;
    QWidget form;
    host.edits = &form;
    auto* a = new QLineEdit(&form);
    auto* b = new QLineEdit(&form);
    b->move(0, 30);
    form.show();
    form.activateWindow();
    EnterKeyHook hook([&] { return &host; });
    qApp->installEventFilter(&hook);
    a->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), a);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(a, &press);
    EXPECT_EQ(QApplication::focusWidget(), b);
    EXPECT_EQ(host.lastKey, int(Qt::Key_Tab));

    host.err = 3;
    // Back to -1, so that an unchanged value shows the hook passed no key on: with an error in the
    // field Enter leaves the focus where it is.
    host.lastKey = -1;
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(b, &again);
    EXPECT_EQ(QApplication::focusWidget(), b);
    EXPECT_EQ(host.lastKey, -1);
    qApp->removeEventFilter(&hook);
}
