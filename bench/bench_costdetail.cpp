// The cost detail of 1,502 pages (item 0 with 50 links, 50 items of 900 lines with a subtotal
// over the 49 lines before it at every 50th, an A4 layout of 30 rows with 9 labels each and
// ruled grids): the image-file run into a PDF against a plain route doing the same drawing
// work, the lines read with raw SQLite and their texts and grid lines drawn with a bare
// QPdfWriter at 600 dpi. A subtotal that rescanned its whole item would show here.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>, the median of several runs.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "platform/CodePage.h"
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
constexpr int kCells = 9;
const QString kMis = u"BENCH"_s;

void generate(TFrmDbm& dbm) {
    db::Transaction tx(dbm.DbPrv);
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s), kbn(dbm.DbPrv, u"M10KBN.DB"_s),
        mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
    ken.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(kMis);
    ken.FieldByName(u"fZSyori"_s).SetAsString(u"1"_s);
    ken.FieldByName(u"fKinHa"_s).SetAsInteger(1);
    ken.Post();
    kbn.Open();
    mei.Open();
    auto line = [&](int kouNo, int gyoNo, const QString& hinCD, const QString& name) {
        mei.Append();
        mei.FieldByName(u"fMisNo"_s).SetAsString(kMis);
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        mei.FieldByName(u"fGyoNo"_s).SetAsInteger(gyoNo);
        mei.FieldByName(u"fHinCD"_s).SetAsString(hinCD);
        mei.FieldByName(u"fMei"_s).SetAsString(name);
        mei.FieldByName(u"fHinban"_s).SetAsString(u"HB-%1"_s.arg(gyoNo));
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
        mei.Post();
    };
    for (int k = 0; k <= kItems; ++k) {
        kbn.Append();
        kbn.FieldByName(u"fMisNo"_s).SetAsString(kMis);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(k);
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
        kbn.FieldByName(u"fPrtCD"_s).SetAsInteger(k);
        kbn.Post();
        if (k == 0) continue;
        line(0, k, QString::number(k), u"工事項目 %1"_s.arg(k));
    }
    for (int k = 1; k <= kItems; ++k)
        for (int g = 1; g <= kLines; ++g) line(k, g, u"1001"_s, u"品名 %1-%2"_s.arg(k).arg(g));
    tx.Commit();
}

const int kCodes[kCells] = {24, 25, 26, 27, 29, 30, 47, 48, 74};
const int kWidths[kCells] = {80, 200, 500, 150, 180, 220, 220, 170, 140};

// A4, 30 rows of 8 mm, nine data labels a row, a ruled detail grid, head and foot texts.
ProLayout layout() {
    ProLayout l;
    l.header().u8(3, '3').u16(18, 350).u16(20, 350).u16(26, 75).u16(28, 75).u16(30, 150)
        .u16(32, 150).u16(35, kRows).u16(37, kRows);
    for (int page : {1, 2}) {
        l.label(1, page, u"原価明細書"_s, 700, 100, 600, 100, 0, u"ＭＳ 明朝"_s, 18);
        l.dataLabel(1, page, 2, 1700, 100, 200, 50);
        int left = 0;
        for (int i = 0; i < kCells; ++i) {
            l.dataLabel(2, page, kCodes[i], left + 10, 10, kWidths[i] - 20, 55,
                        i >= 3 ? QEAlign::Right : QEAlign::Left, 0, u"ＭＳ 明朝"_s, 9);
            left += kWidths[i];
        }
        l.lineGrid(2, page, 0, 0, 1860, 75 * kRows, kCells, kRows, 1);
        l.dataLabel(3, page, 103, 800, 20, 350, 50, QEAlign::Right);
        l.dataLabel(3, page, 104, 1150, 20, 350, 50, QEAlign::Right);
        l.dataLabel(3, page, 107, 1500, 20, 350, 50, QEAlign::Right);
    }
    return l;
}

struct Row {
    QString cells[kCells];
};

// The lines of the estimate in print order, read with raw SQLite.
std::vector<Row> readPlain(const QString& dbFile) {
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("open");
    sqlite3_create_collation(
        db, "CP932", SQLITE_UTF8, nullptr, [](void*, int la, const void* a, int lb, const void* b) {
            return compareCp932Utf8(static_cast<const char*>(a), la, static_cast<const char*>(b),
                                    lb, false);
        });
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "SELECT fGyoNo, fHinban, fMei, fMSu, fMTan, fKin, fGen, fKin - fGen, fKake FROM "
        "\"M9MEISAI\" WHERE fMisNo = ? ORDER BY fKouNo, fGyoNo";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        const std::string why = std::string("prepare: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(why);
    }
    const QByteArray mis = kMis.toUtf8();
    sqlite3_bind_text(st, 1, mis.constData(), int(mis.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row r;
        for (int c = 0; c < kCells; ++c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            r.cells[c] = t ? QString::fromUtf8(t) : QString();
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// The same texts and rules page by page.
void drawPlain(QPdfWriter& w, QPainter& p, const std::vector<Row>& rows) {
    const int dpi = 600;
    auto dots = [&](int tenth) { return tenth * dpi / 254; };
    QFont font(u"IPAMincho"_s);
    font.setPixelSize(9 * dpi / 72);
    QFont title(u"IPAMincho"_s);
    title.setPixelSize(18 * dpi / 72);
    size_t at = 0;
    int page = 0;
    while (at < rows.size()) {
        if (page++ > 0) w.newPage();
        p.setFont(title);
        p.drawText(QPoint(dots(800), dots(200)), u"原価明細書"_s);
        p.setFont(font);
        p.drawText(QPoint(dots(1800), dots(200)), QString::number(page));
        const int top = dots(350);
        for (int r = 0; r < kRows; ++r) {
            const int y = top + dots(75 * r);
            p.drawLine(dots(100), y, dots(1960), y);
            if (at < rows.size()) {
                int left = 100;
                for (int c = 0; c < kCells; ++c) {
                    p.drawText(QPoint(dots(left + 10), y + dots(55)), rows[at].cells[c]);
                    left += kWidths[c];
                }
                ++at;
            }
        }
        int left = 100;
        for (int c = 0; c <= kCells; ++c) {
            p.drawLine(dots(left), top, dots(left), top + dots(75 * kRows));
            if (c < kCells) left += kWidths[c];
        }
        for (int f = 0; f < 3; ++f)
            p.drawText(QPoint(dots(900 + 350 * f), top + dots(75 * kRows + 70)), u"0"_s);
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
    const QString layoutFile = dir.filePath(u"cost.rp8"_s);
    if (!layout().save(layoutFile)) return 1;
    const QString lineFile = QDir(dbm->DbPrv.Path()).filePath(u"M9MEISAI.DB"_s);

    PrintRequest pdf;
    pdf.kind = ReportKind::Cost;
    pdf.route = PrintRoute::ImageFile;
    pdf.layoutFile = layoutFile;
    pdf.outputFile = dir.filePath(u"ours.pdf"_s);
    int pages = 0;
    PrintRunHooks count;
    count.printingPage = [&](int page) { pages = page; };
    report(
        "cost_detail_pdf_1500p",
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
            drawPlain(w, p, rows);
        });
    dbm.reset();
    return exitStatus();
}
