// The estimate report of 1,502 pages (item 0 with 50 links, 50 items of 900 lines, an A4
// layout of 30 rows with 9 labels each and ruled grids): the image-file run into a PDF, and
// the preview run into the spool, each against a plain route doing the same drawing work: the
// lines read with raw SQLite, their texts and grid lines drawn with a bare QPdfWriter at
// 600 dpi, or recorded page by page into QPictures appended to a file.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>, the median of several runs. A
// benchmark's name as the argument runs it alone.
#include <sqlite3.h>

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

#include "data/QETbl.h"
#include "platform/CodePage.h"
#include "db/Database.h"
#include "db/Table.h"
#include "print/PrintRun.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/ReportFormFixture.h"

using namespace qe;
using namespace qe::bench;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kItems = 50;
constexpr int kLines = 900;
constexpr int kRows = 30;
const QString kMis = u"BENCH"_s;

void generate(TFrmDbm& dbm) {
    db::Transaction tx(dbm.DbPrv);
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s), kbn(dbm.DbPrv, u"M10KBN.DB"_s),
        mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
    ken.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(kMis);
    ken.FieldByName(u"fZSyori"_s).SetAsString(u"1"_s);
    ken.FieldByName(u"fPrtOp"_s).SetAsString(u"000000000010000"_s);
    ken.Post();
    kbn.Open();
    mei.Open();
    auto line = [&](int kouNo, int gyoNo, const QString& hinCD, const QString& name) {
        mei.Append();
        mei.FieldByName(u"fMisNo"_s).SetAsString(kMis);
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        mei.FieldByName(u"fGyoNo"_s).SetAsInteger(gyoNo);
        mei.FieldByName(u"fHinCD"_s).SetAsString(hinCD);
        mei.FieldByName(u"fGyoKu"_s).SetAsInteger(0);
        mei.FieldByName(u"fMei"_s).SetAsString(name);
        mei.FieldByName(u"fHinban"_s).SetAsString(u"HB-%1"_s.arg(gyoNo));
        mei.FieldByName(u"fMSu"_s).SetAsString(u"12.5"_s);
        mei.FieldByName(u"fTani"_s).SetAsString(u"m2"_s);
        mei.FieldByName(u"fMTan"_s).SetAsString(u"1200"_s);
        mei.FieldByName(u"fKin"_s).SetAsString(u"15000"_s);
        mei.FieldByName(u"fBikou"_s).SetAsString(u"備考%1"_s.arg(gyoNo % 7));
        mei.Post();
    };
    for (int k = 0; k <= kItems; ++k) {
        kbn.Append();
        kbn.FieldByName(u"fMisNo"_s).SetAsString(kMis);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(k);
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
        kbn.FieldByName(u"fPrtCD"_s).SetAsInteger(k);
        kbn.FieldByName(u"fPrtFlg"_s).SetAsInteger(0);
        kbn.Post();
        if (k == 0) continue;
        line(0, k, QString::number(k), u"工事項目 %1"_s.arg(k));
    }
    for (int k = 1; k <= kItems; ++k)
        for (int g = 1; g <= kLines; ++g) line(k, g, u"1001"_s, u"品名 %1-%2"_s.arg(k).arg(g));
    tx.Commit();
}

// A4, 30 rows of 8 mm, nine data labels a row, a ruled detail grid, head and foot texts.
ProLayout layout() {
    ProLayout l;
    l.header().u16(18, 350).u16(20, 350).u16(26, 75).u16(28, 75).u16(30, 150).u16(32, 150)
        .u16(35, kRows).u16(37, kRows);
    for (int page : {1, 2}) {
        l.label(1, page, u"御見積書"_s, 700, 100, 600, 100, 0, u"ＭＳ 明朝"_s, 18);
        l.dataLabel(1, page, 2, 1700, 100, 200, 50);
        const int codes[] = {24, 25, 26, 27, 28, 29, 30, 31, 143};
        const int widths[] = {80, 200, 500, 150, 80, 180, 220, 250, 200};
        int left = 0;
        for (int i = 0; i < 9; ++i) {
            l.dataLabel(2, page, codes[i], left + 10, 10, widths[i] - 20, 55,
                        i >= 3 && i != 4 && i < 7 ? QEAlign::Right : QEAlign::Left, 0,
                        u"ＭＳ 明朝"_s, 9);
            left += widths[i];
        }
        l.lineGrid(2, page, 0, 0, 1860, 75 * kRows, 9, kRows, 1);
        l.dataLabel(3, page, 32, 0, 20, 400, 50);
        l.dataLabel(3, page, 34, 1200, 20, 400, 50, QEAlign::Right);
        l.dataLabel(3, page, 33, 1600, 20, 250, 50, QEAlign::Right);
    }
    return l;
}

struct Row {
    QString cells[9];
};

