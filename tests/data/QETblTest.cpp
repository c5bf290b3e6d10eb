/*
 * Runs the data module's start and its table upkeep against real folders, settings files and
 * tables, then checks Tag, the messages shown and what is left on disk. Most tests go through
 * start(), which hands DataModuleCreate a check code: 5 asks for a first run, 0 for an ordinary
 * start. State passes from one start to the next through the program folder, the INI file, the
 * alias list and the per-user store, so a module is destroyed before its successor is made. Later
 * tests damage or undo parts of that state between two starts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "data/create0.h"
#include "db/Database.h"
#include "db/Table.h"
#include "platform/AliasList.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "support/DamagedTables.h"
#include "support/EstimateFixture.h"
#include "support/FreshProgramFolder.h"
#include "support/MessageScript.h"
#include "support/TestFiles.h"

using namespace qe;

namespace {

// Compared whole, closing line break included, both with the message shown at a start and with the
// text of the AppError that opening an item-master table throws.
const QString kItemMasterMissing =
    u"品名マスタが見つかりません。品名マスタ管理で品名マスタのパスを確認してください。\r\n"_s;

// A start as the program block makes it: installer defaults, then the data module.
std::unique_ptr<TFrmDbm> start(int checkCode) {
    EnsureInstallDefaults();
    auto dbm = std::make_unique<TFrmDbm>();
    // The global is a plain pointer set before DataModuleCreate runs. Ownership stays with the
    // returned unique_ptr, so the global is good only as long as the caller keeps that.
    FrmDbm = dbm.get();
    // The callback stands in for the start check, so a test picks the kind of start by number. A
    // code such as 4 comes back unchanged in Tag.
    dbm->DataModuleCreate([checkCode] { return checkCode; });
    return dbm;
}

// Puts a table that was closed back to closed, so counting does not change which tables a later
// check finds open.
int rows(db::Table& t) {
    const bool was = t.Active();
    t.Open();
    const int n = t.RecordCount();
    if (!was) t.Close();
    return n;
}

}  // namespace

TEST(TFrmDbm, FirstRunSetsUpFoldersTablesAndTheItemMasterList) {
    auto dbm = start(5);
    ASSERT_EQ(dbm->Tag, 0);
    IniFile ini(programFile(u"QE130.ini"_s));
    AliasList aliases;
    EXPECT_EQ(ini.ReadString(u"Path"_s, u"AliasIni"_s, {}), aliases.path(u"QEVOINI8"_s));
    EXPECT_EQ(ini.ReadString(u"Path"_s, u"AliasTbl"_s, {}), aliases.path(u"QEVOTBL8"_s));
    EXPECT_TRUE(ini.ReadString(u"Path"_s, u"DatDir"_s, {}).endsWith(u"estimates/"_s));
    EXPECT_EQ(GetAliasPath(u"QEVOTBL8"_s), aliases.path(u"QEVOTBL8"_s));
    // Alias names are matched with their case: the lower-case spelling finds nothing and gives an
    // empty path, not an error.
    EXPECT_EQ(GetAliasPath(u"qevotbl8"_s), QString());
    for (const char* sub : {"temp/prv0", "temp/prv1", "temp/prv2"})
        EXPECT_TRUE(QDir(programFile(QString::fromLatin1(sub))).exists()) << sub;

    dbm->TblHik.Open();
    ASSERT_EQ(dbm->TblHik.RecordCount(), 1);
    EXPECT_EQ(dbm->TblHik.FieldByName(u"fCD"_s).AsInteger(), 1);
    EXPECT_EQ(dbm->TblHik.FieldByName(u"fMei"_s).AsString(), u"デフォルトV9"_s);
    EXPECT_EQ(dbm->TblHik.FieldByName(u"fPath"_s).AsString(),
              RegistryStore().ReadString(u"HinDir"_s));
    // TblDrv is read without an Open because the start leaves it open. Its fHikCD of 1 selects the
    // list row whose fCD is 1, checked just above.
    EXPECT_EQ(dbm->TblDrv.FieldByName(u"fHikCD"_s).AsInteger(), 1);
    EXPECT_TRUE(dbm->ItemMasterAvailable());
    EXPECT_TRUE(dbm->TblDrv.Active());
    EXPECT_TRUE(dbm->TblHsy.Active());
    EXPECT_TRUE(QDir(gBackupDir).exists());
    EXPECT_TRUE(gBackupDir.startsWith(aliases.path(u"QEVOINI8"_s)));
    // The era table starts with the modern eras: 令和 year 5 is 2023.
    dbm->TblRki.Open();
    ASSERT_TRUE(dbm->TblRki.Locate(u"fMei2"_s, {u"R"_s}));
    EXPECT_EQ(dbm->TblRki.FieldByName(u"fMei1"_s).AsString(), u"令和"_s);
    // fSa1 is the offset from era year to calendar year, here 2018: 2018 + 5 = 2023.
    EXPECT_EQ(dbm->TblRki.FieldByName(u"fSa1"_s).AsInteger() + 5, 2023);
    dbm->TblRki.Close();
    // Every table the data module names can be opened.
    for (db::Table* t : dbm->AllTables()) {
        t->Open();
        t->Close();
    }
}

TEST(TFrmDbm, ASecondStartEmptiesOnlyTheWorkTables) {
    int units = 0;
    {
        // The inner scope ends the first module before the second start, so what is counted later
        // was read back from the stored tables.
        auto dbm = start(5);
        dbm->TblKen.Open();
        dbm->TblKen.Append();
        dbm->TblKen.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
        dbm->TblKen.Post();
        dbm->TblKen.Close();
        dbm->TblTan.Open();
        dbm->TblTan.Append();
        dbm->TblTan.FieldByName(u"fCode"_s).SetAsInteger(90);
        dbm->TblTan.Post();
        // Counted with the added row in place. The first run may have put rows of its own in this
        // table, so the later check compares with this number and not with 1.
        units = dbm->TblTan.RecordCount();
        dbm->TblTan.Close();
    }
    auto dbm = start(0);
    ASSERT_EQ(dbm->Tag, 0);
    EXPECT_EQ(rows(dbm->TblKen), 0);
    EXPECT_EQ(rows(dbm->TblTan), units);
    EXPECT_EQ(rows(dbm->TblHik), 1);
}

TEST(TFrmDbm, AnItemMasterNumberWithoutARowIsReportedAndTheStartGoesOn) {
    {
        auto dbm = start(5);
        dbm->TblDrv.Edit();
        // The list holds a single row, number 1, so 9 points at nothing. The number is stored in
        // the settings record and met again by the next start.
        dbm->TblDrv.FieldByName(u"fHikCD"_s).SetAsInteger(9);
        dbm->TblDrv.Post();
    }
    // Made after the first start and before the second, so it collects the messages of the second
    // alone.
    test::MessageScript script;
    auto dbm = start(0);
    // Tag 0 beside a message: a missing item master is reported but does not count as a failed
    // start.
    EXPECT_EQ(dbm->Tag, 0);
    EXPECT_EQ(script.texts(), QStringList{kItemMasterMissing});
    EXPECT_FALSE(dbm->ItemMasterAvailable());
    EXPECT_EQ(GetAliasPath(u"QEVOHIN8"_s), QString());
    // Item-master tables refuse rather than open anything in the current folder.
    try {
        dbm->TblHin.Open();
        ADD_FAILURE() << "opened without a folder";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kItemMasterMissing);
    }
    // With an empty folder the bare file name would resolve against the current directory, so this
    // is where a wrongly created table would turn up.
    EXPECT_FALSE(QFile::exists(u"M10HINMEI.DB"_s));
}

TEST(TFrmDbm, AnOlderItemMasterKeyReseedsTheListAndIsDeleted) {
    { auto dbm = start(5); }
    const QString other = programFile(u"old-hin"_s);
    QDir().mkpath(other);
    IniFile ini(programFile(u"QE130.ini"_s));
    ini.WriteString(u"Path"_s, u"AliasHin"_s, other + u'/');
    // Code 0, not 5: taking over the old key is part of an ordinary start, since the program
    // folder is already set up.
    auto dbm = start(0);
    EXPECT_FALSE(ini.ValueExists(u"Path"_s, u"AliasHin"_s));
    dbm->TblHik.Open();
    // Still one row: the old key's folder replaces the row that the first run made instead of
    // adding a second one.
    ASSERT_EQ(dbm->TblHik.RecordCount(), 1);
    EXPECT_EQ(dbm->TblHik.FieldByName(u"fPath"_s).AsString(), other + u'/');
    EXPECT_EQ(GetAliasPath(u"QEVOHIN8"_s), other + u'/');
}

TEST(TFrmDbm, FirstRunRefusesWithoutTheInstallersItemMasterFolder) {
    RegistryStore().DeleteValue(u"HinDir"_s);
    test::MessageScript script;
    // Built by hand because start() calls EnsureInstallDefaults first, and this test needs HinDir
    // to be absent when the module looks for it.
    auto dbm = std::make_unique<TFrmDbm>();
    FrmDbm = dbm.get();
    dbm->DataModuleCreate([] { return 5; });
    EXPECT_EQ(dbm->Tag, 7);
    EXPECT_EQ(
        script.texts(),
        QStringList{
            u"品名マスタパスの初期値が見つかりません。\r\nアップデートを行う場合はTivrelを管理者として実行してください。"_s});
}

// Started on folders nobody chose, the program would fail at its first write of the settings;
// it names the file and stops before anything is written.
TEST(TFrmDbm, ASettingsFileThatCannotBeReadStopsTheStartByNameBeforeAnythingIsWritten) {
    // Functions rather than ready strings, because these paths must be worked out again inside
    // every new FreshProgramFolder.
    const std::function<QString()> settingsFiles[] = {
        [] { return programFile(u"QE130.ini"_s); },
        [] { return AliasList().fileName(); },
        [] { return RegistryStore::defaultFileName(); },
    };
    for (const auto& fileOf : settingsFiles) {
        test::FreshProgramFolder fresh;
        const QString file = fileOf();
        SCOPED_TRACE(file.toStdString());
        // A folder under the settings file's own name exists but cannot be read as a file, which
        // gives the same failure whatever rights the test runs with.
        ASSERT_TRUE(QDir().mkpath(file));
        test::MessageScript script;
        auto dbm = start(5);
        EXPECT_EQ(dbm->Tag, 7);
        EXPECT_EQ(script.texts(),
                  QStringList{u"ファイル \"%1\" を開けません。フォルダです。\r\n"
                              u"設定ファイルを読み込めないため起動できません。"_s.arg(file)});
        EXPECT_FALSE(dbm->TblDrv.Active());
        EXPECT_TRUE(QFileInfo(file).isDir());
        for (const auto& other : settingsFiles) {
            const QString name = other();
            // The blocked name exists as a folder, so it is let through. With QE130.ini blocked,
            // for example, the alias list and the per-user store must both still be absent.
            EXPECT_TRUE(name == file || !QFileInfo::exists(name)) << name.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(programFile(u"data"_s)));
    }
}

// A data module stopped half way leaves tables the main window would fail on at once.
TEST(TFrmDbm, AStepOfTheSetUpThatFailsStopsTheStartAfterItsMessage) {
    test::FreshProgramFolder fresh;
    { auto dbm = start(5); }
    // An ordinary file used as a parent folder: nothing can be created below it, so the set-up
    // step that needs the AliasIni folder has to fail.
    QFile blocker(programFile(u"not-a-folder"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    IniFile(programFile(u"QE130.ini"_s))
        .WriteString(u"Path"_s, u"AliasIni"_s, blocker.fileName() + u"/ini/"_s);
    test::MessageScript script;
    auto dbm = start(0);
    EXPECT_EQ(dbm->Tag, 7);
    ASSERT_EQ(script.texts().size(), 1);
    // Looks for the table's file name alone, so the rest of the message may differ with the cause
    // the system reports.
    EXPECT_TRUE(script.texts()[0].contains(u"M11drv.DB"_s)) << script.texts()[0].toStdString();
}

// The per-user settings stand for an installer's: a new program folder takes an item master
// that is there, and says which folders outside itself it works on.
TEST(TFrmDbm, ANewProgramFolderSaysWhichFoldersOfThePerUserSettingsItTakes) {
    test::FreshProgramFolder first;
    {
        auto dbm = start(5);
        ASSERT_EQ(dbm->Tag, 0);
    }
    const QString hin = first.home() + u"/data/hin/"_s;
    ASSERT_EQ(RegistryStore().ReadString(u"HinDir"_s), hin);
    // Shares the first folder's configuration but has a program folder of its own, so the per-user
    // values still point into the first one.
    test::FreshProgramFolder second(first.config());
    test::MessageScript script;
    auto dbm = start(5);
    ASSERT_EQ(dbm->Tag, 0);
    // The two-argument arg() fills both places in one pass: %1 is the settings file, and %2, used
    // four times, is the first folder's home.
    const QString taken =
        u"ユーザー設定 \"%1\" の次のフォルダを使います。\r\n見積書の保管フォルダ: %2/estimates/\r\n"
        u"品名マスタ退避フォルダ: %2/backup/\r\nレポートファイルフォルダ: %2/report/\r\n"
        u"品名マスタ: %2/data/hin/"_s.arg(RegistryStore::defaultFileName(), first.home());
    EXPECT_EQ(script.texts(), QStringList{taken});
    EXPECT_EQ(script.shown()[0].kind, MsgKind::Information);
    EXPECT_EQ(GetAliasPath(u"QEVOHIN8"_s), hin);
    // The tables behind QEVOINI8 belong to the new folder itself. What is taken over is the item
    // master and the folders listed in the message.
    EXPECT_EQ(GetAliasPath(u"QEVOINI8"_s), second.home() + u"/data/ini/"_s);
    EXPECT_EQ(IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"DatDir"_s, {}),
              first.home() + u"/estimates/"_s);
}

TEST(TFrmDbm, ANewProgramFolderStartsItsOwnWhereThePerUserSettingsNameNoTables) {
    test::FreshProgramFolder fresh;
    QTemporaryDir elsewhere;
    const QString noTables = elsewhere.filePath(u"hin/"_s);
    ASSERT_TRUE(QDir().mkpath(noTables));
    RegistryStore reg;
    // DatDir and RepDir name a folder that does not exist, and HinDir one that exists but holds no
    // tables. In these cases the start has to fall back to folders of its own.
    const std::pair<QString, QString> named[] = {{u"DatDir"_s, elsewhere.filePath(u"gone/"_s)},
                                                 {u"HbkDir"_s, QString()},
                                                 {u"RepDir"_s, elsewhere.filePath(u"gone/"_s)},
                                                 {u"HinDir"_s, noTables}};
    for (const auto& [name, folder] : named) reg.WriteString(name, folder);
    // Taken after the values are written, for the comparison at the end: falling back must leave
    // the shared per-user file as it was, since other program folders may read it.
    const QString settingsBefore = QString::fromUtf8(test::readAll(reg.fileName()));
    auto dbm = std::make_unique<TFrmDbm>();  // no installer's defaults: the values as named
    FrmDbm = dbm.get();
    // start() is bypassed here, so the test itself sets the two aliases that the first run works
    // from.
    AliasList().setPath(u"QEVOINI8"_s, programFile(u"data/ini/"_s));
    AliasList().setPath(u"QEVOTBL8"_s, programFile(u"data/tbl/"_s));
    dbm->DataModuleCreate([] { return 5; });  // no message: the unexpected one fails the test
    ASSERT_EQ(dbm->Tag, 0);
    EXPECT_EQ(GetAliasPath(u"QEVOHIN8"_s), programFile(u"data/hin/"_s));
    EXPECT_TRUE(dbm->ItemMasterAvailable());
    // The folder that was passed over must not have had an item master created in it either.
    EXPECT_TRUE(QDir(noTables).isEmpty());
    const IniFile ini(programFile(u"QE130.ini"_s));
    EXPECT_EQ(ini.ReadString(u"Path"_s, u"DatDir"_s, {}), programFile(u"estimates/"_s));
    EXPECT_EQ(ini.ReadString(u"Path"_s, u"HbkDir"_s, {}), programFile(u"backup/"_s));
    EXPECT_EQ(ini.ReadString(u"Path"_s, u"RepDir"_s, {}), programFile(u"report/"_s));
    for (const char* sub : {"estimates", "backup", "report"})
        EXPECT_TRUE(QFileInfo(programFile(QString::fromLatin1(sub))).isDir()) << sub;
    EXPECT_EQ(QString::fromUtf8(test::readAll(reg.fileName())), settingsBefore);
}

TEST(TFrmDbm, AFailedCheckStopsBeforeAnySetUp) {
    // The check's code ends up in Tag, and the settings table, which a completed start leaves
    // open, was never opened.
    auto dbm = start(4);
    EXPECT_EQ(dbm->Tag, 4);
    EXPECT_FALSE(dbm->TblDrv.Active());
}

TEST(TFrmDbm, SessionTableCloseClosesOneSessionsTables) {
    auto dbm = start(5);
    // Everything is opened first, so a table found closed later can only have been closed by
    // SessionTableClose.
    for (db::Table* t : dbm->AllTables()) t->Open();
    // None of the listed tables belongs to session 4, so this call must change nothing.
    dbm->SessionTableClose(4);
    for (db::Table* t : dbm->AllTables()) EXPECT_TRUE(t->Active()) << t->TableName().toStdString();
    dbm->SessionTableClose(2);
    for (db::Table* t : dbm->AllTables()) {
        // Tables are told apart by address, as members of the module. These four form session 2,
        // and the others must stay open.
        const bool itemMaster =
            t == &dbm->TblHme || t == &dbm->TblHin || t == &dbm->TblHin2 || t == &dbm->TblSet;
        EXPECT_EQ(t->Active(), !itemMaster) << t->TableName().toStdString();
    }
}

// The work-folder repair's builder: the estimate work tables come back empty; the staging
// copies beside them and the shared tables keep their rows.
TEST(TFrCreate1, CreateData0EmptiesTheTwelveWorkTablesOnly) {
    auto dbm = start(5);
    // Fills just the first field, which is enough for a row to count, and closes the table again
    // so that it is not held open during the rebuild.
    auto addRow = [](db::Table& t, const char16_t* key) {
        t.Open();
        t.Append();
        t.Fields(0).SetAsString(QString::fromUtf16(key));
        t.Post();
        t.Close();
    };
    addRow(dbm->TblKen, u"FrmMis");
    addRow(dbm->TblWMei, u"FrmMis");
    addRow(dbm->TblKKen, u"FrmMis");
    dbm->SessionTableClose(0);
    TFrCreate1(dbm->DbPrv).CreateData0();
    EXPECT_EQ(rows(dbm->TblKen), 0);
    EXPECT_EQ(rows(dbm->TblWMei), 0);
    EXPECT_EQ(rows(dbm->TblKKen), 1);
    EXPECT_EQ(rows(dbm->TblDrv), 1);
}

namespace {

// The start the splash makes of what is there: a first run until AliasIni is written.
std::unique_ptr<TFrmDbm> startAsFound() {
    // Has to be read before start() is called, because a completed first run writes AliasIni
    // itself.
    const bool firstRun =
        IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"AliasIni"_s, {}).isEmpty();
    return start(firstRun ? 5 : 0);
}

QString workFile(const QString& name) {
    return QDir(PrivateWorkFolder()).filePath(name);
}

}  // namespace

// A table that a killed run or a power cut left damaged holds nothing a later run needs: the
// start makes it again, says so once, and goes on.
TEST(TFrmDbm, AWorkTableLeftDamagedIsMadeAgainAtTheStartAndSaidOnce) {
    // One first run makes the folders and tables. The module is dropped at once, and every round
    // below is an ordinary start on them.
    start(5).reset();
    for (const test::TableDamage& d : test::kTableDamages) {
        SCOPED_TRACE(d.name);
        {
            auto dbm = start(0);
            // Lines of an open estimate, as a run killed while it read a file leaves them.
            dbm->TblMei.Open();
            // Declared after the module, so it is destroyed before the module whose database it
            // uses. One transaction also spares a commit for each of the 300 rows.
            db::Transaction tx(dbm->DbPrv);
            for (int n = 1; n <= 300; ++n)
                test::AppendRow(dbm->TblMei, {{u"fMisNo"_s, u"FrmMis"_s},
                                              {u"fKouNo"_s, 1},
                                              {u"fGyoNo"_s, n},
                                              {u"fMei"_s, QString(40, u'工')}});
            tx.Commit();
        }
        // Must come after the module is gone and before the damage, so that the file is not
        // altered while the process still keeps it open.
        db::Database::ReleaseIdleFiles();
        ASSERT_TRUE(d.apply(workFile(u"M9MEISAI.DB"_s)));

        test::MessageScript messages;
        auto dbm = start(0);
        ASSERT_EQ(dbm->Tag, 0);
        EXPECT_EQ(messages.texts(), QStringList{WorkFolderRepairedMessage({u"M9MEISAI.DB"_s})});
        EXPECT_TRUE(messages.texts().value(0).contains(u"M9MEISAI.DB"_s));
        EXPECT_TRUE(dbm->DbPrv.TableIsWhole(u"M9MEISAI.DB"_s));
        EXPECT_EQ(rows(dbm->TblMei), 0);
        // The third start must be silent, which shows that the repair was stored and not merely
        // made up for in the running module.
        dbm.reset();
        messages.clear();
        start(0).reset();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u"|"_s).toStdString();
    }
}

namespace {

// What each step of a first run makes, left out as a run stopped before that step leaves it;
// the next start completes the run and finds the item master.
struct StoppedFirstRun {
    const char* name;
    std::function<void(TFrmDbm&)> undo;  // on the data module of a whole first run
};

const StoppedFirstRun kStoppedFirstRuns[] = {
    {"BeforeItsTables",
     [](TFrmDbm& dbm) {
         // The sessions are closed and idle files released before deleting, so that no open handle
         // keeps a removed table alive. The folders themselves stay.
         dbm.SessionTableClose(0);
         dbm.SessionTableClose(1);
         dbm.SessionTableClose(2);
         db::Database::ReleaseIdleFiles();
         for (const QString& folder : {dbm.DbIni.Path(), dbm.DbTbl.Path(), dbm.DbHin.Path()})
             for (const QString& f : QDir(folder).entryList(QDir::Files))
                 QFile::remove(QDir(folder).filePath(f));
     }},
    {"WhileItMadeTheSettingsTable",
     [](TFrmDbm& dbm) {
         dbm.SessionTableClose(0);
         db::Database::ReleaseIdleFiles();
         const QString drv = QDir(dbm.DbIni.Path()).filePath(u"M11drv.DB"_s);
         // The table is left under its .new name only, with its first bytes spoiled. The next
         // start has to build it afresh and may not leave the .new file behind.
         QFile::rename(drv, drv + u".new"_s);
         test::overwriteBytes(drv + u".new"_s, 0, 100);
     }},
    {"BeforeTheSettingsRecordAndTheEras",
     [](TFrmDbm& dbm) {
         dbm.SessionTableClose(0);
         dbm.TblDrv.EmptyTable();
         dbm.TblRki.EmptyTable();
         // The list is emptied too, since it is filled after the settings record. The next entry
         // undoes that later step alone.
         dbm.TblHik.EmptyTable();
     }},
    {"BeforeTheItemMasterList", [](TFrmDbm& dbm) { dbm.TblHik.EmptyTable(); }},
    {"BeforeItsLastStep", [](TFrmDbm&) {}},
};

}  // namespace

TEST(TFrmDbm, AFirstRunStoppedAfterAnyStepIsCompletedByTheNextStart) {
    for (const StoppedFirstRun& stopped : kStoppedFirstRuns) {
        SCOPED_TRACE(stopped.name);
        const test::FreshProgramFolder home;
        {
            auto dbm = start(5);
            ASSERT_EQ(dbm->Tag, 0);
            stopped.undo(*dbm);
        }
        db::Database::ReleaseIdleFiles();
        // Removing the key is what makes startAsFound() choose 5 again. For the entry whose undo
        // does nothing, it is the only difference from a finished first run.
        IniFile(programFile(u"QE130.ini"_s)).DeleteKey(u"Path"_s, u"AliasIni"_s);

        test::MessageScript messages;
        auto dbm = startAsFound();
        ASSERT_EQ(dbm->Tag, 0);
        // Completing an interrupted first run is silent, unlike the repair of a damaged work
        // table.
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u"|"_s).toStdString();
        EXPECT_TRUE(dbm->ItemMasterAvailable());
        EXPECT_EQ(rows(dbm->TblHik), 1);
        dbm->TblDrv.First();
        EXPECT_EQ(dbm->TblDrv.RecordCount(), 1);
        EXPECT_EQ(dbm->TblDrv.FieldByName(u"fZRitsu"_s).AsInteger(), 10);
        EXPECT_EQ(dbm->TblDrv.FieldByName(u"fHikCD"_s).AsInteger(), 1);
        dbm->TblRki.Open();
        EXPECT_TRUE(dbm->TblRki.Locate(u"fMei2"_s, {u"R"_s}));
        dbm->TblRki.Close();
        EXPECT_EQ(IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"AliasIni"_s, {}),
                  AliasList().path(u"QEVOINI8"_s));
        EXPECT_TRUE(QDir(dbm->DbIni.Path()).entryList({u"*.new"_s}, QDir::Files).isEmpty());
        dbm.reset();
        // Done: the start after it is an ordinary one.
        auto again = startAsFound();
        EXPECT_EQ(again->Tag, 0);
        EXPECT_EQ(rows(again->TblHik), 1);
    }
}

// A settings write killed half way leaves its work file; the next start removes it.
TEST(TFrmDbm, TheStartRemovesWorkFilesOfSettingsWritesThatWereKilled) {
    const QStringList settings = {programFile(u"QE130.ini"_s), AliasList().fileName(),
                                  RegistryStore::defaultFileName()};
    for (const QString& name : settings) {
        // No start has run yet in this test, so the folders of these files may not exist.
        QDir().mkpath(QFileInfo(name).path());
        // The text breaks off in the middle of a key, as an interrupted write would leave it. The
        // real settings file beside it is not touched.
        test::writeFile(name + u".Ab12Cd.tmp"_s, "[9.0]\nDat");
    }
    auto dbm = start(5);
    ASSERT_EQ(dbm->Tag, 0);
    for (const QString& name : settings)
        EXPECT_FALSE(QFileInfo::exists(name + u".Ab12Cd.tmp"_s)) << name.toStdString();
}
