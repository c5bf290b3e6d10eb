// A report run from a print dialog under the progress window, and what the list dialogs take
// from their print settings: the caption and job line while the run lasts, its cancel, the
// failure handed back, the print settings of one run, and the layout's screen resolution.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <stdexcept>

#include "lists/ListRun.h"
#include "printui/PrtDlg1.h"
#include "printui/ReportProgress.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

struct FakeForm {
    RunState Tag = RunState::Running;
};

// Has just the fields that TakeCopiesAndRange fills; 0 to 0 means no page range.
struct RangeRequest {
    int copies = 1, fromPage = 0, toPage = 0;
};

TEST(ReportProgress, ShowsTheCaptionAndJobWhileTheRunLastsAndCancelsTheForm) {
    struct Case {
        QString caption;
        bool cancel;
        RunState expected;
    };
    const Case cases[] = {
        {ListProgressCaption(true), false, RunState::Running},
        {ListProgressCaption(false), true, RunState::Cancelled},
        {u"プレビュー準備中..."_s, true, RunState::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        // Values unlike the defaults, so that the check after the run can tell that they were
        // reset to 1 copy and all pages.
        PrtDlg1().Copies = 5;
        PrtDlg1().AllPages = false;
        FakeForm form;
        QString title, job;
        // Starts as PrintAgain, which no case expects, so the final value must have been written
        // by the run.
        RunState state = RunState::PrintAgain;
        const std::exception_ptr failed = RunReportWithProgress<FakeForm>(
            nullptr, nullptr, c.caption, u"ジョブ"_s, state,
            [&](ReportRunHooks<FakeForm>& hooks) {
                EXPECT_NE(FrmPMsg2, nullptr);
                // An ASSERT cannot be used in a function that returns a value, so a missing window
                // is reported above and the run ends here before the pointer is used.
                if (!FrmPMsg2) return RunState::Running;
                // Copied out now because the window is gone once the run returns.
                title = FrmPMsg2->windowTitle();
                job = FrmPMsg2->LName->text();
                // Must come before the click: the cancel button can only mark a form that the
                // window has been told about.
                hooks.started(form);
                if (c.cancel) FrmPMsg2->Button1->click();
                hooks.printingPage(3);
                EXPECT_EQ(FrmPMsg2->LMsg1->text(), u"現在 3 ﾍﾟｰｼﾞを処理中です。"_s);
                return form.Tag;
            });
        EXPECT_FALSE(failed);
        EXPECT_EQ(title, c.caption);
        EXPECT_EQ(job, u"ジョブ"_s);
        EXPECT_EQ(state, c.expected);
        EXPECT_EQ(form.Tag, c.expected);
        EXPECT_EQ(FrmPMsg2, nullptr);
        // The print settings were for that run only.
        EXPECT_EQ(PrtDlg1().Copies, 1);
        EXPECT_TRUE(PrtDlg1().AllPages);
    }
}

// The exception does not escape the call but comes back as a pointer, and the state keeps its
// earlier value. The window must be closed on this path too.
TEST(ReportProgress, HandsBackWhatTheRunRaisedAndKeepsTheState) {
    RunState state = RunState::PrintAgain;
    const std::exception_ptr failed = RunReportWithProgress<FakeForm>(
        nullptr, nullptr, ListProgressCaption(true), QString(), state,
        [](ReportRunHooks<FakeForm>&) -> RunState { throw std::runtime_error("disk full"); });
    ASSERT_TRUE(failed);
    EXPECT_THROW(std::rethrow_exception(failed), std::runtime_error);
    EXPECT_EQ(state, RunState::PrintAgain);
    EXPECT_EQ(FrmPMsg2, nullptr);
}

TEST(ReportProgress, ListCaptionsNameThePrintOrThePreview) {
    EXPECT_EQ(ListProgressCaption(true), u"印刷中..."_s);
    EXPECT_EQ(ListProgressCaption(false), u"ﾌﾟﾚﾋﾞｭｰ準備中..."_s);
}

// The estimate's print dialog writes the preview in full-width katakana.
TEST(ReportProgress, EstimateCaptionsNameThePrintOrThePreview) {
    EXPECT_EQ(EstimateProgressCaption(true), u"印刷中..."_s);
    EXPECT_EQ(EstimateProgressCaption(false), u"プレビュー準備中..."_s);
}

// Copies are taken over in every case, the range only when AllPages is off. A start of 0 is passed
// on unchanged and not raised to 1.
TEST(ListPrintSettings, CopiesAndPageRangeOfOneRun) {
    struct Case {
        bool allPages;
        int from, to, copies;
        RangeRequest expected;
    };
    const Case cases[] = {
        {true, 2, 4, 3, {3, 0, 0}},   // all pages: no range, whatever the values hold
        {false, 2, 4, 3, {3, 2, 4}},
        {false, 0, 7, 1, {1, 0, 7}},
    };
    for (const Case& c : cases) {
        TPrtDlg1 dlg;
        dlg.AllPages = c.allPages;
        dlg.FromPage = c.from;
        dlg.ToPage = c.to;
        dlg.Copies = c.copies;
        RangeRequest r;
        TakeCopiesAndRange(r, dlg);
        EXPECT_EQ(r.copies, c.expected.copies);
        EXPECT_EQ(r.fromPage, c.expected.fromPage);
        EXPECT_EQ(r.toPage, c.expected.toPage);
    }
}

// The box counts only when it is both enabled and checked: 120 with a checked but disabled box
// stays 120. Other resolutions, such as 72 and 144, pass through even when it is chosen.
TEST(ListPrintSettings, LayoutPixelsSwapOnlyBetween96And120WhenChosen) {
    struct Case {
        int screen;
        bool enabled, checked;
        int expected;
    };
    const Case cases[] = {
        {96, true, true, 120},  {120, true, true, 96},   {96, true, false, 96},
        {120, false, true, 120}, {144, true, true, 144}, {72, true, true, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        QCheckBox box;
        box.setEnabled(c.enabled);
        box.setChecked(c.checked);
        EXPECT_EQ(ListLayoutPixels(c.screen, box), c.expected);
    }
}

}  // namespace
