// A whole run of the estimate report: the image file as a PDF (pages, texts, placement), a
// PDF-format printer with a page range, refusals and cancels that leave no file, the tables
// put back, and the preview route's spool.
#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "data/QETbl.h"
#include "platform/ProgramFolder.h"
#include "print/PrintDevices.h"
#include "print/PrintRun.h"
#include "print/QEQr1.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/QtPrint.h"
#include "support/ReportFormFixture.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A label at 20 mm from the left and 30 mm from the top of the sheet (10-mm margins), and
// the line names on pages of 20 rows.
ProLayout pdfLayout() {
    ProLayout layout;
    layout.header().u16(35, 20).u16(37, 20);
    // Positions are in tenths of a millimetre from the margins: 100 + 100 gives the 20 mm from the
    // left, 200 + 100 the 30 mm from the top.
    layout.label(1, 1, u"PLACED"_s, 100, 200, 500, 60, 0, u"ＭＳ ゴシック"_s, 12);
    for (int page : {1, 2}) {
        layout.dataLabel(1, page, 2, 1500, 100, 300, 50);
        layout.dataLabel(2, page, 26, 150, 0, 800, 50);
    }
    return layout;
}

QString tool(const QString& name) {
    // The result is empty when the program is not on the search path; SetUp relies on that to skip
    // the tests.
    return QStandardPaths::findExecutable(name);
}

QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A tool that does not start or takes over a minute gives an empty string, which pdfPages
    // turns into -1, a count no test expects.
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& file) {
    const QString info = runTool(tool(u"pdfinfo"_s), {file});
    const auto m = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfPageText(const QString& file, int page) {
    // The same number as first and last page limits the text to one page, and the final dash sends
    // it to standard output.
    return runTool(tool(u"pdftotext"_s), {u"-f"_s, QString::number(page), u"-l"_s,
                                          QString::number(page), file, u"-"_s});
}

class PrintRun : public DataModuleTest {
  protected:
    void SetUp() override {
        // The base class comes first because the estimate is built on dbm().
        DataModuleTest::SetUp();
        // Skipping leaves est null. TearDown still runs after a skip, and resetting a null pointer
        // does nothing.
        if (tool(u"pdfinfo"_s).isEmpty() || tool(u"pdftotext"_s).isEmpty())
            GTEST_SKIP() << "no poppler tools";
        est = std::make_unique<EstimateFixture>(dbm());
        est->header();
        // Fifty lines at 20 to a page make three pages: 1 to 20, 21 to 40 and 41 to 50. The page
        // checks below use the names at these borders.
        for (int i = 1; i <= 50; ++i)
            est->amountLine(0, u"100"_s, {}, {{u"fMei"_s, u"LINE%1"_s.arg(i)}});
        ASSERT_TRUE(pdfLayout().save(u"pdf.rp8"_s));
    }
    void TearDown() override {
        // The estimate was built on the data module, so it goes before the base class takes that
        // down.
        est.reset();
        DataModuleTest::TearDown();
    }
    PrintRequest request(PrintRoute route) {
        PrintRequest r;
        r.route = route;
        r.layoutFile = u"pdf.rp8"_s;
        r.outputFile = out();
        r.jobTitle = u"見積：見積書"_s;
        r.estimate = &est->window();
        return r;
    }
    // The image file, in the test's own program folder.
    static QString out() { return programFile(u"out.pdf"_s); }
    std::unique_ptr<EstimateFixture> est;
};

}  // namespace

TEST_F(PrintRun, TheImageFileHoldsOnePdfPagePerReportPage) {
    // This route needs no printer, hence the null pointer. Running is the state returned by a run
    // that nobody cancelled.
    EXPECT_EQ(RunEstimateReport(dbm(), est->misNo(), nullptr, request(PrintRoute::ImageFile)),
              RunState::Running);
    ASSERT_EQ(pdfPages(out()), 3);
    EXPECT_TRUE(pdfPageText(out(), 1).contains(u"LINE20"_s));
    EXPECT_FALSE(pdfPageText(out(), 1).contains(u"LINE21"_s));
    EXPECT_TRUE(pdfPageText(out(), 3).contains(u"LINE50"_s));
}

TEST_F(PrintRun, TextsLandWhereTheRecordingCanvasPutsThemOnTheSameDevice) {
    ASSERT_EQ(RunEstimateReport(dbm(), est->misNo(), nullptr, request(PrintRoute::ImageFile)),
              RunState::Running);
    // The same run on a recording canvas with the PDF's device values.
    RecordingCanvas canvas(DefaultReportDevice(QrOrientation::Portrait));
    {
        // The form is declared after the scope and so is destroyed before it. The canvas stands
        // outside the block because its items are read afterwards.
        const PrintRunScope scope(dbm(), est->misNo(), {});
        TFrmQr1 form(dbm());
        form.PrevFlg = form.OutputFileFlg = true;
        LoadReportLayout(form, u"pdf.rp8"_s, ScreenPixelsPerInch());
        form.PrintMyReport(canvas);
    }
    const DrawnItem* placed = nullptr;
    for (const DrawnItem& d : canvas.items())
        if (d.kind == DrawnItem::Text && d.text == u"PLACED"_s) placed = &d;
    ASSERT_NE(placed, nullptr);
    // The recorded position counts from the edge of the sheet, margin included, so 200 is expected
    // here and not the 100 of the layout.
    EXPECT_EQ(placed->from.x(), TenthMmToDotX(600, 200));  // 20 mm
    EXPECT_EQ(placed->from.y(), TenthMmToDotY(600, 300));  // 30 mm

    const QString html = runTool(tool(u"pdftotext"_s), {u"-bbox"_s, u"-f"_s, u"1"_s, u"-l"_s,
                                                         u"1"_s, out(), u"-"_s});
    // The pattern expects the four attributes in the order in which pdftotext writes them.
    const auto m = QRegularExpression(
                       u"<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                       "yMax=\"[\\d.]+\">PLACED</word>"_s)
                       .match(html);
    ASSERT_TRUE(m.hasMatch()) << html.left(400).toStdString();
    // PDF measures in points, 72 to the inch, and the device has 600 dots to the inch. 20 mm is
    // about 472 dots, or 56.7 points.
    const double points = 72.0 / 600;
    EXPECT_NEAR(m.captured(1).toDouble(), placed->from.x() * points, 1.0);
    // The word box starts at the glyphs' top, a little below the frame's top.
    EXPECT_NEAR(m.captured(2).toDouble(), placed->from.y() * points, 3.0);
}

