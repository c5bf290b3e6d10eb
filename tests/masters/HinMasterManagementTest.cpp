// Managing item masters from the item screen: the list page's rules, switching, a new or
// emptied master, copies between folders, backups and the restore from them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <deque>

#include "data/HinMasterFiles.h"
#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "db/Database.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "db/TableScope.h"
#include "masters/QEFld3.h"
#include "masters/QEHin.h"
#include "masters/UFrmHinmeiRestore.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "support/DataModuleFixture.h"
#include "support/HinMasterFixture.h"
#include "support/MessageScript.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

// WriteOnly truncates, so an existing file is replaced whole. The destructor closes the file,
// which flushes it before the caller goes on.
void writeText(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    f.write(bytes);
}

// A missing file gives a text of its own, so that it is not taken for an empty one.
QByteArray readText(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Fixture for a screen over a master in use that holds item 1001 and class 1. Tests make further
// masters under the program folder, queue the folders a chooser is to return, and look at the
// files through connections of their own. The screen is created on demand by openScreen, after the
// test has prepared its masters.
class HinMasters : public HinMasterTest {
  protected:
    void SetUp() override {
        mData = std::make_unique<QTemporaryDir>();
        mOldData = qgetenv("XDG_DATA_HOME");
        // Files moved to the trash land under XDG_DATA_HOME, so it is pointed at a temporary
        // folder. This comes before the base SetUp, so that what is started there already sees it.
        qputenv("XDG_DATA_HOME", (mData->path() + u"/share"_s).toUtf8());
        HinMasterTest::SetUp();
        mHome = programFolder();
        first = NormalizeFolder(dbm().DbHin.Path());
        addItemTo(dbm().DbHin, 1001, {}, {{u"fHinban", u"A1"_s}, {u"fMei", u"品A1"_s}});
        addClassTo(dbm().DbHin, 1);
        // Answers the folder chooser from the queue and records the title asked. With the queue
        // empty it returns an empty string, the same as a cancelled choice.
        choosers().folder = [this](QWidget*, const QString& title, const QString&) {
            asked << title;
            if (folders.empty()) return QString();
            const QString f = folders.front();
            folders.pop_front();
            return f;
        };
    }
    void TearDown() override {
        // The screen works on the data module's tables, so it has to go before the base TearDown.
        screen.reset();
        choosers().now = nullptr;
        // The timeout is static and would otherwise carry the short value of the lock test into
        // later tests.
        db::Database::SetBusyTimeout(3000);
        HinMasterTest::TearDown();
        qputenv("XDG_DATA_HOME", mOldData);
    }

    // Adds one row, numbered 1, that puts the item child into the set.
    static void addSetRow(db::Database& db, int set, int child) {
        db::Table t(db, u"M9HINSET.DB"_s);
        t.Open();
        t.Append();
        t.FieldByName(u"fCD"_s).SetAsInteger(set);
        t.FieldByName(u"fGyo"_s).SetAsInteger(1);
        t.FieldByName(u"fHinCD"_s).SetAsInteger(child);
        t.Post();
    }
    // Lists the part numbers of the item table, or the fCD values of another table. A missing
    // table gives "<no table>", which keeps it apart from an empty one.
    static QStringList hinbans(const QString& folder, const QString& table = u"M10HINMEI.DB"_s) {
        db::Database db({}, folder + u'/');
        QStringList out;
        if (!db.TableExists(table)) return {u"<no table>"_s};
        db::Table t(db, table);
        t.Open();
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(table == u"M10HINMEI.DB"_s ? u"fHinban"_s : u"fCD"_s).AsString();
        t.Close();
        // The files are let go after reading, so that this check does not hold them while the test
        // goes on to replace or delete them.
        db::Database::ReleaseIdleFiles();
        return out;
    }
    // A folder holding an item master with one item of that part number.
    QString makeMaster(const QString& name, const QString& hinban) {
        const QString folder = mHome + u"/"_s + name;
        // mkpath makes the parents too, so a name such as bk/h20250101_090000 puts the master
        // straight into a backup root.
        QDir().mkpath(folder);
        CreateHinMaster(folder);
        db::Database db({}, folder + u'/');
        // Code 2001 differs from the 1001 of the master in use, so a FindKey tells which of the
        // two masters a table is reading.
        addItemTo(db, 2001, {}, {{u"fHinban", hinban}, {u"fMei", u"品"_s + hinban}});
        addClassTo(db, 2);
        db::Database::ReleaseIdleFiles();
        return folder;
    }
    // Adds a row to the list of masters through the data module. The tests call it before
    // openScreen, so that the screen finds the row when it is built.
    void registerMaster(int code, const QString& name, const QString& path) {
        db::Table& hik = dbm().TblHik;
        const db::TableScope scope(hik);
        hik.Append();
        hik.FieldByName(u"fCD"_s).SetAsInteger(code);
        hik.FieldByName(u"fMei"_s).SetAsString(name);
        hik.FieldByName(u"fPath"_s).SetAsString(path);
        hik.Post();
    }
    TFrmHin& openScreen() {
        screen = std::make_unique<TFrmHin>(nullptr, dbm());
        return *screen;
    }
    // The combo text starts with the master's code in its first four characters, so "   2" reads
    // as 2. The change handler is called by hand at the end; with an unknown code it runs on the
    // unchanged index.
    static void choose(TFrmHin& w, int code) {
        for (int i = 0; i < w.Combo2->count(); ++i)
            if (w.Combo2->itemText(i).left(4).trimmed().toInt() == code) w.Combo2->setCurrentIndex(i);
        w.Combo2Change();
    }
    // The settings field holding the code of the master in use.
    int hikCD() { return dbm().SettingsField(u"fHikCD"_s).toInt(); }
    // The backup reads its root from this entry of the ini file in the program folder, so a test
    // sets it before it backs up or opens the restore.
    void setBackupRoot(const QString& root) {
        IniFile(programFile(u"QE130.ini"_s)).WriteString(u"Path"_s, u"HbkDir"_s, root);
    }

    ChoosersScope keep;
    std::unique_ptr<QTemporaryDir> mData;
    QByteArray mOldData;
    QString mHome, first;
    std::deque<QString> folders;
    QStringList asked;
    std::unique_ptr<TFrmHin> screen;
};

TEST_F(HinMasters, ListRowsArePostedOnlyWithAFolderThatHoldsAMaster) {
    const QString noClasses = mHome + u"/noclasses"_s;
    QDir().mkpath(noClasses);
    // Only the item table is made here, so the missing class table is the one reason left to
    // refuse this folder.
    db::Database({}, noClasses + u'/').CreateTable(LayoutHin());
    db::Database::ReleaseIdleFiles();
    const QString empty = mHome + u"/empty"_s;
    QDir().mkpath(empty);
    struct Case {
        QString path;
        bool posted;
        QString warning;
    };
    // An empty path may be posted. In the empty folder both tables are missing, yet only the item
    // table is reported, so that check comes first and ends the matter.
    const Case cases[] = {
        {{}, true, {}},
        {empty, false, u"品名マスタが見つかりません。'"_s + empty + u"/M10HINMEI.DB'"_s},
        {noClasses, false, u"品名分類ファイルが見つかりません。'"_s + noClasses + u"/M9HIMST.DB'"_s},
        {first, true, {}},
    };
    TFrmHin& w = openScreen();
    int code = 10;
    for (const Case& c : cases) {
        MessageScript messages;
        w.TblHik.Append();
        w.TblHik.FieldByName(u"fCD"_s).SetAsInteger(++code);
        w.TblHik.FieldByName(u"fPath"_s).SetAsString(c.path);
        try {
            // A refusal shows its message and then throws SilentAbort, which has no text of its
            // own to show. The row stays in editing, and that is how the check below tells refused
            // from posted.
            w.TblHik.Post();
        } catch (const SilentAbort&) {
        }
        EXPECT_EQ(!w.TblHik.Editing(), c.posted) << c.path.toStdString();
        EXPECT_EQ(messages.texts(), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        // A refused row is dropped here, so that the next Append does not start with one still in
        // editing.
        if (w.TblHik.Editing()) w.TblHik.Cancel();
    }
}

TEST_F(HinMasters, TheOnlyListRowCannotBeDeleted) {
    TFrmHin& w = openScreen();
    ASSERT_EQ(w.TblHik.RecordCount(), 1);
    MessageScript messages;
    // The refusal comes as a message plus SilentAbort, and the row must still be there afterwards.
    EXPECT_THROW(w.TblHik.Delete(), SilentAbort);
    EXPECT_EQ(w.TblHik.RecordCount(), 1);
    EXPECT_EQ(messages.texts(),
              QStringList{u"このレコードは削除できません。見積書を作成するには、少なくとも１件の品名マスタが必要です。"_s});
}

TEST_F(HinMasters, SwitchingShowsTheOtherMasterEverywhere) {
    const QString second = makeMaster(u"second"_s, u"B2"_s);
    {
        db::Database db({}, second + u'/');
        // A set row in the second master only, so that finding set 2001 later proves the set table
        // was switched along with the items.
        addSetRow(db, 2001, 2001);
        db::Database::ReleaseIdleFiles();
    }
    // The path is stored with a trailing slash, which is why the folders are compared with
    // SameFolder and not as text.
    registerMaster(2, u"第二"_s, second + u"/"_s);
    TFrmHin& w = openScreen();
    QString guideMaster;
    // The callback has to receive the name from the list row, not the code or the path.
    w.MasterSwitched = [&](const QString& name) { guideMaster = name; };
    MessageScript messages;
    choose(w, 2);
    EXPECT_EQ(guideMaster, u"第二"_s);
    ASSERT_TRUE(w.TblSet8.Active());
    EXPECT_TRUE(w.TblSet8.Locate(u"fCD"_s, {2001}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(hikCD(), 2);
    EXPECT_TRUE(SameFolder(dbm().DbHin.Path(), second));
    ASSERT_TRUE(w.TblHin.Active());
    w.TblHin.First();
    EXPECT_EQ(w.TblHin.FieldByName(u"fHinban"_s).AsString(), u"B2"_s);
    // The grid's model is counted as well as the table, since a model left on the old data would
    // show the wrong rows.
    EXPECT_EQ(w.ModHin->rowCount(), 1);
    // The data module's cursors, which the guides and the set editor read, follow too.
    dbm().TblHin.Open();
    EXPECT_TRUE(dbm().TblHin.FindKey({2001}));
    EXPECT_FALSE(dbm().TblHin.FindKey({1001}));
    EXPECT_FALSE(w.ResetFlg);

    choose(w, 1);
    EXPECT_EQ(hikCD(), 1);
    // The table is not opened again here: the cursor opened after the first switch must itself
    // have followed back to the first master.
    EXPECT_TRUE(dbm().TblHin.FindKey({1001}));
}

TEST_F(HinMasters, AFailedSwitchKeepsThePreviousMaster) {
    const QString broken = makeMaster(u"broken"_s, u"X"_s);
    // The file is there but is no database, so this master fails on reading, while the one without
    // a path fails on the lookup.
    writeText(broken + u"/M10HINMEI.DB"_s, "not a table at all");
    registerMaster(2, u"パスなし"_s, {});
    registerMaster(3, u"壊れ"_s, broken);
    TFrmHin& w = openScreen();
    dbm().TblHin.Open();  // as a guide holds it
    const int before = w.Combo2->currentIndex();
    struct Case {
        int code;
        bool exact;
        QString message;
    };
    // The first message is the program's own and is compared whole. The second carries text from
    // the failed read, so only the file name in it is checked.
    const Case cases[] = {
        {2, true, u"品名マスタが見つかりません。（パス未設定）M10HINMEI.DB"_s},
        {3, false, u"M10HINMEI.DB"_s},
    };
    for (const Case& c : cases) {
        MessageScript messages;
        choose(w, c.code);
        // Ends the test unless there is exactly one message, because front() on an empty list is
        // undefined.
        ASSERT_EQ(messages.texts().size(), 1) << c.code;
        if (c.exact)
            EXPECT_EQ(messages.texts().front(), c.message);
        else
            EXPECT_TRUE(messages.texts().front().contains(c.message)) << messages.texts().front().toStdString();
        EXPECT_EQ(hikCD(), 1) << c.code;
        EXPECT_TRUE(SameFolder(dbm().DbHin.Path(), first)) << c.code;
        // The combo must jump back too, or it would name a master other than the one in use.
        EXPECT_EQ(w.Combo2->currentIndex(), before) << c.code;
        EXPECT_EQ(w.Combo2Tag, 1);
        ASSERT_TRUE(w.TblHin.Active()) << c.code;
        EXPECT_TRUE(w.TblHin.FindKey({1001})) << c.code;
        // The cursor a guide was holding has to be open again on the old master, not merely closed
        // by the failed attempt.
        ASSERT_TRUE(dbm().TblHin.Active()) << c.code;
        EXPECT_TRUE(dbm().TblHin.FindKey({1001})) << c.code;
    }
}

TEST_F(HinMasters, NewMakesThreeIndexedTablesInAnEmptyFolder) {
    const QString folder = mHome + u"/fresh"_s;
    QDir().mkpath(folder);
    folders = {folder};
    TFrmHin& w = openScreen();
    MessageScript messages;
    w.NewClick();
    // The folder holds no master, so nothing has to be confirmed before the tables are made.
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(asked, QStringList{u"品名マスタを新規作成するフォルダを選択して下さい。"_s});
    // Read through a separate connection, so that the definition comes from the files just made
    // and not from the screen's tables.
    db::Database made({}, folder + u'/');
    QStringList indexes;
    for (const db::IndexDef& ix : made.ReadTableDef(u"M10HINMEI.DB"_s).indexes) indexes << ix.name;
    EXPECT_EQ(indexes, (QStringList{u"ix2"_s, u"ix3"_s}));
    EXPECT_TRUE(made.TableExists(u"M9HIMST.DB"_s));
    EXPECT_TRUE(made.TableExists(u"M9HINSET.DB"_s));
    // Making a master elsewhere does not switch to it: both the folder and the code in the
    // settings stay.
    EXPECT_TRUE(SameFolder(dbm().DbHin.Path(), first));
    EXPECT_EQ(hikCD(), 1);
}

// Row 2's folder typed as one without a master, then 新規作成 or 品名ﾏｽﾀ ｺﾋﾟｰ clicked: the row
// is refused once, as a move in the list refuses it, and stays in editing with its text; no
// folder is asked, no dialog opens and no master is made.
TEST_F(HinMasters, AMasterCommandOverARefusedListRowIsRefusedOnceAndDoesNothing) {
    const QString second = makeMaster(u"second"_s, u"B2"_s) + u"/"_s;
    registerMaster(2, u"第二"_s, second);
    const QString fresh = mHome + u"/fresh"_s;
    QDir().mkpath(fresh);
    TFrmHin& w = openScreen();
    int dialogs = 0;
    // Any dialog that opened would be counted and closed at once, so a wrong turn shows as a
    // failed count and not as a hanging test.
    choosers().runModal = [&dialogs](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    // The cell editor depends on real keyboard focus, so the window has to be active before the
    // clicks and keys below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.SetPage(HinPage::Masters);
    w.PgcHinChange();
    TQEGrid* list = w.DBGrd6;
    // Index 1 is the second list row. The point is the centre of its path cell in viewport
    // coordinates, as the clicks need it.
    const QPoint rowTwo =
        list->visualRect(list->model()->index(1, list->FindColumn(u"fPath"_s))).center();
    const std::pair<const char*, QPushButton*> commands[] = {{"新規作成", w.BtnNew},
                                                             {"品名ﾏｽﾀ ｺﾋﾟｰ", w.BtnCopyMaster}};
    for (const auto& [name, button] : commands) {
        SCOPED_TRACE(name);
        // A usable folder is queued although none should be asked for: if the command ran on, it
        // would make a master there and the HasFile check would fail.
        folders = {fresh};
        asked.clear();
        dialogs = 0;
        clickOn(list->viewport(), rowTwo);
        // The old path is selected so that the typed text replaces it and is not inserted into it.
        if (QLineEdit* cell = list->InplaceEditor()) cell->selectAll();
        typeHere(u"/nonexist"_s);
        ASSERT_TRUE(list->InplaceEditor());
        ASSERT_EQ(list->InplaceEditor()->text(), u"/nonexist"_s);
        // Started after the typing and before the button, so the one message expected is the
        // refusal caused by the click.
        MessageScript messages;
        clickOn(button);
        EXPECT_EQ(messages.texts(),
                  QStringList{u"品名マスタが見つかりません。'/nonexist/M10HINMEI.DB'"_s});
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
        EXPECT_EQ(dialogs, 0);
        EXPECT_FALSE(HasFile(fresh, u"M10HINMEI.DB"_s));
        EXPECT_TRUE(w.TblHik.Editing());
        EXPECT_EQ(w.TblHik.FieldByName(u"fPath"_s).AsString(), u"/nonexist"_s);
        // Esc takes back the cell, a second Esc the row.
        clickOn(list->viewport(), rowTwo);
        pressKey(Qt::Key_Escape);
        pressKey(Qt::Key_Escape);
        EXPECT_FALSE(w.TblHik.Editing());
        // Taking the edit back must not run the check again, so the count is still the one message
        // from the button.
        EXPECT_EQ(messages.shown().size(), 1u) << messages.texts().join(u'|').toStdString();
    }
    // After both rounds the stored row must still have the path it was registered with.
    EXPECT_TRUE(w.TblHik.Locate(u"fCD"_s, {2}));
    EXPECT_EQ(w.TblHik.FieldByName(u"fPath"_s).AsString(), second);
}

TEST_F(HinMasters, NewOverAnotherMasterTrashesOnlyItsFiles) {
    const QString other = makeMaster(u"other"_s, u"O1"_s);
    // Three extra files in the folder: the first belongs to the master and has to go, the other
    // two only live beside it and have to stay.
    writeText(other + u"/hinload_KB.dat"_s, "kb");
    writeText(other + u"/M9hink.DB"_s, "shared list");
    writeText(other + u"/Machine.txt"_s, "machine");
    folders = {other};
    TFrmHin& w = openScreen();
    MessageScript messages;
    messages.answer(MsgResult::Ok);
    w.NewClick();
    EXPECT_EQ(messages.texts(),
              QStringList{u"品名マスタが既に存在します。この品名マスタの内容を全て削除しますか？"_s});
    // An empty list, not "<no table>", so a new item table stands in place of the old one.
    EXPECT_EQ(hinbans(other), QStringList());
    EXPECT_FALSE(QFileInfo::exists(other + u"/hinload_KB.dat"_s));
    EXPECT_EQ(readText(other + u"/M9hink.DB"_s), "shared list");
    EXPECT_EQ(readText(other + u"/Machine.txt"_s), "machine");
    // The old file was moved to the trash, here the one under the redirected data folder, and not
    // deleted for good.
    EXPECT_TRUE(QFileInfo::exists(mData->path() + u"/share/Trash/files/hinload_KB.dat"_s));
}

TEST_F(HinMasters, NewOnTheMasterInUseThroughALinkEmptiesItWithItsSets) {
    addSetRow(dbm().DbHin, 1001, 1001);
    // The same folder under another path. Compared as text, the link would pass for some other
    // master and get the ordinary question instead of the one about the master in use.
    const QString link = mHome + u"/link"_s;
    ASSERT_TRUE(QFile::link(first, link));
    folders = {link + u"/"_s};
    TFrmHin& w = openScreen();
    MessageScript messages;
    messages.answer(MsgResult::Ok);
    w.NewClick();
    EXPECT_EQ(messages.texts(),
              QStringList{u"指定したフォルダの品名マスタは現在使用中です。使用中の品名マスタの内容を全て削除しますか？。"_s});
    // All three tables are emptied, sets included; otherwise set rows would go on pointing at
    // items that no longer exist.
    EXPECT_EQ(hinbans(first), QStringList());
    EXPECT_EQ(hinbans(first, u"M9HIMST.DB"_s), QStringList());
    EXPECT_EQ(hinbans(first, u"M9HINSET.DB"_s), QStringList());
    EXPECT_EQ(w.TblHin.RecordCount(), 0);
}

TEST_F(HinMasters, CopyReplacesOnlyTheMastersFiles) {
    const QString src = makeMaster(u"src"_s, u"S1"_s);
    writeText(src + u"/hinload_KB.dat"_s, "from source");
    const QString dst = makeMaster(u"dst"_s, u"D1"_s);
    writeText(dst + u"/hinload_KB.dat"_s, "old kb");
    // The source has neither this file nor the column layout, so both have to vanish from the
    // destination. Left behind, they would belong to the old items.
    writeText(dst + u"/hinload_SK.dat"_s, "old sk");
    writeText(dst + u"/M9hincol.dat"_s, "layout");
    writeText(dst + u"/M9hink.DB"_s, "shared list");
    // The second argument is the folder of the master in use, which the dialog refuses as a
    // destination.
    TFrmFld3 dialog(nullptr, first);
    dialog.LaSrc->setText(src);
    dialog.LaDis->setText(dst + u"/"_s);
    MessageScript messages;
    messages.answer(MsgResult::Ok);
    EXPECT_TRUE(dialog.BtnHCopyClick());
    EXPECT_EQ(messages.texts(),
              QStringList{u"コピー先のフォルダには品名マスタが既に存在します。上書きしますか?"_s});
    EXPECT_EQ(hinbans(dst), QStringList{u"S1"_s});
    EXPECT_EQ(readText(dst + u"/hinload_KB.dat"_s), "from source");
    EXPECT_FALSE(QFileInfo::exists(dst + u"/hinload_SK.dat"_s));
    EXPECT_FALSE(QFileInfo::exists(dst + u"/M9hincol.dat"_s));
    EXPECT_EQ(readText(dst + u"/M9hink.DB"_s), "shared list");
    // Hidden entries and folders are listed too, so a work folder left over from the copy would
    // show up here.
    QStringList left = QDir(dst).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    // The sort goes by character code: M10 comes before M9, M9HINSET before M9hink, and lower-case
    // names come last.
    EXPECT_EQ(left, (QStringList{u"M10HINMEI.DB"_s, u"M9HIMST.DB"_s, u"M9HINSET.DB"_s,
                                 u"M9hink.DB"_s, u"hinload_KB.dat"_s}));
}

TEST_F(HinMasters, CopyRefusalsAndFailuresLeaveTheDestinationWhole) {
    const QString src = makeMaster(u"src"_s, u"S1"_s);
    const QString badSrc = makeMaster(u"bad"_s, u"B1"_s);
    // The item table of this source is good and the class table is not, so the copy fails although
    // part of the source can be read.
    writeText(badSrc + u"/M9HIMST.DB"_s, "garbage");
    const QString noSet = makeMaster(u"noset"_s, u"N1"_s);
    // A set row is written and the set table then deleted, which gives a source with items and
    // classes but no set table. The temporary database is gone at the end of this statement,
    // before the file is removed.
    addSetRow(*std::make_unique<db::Database>(QString(), noSet + u'/'), 1, 2);
    QFile::remove(noSet + u"/M9HINSET.DB"_s);
    db::Database::ReleaseIdleFiles();
    const QString dst = makeMaster(u"dst"_s, u"D1"_s);
    struct Case {
        QString from, to;
        QString message;  // a prefix of the one message shown
        QStringList dstItems;
    };
    // The same folder spelled with "/." is refused, then the master in use, then the unreadable
    // source. In each case dst keeps its D1.
    const Case cases[] = {
        {src, src + u"/."_s, u"コピー元とコピー先が同じフォルダです。"_s, {u"D1"_s}},
        {src, first, u"コピー先のフォルダの品名マスタは現在使用中です。"_s, {u"D1"_s}},
        {badSrc, dst, u"\r\n"_s, {u"D1"_s}},
    };
    for (const Case& c : cases) {
        TFrmFld3 dialog(nullptr, first);
        dialog.LaSrc->setText(c.from);
        dialog.LaDis->setText(c.to);
        MessageScript messages;
        // Two answers are queued so that a question before the refusal finds one.
        messages.answer(MsgResult::Ok).answer(MsgResult::Ok);
        EXPECT_FALSE(dialog.BtnHCopyClick()) << c.to.toStdString();
        ASSERT_FALSE(messages.texts().isEmpty());
        // The last message is checked, because an overwrite question may come before the refusal.
        EXPECT_TRUE(messages.texts().back().startsWith(c.message)) << messages.texts().back().toStdString();
        EXPECT_EQ(hinbans(dst), c.dstItems);
        EXPECT_EQ(hinbans(src), QStringList{u"S1"_s});
    }
    // The master in use was the destination of the second case and must have come through
    // unchanged.
    EXPECT_EQ(hinbans(first), QStringList{u"A1"_s});
    // A source without set table gives an empty, indexed one.
    TFrmFld3 dialog(nullptr, first);
    dialog.LaSrc->setText(noSet);
    dialog.LaDis->setText(dst);
    MessageScript messages;
    messages.answer(MsgResult::Ok);
    EXPECT_TRUE(dialog.BtnHCopyClick());
    EXPECT_EQ(hinbans(dst), QStringList{u"N1"_s});
    EXPECT_EQ(hinbans(dst, u"M9HINSET.DB"_s), QStringList());
    db::Database made({}, dst + u'/');
    // The index comes from the table's layout, as the source had no set table to take it from.
    EXPECT_EQ(made.ReadTableDef(u"M9HINSET.DB"_s).indexes.size(), 1u);
}

// A destination so deep that nothing fits inside it can still be made: the copy's work folder
// in it cannot, and that is said in the program's words, naming the destination.
TEST_F(HinMasters, ACopyWhoseWorkFolderCannotBeMadeIsRefusedInTheProgramsWords) {
    const QString src = makeMaster(u"src"_s, u"S1"_s);
    QString dst = mHome;
    // Grows the path by parts of up to 200 characters, below the usual limit of 255 for one name,
    // until it is 4084 or 4085 long. Linux allows 4096 bytes with the ending zero, so about ten
    // characters are left. With 202 to go, a slash and 200 letters leave 1, and the loop stops
    // there, since a slash alone would add no folder.
    while (4085 - dst.size() > 1)
        dst += u'/' + QString(std::min<qsizetype>(200, 4085 - dst.size() - 1), u'd');
    // The copy makes the destination itself and then fails inside it, so the folder exists
    // afterwards but must be empty.
    try {
        CopyHinMaster(src, dst);
        ADD_FAILURE() << "copied";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"フォルダを作成できません: "_s + dst);
    }
    EXPECT_TRUE(QFileInfo(dst).isDir());
    EXPECT_EQ(QDir(dst).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(HinMasters, BackupsAreNamedByTheClockAndHoldTheFileSet) {
    const QString root = mHome + u"/bk"_s;
    QDir().mkpath(root);
    setBackupRoot(root);
    // One file that belongs to the master and one that does not; the backup's file list has to
    // show the first and lack the second.
    writeText(first + u"/hinload_SK.dat"_s, "sk");
    writeText(first + u"/Machine.txt"_s, "not ours");
    // The clock stands still, so both backups fall into the same second. The first is named
    // h20240115_093000, and the second must get _2 rather than overwrite it.
    choosers().now = [] { return QDateTime(QDate(2024, 1, 15), QTime(9, 30, 0)); };
    TFrmHin& w = openScreen();
    for (const QString& name : {u"h20240115_093000"_s, u"h20240115_093000_2"_s}) {
        MessageScript messages;
        w.BackupClick();
        const QString folder = root + u"/"_s + name;
        EXPECT_EQ(messages.texts().back(), u"ファイルのコピーが終了しました。コピー先\r\n"_s + folder);
        QStringList files = QDir(folder).entryList(QDir::Files);
        files.sort();
        EXPECT_EQ(files, (QStringList{u"M10HINMEI.DB"_s, u"M9HIMST.DB"_s, u"M9HINSET.DB"_s,
                                      u"hinload_SK.dat"_s}));
        // The copied item table is opened and read as well, since a file of the right name could
        // still be incomplete.
        EXPECT_EQ(hinbans(folder), QStringList{u"A1"_s});
    }
    // A root inside the master folder: the copy is flat and ends.
    setBackupRoot(first + u"/backups"_s);
    QDir().mkpath(first + u"/backups"_s);
    QString inside;
    {
        MessageScript messages;
        EXPECT_TRUE(BackupHinMaster(dbm(), inside));
        EXPECT_TRUE(messages.texts().isEmpty());
    }
    EXPECT_EQ(hinbans(inside), QStringList{u"A1"_s});
    EXPECT_EQ(QDir(inside).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(HinMasters, ABackupThatCannotBeWrittenIsReportedAsFailed) {
    setBackupRoot(u"/proc/self"_s);  // a folder nobody may make folders in
    TFrmHin& w = openScreen();
    {
        MessageScript messages;
        w.BackupClick();
        // Two messages come from the button; the later one is the failure and has to be shown as
        // an error.
        ASSERT_EQ(messages.texts().size(), 2);
        EXPECT_TRUE(messages.texts().back().startsWith(u"ファイルのコピーができませんでした。コピー先\r\n"_s));
        EXPECT_EQ(messages.shown().back().kind, MsgKind::Error);
    }
    MessageScript messages;
    QString folder;
    // Called without the screen, the backup shows a single message of its own, returns false and
    // leaves the folder name empty, so a caller has no path to mistake for a backup.
    EXPECT_FALSE(BackupHinMaster(dbm(), folder));
    EXPECT_TRUE(folder.isEmpty());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(u"バックアップ先フォルダを作成できませんでした。\r\n"_s));
}

TEST_F(HinMasters, TheRestoreDialogProposesTheNewestBackup) {
    struct Case {
        QStringList folders;
        QString proposed;  // relative to the root; empty: the root itself
    };
    // The date digits make the names sort by time, so h20250101_090000 wins over h20240101_090000.
    // Hx starts with the same letter but has no time stamp and is not proposed, even when nothing
    // else is there.
    const Case cases[] = {
        {{u"h20240101_090000"_s, u"h20250101_090000"_s, u"Hx"_s}, u"/h20250101_090000"_s},
        {{u"Hx"_s, u"other"_s}, {}},
        {{}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString root = mHome + u"/root"_s + QString::number(++n);
        for (const QString& f : c.folders) QDir().mkpath(root + u"/"_s + f);
        // Needed for the last case, which has no subfolders that would have made the root on the
        // way.
        QDir().mkpath(root);
        TFrmHinmeiRestore dialog(nullptr, u"デフォルトV9"_s, root + u"/"_s, first);
        EXPECT_EQ(dialog.EdSelectedFolder->text(), root + c.proposed) << n;
        EXPECT_EQ(dialog.LblCurrentMaster->text(), u"現在使用中のマスタ：デフォルトV9"_s);
    }
    // The root itself holds no master: the restore refuses and the dialog stays.
    const QString root = mHome + u"/root2"_s;
    // The second case's root is used again; it holds only Hx and other, so the proposed folder is
    // the root itself.
    TFrmHinmeiRestore dialog(nullptr, u"x"_s, root, first);
    MessageScript messages;
    messages.answer(MsgResult::Yes);
    dialog.BtRestoreClick();
    EXPECT_EQ(messages.texts().back(),
              u"バックアップ元に必要ファイルがありません（M10HINMEI.DB / M9HIMST.DB）: "_s + root);
    // The refusal must come before anything is written: the dialog is not accepted and the master
    // still has its A1.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(hinbans(first), QStringList{u"A1"_s});
}

TEST_F(HinMasters, RestoreWithAnEstimateOpenRefusesAndClosesNothing) {
    TFrmHin& w = openScreen();
    int guidesClosed = 0, dialogs = 0;
    w.OpenEstimateCount = [] { return 1; };
    // Both callbacks only count, so the zeros below prove that the check for open estimates runs
    // before the guides are closed or the dialog is shown.
    w.CloseGuides = [&] { return ++guidesClosed > 0; };
    choosers().runModal = [&](QDialog&) { return ++dialogs, 0; };
    MessageScript messages;
    w.RestoreClick();
    EXPECT_EQ(messages.texts(), QStringList{u"開いている見積りはすべて閉じてください。"_s});
    EXPECT_EQ(guidesClosed, 0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(w.TblHin.Active());
}

TEST_F(HinMasters, RestorePutsTheMasterBackWithWorkingIndexes) {
    const QString root = mHome + u"/bk"_s;
    QDir().mkpath(root);
    setBackupRoot(root);
    const QString backup = makeMaster(u"bk/h20250101_090000"_s, u"R1"_s);
    {
        db::Database db({}, backup + u'/');
        // A lower-case part number, put in so that the search for R2 below depends on the index
        // ignoring case.
        addItemTo(db, 2002, {}, {{u"fHinban", u"r2"_s}, {u"fMei", u"品r2"_s}});
        db::Database::ReleaseIdleFiles();
    }
    // Fixes the name of the copy made of the current master before the restore: 1 June 2025, 8:00
    // gives h20250601_080000.
    choosers().now = [] { return QDateTime(QDate(2025, 6, 1), QTime(8, 0, 0)); };
    TFrmHin& w = openScreen();
    bool guidesRemade = false;
    w.MasterRestored = [&] { guidesRemade = true; };
    QString proposed;
    // Plays the user: notes the proposed folder and restores it unchanged.
    choosers().runModal = AnswerDialogs<TFrmHinmeiRestore>([&](TFrmHinmeiRestore& d) {
        proposed = d.EdSelectedFolder->text();
        d.BtRestoreClick();
        return d.result();
    });
    MessageScript messages;
    messages.answer(MsgResult::Yes);
    w.RestoreClick();
    EXPECT_EQ(proposed, backup);
    EXPECT_EQ(messages.texts().back(), u"品名マスタの復元が完了しました。"_s);
    EXPECT_TRUE(guidesRemade);
    EXPECT_EQ(hinbans(first), (QStringList{u"R1"_s, u"r2"_s}));
    // The master as it was before the restore is kept as a new backup in the same root, so A1 can
    // still be brought back.
    EXPECT_EQ(hinbans(root + u"/h20250601_080000"_s), QStringList{u"A1"_s});
    ASSERT_TRUE(w.TblHin.Active());
    EXPECT_EQ(w.TblHin.RecordCount(), 2);
    // ix2 finds part numbers without regard to case; ix3 orders by change date.
    db::Table& byNumber = dbm().TblHin2;
    const db::TableScope scope(byNumber, u"ix2"_s);
    EXPECT_TRUE(byNumber.FindKey({u"R2"_s}));
    EXPECT_EQ(byNumber.FieldByName(u"fCD"_s).AsInteger(), 2002);
    // Sorting works through ix3, so a missing or damaged index would show here; both items must
    // still be listed.
    w.SortClick();
    EXPECT_EQ(w.TblHin.RecordCount(), 2);
}

TEST_F(HinMasters, AnotherProgramsWriteLockStopsTheRestoreBeforeAnyWrite) {
    const QString root = mHome + u"/bk"_s;
    const QString backup = makeMaster(u"bk/h20250101_090000"_s, u"R1"_s);
    // The lock below is held throughout, so the restore would wait out the full timeout. A tenth
    // of a second keeps the test short.
    db::Database::SetBusyTimeout(100);
    dbm().TblHin.Open();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(first + u"/M9HIMST.DB"_s).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once without changing anything. It is held on
    // the class table alone, so the restore must look at more than the item table.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QString message;
    const bool restored = RestoreFromBackup(dbm(), first, backup, root, message);
    // The lock is released before the checks, so that they can read the tables and a failing check
    // leaves no lock behind.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(restored);
    EXPECT_EQ(message, u"現在使用中の品名マスタは他の利用者が使用中のため、リストアを停止しました。"_s);
    // Only the old backup is in the root: the lock was noticed even before the copy of the current
    // master was made.
    EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{u"h20250101_090000"_s});
    EXPECT_EQ(hinbans(first), QStringList{u"A1"_s});
    EXPECT_TRUE(dbm().TblHin.Active());  // what was open is open again
}

// Files the user keeps under the master's names go with it into a backup and back.
TEST_F(HinMasters, BackupAndRestoreTakeEveryFileOfTheMastersNames) {
    const QString root = mHome + u"/bk"_s;
    QDir().mkpath(root);
    setBackupRoot(root);
    struct Case {
        const char16_t* name;
        bool ours;
    };
    // A name counts as the master's by how it begins, whatever its case: hinメモ.txt, HINCOL_old.dat
    // and m10hinmei.csv go along. MHIN.txt has the letters only in the middle, and M9HIMST.LCK is
    // left out in spite of its beginning.
    const Case cases[] = {
        {u"hinload_SK.dat", true},   {u"hinメモ.txt", true},   {u"HINCOL_old.dat", true},
        {u"M9HIMST_2024.bak", true}, {u"m10hinmei.csv", true}, {u"Machine.txt", false},
        {u"M9HIMST.LCK", false},     {u"memo.txt", false},     {u"MHIN.txt", false},
    };
    for (const Case& c : cases) writeText(first + u'/' + QString::fromUtf16(c.name), "current");
    choosers().now = [] { return QDateTime(QDate(2025, 3, 1), QTime(7, 0, 0)); };
    QString backup;
    {
        MessageScript messages;
        ASSERT_TRUE(BackupHinMaster(dbm(), backup));
    }
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(backup + u'/' + QString::fromUtf16(c.name)), c.ours)
            << QString::fromUtf16(c.name).toStdString();
    EXPECT_EQ(hinbans(backup), QStringList{u"A1"_s});

    // The backup, changed, is put back over the master: its files come back, the others stay.
    for (const Case& c : cases) writeText(backup + u'/' + QString::fromUtf16(c.name), "backup");
    {
        db::Database db({}, backup + u'/');
        // A second item in the backup makes the restored table differ from the current one.
        addItemTo(db, 1002, {}, {{u"fHinban", u"B2"_s}, {u"fMei", u"品B2"_s}});
        db::Database::ReleaseIdleFiles();
    }
    // One hour later than the backup, so the copy made before the restore gets the separate name
    // h20250301_080000.
    choosers().now = [] { return QDateTime(QDate(2025, 3, 1), QTime(8, 0, 0)); };
    QString message;
    // The backup folder now also holds files such as Machine.txt with the text "backup". Those
    // must not be brought over, so the restore has to choose by name just as the backup does.
    ASSERT_TRUE(RestoreFromBackup(dbm(), first, backup, root, message)) << message.toStdString();
    for (const Case& c : cases)
        EXPECT_EQ(readText(first + u'/' + QString::fromUtf16(c.name)),
                  c.ours ? QByteArray("backup") : QByteArray("current"))
            << QString::fromUtf16(c.name).toStdString();
    EXPECT_EQ(hinbans(first), (QStringList{u"A1"_s, u"B2"_s}));
    // The master as it was before the restore, with its own files.
    const QString before = root + u"/h20250301_080000"_s;
    EXPECT_EQ(readText(before + u"/hinメモ.txt"_s), QByteArray("current"));
    EXPECT_FALSE(QFileInfo::exists(before + u"/Machine.txt"_s));
    EXPECT_EQ(hinbans(before), QStringList{u"A1"_s});
}

TEST_F(HinMasters, AFolderIsNeverCopiedOntoItself) {
    writeText(first + u"/hinメモ.txt"_s, "memo");
    // The same folder in two spellings, with a trailing slash and with "/sub/..". Copying a file
    // onto itself could empty it, so the refusal has to come before any file is opened for
    // writing.
    EXPECT_THROW(CopyBackupFolder(first, first + u"/"_s), AppError);
    EXPECT_THROW(CopyBackupFolder(first, first + u"/sub/.."_s), AppError);
    EXPECT_EQ(readText(first + u"/hinメモ.txt"_s), QByteArray("memo"));
    EXPECT_EQ(hinbans(first), QStringList{u"A1"_s});
    QString message;
    const QString root = mHome + u"/bk"_s;
    QDir().mkpath(root);
    // The restore reports the same case by returning false with a message, where the plain copy
    // above throws.
    EXPECT_FALSE(RestoreFromBackup(dbm(), first, first, root, message));
    EXPECT_EQ(message, u"コピー元とコピー先が同じフォルダです。"_s);
    EXPECT_EQ(hinbans(first), QStringList{u"A1"_s});
}

}  // namespace
}  // namespace qe::test
