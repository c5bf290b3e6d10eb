// The estimate report of 1,502 pages (item 0 with 50 links, 50 items of 900 lines, an A4
// layout of 30 rows with 9 labels each and ruled grids): the image-file run into a PDF, and
// the preview run into the spool, each against a plain route doing the same drawing work: the
// lines read with raw SQLite, their texts and grid lines drawn with a bare QPdfWriter at
// 600 dpi, or recorded page by page into QPictures appended to a file.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>, the median of several runs. A
// benchmark's name as the argument runs it alone.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "print/PrintRun.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/ReportBench.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

// Ties the parts together: generate stores the rows under this key, readPlain selects by it and
// both report runs print it.
const QString kMis = u"BENCH"_s;

void generate(TFrmDbm& dbm) {
    // The callbacks only set fields on the record they are handed; they do not post it themselves.
    GenerateReportEstimate(
        dbm, kMis,
        [](db::Table& ken) { ken.FieldByName(u"fPrtOp"_s).SetAsString(u"000000000010000"_s); },
        [](db::Table& kbn) { kbn.FieldByName(u"fPrtFlg"_s).SetAsInteger(0); },
        [](db::Table& mei, int, int gyoNo) {
            mei.FieldByName(u"fGyoKu"_s).SetAsInteger(0);
            mei.FieldByName(u"fMSu"_s).SetAsString(u"12.5"_s);
            mei.FieldByName(u"fTani"_s).SetAsString(u"m2"_s);
            mei.FieldByName(u"fMTan"_s).SetAsString(u"1200"_s);
            // Stored as a finished value, not calculated here; it agrees with 12.5 x 1200 = 15000.
            mei.FieldByName(u"fKin"_s).SetAsString(u"15000"_s);
            mei.FieldByName(u"fBikou"_s).SetAsString(u"備考%1"_s.arg(gyoNo % 7));
        });
}

const QString kTitle = u"御見積書"_s;
// Used for the layout file as well as for DrawPlainPages, so both routes draw the same columns.
// The order matches the nine fields selected in readPlain: the entries marked true are the fourth,
// sixth and seventh, where fMSu, fMTan and fKin stand.
const ReportColumns kColumns = {{{24, 80, false},
                                 {25, 200, false},
                                 {26, 500, false},
                                 {27, 150, true},
                                 {28, 80, false},
                                 {29, 180, true},
                                 {30, 220, true},
                                 {31, 250, false},
                                 {143, 200, false}}};
const std::vector<std::pair<int, QString>> kPlainFoot = {{100, u"次頁へ"_s}};

// Called inside the timed baselines, so reading the lines counts there as it does in the report
// run.
std::vector<PlainRow> readPlain(const QString& lineFile) {
    return ReadPlainRows(lineFile, kMis,
                         "fGyoNo, fHinban, fMei, fMSu, fTani, fMTan, fKin, fBikou, fHatCD");
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the QApplication is built, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    runs = 3;  // each run draws 1,502 pages
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    generate(*dbm);
    const QString layoutFile = dir.filePath(u"bench.rp8"_s);
    if (!ReportBenchLayout('1', kTitle, kColumns,
                           {{32, 0, 400, false}, {34, 1200, 400, true}, {33, 1600, 250, true}})
             .save(layoutFile))
        return 1;
    const QString lineFile = QDir(dbm->DbPrv.Path()).filePath(u"M9MEISAI.DB"_s);

    // A benchmark's name as the argument runs it alone.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    PrintRequest pdf;
    pdf.route = PrintRoute::ImageFile;
    pdf.layoutFile = layoutFile;
    pdf.outputFile = dir.filePath(u"ours.pdf"_s);
    pdf.options.OnlyPrintedItems = true;
    int pages = 0;
    PrintRunHooks count;
    // Keeps the last page number reported, which the timed run compares with the expected page
    // count.
    count.printingPage = [&](int page) { pages = page; };
    if (only.isEmpty() || only == u"estimate_report_pdf_1500p"_s)
        reportWithMem(
            "estimate_report_pdf_1500p",
            [&] {
                // Running is also the state of a run that went through to its end; any other
                // result throws.
                if (RunEstimateReport(*dbm, kMis, nullptr, pdf, count) != RunState::Running)
                    throw std::runtime_error("the run did not finish");
                if (pages != kReportPages)
                    throw std::runtime_error("pages: " + std::to_string(pages));
            },
            [&] {
                const std::vector<PlainRow> rows = readPlain(lineFile);
                QPdfWriter w(dir.filePath(u"plain.pdf"_s));
                // Resolution, page size and margins are set before the painter starts on the
                // writer. With no margins the drawing area is the full sheet, at 600 dpi about
                // 4961 x 7016 dots, the same area the pictures of the preview baseline are given.
                w.setResolution(600);
                w.setPageSize(QPageSize(QPageSize::A4));
                w.setPageMargins(QMarginsF(0, 0, 0, 0));
                // Declared after the writer and so destroyed before it, which ends the painting
                // and completes the PDF within the timed call.
                QPainter p(&w);
                DrawPlainPages(p, rows, kTitle, kColumns, kPlainFoot, [&] { w.newPage(); });
            });

    // Copied so that the layout file and the options stay the same and only the route differs.
    PrintRequest preview = pdf;
    preview.route = PrintRoute::Preview;
    PrintRunHooks shown;
    qint64 spoolBytes = 0;
    // Runs once the spool exists: metaPos must have one entry per page, and the file's size is
    // taken here for the line printed at the end.
    shown.showPreview = [&](const QString& spool, const QStringList& metaPos, const DeviceValues&) {
        if (metaPos.size() != kReportPages) throw std::runtime_error("spooled pages");
        spoolBytes = QFileInfo(spool).size();
        return false;
    };
    if (only.isEmpty() || only == u"estimate_report_preview_1500p"_s)
        reportWithMem(
            "estimate_report_preview_1500p",
            [&] {
                if (RunEstimateReport(*dbm, kMis, nullptr, preview, shown) != RunState::Running)
                    throw std::runtime_error("the run did not finish");
            },
            [&] {
                const std::vector<PlainRow> rows = readPlain(lineFile);
                QFile spool(dir.filePath(u"plain.dat"_s));
                if (!spool.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw std::runtime_error("spool");
                // Each page gets a QPicture of its own, while one painter is moved from picture to
                // picture.
                auto picture = std::make_unique<QPicture>();
                picture->setBoundingRect(QRect(0, 0, 4961, 7016));
                auto painter = std::make_unique<QPainter>(picture.get());
                DrawPlainPages(*painter, rows, kTitle, kColumns, kPlainFoot, [&] {
                    // The order matters: the painter must end before the picture is saved, so that
                    // the recording is complete, and before the picture it draws on is replaced.
                    painter->end();
                    picture->save(&spool);
                    picture = std::make_unique<QPicture>();
                    picture->setBoundingRect(QRect(0, 0, 4961, 7016));
                    painter->begin(picture.get());
                });
                // The callback saves a page only when the next one begins, so the last page is
                // saved here.
                painter->end();
                picture->save(&spool);
            });
    // Stays silent when only the PDF case was chosen, as spoolBytes is then still 0.
    if (spoolBytes > 0) std::printf("spool of the preview: %.1f MB\n", double(spoolBytes) / 1e6);
    dbm.reset();
    return exitStatus();
}