TEST_F(PrintRun, APdfPrinterGetsOnlyThePagesOfTheRange) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(programFile(u"printed.pdf"_s));
    printer.setResolution(600);
    // The printer starts out in landscape, unlike the report, so that the last check can tell
    // whether the run put its setting back.
    printer.setPageOrientation(QPageLayout::Landscape);
    PrintRequest r = request(PrintRoute::Printer);
    r.fromPage = 2;
    r.toPage = 3;
    ASSERT_EQ(RunEstimateReport(dbm(), est->misNo(), &printer, r), RunState::Running);
    ASSERT_EQ(pdfPages(programFile(u"printed.pdf"_s)), 2);
    // The file numbers its own pages from 1: its first page is report page 2, starting at LINE21,
    // and its second is report page 3, ending at LINE50.
    EXPECT_TRUE(pdfPageText(programFile(u"printed.pdf"_s), 1).contains(u"LINE21"_s));
    EXPECT_TRUE(pdfPageText(programFile(u"printed.pdf"_s), 2).contains(u"LINE50"_s));
    // The layout's orientation held for the run only.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(PrintRun, RefusalsAndCancelsLeaveNoFileAndPutTheTablesBack) {
    db::Table& kbn = dbm().TblKbn;
    // The table is opened and its index noted before the runs, to be compared after two refusals
    // and a cancel.
    kbn.Open();
    const QString index = kbn.IndexName();
    MessageScript messages;

    // A print without a printer queue.
    EXPECT_THROW(RunEstimateReport(dbm(), est->misNo(), nullptr, request(PrintRoute::Printer)),
                 SilentAbort);
    // A layout whose pages have no rows.
    ProLayout zero = pdfLayout();
    // Both counts have to be 0. With only the second at 0, the following pages would take the
    // first page's 20 rows and the run would go ahead.
    zero.header().u16(35, 0).u16(37, 0);
    ASSERT_TRUE(zero.save(u"zero.rp8"_s));
    PrintRequest r = request(PrintRoute::ImageFile);
    r.layoutFile = u"zero.rp8"_s;
    EXPECT_THROW(RunEstimateReport(dbm(), est->misNo(), nullptr, r), SilentAbort);
    EXPECT_EQ(messages.texts(),
              (QStringList{u"\r\nプリンタが見つかりません"_s,
                           u"\r\n明細の行数が0のページがあるため印刷できません\r\nzero.rp8"_s}));
    EXPECT_FALSE(QFile::exists(out()));

    // A cancel from the progress window halfway.
    PrintRunHooks hooks;
    TFrmQr0* form = nullptr;
    // started has to be called before the first page is printed, because printingPage uses the
    // form pointer stored here.
    hooks.started = [&](TFrmQr0& f) { form = &f; };
    hooks.printingPage = [&](int page) {
        // Setting Tag on the form is the cancel. It comes at page 2 of 3, when part of the output
        // has been made, and still no file may remain.
        if (page == 2) form->Tag = RunState::Cancelled;
    };
    EXPECT_EQ(RunEstimateReport(dbm(), est->misNo(), nullptr, request(PrintRoute::ImageFile), hooks),
              RunState::Cancelled);
    EXPECT_FALSE(QFile::exists(out()));

    // The table must be open again on its old index, with no filter or range left behind. TblPrh,
    // which this test does not open, must be closed.
    EXPECT_TRUE(kbn.Active());
    EXPECT_EQ(kbn.IndexName(), index);
    EXPECT_FALSE(kbn.Filtered());
    EXPECT_FALSE(kbn.HasRange());
    EXPECT_FALSE(dbm().TblPrh.Active());
}

TEST_F(PrintRun, APreviewRunSpoolsItsPagesAndItsPrintButtonAsksForAPrint) {
    PrintRunHooks hooks;
    QStringList pages;
    hooks.showPreview = [&](const QString& spool, const QStringList& metaPos,
                            const DeviceValues& device) {
        // The list is copied out for the check after the run. It would stay empty if the hook were
        // not called, so the count of 3 also proves the call.
        pages = metaPos;
        EXPECT_EQ(spool, programFile(u"prv.dat"_s));
        EXPECT_EQ(device.dpiY, 600);
        // Returning true stands for the print button, and the run then ends with PrintAgain
        // instead of Running.
        return true;
    };
    EXPECT_EQ(RunEstimateReport(dbm(), est->misNo(), nullptr, request(PrintRoute::Preview), hooks),
              RunState::PrintAgain);
    EXPECT_EQ(pages.size(), 3);
}
