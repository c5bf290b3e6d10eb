// The two layout-driven lists in preview, each against a plain route doing the same work:
// item_list_preview_90k: 89,910 items in 90 classes on an A4 layout of 40 rows of 10 labels
// with a ruled grid (2,250 pages) into the spool, against one ordered raw SQLite scan and a
// bare QPicture loop drawing the same texts and lines. Goal: at most 2x.
// estimate_list_preview_1000: 1,000 .tq9 files of 30 lines listed by the browser's list,
// against the same reads and removals of each file and the bare QPicture loop. Goal: at most
// 1.3x.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>, the median of several runs. A
// benchmark's name as the argument runs it alone.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "lists/QEPg2.h"
#include "lists/QEPg7.h"
#include "store/DirSel4List.h"
#include "store/Qeio8.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/HinMaster.h"
#include "support/RawSqlite.h"
#include "support/ReportFormFixture.h"

using namespace qe;
using namespace qe::bench;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kClasses = 90;
// With 40 rows a page, 999 items take 24 full pages and one of 39 rows, 25 pages a class. The page
// check in main has that 25 written out, so it must follow any change here or in kRows.
constexpr int kPerClass = 999;
constexpr int kRows = 40;
constexpr int kRowHeight = 55;  // 0.1 mm
constexpr int kFiles = 1000;
constexpr int kFileLines = 30;
constexpr int kLabels = 10;
// Column widths in 0.1 mm, 1,680 together. The layout and the plain route both take their columns
// from here, so the two draw the same grid.
const int kWidths[kLabels] = {80, 120, 260, 440, 80, 160, 160, 160, 120, 100};

// A4, 40 rows of 10 data labels over a ruled grid, page number and a name in the head, a
// count and totals in the foot.
ProLayout listLayout(char kind, const int (&codes)[kLabels], const int (&foot)[3],
                     const int (&head)[2]) {
    // The array reference parameters fix the number of codes at compile time: ten for the row,
    // three for the foot, two for the head. The same set of labels is added for page values 1 and
    // 2.
    ProLayout l;
    l.header().u8(3, kind).u16(4, 1).u16(18, 300).u16(20, 300).u16(26, kRowHeight)
        .u16(28, kRowHeight).u16(30, 150).u16(32, 150).u16(35, kRows).u16(37, kRows);
    for (int page : {1, 2}) {
        l.dataLabel(1, page, head[0], 1700, 100, 200, 50);
        l.dataLabel(1, page, head[1], 100, 100, 800, 60, QEAlign::Left, 0, u"ＭＳ 明朝"_s, 14);
        int left = 0;
        for (int i = 0; i < kLabels; ++i) {
            // Each label sits 10 inside its column on both sides, hence the width less 20. The
            // columns from the sixth on are set to the right.
            l.dataLabel(2, page, codes[i], left + 10, 5, kWidths[i] - 20, 45,
                        i >= 5 ? QEAlign::Right : QEAlign::Left, 0, u"ＭＳ 明朝"_s, 8);
            left += kWidths[i];
        }
        // After the loop, left is the sum of the widths, 1,680, so the grid ends exactly at the
        // last column.
        l.lineGrid(2, page, 0, 0, left, kRowHeight * kRows, kLabels, kRows, 1);
        for (int i = 0; i < 3; ++i)
            l.dataLabel(3, page, foot[i], 200 + 500 * i, 20, 400, 50, QEAlign::Right);
    }
    return l;
}

