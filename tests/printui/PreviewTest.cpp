// The preview over a report run's spool: paging by buttons and keys, the fit zoom, and the
// print button's result.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "platform/ProgramFolder.h"
#include "print/PrintRun.h"
#include "printui/prPrev2.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/ReportFormFixture.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a real report over an estimate and hands its spool to a preview window. The estimate
// belongs to the fixture, so it lives on after preview() returns.
class Preview : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // The line names on pages of 20 rows.
        ProLayout layout;
        layout.header().u16(35, 20).u16(37, 20);
        // The same label is placed on layout pages 1 and 2, so a run longer than one page has the
        // line names on its later pages too.
        for (int page : {1, 2}) layout.dataLabel(2, page, 26, 150, 0, 800, 50);
        ASSERT_TRUE(layout.save(u"preview.rp8"_s));
    }
    void TearDown() override {
        // The estimate was built on the data module, so it is released before the base fixture
        // takes that module down.
        est.reset();
        DataModuleTest::TearDown();
    }
    // The preview of a run over an estimate of n lines.
    std::unique_ptr<TFrmPrv2> preview(int lines) {
        est = std::make_unique<EstimateFixture>(dbm(), u"P%1"_s.arg(lines));
        est->header();
        for (int i = 1; i <= lines; ++i) est->amountLine(0, u"100"_s);
        PrintRequest request;
        request.route = PrintRoute::Preview;
        request.layoutFile = u"preview.rp8"_s;
        PrintRunHooks hooks;
        QStringList metaPos;
        DeviceValues device;
        // Stands in for showing the window: it copies the page positions and device values, which
        // are needed after the run to build the preview, and returns false. It captures locals by
        // reference, so it may be called only during the run below.
        hooks.showPreview = [&](const QString&, const QStringList& m, const DeviceValues& d) {
            metaPos = m;
            device = d;
            return false;
        };
        RunEstimateReport(dbm(), est->misNo(), nullptr, request, hooks);
        auto p = std::make_unique<TFrmPrv2>(programFile(u"prv.dat"_s), metaPos, device);
        // Clears a maximised or full-screen state, so that a test's resize() sets the real window
        // size.
        p->setWindowState(Qt::WindowNoState);
        return p;
    }
    std::unique_ptr<EstimateFixture> est;
};

}  // namespace

TEST_F(Preview, PagesForwardBackAndToEitherEnd) {
    // 50 lines at 20 rows a page fill two pages and half of a third.
    auto p = preview(50);  // three pages
    EXPECT_EQ(p->PageText(), u"ﾍﾟｰｼﾞ: 1/3"_s);
    p->SpeedButton2->click();
    EXPECT_EQ(p->PageNumber(), 3);
    EXPECT_EQ(p->ZoomMode(), 2);
    p->BtnPrev->click();
    EXPECT_EQ(p->PageNumber(), 2);
    p->BtnNext->click();
    // The second click finds no page after 3 and must leave the number there. The last BtnPrev
    // click below checks the same at page 1.
    p->BtnNext->click();
    EXPECT_EQ(p->PageNumber(), 3);
    EXPECT_EQ(p->Label1->text(), u"ﾍﾟｰｼﾞ: 3/3"_s);
    p->SpeedButton1->click();
    EXPECT_EQ(p->PageNumber(), 1);
    p->BtnPrev->click();
    EXPECT_EQ(p->PageNumber(), 1);
}

TEST_F(Preview, OnePageStaysOnPageOne) {
    auto p = preview(3);
    EXPECT_EQ(p->PageText(), u"ﾍﾟｰｼﾞ: 1/1"_s);
    p->BtnNext->click();
    p->BtnPrev->click();
    EXPECT_EQ(p->Label1->text(), u"ﾍﾟｰｼﾞ: 1/1"_s);
}

TEST_F(Preview, FitOnAWideWindowFillsTheHeightAndCentresThePage) {
    auto p = preview(3);
    // The window is far wider than it is high, so the height limits the zoom and space is left at
    // both sides of the page.
    p->resize(1600, 500);
    p->show();
    p->BtnFit->click();
    const QWidget* page = p->PagePanel();
    EXPECT_EQ(p->ZoomMode(), 1);
    // The page's height fills the area less about 28 pixels (the zoom is a whole per cent).
    const int area = p->height() - p->Label1->parentWidget()->height() - 28;
    // A whole per cent of zoom can miss the target by about a hundredth of the height, and 2
    // pixels cover rounding. For an area of 400 the tolerance is 6.
    EXPECT_NEAR(page->height(), area, area / 100 + 2);
    const int centre = page->x() + page->width() / 2;
    EXPECT_NEAR(centre, (p->width() - 8) / 2, 2);
    // The wheel at the top leaves the position at 0.
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(p.get(), &up);
    EXPECT_EQ(p->VerticalScroll(), 0);
}

TEST_F(Preview, ThePrintButtonClosesWithTheRetryResult) {
    auto p = preview(3);
    // The button prints nothing itself. It closes the window with a result code, and the caller
    // starts the print when it sees that code.
    p->BtnPrt->click();
    EXPECT_EQ(p->result(), TFrmPrv2::kPrintResult);
    auto q = preview(3);
    q->Button1->click();
    EXPECT_EQ(q->result(), TFrmPrv2::kCloseResult);
}

namespace qe::test {

TEST_F(Preview, PageKeysTurnThePagesAndTheButtonsStayWhereTheyAre) {
    auto p = preview(200);  // ten pages
    p->show();
    ASSERT_EQ(p->PageText(), u"ﾍﾟｰｼﾞ: 1/10"_s);
    // The page text grows from 1/10 to 10/10 by the end of the test. The button's position is
    // taken now to show that the longer text does not push it aside.
    const int printAt = p->BtnPrt->x();
    // The steps begin and end on page 1, with the last one trying to go before it, so the next
    // focus widget starts from the same page.
    const struct {
        int key;
        int page;
    } steps[] = {{Qt::Key_PageDown, 2}, {Qt::Key_Right, 3}, {Qt::Key_PageUp, 2},
                 {Qt::Key_Left, 1},     {Qt::Key_PageUp, 1}};
    // Wherever the focus is: the window, the page box, a tool button or the close button.
    for (QWidget* focus : {static_cast<QWidget*>(p.get()),
                           p->PagePanel()->parentWidget()->parentWidget()->parentWidget(),
                           static_cast<QWidget*>(p->BtnFit), static_cast<QWidget*>(p->Button1)}) {
        for (const auto& s : steps) {
            QTest::keyClick(focus, Qt::Key(s.key));
            EXPECT_EQ(p->PageNumber(), s.page) << focus->metaObject()->className() << " " << s.key;
        }
    }
    p->SpeedButton2->click();
    // Lets the pending layout work run before the button's position is read.
    QApplication::processEvents();
    EXPECT_EQ(p->Label1->text(), u"ﾍﾟｰｼﾞ: 10/10"_s);
    EXPECT_EQ(p->BtnPrt->x(), printAt);
}

}  // namespace qe::test
