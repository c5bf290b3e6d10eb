// The cost detail of 1,502 pages (item 0 with 50 links, 50 items of 900 lines with a subtotal
// over the 49 lines before it at every 50th, an A4 layout of 30 rows with 9 labels each and
// ruled grids): the image-file run into a PDF against a plain route doing the same drawing
// work, the lines read with raw SQLite and their texts and grid lines drawn with a bare
// QPdfWriter at 600 dpi. A subtotal that rescanned its whole item would show here.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>, the median of several runs.
#include <QApplication>
#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "data/CalcFields.h"
#include "print/PrintRun.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/ReportBench.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kMis = u"BENCH"_s;

void generate(TFrmDbm& dbm) {
    GenerateReportEstimate(
        dbm, kMis, [](db::Table& ken) { ken.FieldByName(u"fKinHa"_s).SetAsInteger(1); },
        [](db::Table&) {},
        [](db::Table& mei, int kouNo, int gyoNo) {
            if (kouNo != 0 && gyoNo % 50 == 0) {
                mei.FieldByName(u"fGyoKu"_s).SetAsInteger(kGyoSyoukei);
                mei.FieldByName(u"fMSu"_s).SetAsString(QString::number(gyoNo - 49));
                mei.FieldByName(u"fGSu"_s).SetAsString(QString::number(gyoNo - 1));
                mei.FieldByName(u"fKin"_s).SetAsString(u"735000"_s);
            } else {
                mei.FieldByName(u"fGyoKu"_s).SetAsInteger(0);
                mei.FieldByName(u"fMSu"_s).SetAsString(u"12.5"_s);
                mei.FieldByName(u"fGSu"_s).SetAsString(u"12.5"_s);
                mei.FieldByName(u"fTani"_s).SetAsString(u"m2"_s);
                mei.FieldByName(u"fMTan"_s).SetAsString(u"1200"_s);
                mei.FieldByName(u"fMGen"_s).SetAsString(u"1000"_s);
                mei.FieldByName(u"fKin"_s).SetAsString(u"15000"_s);
                mei.FieldByName(u"fGen"_s).SetAsFloat(12500);
                mei.FieldByName(u"fKake"_s).SetAsFloat(0.125);
            }
        });
}

const QString kTitle = u"原価明細書"_s;
const ReportColumns kColumns = {{{24, 80, false},
                                 {25, 200, false},
                                 {26, 500, false},
                                 {27, 150, true},
                                 {29, 180, true},
                                 {30, 220, true},
                                 {47, 220, true},
                                 {48, 170, true},
                                 {74, 140, true}}};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    runs = 3;  // each run draws 1,502 pages
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    generate(*dbm);
    const QString layoutFile = dir.filePath(u"cost.rp8"_s);
    if (!ReportBenchLayout('3', kTitle, kColumns,
                           {{103, 800, 350, true}, {104, 1150, 350, true}, {107, 1500, 350, true}})
             .save(layoutFile))
        return 1;
    const QString lineFile = QDir(dbm->DbPrv.Path()).filePath(u"M9MEISAI.DB"_s);

    PrintRequest pdf;
    pdf.kind = ReportKind::Cost;
    pdf.route = PrintRoute::ImageFile;
    pdf.layoutFile = layoutFile;
    pdf.outputFile = dir.filePath(u"ours.pdf"_s);
    int pages = 0;
    PrintRunHooks count;
    count.printingPage = [&](int page) { pages = page; };
    reportWithMem(
        "cost_detail_pdf_1500p",
        [&] {
            if (RunEstimateReport(*dbm, kMis, nullptr, pdf, count) != RunState::Running)
                throw std::runtime_error("the run did not finish");
            if (pages != kReportPages) throw std::runtime_error("pages: " + std::to_string(pages));
        },
        [&] {
            const std::vector<PlainRow> rows = ReadPlainRows(
                lineFile, kMis,
                "fGyoNo, fHinban, fMei, fMSu, fMTan, fKin, fGen, fKin - fGen, fKake");
            QPdfWriter w(dir.filePath(u"plain.pdf"_s));
            w.setResolution(600);
            w.setPageSize(QPageSize(QPageSize::A4));
            w.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter p(&w);
            DrawPlainPages(p, rows, kTitle, kColumns, {{900, u"0"_s}, {1250, u"0"_s}, {1600, u"0"_s}},
                           [&] { w.newPage(); });
        });
    dbm.reset();
    return exitStatus();
}