// The bare route's pages: one QPicture per page appended to a spool file.
class PlainSpool {
  public:
    // Opens the first page at once. A caller therefore calls newPage() only between pages, and
    // finish() once after the last; n pages need n - 1 calls of newPage().
    explicit PlainSpool(const QString& path) : mFile(path) {
        if (!mFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("spool");
        begin();
    }
    // The reference holds only until the next newPage(), which replaces the painter, so it has to
    // be fetched again for each page.
    QPainter& painter() { return *mPainter; }
    void newPage() {
        end();
        begin();
    }
    // Saves the page in hand without opening another, so nothing may be drawn afterwards.
    void finish() { end(); }

  private:
    void begin() {
        mPicture = std::make_unique<QPicture>();
        // A4 at 600 dots per inch: 210 mm is 4,961 dots and 297 mm is 7,016.
        mPicture->setBoundingRect(QRect(0, 0, 4961, 7016));
        mPainter = std::make_unique<QPainter>(mPicture.get());
    }
    void end() {
        // The painter must end before the picture is saved, since only then is the recording
        // complete. The file stays open between pages, so each picture lands behind the one
        // before.
        mPainter->end();
        mPicture->save(&mFile);
    }
    QFile mFile;
    std::unique_ptr<QPicture> mPicture;
    // Declared after the picture, so it is destroyed first and never outlives the device it paints
    // on.
    std::unique_ptr<QPainter> mPainter;
};

// Turns 0.1 mm into dots at 600 dpi, rounding down: 55 gives 33000 / 254 = 129. Multiplying before
// dividing keeps the loss below one dot.
int dots(int tenth) {
    return tenth * 600 / 254;
}

// One page of the bare route: head texts, the rows' texts, the grid, the foot texts.
void drawPlainPage(QPainter& p, const QString& name, int page,
                   const std::vector<std::array<QString, kLabels>>& rows, const QString (&foot)[3]) {
    // Both fonts are built on the first call and kept, so their setup isn't repeated for each
    // page. The pixel sizes are points at 600 dpi: 14 points give 116 and 8 points give 66.
    static const QFont big = [] {
        QFont f(u"IPAMincho"_s);
        f.setPixelSize(14 * 600 / 72);
        return f;
    }();
    static const QFont small = [] {
        QFont f(u"IPAMincho"_s);
        f.setPixelSize(8 * 600 / 72);
        return f;
    }();
    p.fillRect(QRect(0, 0, 4961, 7016), Qt::white);
    p.setFont(big);
    p.drawText(QPoint(dots(200), dots(200)), name);
    p.setFont(small);
    p.drawText(QPoint(dots(1800), dots(200)), QString::number(page));
    const int top = dots(400);
    for (int r = 0; r < kRows; ++r) {
        // The offset is converted from the whole distance, not added up row by row. Forty rows are
        // 2,200, or 5,196 dots, whereas 40 times the rounded 129 would be 5,160 and drift away
        // from the vertical lines.
        const int y = top + dots(kRowHeight * r);
        p.drawLine(dots(100), y, dots(1900), y);
        // The row's line is drawn before this test, so a page with fewer rows still gets its full
        // set of ruled lines.
        if (size_t(r) >= rows.size()) continue;
        int left = 100;
        for (int c = 0; c < kLabels; ++c) {
            p.drawText(QPoint(dots(left + 10), y + dots(45)), rows[size_t(r)][size_t(c)]);
            left += kWidths[c];
        }
    }
    int left = 100;
    // Ten columns need eleven vertical lines; the test inside keeps the last pass from reading
    // past the end of kWidths.
    for (int c = 0; c <= kLabels; ++c) {
        p.drawLine(dots(left), top, dots(left), top + dots(kRowHeight * kRows));
        if (c < kLabels) left += kWidths[c];
    }
    for (int i = 0; i < 3; ++i)
        p.drawText(QPoint(dots(300 + 500 * i), top + dots(kRowHeight * kRows + 70)), foot[i]);
}

// The item master's rows in code order with raw SQLite, drawn a class a page run.
void plainItemList(const QString& hinFolder, PlainSpool& spool) {
    // Reads the classes' names into a map first, then scans the items once in code order and
    // starts a page whenever the class changes or 40 rows are gathered. An empty item table leaves
    // just the blank page that the spool opened itself.
    Raw items(QDir(hinFolder).filePath(u"M10HINMEI.DB"_s));
    Raw classes(QDir(hinFolder).filePath(u"M9HIMST.DB"_s));
    std::map<int, QString> names;
    sqlite3_stmt* c = classes.prepare("SELECT fCD, fMei FROM \"M9HIMST\"");
    while (sqlite3_step(c) == SQLITE_ROW)
        names[sqlite3_column_int(c, 0)] =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(c, 1)));
    sqlite3_finalize(c);
    // The order by code matters for more than looks: it keeps each class's items together, and the
    // page breaks below depend on that.
    sqlite3_stmt* st = items.prepare(
        "SELECT fCD, fHinban, fMei, fTani, fTanka, fGenka, fTeika, fKake1, fHinsyu FROM "
        "\"M10HINMEI\" ORDER BY fCD");
    std::vector<std::array<QString, kLabels>> rows;
    // A pageClass of -1 means that no row has been read yet, which prevents a flush ahead of the
    // first class.
    int page = 0, pageClass = -1;
    const QString foot[3];
    auto flush = [&] {
        // The spool already has its first page open, so only later pages ask for a new one. The
        // increment also makes page count from 1 for the text in the head.
        if (page++ > 0) spool.newPage();
        rows.resize(kRows);  // the class's last page runs to its end with numbered rows
        for (int r = 0; r < kRows; ++r) rows[size_t(r)][0] = QString::number(r + 1);
        drawPlainPage(spool.painter(), names[pageClass], page, rows, foot);
        rows.clear();
    };
    // A NULL column comes back as a null pointer and becomes an empty string. The text is
    // converted at once because SQLite's buffer is valid only until the next step.
    auto text = [&](int col) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return t ? QString::fromUtf8(t) : QString();
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int cd = sqlite3_column_int(st, 0);
        // Tested before the row is added, so a full page is written only when another row follows.
        // The class is the code without its last three digits: 12001 / 1000 = 12.
        if (cd / 1000 != pageClass || int(rows.size()) == kRows) {
            if (pageClass >= 0) flush();
            pageClass = cd / 1000;
        }
        std::array<QString, kLabels> r;
        r[1] = QString::number(cd);
        r[2] = text(1);
        r[3] = text(2);
        r[4] = text(3);
        // Query columns 4 to 6, the three prices, go one place further along in the row, because
        // cell 0 is kept for the row number set in flush.
        for (int k = 4; k <= 6; ++k) r[size_t(k + 1)] = QString::number(sqlite3_column_double(st, k));
        r[8] = QString::number(sqlite3_column_double(st, 7), 'f', 4);
        r[9] = text(8);
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    // The loop writes a page only when a further row arrives, so the last one is still waiting
    // here.
    if (pageClass >= 0) flush();
    spool.finish();
}

