// The program's start on an empty program folder leaves the report folder with the default
// layouts and the print slots naming them, so that printing works at once; a later start
// changes nothing and keeps a layout the user edited.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "data/QETbl.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "print/DefaultLayouts.h"
#include "print/ReportSlots.h"
#include "shell/DbmAdapter.h"
#include "shell/QESpr.h"
#include "support/QtPrint.h"
#include "FileFixture.h"
#include "printui/QEPg1.h"
#include "widgets/Choosers.h"

#include <QListWidget>
#include <QPushButton>

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// A program folder and a user configuration of the test's own, as on a new machine.
class FreshMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        mOldHome = qgetenv("QEVO_HOME");
        mOldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("QEVO_HOME", mHome.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (mHome.path() + u"/config"_s).toUtf8());
    }
    void TearDown() override {
        qputenv("QEVO_HOME", mOldHome);
        qputenv("XDG_CONFIG_HOME", mOldConfig);
    }
    // Starts the program's data module once and ends it.
    void start() {
        TFrmSpr splash;
        auto dbm = CreateDataModule(splash);
        ASSERT_EQ(dbm->Tag(), 0);
    }
    // Every file of the report folder and the settings file, with their bytes.
    std::map<QString, QByteArray> files() const {
        std::map<QString, QByteArray> out;
        const QDir dir(ReportFolder());
        for (const QString& f : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(f));
            if (file.open(QIODevice::ReadOnly)) out[f] = file.readAll();
        }
        QFile ini(programFile(u"QE130.ini"_s));
        if (ini.open(QIODevice::ReadOnly)) out[u"QE130.ini"_s] = ini.readAll();
        return out;
    }

    QTemporaryDir mHome;
    QByteArray mOldHome, mOldConfig;
};

}  // namespace

TEST_F(FreshMachine, TheFirstStartWritesTheDefaultLayoutsAndFillsThePrintSlots) {
    start();
    const QString folder = ReportFolder();
    ASSERT_FALSE(folder.isEmpty());
    const IniFile ini(programFile(u"QE130.ini"_s));
    for (const DefaultLayout& l : DefaultLayouts()) {
        const ReportFileEntry e = FindReportFile(folder, l.baseName);
        EXPECT_TRUE(e.fits(l.kind)) << l.baseName.toStdString();
        if (l.slot > 0) {
            EXPECT_EQ(ini.ReadString(u"ReportFiles"_s, QString::number(l.slot), {}), l.baseName);
        }
    }

    const auto before = files();
    start();
    EXPECT_EQ(files(), before);

    // A layout the user changed stays as the user left it.
    const QString order = QDir(folder).filePath(u"発注書.rp8"_s);
    QFile f(order);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(10);
    f.write("\x40\x01", 2);
    f.close();
    const auto edited = files();
    start();
    EXPECT_EQ(files(), edited);
}

namespace qe::test {

// A new estimate on a fresh installation can be printed at once: its print dialog lists the
// default layouts of the estimate's reports, usable, with preview and print on.
TEST_F(FileCommandTest, ANewEstimateOffersTheDefaultLayoutsInItsPrintDialog) {
    ASSERT_FALSE(InstallDefaultReports().isEmpty());
    MessageScript script;
    ChoosersScope scope;
    QStringList usable;
    bool canPreview = false;
    choosers().runModal = AnswerDialogs<TFrmPg1>([&](TFrmPg1& d) {
        for (int i = 0; i < d.ListBox1->count(); ++i)
            if (d.ListBox1->item(i)->data(Qt::UserRole).toBool()) usable << d.ListBox1->item(i)->text();
        d.Select(0);
        d.ListBox1Click();
        canPreview = d.BtnPre->isEnabled() && d.BtnPrt->isEnabled();
        return QDialog::Rejected;
    });
    main().action(u"New1"_s)->trigger();
    TFrmMis* w = FrmMis;
    ASSERT_NE(w, nullptr);
    main().action(u"PrintSetup1"_s)->trigger();
    // The estimate dialog lists the estimate's own layouts usable: both estimate designs.
    EXPECT_EQ(usable, (QStringList{u"1 見積書A4縦"_s, u"2 見積書A4横"_s}));
    EXPECT_TRUE(canPreview);
    EXPECT_TRUE(script.texts().isEmpty());
    CloseWindow(w);
}

}  // namespace qe::test
