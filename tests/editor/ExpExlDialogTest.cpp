// The workbook export dialog: its start-up with the settings record, the title choice, and OK
// with its save dialog, settings file and workbook.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/QETbl.h"
#include "editor/ExpExlDialog.h"
#include "editor/QE50Mis.h"
#include "platform/Msg.h"
#include "EditorFixture.h"
#include "support/XlsxReader.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class ExcelDialogTest : public EditorTest {
  protected:
    // The settings record with fHinUBFlg as given (null: an invalid QVariant).
    void drvFlag(const QVariant& value) {
        db::Table& drv = dbm().TblDrv;
        drv.Open();
        if (drv.IsEmpty()) drv.Append(); else { drv.First(); drv.Edit(); }
        drv.FieldByName(u"fHinUBFlg"_s).SetValue(value);
        drv.Post();
    }
    QVariant storedFlag() {
        db::Table drv(dbm().DbIni, u"M11drv.DB"_s);
        drv.Open();
        drv.First();
        return drv.Eof() ? QVariant(u"no record"_s) : drv.FieldByName(u"fHinUBFlg"_s).Value();
    }
    QString settingsFile() { return GetAliasPath(u"QEVOINI8"_s) + u"M7expexl.dat"_s; }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ExcelDialogTest, OpeningDefaultsTheUnderscoreSettingIntoTheSettingsRecord) {
    TFrmMis* w = NewEstimate();
    drvFlag(QVariant());
    {
        TFrExpExl d(w, *w, u"見積"_s, {});
        EXPECT_TRUE(d.HinUBFlg);
    }
    EXPECT_EQ(storedFlag(), QVariant(true));

    drvFlag(false);
    int posts = 0;
    dbm().TblDrv.AfterPost = [&](db::Table&) { ++posts; };
    {
        TFrExpExl d(w, *w, u"見積"_s, {});
        EXPECT_FALSE(d.HinUBFlg);
    }
    EXPECT_EQ(posts, 0);

    // An empty table gets a record; one whose post fails leaves none behind.
    dbm().TblDrv.AfterPost = nullptr;
    dbm().TblDrv.Open();
    dbm().TblDrv.First();
    dbm().TblDrv.Delete();
    dbm().TblDrv.BeforePost = [](db::Table&) { throw AppError(u"locked"_s); };
    {
        TFrExpExl d(w, *w, u"見積"_s, {});
        EXPECT_TRUE(d.HinUBFlg);
        EXPECT_FALSE(dbm().TblDrv.Editing());
    }
    EXPECT_EQ(storedFlag(), QVariant(u"no record"_s));
    dbm().TblDrv.BeforePost = nullptr;
    {
        TFrExpExl d(w, *w, u"見積"_s, {});
    }
    EXPECT_EQ(storedFlag(), QVariant(true));
}

TEST_F(ExcelDialogTest, OpensWithTheSavedChoicesButNeverThePrintMargin) {
    TFrmMis* w = NewEstimate();
    ExpExlOptions saved;
    saved.paper = 7;
    saved.hyodai = 0;
    saved.hyodaiText = u"内訳書"_s;
    SaveExpExlSettings(settingsFile(), saved);
    TFrExpExl d(w, *w, u"見積"_s, {});
    EXPECT_EQ(d.windowTitle(), u"エクセルファイル出力"_s);
    EXPECT_EQ(d.CbPaper->currentIndex(), 7);
    EXPECT_EQ(d.CbPaper->count(), 8);
    EXPECT_FALSE(d.CbPrintMargin->isChecked());
    // The saved title choice does not enable the edit; the user's choice does.
    EXPECT_EQ(d.EdHyodai->text(), u"内訳書"_s);
    EXPECT_FALSE(d.EdHyodai->isEnabled());
    d.CbHyodai->setCurrentIndex(0);
    d.CbHyodaiChange();
    EXPECT_TRUE(d.EdHyodai->isEnabled());
    EXPECT_TRUE(d.LbHyodai->isEnabled());
    d.CbHyodai->setCurrentIndex(1);
    d.CbHyodaiChange();
    EXPECT_FALSE(d.EdHyodai->isEnabled());
    EXPECT_EQ(d.EdMMoji1->maxLength(), 64);
    EXPECT_EQ(d.EdJiyo->maxLength(), 30);
    EXPECT_EQ(d.EdHyodai->maxLength(), 12);
}

TEST_F(ExcelDialogTest, OkAsksForTheFileThenWritesSettingsAndWorkbook) {
    TFrmMis* w = NewEstimate();
    TFrExpExl d(w, *w, u"見積"_s, {});
    d.CbPaper->setCurrentIndex(5);
    d.CbPrintMargin->setChecked(true);

    // Cancelled: nothing written, the dialog stays open.
    mHost.chosen.clear();
    d.BtOkClick();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(settingsFile()));
    EXPECT_EQ(mHost.proposals, QStringList{u"見積"_s});

    // A chosen ".xls" is written as ".xlsx".
    mHost.chosen = dir.filePath(u"out.xls"_s);
    d.BtOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_EQ(LoadExpExlSettings(settingsFile()).paper, 5);
    const auto book = ReadXlsx(dir.filePath(u"out.xlsx"_s));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->at(0).paperSize, 13);
    EXPECT_NEAR(book->at(0).marginTop, 10 / 25.4, 0.001);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"out.xls"_s)));
}

TEST_F(ExcelDialogTest, SettingsThatCannotBeWrittenStopTheExport) {
    TFrmMis* w = NewEstimate();
    TFrExpExl d(w, *w, u"見積"_s, {});
    const QString ini = GetAliasPath(u"QEVOINI8"_s);
    // A folder where the settings file should be stands in its way.
    QDir().mkdir(settingsFile());
    mHost.chosen = dir.filePath(u"out.xlsx"_s);
    EXPECT_THROW(d.BtOkClick(), AppError);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"out.xlsx"_s)));
    EXPECT_NE(d.result(), QDialog::Accepted);
    QDir().rmdir(settingsFile());
}