// One estimate of 30 lines in the work tables, written once and copied into a folder tree.
QStringList writeEstimateFiles(TFrmDbm& dbm, const QString& folder) {
    // Builds the estimate once in the work tables, writes it to a file and copies that file 999
    // times, so all 1,000 files have equal content and reading them costs about the same.
    const QString key = u"GEN"_s;
    {
        db::Transaction tx(dbm.DbPrv);
        db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s), kbn(dbm.DbPrv, u"M10KBN.DB"_s),
            mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
        ken.Open();
        ken.Append();
        ken.FieldByName(u"fMisNo"_s).SetAsString(key);
        ken.FieldByName(u"fKMei"_s).SetAsString(u"見本ビル改修工事"_s);
        ken.FieldByName(u"fTei1"_s).SetAsString(u"株式会社　見本建設"_s);
        ken.FieldByName(u"fTMei"_s).SetAsString(u"担当者"_s);
        ken.FieldByName(u"fPHyo"_s).SetAsString(u"1"_s);
        ken.FieldByName(u"fJyuKu"_s).SetAsString(u"2"_s);
        ken.FieldByName(u"fZSyori"_s).SetAsString(u"1"_s);
        ken.FieldByName(u"fZRitsu"_s).SetAsInteger(10);
        ken.FieldByName(u"fZHasu"_s).SetAsString(u"1"_s);
        // Matches the lines below: 30 lines of 12.5 x 1,200 = 15,000 make 450,000.
        ken.FieldByName(u"fKin"_s).SetAsFloat(450000);
        ken.FieldByName(u"fGenka"_s).SetAsFloat(300000);
        ken.Post();
        kbn.Open();
        for (int k = 0; k <= 1; ++k) {
            kbn.Append();
            kbn.FieldByName(u"fMisNo"_s).SetAsString(key);
            kbn.FieldByName(u"fKouNo"_s).SetAsInteger(k);
            kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
            kbn.Post();
        }
        mei.Open();
        for (int g = 1; g <= kFileLines; ++g) {
            mei.Append();
            mei.FieldByName(u"fMisNo"_s).SetAsString(key);
            mei.FieldByName(u"fKouNo"_s).SetAsInteger(1);
            mei.FieldByName(u"fGyoNo"_s).SetAsInteger(g);
            mei.FieldByName(u"fHinCD"_s).SetAsString(u"1001"_s);
            mei.FieldByName(u"fMei"_s).SetAsString(u"鉄筋コンクリート打設工事 "_s + QString::number(g));
            mei.FieldByName(u"fMSu"_s).SetAsString(u"12.5"_s);
            mei.FieldByName(u"fTani"_s).SetAsString(u"m3"_s);
            mei.FieldByName(u"fMTan"_s).SetAsString(u"1200"_s);
            mei.FieldByName(u"fKin"_s).SetAsString(u"15000"_s);
            mei.Post();
        }
        // Committed before the tables are opened again below to write the file.
        tx.Commit();
    }
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s), mei(dbm.DbPrv, u"M9MEISAI.DB"_s),
        kbn(dbm.DbPrv, u"M10KBN.DB"_s);
    for (db::Table* t : {&ken, &mei, &kbn}) t->Open();
    if (!ken.FindKey({key})) throw std::runtime_error("no header");
    const QString first = folder + u"/見積0000.tq9"_s;
    WriteEstimateFileV9(first, nullptr, ken, mei, kbn);
    QStringList paths{first};
    for (int n = 1; n < kFiles; ++n) {
        // The first file stays in the top folder; odd numbers go to one subfolder (500 files) and
        // even ones to the other (499).
        const QString sub = folder + (n % 2 ? u"/現場A"_s : u"/現場B"_s);
        QDir().mkpath(sub);
        const QString path = sub + u"/見積%1.tq9"_s.arg(n, 4, 10, QChar(u'0'));
        // QFile::copy doesn't overwrite, so a file already there also ends up in this exception.
        if (!QFile::copy(first, path)) throw std::runtime_error("copy");
        paths << path;
    }
    return paths;
}