// The lines of the estimate in print order, read with raw SQLite.
std::vector<Row> readPlain(const QString& dbFile) {
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("open");
    // The tables' text columns collate in CP932 order, as the program registers it.
    sqlite3_create_collation(
        db, "CP932", SQLITE_UTF8, nullptr, [](void*, int la, const void* a, int lb, const void* b) {
            return compareCp932Utf8(static_cast<const char*>(a), la, static_cast<const char*>(b),
                                    lb, false);
        });
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "SELECT fGyoNo, fHinban, fMei, fMSu, fTani, fMTan, fKin, fBikou, fHatCD FROM "
        "\"M9MEISAI\" WHERE fMisNo = ? ORDER BY fKouNo, fGyoNo";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        const std::string why = std::string("prepare: ") + sqlite3_errmsg(db) + " " +
                                dbFile.toStdString();
        sqlite3_close(db);
        throw std::runtime_error(why);
    }
    const QByteArray mis = kMis.toUtf8();
    sqlite3_bind_text(st, 1, mis.constData(), int(mis.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row r;
        for (int c = 0; c < 9; ++c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            r.cells[c] = t ? QString::fromUtf8(t) : QString();
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// The same texts and rules page by page on a painter; newPage ends each page.
template <class NewPage>
void drawPlain(QPainter& p, const std::vector<Row>& rows, NewPage newPage) {
    const int dpi = 600;
    auto dots = [&](int tenth) { return tenth * dpi / 254; };
    QFont font(u"IPAMincho"_s);
    font.setPixelSize(9 * dpi / 72);
    QFont title(u"IPAMincho"_s);
    title.setPixelSize(18 * dpi / 72);
    const int widths[] = {80, 200, 500, 150, 80, 180, 220, 250, 200};
    size_t at = 0;
    int page = 0;
    while (at < rows.size()) {
        if (page++ > 0) newPage();
        p.setFont(title);
        p.drawText(QPoint(dots(800), dots(200)), u"御見積書"_s);
        p.setFont(font);
        p.drawText(QPoint(dots(1800), dots(200)), QString::number(page));
        const int top = dots(350);
        for (int r = 0; r < kRows; ++r) {
            const int y = top + dots(75 * r);
            p.drawLine(dots(100), y, dots(1960), y);
            if (at < rows.size()) {
                int left = 100;
                for (int c = 0; c < 9; ++c) {
                    p.drawText(QPoint(dots(left + 10), y + dots(55)), rows[at].cells[c]);
                    left += widths[c];
                }
                ++at;
            }
        }
        int left = 100;
        for (int c = 0; c <= 9; ++c) {
            p.drawLine(dots(left), top, dots(left), top + dots(75 * kRows));
            if (c < 9) left += widths[c];
        }
        p.drawText(QPoint(dots(100), top + dots(75 * kRows + 70)), u"次頁へ"_s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    runs = 3;  // each run draws 1,502 pages
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    generate(*dbm);
    const QString layoutFile = dir.filePath(u"bench.rp8"_s);
    if (!layout().save(layoutFile)) return 1;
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
    count.printingPage = [&](int page) { pages = page; };
    if (only.isEmpty() || only == u"estimate_report_pdf_1500p"_s) report(
        "estimate_report_pdf_1500p",
        [&] {
            if (RunEstimateReport(*dbm, kMis, nullptr, pdf, count) != RunState::Running)
                throw std::runtime_error("the run did not finish");
            if (pages != 1502) throw std::runtime_error("pages: " + std::to_string(pages));
        },
        [&] {
            const std::vector<Row> rows = readPlain(lineFile);
            QPdfWriter w(dir.filePath(u"plain.pdf"_s));
            w.setResolution(600);
            w.setPageSize(QPageSize(QPageSize::A4));
            w.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter p(&w);
            drawPlain(p, rows, [&] { w.newPage(); });
        });

    PrintRequest preview = pdf;
    preview.route = PrintRoute::Preview;
    PrintRunHooks shown;
    qint64 spoolBytes = 0;
    shown.showPreview = [&](const QString& spool, const QStringList& metaPos, const DeviceValues&) {
        if (metaPos.size() != 1502) throw std::runtime_error("spooled pages");
        spoolBytes = QFileInfo(spool).size();
        return false;
    };
    if (only.isEmpty() || only == u"estimate_report_preview_1500p"_s) report(
        "estimate_report_preview_1500p",
        [&] {
            if (RunEstimateReport(*dbm, kMis, nullptr, preview, shown) != RunState::Running)
                throw std::runtime_error("the run did not finish");
        },
        [&] {
            const std::vector<Row> rows = readPlain(lineFile);
            QFile spool(dir.filePath(u"plain.dat"_s));
            if (!spool.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("spool");
            auto picture = std::make_unique<QPicture>();
            picture->setBoundingRect(QRect(0, 0, 4961, 7016));
            auto painter = std::make_unique<QPainter>(picture.get());
            drawPlain(*painter, rows, [&] {
                painter->end();
                picture->save(&spool);
                picture = std::make_unique<QPicture>();
                picture->setBoundingRect(QRect(0, 0, 4961, 7016));
                painter->begin(picture.get());
            });
            painter->end();
            picture->save(&spool);
        });
    if (spoolBytes > 0) std::printf("spool of the preview: %.1f MB\n", double(spoolBytes) / 1e6);
    dbm.reset();
    return exitStatus();
}
