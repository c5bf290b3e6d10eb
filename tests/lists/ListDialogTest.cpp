// The master-list print dialog and one run of a list: range checks, the edits, the paper
// choice, the page range and copies of one run, the preview's print request, and the
// printer's orientation after the landscape lists.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "ListFixture.h"
#include "lists/ListRuns.h"
#include "lists/QEPg3.h"
#include "printui/PrtDlg1.h"
#include "support/MessageScript.h"
#include "widgets/Choosers.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture for the dialog and for single runs. It puts a PDF printer in place and wraps the list
// runner, so that each click still goes through the real RunMasterList but is recorded and drawn
// on a canvas in memory.
class ListDialog : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // Tests depend on these counts: twelve customers appear as the record count in the list's
        // head, and the three staff members fit on one page.
        for (int i = 1; i <= 12; ++i) AddRow(dbm().TblTis, {{u"fTeiCD", i}, {u"fTei1", u"客"_s}});
        for (int i = 1; i <= 3; ++i) AddRow(dbm().TblTnt, {{u"fTanCD", i}, {u"fTMei", u"担"_s}});
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(300);
        printer->setOutputFileName(QDir(qEnvironmentVariable("QEVO_HOME")).filePath(u"o.pdf"_s));
        printer->setPageOrientation(QPageLayout::Portrait);
        // The plain pointer is taken before ownership moves to PrtDlg1(). It may be used until
        // TearDown takes the printer away again.
        mPrinter = printer.get();
        PrtDlg1().SetPrinter(std::move(printer));
        PrtDlg1().Reset();
        // Every run lands on a recording canvas; the requests and forms are kept.
        listRuns().runList = [this](TFrmDbm& d, QPrinter* p, const ListRequest& req,
                                    const ListRunHooks& hooks) {
            requests.push_back(req);
            // The hooks arrive as const, so a copy is changed. The new started hook notes the
            // form's class and then calls the caller's own, which must not get lost.
            ListRunHooks h = hooks;
            h.started = [this, hooks](TFrmQrList& form) {
                classes << form.Design().className;
                if (hooks.started) hooks.started(form);
            };
            h.canvas = [this](const DeviceValues& device) {
                // The recordings are owned by the vector through unique_ptr, so the pointer handed
                // to the run stays good when the vector grows, and tests can read the canvases
                // after the dialog is done.
                canvases.push_back(std::make_unique<RecordingCanvas>(device));
                return canvases.back().get();
            };
            const RunState s = RunMasterList(d, p, req, h);
            // Plays a user who presses print in the preview. Only preview requests answer
            // PrintAgain; the print that follows returns its real state, so the sequence ends
            // there.
            return req.preview && previewAsksPrint ? RunState::PrintAgain : s;
        };
    }
    void TearDown() override {
        PrtDlg1().SetPrinter(nullptr);
        DataModuleTest::TearDown();
    }

    QPrinter* mPrinter = nullptr;
    std::vector<ListRequest> requests;
    std::vector<std::unique_ptr<RecordingCanvas>> canvases;
    QStringList classes;
    bool previewAsksPrint = false;
};

TEST_F(ListDialog, EmptyEditsListEveryRecord) {
    TFrmPg3 dlg(dbm(), 9);
    dlg.BtnPrt->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].strGyo, 0);
    EXPECT_EQ(requests[0].endGyo, 0);
    EXPECT_EQ(requests[0].jobTitle, u"'提出先 マスタリスト'"_s);
    EXPECT_FALSE(TextsOf(*canvases[0], u"[範囲指定：全件  件数：12]"_s).isEmpty());
    EXPECT_EQ(classes, QStringList{u"TFrmQrTis1"_s});
    EXPECT_EQ(requests[0].columns, 1);  // customers choose the paper, not the columns
}

// An empty last code counts as 0, so 5 with nothing after it is refused just like 5 to 3. Preview
// and print each show the message once, and neither starts a run.
TEST_F(ListDialog, AFirstCodeAboveTheLastIsRefused) {
    MessageScript messages;
    TFrmPg3 dlg(dbm(), 9);
    dlg.Edit1->setText(u"5"_s);
    dlg.BtnPre->click();
    dlg.Edit2->setText(u"3"_s);
    dlg.BtnPrt->click();
    EXPECT_EQ(messages.texts(), (QStringList{u"\r\n行範囲指定の誤り"_s, u"\r\n行範囲指定の誤り"_s}));
    EXPECT_TRUE(requests.empty());
}

TEST_F(ListDialog, AColumnCountOutsideOneToNineIsRefused) {
    MessageScript messages;
    TFrmPg3 dlg(dbm(), 5);
    // The spin box limits its value to 1 to 9, so setValue cannot produce a bad count. Clearing
    // the inner line edit is the way to leave it without a valid number.
    auto* text = dlg.Edit3->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    text->clear();
    dlg.BtnPrt->click();
    EXPECT_EQ(messages.texts(), QStringList{u"\r\nカラム数は1～9の範囲で入力してください"_s});
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(dlg.Edit3->minimum(), 1);
    EXPECT_EQ(dlg.Edit3->maximum(), 9);
}

