// The estimate of the report benchmarks: item 0 with 50 links, 50 items of 900 lines, printed
// on an A4 layout of 30 rows with nine data labels a row and a ruled detail grid. The plain
// route reads the lines with raw SQLite and draws the same texts and rules on a bare painter.
#pragma once
#include <sqlite3.h>

#include <QFont>
#include <QPainter>
#include <QString>
#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "platform/CodePage.h"
#include "support/ReportFormFixture.h"

namespace qe::bench {

constexpr int kReportItems = 50;
constexpr int kReportLines = 900;
constexpr int kReportRows = 30;
constexpr int kReportCells = 9;
// 1,502 pages: item 0's page and 30 pages of each item.
constexpr int kReportPages = 2 + kReportItems * kReportLines / kReportRows;

// The estimate mis: its header, its items and their lines. header sets the header's fields
// beyond the key, items those of every item beyond key, use, parent and print order, and
// fillLine those of a line beyond key, code, name and part number.
inline void GenerateReportEstimate(TFrmDbm& dbm, const QString& mis,
                                   const std::function<void(db::Table&)>& header,
                                   const std::function<void(db::Table&)>& items,
                                   const std::function<void(db::Table&, int, int)>& fillLine) {
    using namespace Qt::Literals::StringLiterals;
    db::Transaction tx(dbm.DbPrv);
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s), kbn(dbm.DbPrv, u"M10KBN.DB"_s),
        mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
    ken.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(mis);
    ken.FieldByName(u"fZSyori"_s).SetAsString(u"1"_s);
    header(ken);
    ken.Post();
    kbn.Open();
    mei.Open();
    auto line = [&](int kouNo, int gyoNo, const QString& hinCD, const QString& name) {
        mei.Append();
        mei.FieldByName(u"fMisNo"_s).SetAsString(mis);
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        mei.FieldByName(u"fGyoNo"_s).SetAsInteger(gyoNo);
        mei.FieldByName(u"fHinCD"_s).SetAsString(hinCD);
        mei.FieldByName(u"fMei"_s).SetAsString(name);
        mei.FieldByName(u"fHinban"_s).SetAsString(u"HB-%1"_s.arg(gyoNo));
        fillLine(mei, kouNo, gyoNo);
        mei.Post();
    };
    for (int k = 0; k <= kReportItems; ++k) {
        kbn.Append();
        kbn.FieldByName(u"fMisNo"_s).SetAsString(mis);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(k);
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
        kbn.FieldByName(u"fPrtCD"_s).SetAsInteger(k);
        items(kbn);
        kbn.Post();
        if (k == 0) continue;
        line(0, k, QString::number(k), u"工事項目 %1"_s.arg(k));
    }
    for (int k = 1; k <= kReportItems; ++k)
        for (int g = 1; g <= kReportLines; ++g)
            line(k, g, u"1001"_s, u"品名 %1-%2"_s.arg(k).arg(g));
    tx.Commit();
}

// The detail columns of a layout: print-item code, width (0.1 mm) and right alignment.
struct ReportColumn {
    int code;
    int width;
    bool right;
};
using ReportColumns = std::array<ReportColumn, kReportCells>;

// A foot band label: print-item code, left edge and width (0.1 mm), right alignment.
struct ReportFootLabel {
    int code;
    int left;
    int width;
    bool right;
};

