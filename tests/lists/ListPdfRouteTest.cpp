// The list dialogs' image-file route on a machine without a printer: the PDF is written and
// holds the list, and the printer setup says there is no printer.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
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
#include "support/ReportFormFixture.h"
#include "widgets/Choosers.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the list dialogs with no printer and their file option chosen, then reads the written PDF
// back as text through pdftotext. SetUp takes the printer away and replaces the save question with
// one that notes what was asked and returns a path in a temporary folder. printToFile then
// switches the dialog over, clicks print and returns the PDF's text for the tests to search. An
// empty text means that no file was written, or that the tool could not be started or did not
// finish within a minute.
QString textOfPdf(const QString& file) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(u"pdftotext"_s), {u"-layout"_s, file, u"-"_s});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ListPdfRoute : public ListDialogTest {
  protected:
    // The base SetUp runs first, since it resets the shared printer and registers the layout
    // folder. The save question reads the answer member when it is asked, so a test can change the
    // reply between two clicks.
    void SetUp() override {
        ListDialogTest::SetUp();
        // A machine without queues.
        printingSystem().defaultPrinter = [] { return std::unique_ptr<QPrinter>(); };
        choosers().saveFile = [this](const FileQuestion& q) {
            asked << q.filter + u'|' + q.defaultSuffix + u'|' + q.proposed;
            return answer;
        };
    }
    // Prints through the dialog's file route; the PDF's text, empty when none was written.
    QString printToFile(QCheckBox& choice, QPushButton& print, QPushButton& preview) {
        // The dialog must come in with the option off, because the button's change from 印刷 to 出力
        // is part of the check. Preview has to be disabled while the option is on.
        EXPECT_EQ(print.text(), u"印刷(&P)"_s);
        choice.setChecked(true);
        EXPECT_EQ(print.text(), u"出力(&P)"_s);
        EXPECT_FALSE(preview.isEnabled());
        print.click();
        if (!QFileInfo(answer).isFile()) return {};
        return textOfPdf(answer);
    }

    // Declared before the path below, whose initializer calls it; members are initialized in the
    // order of declaration.
    QTemporaryDir mOut;
    QString answer = mOut.filePath(u"list.pdf"_s);
    QStringList asked;
    ChoosersScope mChoosers;
};

}  // namespace

TEST_F(ListPdfRoute, AMasterListWritesItsPdfWithoutAPrinter) {
    MessageScript messages;
    TFrmPg3 d(dbm(), 8);  // the units a new data folder starts with
    const QString text = printToFile(*d.cbOut, *d.BtnPrt, *d.BtnPre);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    // Exactly one question is expected, noted as filter, default suffix and proposed name joined
    // by bars.
    EXPECT_EQ(asked, QStringList{u"印刷ｲﾒｰｼﾞﾌｧｲﾙ (*.pdf)|pdf|単位マスタ.pdf"_s});
    for (const QString& unit : {u"人工"_s, u"箇所"_s, u"m3"_s})
        EXPECT_TRUE(text.contains(unit)) << unit.toStdString() << "\n" << text.toStdString();
    // Cancelling the file question writes nothing and asks nothing more.
    QFile::remove(answer);
    // The empty path plays the cancelled question, and with the earlier PDF removed the second
    // click starts from no file.
    answer.clear();
    d.BtnPrt->click();
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ListPdfRoute, TheItemMasterListWritesItsPdfWithoutAPrinter) {
    db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
    AddRow(hin, {{u"fCD", 1001}, {u"fMei", u"配管継手"_s}});
    AddRow(hin, {{u"fCD", 1002}, {u"fMei", u"給水管"_s}});
    ProLayout layout;
    // The '4' marks a layout for the item list, where the estimate list takes '6'. With layouts of
    // both kinds in the folder, each dialog still lists just its own.
    layout.header().u8(3, '4').u16(35, 5).u16(37, 5);
    for (int page : {1, 2}) layout.dataLabel(2, page, 26, 350, 0, 500, 50);
    // The layout has to be in the registered folder before FileListSet fills the list box, or the
    // dialog would have none to print with.
    ASSERT_TRUE(layout.save(mLayouts.filePath(u"item.rp8"_s)));
    MessageScript messages;
    TFrmPg2 d(dbm());
    d.FileListSet();
    ASSERT_EQ(d.ListBox1->count(), 1);
    const QString text = printToFile(*d.cbOut, *d.BtnPrt, *d.BtnPre);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_TRUE(text.contains(u"配管継手"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"給水管"_s)) << text.toStdString();
    // Without the file route the print is refused, as before.
    d.cbOut->setChecked(false);
    EXPECT_TRUE(d.BtnPre->isEnabled());
    // The earlier file run must not leave the dialog believing it has a printer: the plain print
    // gives the usual refusal, and it is the first message of the whole test.
    d.BtnPrt->click();
    EXPECT_EQ(messages.texts(), QStringList{u"\r\nプリンタが見つかりません"_s});
}

TEST_F(ListPdfRoute, TheEstimateListWritesItsPdfWithoutAPrinter) {
    ProLayout layout;
    layout.header().u8(3, '6').u16(4, 1).u16(35, 5).u16(37, 5);
    for (int page : {1, 2}) {
        layout.dataLabel(1, page, 158, 100, 100, 1200, 50);
        layout.dataLabel(2, page, 161, 0, 0, 300, 50);
    }
    ASSERT_TRUE(layout.save(mLayouts.filePath(u"list.rp8"_s)));
    MessageScript messages;
    // No estimates are put into the list, so the PDF is searched for the name handed to the dialog
    // instead.
    EstimateList list;
    TFrmPg7 d(dbm(), list, u"見積保管庫"_s);
    ASSERT_EQ(d.ListBox1->count(), 1);
    const QString text = printToFile(*d.cbOut, *d.BtnPrt, *d.BtnPre);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_TRUE(text.contains(u"見積保管庫"_s)) << text.toStdString();
}

// The setup button has its own message, which also asks for a driver to be installed and lacks the
// leading line break of the print button's refusal.
TEST_F(ListPdfRoute, ThePrinterSetupSaysThereIsNoPrinter) {
    MessageScript messages;
    TFrmPg3 d(dbm(), 8);
    d.BtnSet->click();
    EXPECT_EQ(messages.texts(),
              QStringList{u"プリンタが見つかりません。プリンタドライバをインストールしてください。"_s});
}