// Each listed file read and removed as the list does it, its header texts drawn.
void plainEstimateList(TFrmDbm& dbm, const EstimateList& list, PlainSpool& spool) {
    // Every file is read into the work tables under this one key, so its records must be removed
    // before the next file is read.
    const QString key = u"zzz"_s;
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    std::vector<std::array<QString, kLabels>> rows;
    int page = 0;
    // Never reset between pages, so each foot shows the sum so far: 40 x 450,000 = 18,000,000
    // after the first page.
    double total = 0;
    auto flush = [&] {
        if (page++ > 0) spool.newPage();
        const QString foot[3] = {QString::number(list.GridRowCount() - 1), QString::number(total),
                                 QString()};
        drawPlainPage(spool.painter(), u"全て"_s, page, rows, foot);
        rows.clear();
    };
    const QString root = list.RootPath;
    // Row 0 of the grid is not a file, which is why the loop starts at 1 and the foot counts one
    // less than the rows.
    for (int row = 1; row < list.GridRowCount(); ++row) {
        const QString path = list.GetFullPathFromRow(row);
        std::array<QString, kLabels> r;
        r[0] = list.GetCellByLogical(hcFileName, row);
        r[1] = list.GetCellByLogical(hcFolder, row).mid(root.size());
        // A result below 100, or a header that can't be found, leaves cells 2 to 9 empty and adds
        // nothing to the total; the file still takes up a row.
        if (ReadEstimateFileV9(path, key) >= 100 && ken.FindKey({key})) {
            auto text = [&](const char16_t* f) { return ken.FieldByName(QString::fromUtf16(f)).AsString(); };
            const double kin = ken.FieldByName(u"fKin"_s).AsFloat();
            const double gen = ken.FieldByName(u"fGenka"_s).AsFloat();
            r[2] = text(u"fKMei");
            r[3] = text(u"fTei1");
            r[4] = text(u"fTMei");
            r[5] = QString::number(kin);
            r[6] = QString::number(gen);
            r[7] = QString::number(kin - gen);
            // The margin as a share of the amount: (450,000 - 300,000) / 450,000 x 100 gives 33.3.
            r[8] = QString::number((kin - gen) / kin * 100, 'f', 1);
            r[9] = u"受注"_s;
            total += kin;
        }
        // Runs whether or not the read succeeded, so that nothing of one file is left under the
        // key for the next.
        dbm.DeleteMitsumoriFile(key);
        rows.push_back(std::move(r));
        // There are no class breaks here, so a page goes out as soon as it is full. With 1,000
        // files the 25th page empties rows exactly.
        if (int(rows.size()) == kRows) flush();
    }
    // Writes a last page that is partly filled, or a single page with no rows when the list is
    // empty.
    if (!rows.empty() || page == 0) flush();
    spool.finish();
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, as Qt picks its platform plugin there. The
    // offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrintMessages();
    runs = 3;
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    if (only.isEmpty() || only == u"item_list_preview_90k"_s) {
        FillHinMaster(*dbm, kClasses, kPerClass, false);
        const int codes[kLabels] = {24, 68, 25, 26, 28, 29, 46, 325, 129, 67};
        const QString layoutFile = dir.filePath(u"items.rp8"_s);
        if (!listLayout('4', codes, {131, 132, 98}, {2, 127}).save(layoutFile)) return 1;
        ItemListRequest request;
        request.layoutFile = layoutFile;
        request.preview = true;
        ItemListHooks hooks;
        int pages = 0;
        // Stands in for the preview window and only notes how many pages the run delivered, which
        // the measured body then checks.
        hooks.showPreview = [&](const QString&, const QStringList& metaPos, const DeviceValues&) {
            pages = int(metaPos.size());
            return false;
        };
        reportWithMem(
            "item_list_preview_90k",
            [&] {
                if (RunItemList(*dbm, nullptr, request, hooks) != RunState::Running)
                    throw std::runtime_error("the run did not finish");
                // Guards the comparison: a run that made fewer or more than 90 x 25 = 2,250 pages
                // would not be doing the same work as the baseline.
                if (pages != kClasses * 25)
                    throw std::runtime_error("pages: " + std::to_string(pages));
            },
            [&] {
                // The spool file is truncated on opening, so every run starts from an empty file.
                PlainSpool spool(dir.filePath(u"plain-items.dat"_s));
                plainItemList(dbm->DbHin.Path(), spool);
            });
    }

    if (only.isEmpty() || only == u"estimate_list_preview_1000"_s) {
        const QString folder = dir.filePath(u"estimates"_s);
        QDir().mkpath(folder);
        writeEstimateFiles(*dbm, folder);
        EstimateList list;
        // The closing slash counts towards the root's length, which the plain route cuts off the
        // front of each folder text.
        list.RootPath = folder + u"/"_s;
        list.BeginScan(PersonNames::Read(*dbm));
        // entryInfoList doesn't descend into subfolders, so the two below are listed separately.
        // Rows are added only between BeginScan and EndScan.
        for (const QFileInfo& f : QDir(folder).entryInfoList({u"*.tq9"_s}, QDir::Files))
            list.AddFileRow(f);
        for (const QString& sub : {u"現場A"_s, u"現場B"_s})
            for (const QFileInfo& f : QDir(folder + u'/' + sub).entryInfoList({u"*.tq9"_s}, QDir::Files))
                list.AddFileRow(f);
        list.EndScan();
        // Makes sure that all 1,000 files were listed before their handling is timed.
        if (list.allFileCnt() != kFiles) throw std::runtime_error("listed files");
        const int codes[kLabels] = {161, 159, 15, 4, 10, 14, 44, 53, 49, 162};
        const QString layoutFile = dir.filePath(u"estimates.rp8"_s);
        if (!listLayout('6', codes, {160, 103, 106}, {2, 154}).save(layoutFile)) return 1;
        EstimateListRequest request;
        request.layoutFile = layoutFile;
        request.preview = true;
        request.folderText = folder;
        EstimateListHooks hooks;
        int pages = 0;
        hooks.showPreview = [&](const QString&, const QStringList& metaPos, const DeviceValues&) {
            pages = int(metaPos.size());
            return false;
        };
        reportWithMem(
            "estimate_list_preview_1000",
            [&] {
                if (RunEstimateList(*dbm, list, nullptr, request, hooks) != RunState::Running)
                    throw std::runtime_error("the run did not finish");
                // Right only while kFiles is a multiple of kRows: 1,000 / 40 = 25, but 1,010 files
                // would fill 26 pages and the division would still give 25.
                if (pages != kFiles / kRows)
                    throw std::runtime_error("pages: " + std::to_string(pages));
            },
            [&] {
                PlainSpool spool(dir.filePath(u"plain-list.dat"_s));
                plainEstimateList(*dbm, list, spool);
            });
    }
    dbm.reset();
    return exitStatus();
}