// A4 with heads of 35 mm, 30 rows of 7.5 mm on both patterns, the title and page number in
// the head, the columns in the detail band over a ruled grid, the foot labels.
inline test::ProLayout ReportBenchLayout(char kind, const QString& title,
                                         const ReportColumns& columns,
                                         const std::vector<ReportFootLabel>& foot) {
    using namespace Qt::Literals::StringLiterals;
    test::ProLayout l;
    l.header().u8(3, kind).u16(18, 350).u16(20, 350).u16(26, 75).u16(28, 75).u16(30, 150).u16(32, 150)
        .u16(35, kReportRows).u16(37, kReportRows);
    for (int page : {1, 2}) {
        l.label(1, page, title, 700, 100, 600, 100, 0, u"ＭＳ 明朝"_s, 18);
        l.dataLabel(1, page, 2, 1700, 100, 200, 50);
        int left = 0;
        for (const ReportColumn& c : columns) {
            l.dataLabel(2, page, c.code, left + 10, 10, c.width - 20, 55,
                        c.right ? QEAlign::Right : QEAlign::Left, 0, u"ＭＳ 明朝"_s, 9);
            left += c.width;
        }
        l.lineGrid(2, page, 0, 0, 1860, 75 * kReportRows, kReportCells, kReportRows, 1);
        for (const ReportFootLabel& f : foot)
            l.dataLabel(3, page, f.code, f.left, 20, f.width, 50,
                        f.right ? QEAlign::Right : QEAlign::Left);
    }
    return l;
}

using PlainRow = std::array<QString, kReportCells>;

// The lines of the estimate in print order, read with raw SQLite: the nine columns of
// select, for "SELECT <select> FROM M9MEISAI WHERE fMisNo = ? ORDER BY fKouNo, fGyoNo".
inline std::vector<PlainRow> ReadPlainRows(const QString& dbFile, const QString& mis,
                                           const char* select) {
    std::vector<PlainRow> rows;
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
    const std::string sql = std::string("SELECT ") + select +
                            " FROM \"M9MEISAI\" WHERE fMisNo = ? ORDER BY fKouNo, fGyoNo";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        const std::string why = std::string("prepare: ") + sqlite3_errmsg(db) + " " +
                                dbFile.toStdString();
        sqlite3_close(db);
        throw std::runtime_error(why);
    }
    const QByteArray key = mis.toUtf8();
    sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        PlainRow r;
        for (int c = 0; c < kReportCells; ++c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            r[size_t(c)] = t ? QString::fromUtf8(t) : QString();
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// The same texts and rules page by page on a painter at 600 dpi: the title and page number,
// the rows with their rules, the column rules and the foot texts (left edge, text);
// newPage ends each page.
inline void DrawPlainPages(QPainter& p, const std::vector<PlainRow>& rows, const QString& title,
                           const ReportColumns& columns,
                           const std::vector<std::pair<int, QString>>& foot,
                           const std::function<void()>& newPage) {
    using namespace Qt::Literals::StringLiterals;
    const int dpi = 600;
    auto dots = [&](int tenth) { return tenth * dpi / 254; };
    QFont font(u"IPAMincho"_s);
    font.setPixelSize(9 * dpi / 72);
    QFont titleFont(u"IPAMincho"_s);
    titleFont.setPixelSize(18 * dpi / 72);
    size_t at = 0;
    int page = 0;
    while (at < rows.size()) {
        if (page++ > 0) newPage();
        p.setFont(titleFont);
        p.drawText(QPoint(dots(800), dots(200)), title);
        p.setFont(font);
        p.drawText(QPoint(dots(1800), dots(200)), QString::number(page));
        const int top = dots(350);
        for (int r = 0; r < kReportRows; ++r) {
            const int y = top + dots(75 * r);
            p.drawLine(dots(100), y, dots(1960), y);
            if (at < rows.size()) {
                int left = 100;
                for (int c = 0; c < kReportCells; ++c) {
                    p.drawText(QPoint(dots(left + 10), y + dots(55)), rows[at][size_t(c)]);
                    left += columns[size_t(c)].width;
                }
                ++at;
            }
        }
        int left = 100;
        for (int c = 0; c <= kReportCells; ++c) {
            p.drawLine(dots(left), top, dots(left), top + dots(75 * kReportRows));
            if (c < kReportCells) left += columns[size_t(c)].width;
        }
        for (const auto& [x, text] : foot)
            p.drawText(QPoint(dots(x), top + dots(75 * kReportRows + 70)), text);
    }
}

}  // namespace qe::bench