// insert is used because QLineEdit validates what it inserts, while setText bypasses the
// validator. Of 123456, kind 8 keeps 12 and kind 9 keeps 1234.
TEST_F(ListDialog, RangeEditsTakeDigitsOnlyAsManyAsTheKindAllows) {
    struct Case {
        int kind;
        int length;
    };
    for (const Case& c : {Case{8, 2}, Case{14, 2}, Case{9, 4}, Case{5, 3}, Case{15, 5}}) {
        TFrmPg3 dlg(dbm(), c.kind);
        for (QLineEdit* e : {dlg.Edit1, dlg.Edit2}) {
            EXPECT_EQ(e->maxLength(), c.length) << c.kind;
            e->insert(u"1a2"_s);  // pasted text with a letter is refused whole
            EXPECT_EQ(e->text(), QString()) << c.kind;
            e->insert(u"123456"_s);
            EXPECT_EQ(e->text(), u"123456"_s.left(c.length)) << c.kind;
        }
    }
    EXPECT_EQ(TFrmPg3(dbm(), 11).GroupBox1->title(), u"範囲指定（品種）"_s);
}

TEST_F(ListDialog, CustomersChooseThePaperOtherKindsTheColumns) {
    TFrmPg3 tis(dbm(), 9);
    // The dialogs are never shown here, so isVisible would be false for every widget. isHidden
    // tells whether the box itself was hidden.
    EXPECT_TRUE(tis.GroupBox2->isHidden());
    EXPECT_TRUE(tis.RgPaper1->isEnabled());
    tis.RbPaperB4->setChecked(true);
    tis.BtnPrt->click();
    ASSERT_EQ(classes, QStringList{u"TFrQrTisB41"_s});
    EXPECT_TRUE(requests[0].b4);
    // The B4 list prints in landscape; the printer must be back in portrait once the click
    // returns.
    EXPECT_EQ(mPrinter->pageLayout().orientation(), QPageLayout::Portrait);

    TFrmPg3 tnt(dbm(), 5);
    EXPECT_FALSE(tnt.GroupBox2->isHidden());
    EXPECT_FALSE(tnt.RgPaper1->isEnabled());
    tnt.Edit3->setValue(3);
    tnt.BtnPre->click();
    EXPECT_EQ(requests.back().columns, 3);
    EXPECT_EQ(classes.back(), u"TFrmQrTnt21"_s);
    EXPECT_EQ(tnt.windowTitle(), u"担当者マスタ 印刷"_s);
}

TEST_F(ListDialog, PageRangeAndCopiesFromThePrinterSetupApplyToOneRunOnly) {
    TFrmPg3 dlg(dbm(), 9);
    // Replaces the printer setup dialog: it sets pages 2 to 3 and two copies and reports that the
    // user accepted.
    choosers().printer = [](QPrinter& p, QWidget*) {
        p.setPrintRange(QPrinter::PageRange);
        p.setFromTo(2, 3);
        p.setCopyCount(2);
        return true;
    };
    dlg.BtnSet->click();
    choosers().printer = nullptr;
    dlg.BtnPrt->click();
    // The second click shows that the settings were used up by the first: it asks for pages 0 to
    // 0, meaning all, and one copy.
    dlg.BtnPrt->click();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].fromPage, 2);
    EXPECT_EQ(requests[0].toPage, 3);
    EXPECT_EQ(requests[0].copies, 2);
    EXPECT_EQ(requests[1].fromPage, 0);
    EXPECT_EQ(requests[1].toPage, 0);
    EXPECT_EQ(requests[1].copies, 1);
}

TEST_F(ListDialog, ThePreviewsPrintButtonPrintsAgainAllPagesOnce) {
    TFrmPg3 dlg(dbm(), 5);
    // Leftover settings that the print from the preview must not take over. The range of codes, 2
    // to 3, is a different thing from the page range and must be kept.
    PrtDlg1().AllPages = false;
    PrtDlg1().FromPage = 2;
    PrtDlg1().ToPage = 3;
    PrtDlg1().Copies = 4;
    previewAsksPrint = true;
    dlg.Edit1->setText(u"2"_s);
    dlg.Edit2->setText(u"3"_s);
    dlg.BtnPre->click();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].preview);
    EXPECT_FALSE(requests[1].preview);
    EXPECT_EQ(requests[1].strGyo, 2);
    EXPECT_EQ(requests[1].endGyo, 3);
    EXPECT_EQ(requests[1].fromPage, 0);
    EXPECT_EQ(requests[1].toPage, 0);
    EXPECT_EQ(requests[1].copies, 1);
}

// ---- One run, without the dialog ----

class ListRun : public ListDialog {};

