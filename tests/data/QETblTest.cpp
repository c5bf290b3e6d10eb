#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "data/create0.h"
#include "platform/AliasList.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "support/MessageScript.h"

using namespace qe;

namespace {

const QString kItemMasterMissing =
    u"品名マスタが見つかりません。品名マスタ管理で品名マスタのパスを確認してください。\r\n"_s;

// A start as the program block makes it: installer defaults, then the data module.
std::unique_ptr<TFrmDbm> start(int checkCode) {
    EnsureInstallDefaults();
    auto dbm = std::make_unique<TFrmDbm>();
    FrmDbm = dbm.get();
    dbm->DataModuleCreate([checkCode] { return checkCode; });
    return dbm;
}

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
    EXPECT_EQ(GetAliasPath(u"qevotbl8"_s), QString());
    for (const char* sub : {"temp/prv0", "temp/prv1", "temp/prv2"})
        EXPECT_TRUE(QDir(programFile(QString::fromLatin1(sub))).exists()) << sub;

    dbm->TblHik.Open();
    ASSERT_EQ(dbm->TblHik.RecordCount(), 1);
    EXPECT_EQ(dbm->TblHik.FieldByName(u"fCD"_s).AsInteger(), 1);
    EXPECT_EQ(dbm->TblHik.FieldByName(u"fMei"_s).AsString(), u"デフォルトV9"_s);
    EXPECT_EQ(dbm->TblHik.FieldByName(u"fPath"_s).AsString(),
              RegistryStore().ReadString(u"HinDir"_s));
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
        dbm->TblDrv.FieldByName(u"fHikCD"_s).SetAsInteger(9);
        dbm->TblDrv.Post();
    }
    test::MessageScript script;
    auto dbm = start(0);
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
    EXPECT_FALSE(QFile::exists(u"M10HINMEI.DB"_s));
}

TEST(TFrmDbm, AnOlderItemMasterKeyReseedsTheListAndIsDeleted) {
    { auto dbm = start(5); }
    const QString other = programFile(u"old-hin"_s);
    QDir().mkpath(other);
    IniFile ini(programFile(u"QE130.ini"_s));
    ini.WriteString(u"Path"_s, u"AliasHin"_s, other + u'/');
    auto dbm = start(0);
    EXPECT_FALSE(ini.ValueExists(u"Path"_s, u"AliasHin"_s));
    dbm->TblHik.Open();
    ASSERT_EQ(dbm->TblHik.RecordCount(), 1);
    EXPECT_EQ(dbm->TblHik.FieldByName(u"fPath"_s).AsString(), other + u'/');
    EXPECT_EQ(GetAliasPath(u"QEVOHIN8"_s), other + u'/');
}

TEST(TFrmDbm, FirstRunRefusesWithoutTheInstallersItemMasterFolder) {
    RegistryStore().DeleteValue(u"HinDir"_s);
    test::MessageScript script;
    auto dbm = std::make_unique<TFrmDbm>();
    FrmDbm = dbm.get();
    dbm->DataModuleCreate([] { return 5; });
    EXPECT_EQ(dbm->Tag, 7);
    EXPECT_EQ(
        script.texts(),
        QStringList{
            u"品名マスタパスの初期値が見つかりません。\r\nアップデートを行う場合はTivrelを管理者として実行してください。"_s});
}

TEST(TFrmDbm, AFailedCheckStopsBeforeAnySetUp) {
    auto dbm = start(4);
    EXPECT_EQ(dbm->Tag, 4);
    EXPECT_FALSE(dbm->TblDrv.Active());
}

TEST(TFrmDbm, SessionTableCloseClosesOneSessionsTables) {
    auto dbm = start(5);
    for (db::Table* t : dbm->AllTables()) t->Open();
    dbm->SessionTableClose(4);
    for (db::Table* t : dbm->AllTables()) EXPECT_TRUE(t->Active()) << t->TableName().toStdString();
    dbm->SessionTableClose(2);
    for (db::Table* t : dbm->AllTables()) {
        const bool itemMaster =
            t == &dbm->TblHme || t == &dbm->TblHin || t == &dbm->TblHin2 || t == &dbm->TblSet;
        EXPECT_EQ(t->Active(), !itemMaster) << t->TableName().toStdString();
    }
}

// The work-folder repair's builder: the estimate work tables come back empty; the staging
// copies beside them and the shared tables keep their rows.
TEST(TFrCreate1, CreateData0EmptiesTheTwelveWorkTablesOnly) {
    auto dbm = start(5);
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
