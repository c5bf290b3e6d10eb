// The estimate list's print dialog: its layouts, the run it asks for, the tables it holds,
// the printer's orientation and the preview's print button.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include "ListFixture.h"
#include "lists/ListRuns.h"
#include "lists/QEPg7.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "store/DirSel4List.h"
#include "support/MessageScript.h"
#include "support/ReportFormFixture.h"
#include "widgets/Choosers.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A portrait A4 estimate-list layout (paper code 1) with one row label.
void listLayout(const QString& path, char kind = '6') {
    // Offset 3 of the header holds the report kind, 4 the paper code, 35 and 37 the rows per page.
    // The label is code 161, the file name, in the row band of page 1: 300 wide and 50 high, at
    // the row's left edge.
    ProLayout layout;
    layout.header().u8(3, kind).u16(4, 1).u16(35, 5).u16(37, 5);
    layout.dataLabel(2, 1, 161, 0, 0, 300, 50);
    ASSERT_TRUE(layout.save(path));
}

// Runs the dialog against a temporary report folder and a replaced run function, so a press of a
// button leaves a recorded request instead of a printed list.
class EstimateListDialog : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // The report folder is written to the settings before a test makes the dialog, which lists
        // the layouts found there.
        IniFile(programFile(u"QE130.ini"_s)).WriteString(u"Path"_s, u"RepDir"_s, mDir.path());
        // A layout of the item list, kind '4', which this dialog must leave out of its listing.
        listLayout(mDir.filePath(u"item.rp8"_s), '4');
        listLayout(mDir.filePath(u"list.rp8"_s));
        listLayout(mDir.filePath(u"wide.rp6"_s));
        // PrintAgain is returned for a preview alone. The request that follows it is a print and
        // gets Running, so the dialog comes to an end after two runs.
        listRuns().runEstimateList = [this](TFrmDbm&, const EstimateList&, QPrinter*,
                                            const EstimateListRequest& r,
                                            const EstimateListHooks&) {
            requests.push_back(r);
            return r.preview && previewAsksToPrint ? RunState::PrintAgain : RunState::Running;
        };
        choosers().screenDpi = [] { return 96; };
    }

    QTemporaryDir mDir;
    EstimateList list;
    // The requests in the order the dialog made them.
    std::vector<EstimateListRequest> requests;
    // Read at the time of the run, so a test may set it after SetUp has put the function in place.
    bool previewAsksToPrint = false;
};

}  // namespace

TEST_F(EstimateListDialog, ListsTheEstimateListLayoutsAndAsksForTheChosenRun) {
    TFrmPg7 d(dbm(), list, u"/home/est"_s);
    EXPECT_EQ(d.windowTitle(), u"件名一覧表　印刷"_s);
    // Three layouts lie in the folder, but item.rp8 is of the other kind.
    ASSERT_EQ(d.ListBox1->count(), 2);
    EXPECT_EQ(d.ListBox1->item(0)->text(), u"list.rp8"_s);
    EXPECT_EQ(d.ListBox1->item(1)->text(), u"wide.rp6"_s);
    EXPECT_EQ(d.LbKami->text(), u"A4"_s);
    EXPECT_TRUE(d.BtnPrt->isEnabled());
    // The second row is chosen so that the request can't pass by naming the layout that is listed
    // first.
    d.ListBox1->setCurrentRow(1);
    d.cbDefault->setChecked(true);
    d.BtnPreClick(false);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].layoutFile, mDir.filePath(u"wide.rp6"_s));
    EXPECT_EQ(requests[0].folderText, u"/home/est"_s);
    EXPECT_TRUE(requests[0].printerOrientation);
    EXPECT_TRUE(requests[0].preview);
    EXPECT_EQ(requests[0].fPixel, 96);
}

TEST_F(EstimateListDialog, ThePreviewsPrintButtonPrintsTheSameListAgain) {
    previewAsksToPrint = true;
    TFrmPg7 d(dbm(), list, {});
    d.BtnPreClick(false);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].preview);
    EXPECT_FALSE(requests[1].preview);
    EXPECT_EQ(requests[1].layoutFile, requests[0].layoutFile);
    EXPECT_EQ(d.LastState, RunState::Running);
}

TEST_F(EstimateListDialog, AVanishedLayoutIsReportedAndNothingRuns) {
    TFrmPg7 d(dbm(), list, {});
    // The file goes after the dialog has listed it, so the name is still in the list when the
    // button is pressed and the missing file has to be noticed then.
    QFile::remove(mDir.filePath(u"list.rp8"_s));
    MessageScript messages;
    d.BtnPreClick(true);
    EXPECT_EQ(messages.texts(), QStringList{u"\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません"_s});
    EXPECT_TRUE(requests.empty());
}

TEST_F(EstimateListDialog, TheSupplierTableIsLeftAsTheDialogFoundIt) {
    // Both starting states are tried: the dialog needs the table open while it lives, and must
    // neither close one it found open nor leave open one it found closed.
    for (bool open : {true, false}) {
        if (open) dbm().TblHat.Open();
        else dbm().TblHat.Close();
        {
            TFrmPg7 d(dbm(), list, {});
            EXPECT_TRUE(dbm().TblHat.Active());
        }
        EXPECT_EQ(dbm().TblHat.Active(), open);
    }
}

TEST_F(EstimateListDialog, FollowingThePrinterPrintsAPortraitLayoutInLandscape) {
    // A scan without files is enough, as an empty list still prints its page.
    list.BeginScan(PersonNames{});
    list.EndScan();
    for (bool follow : {true, false}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The printer is in landscape while the layout is portrait A4, so the shape of the page
        // tells which of the two the run followed.
        printer.setPageOrientation(QPageLayout::Landscape);
        RecordingCanvas canvas;
        DeviceValues used;
        EstimateListHooks hooks;
        // The hook receives the device values the run settled on and hands back the recording
        // canvas to draw on, so the page's size can be checked afterwards.
        hooks.canvas = [&](const DeviceValues& d) {
            used = d;
            return &canvas;
        };
        EstimateListRequest r;
        r.layoutFile = mDir.filePath(u"list.rp8"_s);
        r.printerOrientation = follow;
        EXPECT_EQ(RunEstimateList(dbm(), list, &printer, r, hooks), RunState::Running);
        // With follow the page is wider than high, as the printer is set; without it the page has
        // the layout's portrait shape.
        EXPECT_EQ(used.physicalWidth > used.physicalHeight, follow) << follow;
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);  // put back
    }
}
