// The list dialogs and the printing system: a printer that appears after the dialog first
// looked is found by the next print, and a job the system refuses or never receives is said
// to be unprinted, naming the printer.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include "ListFixture.h"
#include "lists/QEPg2.h"
#include "lists/QEPg3.h"
#include "lists/QEPg7.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "print/PrintJob.h"
#include "printui/PrtDlg1.h"
#include "store/DirSel4List.h"
#include "support/MessageScript.h"
#include "support/PdfPrinter.h"
#include "support/ReportFormFixture.h"
#include "widgets/Choosers.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class ListJobs : public ListDialogTest {
  protected:
    void SetUp() override {
        ListDialogTest::SetUp();
        printingSystem().defaultPrinter = [this] {
            return systemUp ? PdfPrinter(printed, u"事務所"_s) : std::unique_ptr<QPrinter>();
        };
        printingSystem().submit = [this](const SpooledJob& job) {
            titles << job.printer + u'|' + job.title;
            return answer;
        };
        for (char kind : {'4', '6'}) {
            ProLayout layout;
            layout.header().u8(3, kind).u16(4, 1).u16(35, 5).u16(37, 5);
            for (int page : {1, 2}) layout.dataLabel(2, page, 26, 350, 0, 500, 50);
            ASSERT_TRUE(layout.save(mLayouts.filePath(u"kind%1.rp8"_s.arg(kind))));
        }
    }
    // No printer at first; then the system's queue refuses the job, cannot be reached, and at
    // last takes it. The dialog's printer box (nullptr: it has none) shows the queue once found.
    void printThroughTheSystem(QPushButton& print, const QLabel* printerName,
                               const QString& title) {
        const QString refused =
            u"\r\nプリンタ \"事務所\" が印刷を受け付けませんでした。印刷されていません。"_s;
        const QString unreachable =
            u"\r\nプリンタ \"事務所\" に印刷を送れませんでした。印刷システムに接続できません。"_s;
        MessageScript messages;
        systemUp = false;
        print.click();
        EXPECT_EQ(messages.texts(), QStringList{u"\r\nプリンタが見つかりません"_s});
        if (printerName) {
            EXPECT_TRUE(printerName->text().isEmpty());
        }
        systemUp = true;
        answer = JobAnswer::Refused;
        print.click();
        if (printerName) {
            EXPECT_EQ(printerName->text(), u"事務所"_s);
        }
        answer = JobAnswer::NoConnection;
        print.click();
        answer = JobAnswer::Accepted;
        print.click();
        EXPECT_EQ(messages.texts(),
                  (QStringList{u"\r\nプリンタが見つかりません"_s, refused, unreachable}));
        EXPECT_EQ(titles, QStringList(3, u"事務所|"_s + title));
        EXPECT_TRUE(QFileInfo(printed).isFile());
    }

    QTemporaryDir mOut;
    QString printed = mOut.filePath(u"printed.pdf"_s);
    bool systemUp = false;
    JobAnswer answer = JobAnswer::Accepted;
    QStringList titles;
    ChoosersScope mChoosers;
};

}  // namespace

TEST_F(ListJobs, TheItemMasterListIsPrintedOnlyWhenTheSystemTakesIt) {
    db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
    AddRow(hin, {{u"fCD", 1001}, {u"fMei", u"配管継手"_s}});
    TFrmPg2 d(dbm());
    d.FileListSet();
    ASSERT_EQ(d.ListBox1->count(), 1);
    printThroughTheSystem(*d.BtnPrt, nullptr, u"品名マスターリスト"_s);
}

TEST_F(ListJobs, AMasterListIsPrintedOnlyWhenTheSystemTakesIt) {
    TFrmPg3 d(dbm(), 8);  // the units a new data folder starts with
    printThroughTheSystem(*d.BtnPrt, d.LPrtName, u"'単位 マスタリスト'"_s);
}

TEST_F(ListJobs, TheEstimateListIsPrintedOnlyWhenTheSystemTakesIt) {
    EstimateList list;
    TFrmPg7 d(dbm(), list, u"見積保管庫"_s);
    ASSERT_EQ(d.ListBox1->count(), 1);
    printThroughTheSystem(*d.BtnPrt, d.LPrtName, u"件名一覧表"_s);
}
