#include <gtest/gtest.h>

#include "data/QETbl.h"
#include "shell/DbmAdapter.h"
#include "shell/QESpr.h"
#include "shell/QEmain.h"
#include "support/QtPrint.h"

using namespace qe;

TEST(DbmAdapter, StartsTheRealDataModuleForTheProgramBlock) {
    TFrmSpr splash;
    auto dbm = CreateDataModule(splash);
    ASSERT_EQ(dbm->Tag(), 0);
    ASSERT_NE(FrmDbm, nullptr);
    EXPECT_EQ(dbm->SettingsField(u"fHikCD"_s).toInt(), 1);
    EXPECT_FALSE(dbm->SettingsField(u"fBkDay"_s).isValid());  // empty: its default applies
    EXPECT_EQ(dbm->BackupDir(), gBackupDir);
    EXPECT_TRUE(dbm->IsTableOpen(u"TblDrv"_s));
    dbm->SetTableOpen(u"TblTan"_s, true);
    EXPECT_TRUE(FrmDbm->TblTan.Active());
}

TEST(DbmAdapter, RepairsRebuildTheNamedWorkTablesAndEveryMasterIndex) {
    TFrmSpr splash;
    auto dbm = CreateDataModule(splash);
    ASSERT_EQ(dbm->Tag(), 0);
    FrmDbm->TblKen.Open();
    FrmDbm->TblKen.Append();
    FrmDbm->TblKen.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
    FrmDbm->TblKen.Post();
    dbm->SessionTableClose(0);
    dbm->RebuildWorkTables();
    dbm->ReopenSettings();
    FrmDbm->TblKen.Open();
    EXPECT_EQ(FrmDbm->TblKen.RecordCount(), 0);
    dbm->SessionTableClose(1);
    for (const MasterIndex& index : TFrmMain::MasterIndexes())
        EXPECT_NO_THROW(dbm->RebuildIndex(index)) << index.table.toStdString();
    EXPECT_THROW(dbm->RebuildIndex({u"TblNone"_s, {}, {}, false, false}), AppError);
}