// Covers the three ways out of a run: finished, cancelled and failed with an exception. It calls
// RunMasterList directly, so the fixture's recorded requests play no part.
TEST_F(ListRun, LandscapeListsPutThePrinterBackInPortraitOnEveryExit) {
    ListRequest req;
    req.repKind = 9;
    req.b4 = true;
    QList<bool> landscape;
    ListRunHooks hooks;
    RecordingCanvas* canvas = nullptr;
    std::unique_ptr<RecordingCanvas> owned;
    hooks.canvas = [&](const DeviceValues& d) {
        // Notes the shape of the device each run is given. Without this, a run that never turned
        // to landscape would pass the portrait checks too.
        landscape << (d.physicalWidth > d.physicalHeight);
        owned = std::make_unique<RecordingCanvas>(d);
        canvas = owned.get();
        return canvas;
    };
    // Done.
    EXPECT_EQ(RunMasterList(dbm(), mPrinter, req, hooks), RunState::Running);
    EXPECT_EQ(mPrinter->pageLayout().orientation(), QPageLayout::Portrait);
    // Cancelled.
    hooks.started = [](TFrmQrList& f) { f.Tag = RunState::Cancelled; };
    // The cancelled run has still asked for its canvas, which is why three entries are expected at
    // the end.
    EXPECT_EQ(RunMasterList(dbm(), mPrinter, req, hooks), RunState::Cancelled);
    EXPECT_EQ(mPrinter->pageLayout().orientation(), QPageLayout::Portrait);
    // Failed: no output.
    hooks.started = nullptr;
    // The return type is spelled out because a lambda that returns only nullptr would not have a
    // pointer type of its own.
    hooks.canvas = [&](const DeviceValues& d) -> PrintCanvas* {
        landscape << (d.physicalWidth > d.physicalHeight);
        return nullptr;
    };
    EXPECT_THROW(RunMasterList(dbm(), mPrinter, req, hooks), AppError);
    EXPECT_EQ(mPrinter->pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(landscape, (QList<bool>{true, true, true}));
}

// The run works on the shared table, so it has to restore what it changes: a closed table is
// closed again, and an open one keeps its cursor and is left without a range.
TEST_F(ListRun, OwnCompanyListPutsItsTableBackAsItFoundIt) {
    AddRow(dbm().TblSya, {{u"fCD", 1}, {u"fMei1", u"自社"_s}});
    AddRow(dbm().TblSya, {{u"fCD", 2}, {u"fMei1", u"支社"_s}});
    ListRequest req;
    req.repKind = 17;
    ListRunHooks hooks;
    RecordingCanvas canvas;
    hooks.canvas = [&](const DeviceValues&) { return &canvas; };
    db::Table& sya = dbm().TblSya;
    ASSERT_FALSE(sya.Active());
    EXPECT_EQ(RunMasterList(dbm(), mPrinter, req, hooks), RunState::Running);
    EXPECT_FALSE(sya.Active());
    EXPECT_FALSE(TextsOf(canvas, u"支社"_s).isEmpty());
    sya.Open();
    // The cursor is put on code 2 while the run is limited to code 1, so a position or range left
    // over from the run would show.
    sya.Last();
    req.strGyo = req.endGyo = 1;
    EXPECT_EQ(RunMasterList(dbm(), mPrinter, req, hooks), RunState::Running);
    ASSERT_TRUE(sya.Active());
    EXPECT_FALSE(sya.HasRange());
    EXPECT_EQ(sya.FieldByName(u"fCD"_s).AsInteger(), 2);
}

TEST_F(ListRun, APrintWithoutAPrinterIsRefusedAPreviewIsNot) {
    PrtDlg1().SetPrinter(nullptr);
    MessageScript messages;
    ListRequest req;
    req.repKind = 5;
    EXPECT_THROW(RunMasterList(dbm(), nullptr, req), SilentAbort);
    EXPECT_EQ(messages.texts(), QStringList{u"\r\nプリンタが見つかりません"_s});
    req.preview = true;
    QStringList pages;
    ListRunHooks hooks;
    // Without a printer the preview still gets a device, at 600 dpi. The hook receives one entry
    // per page.
    hooks.showPreview = [&](const QString&, const QStringList& metaPos, const DeviceValues& d) {
        pages = metaPos;
        EXPECT_EQ(d.dpiY, 600);
        return false;
    };
    EXPECT_EQ(RunMasterList(dbm(), nullptr, req, hooks), RunState::Running);
    EXPECT_EQ(pages.size(), 1);
}

TEST_F(ListRun, APaperTooSmallEndsTheRunBeforeAnyOutput) {
    MessageScript messages;
    mPrinter->setPageSize(QPageSize(QSizeF(20, 30), QPageSize::Millimeter));
    ListRequest req;
    req.repKind = 5;
    bool asked = false;
    ListRunHooks hooks;
    // A null canvas would end the run with AppError. Cancelled, together with the untouched flag,
    // shows that the paper size is checked before any canvas is asked for.
    hooks.canvas = [&](const DeviceValues&) -> PrintCanvas* {
        asked = true;
        return nullptr;
    };
    EXPECT_EQ(RunMasterList(dbm(), mPrinter, req, hooks), RunState::Cancelled);
    EXPECT_FALSE(asked);
    EXPECT_EQ(messages.texts(), QStringList{u"\r\n用紙が小さすぎるため印刷できません。"_s});
}

}  // namespace
