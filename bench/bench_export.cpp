// The estimate export on a large estimate (50,000 lines in 100 items): the text export against
// the same table scan plus a plain write of the same bytes, and the workbook export against a
// bare libxlsxwriter loop writing the same cells from the same scan. Prints one line per
// measurement: BENCH <name> <ours_ms> <baseline_ms> <ratio>, each the median of several runs.
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "platform/CodePage.h"
#include "store/QEExp_Lists.h"
#include "store/QEExp_Write.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fills a temporary database with one large estimate and times its text and workbook exports.
// addEstimate writes the rows, settings describes the export, and scan is the read path under both
// baselines, handing each row to a callback that builds text or worksheet cells. kColumns feeds
// settings and scan alike, so an export and its baseline cover the same fields. The helpers reach
// the database through the global FrmDbm, which must be set before they are called.
constexpr int kLines = 50000;
constexpr int kItems = 100;
const QString kKey = u"FrmMis"_s;

const char16_t* const kColumns[] = {u"fGyoNo", u"fHinCD", u"fMei",    u"fMSu",
                                    u"fTani",  u"fMTan",  u"fKin",    u"fGen",
                                    u"fBikou", u"fKake",  u"fSouKin", u"fHatCD"};

void addEstimate() {
    db::Transaction tx(FrmDbm->DbPrv);
    db::Table ken(FrmDbm->DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(kKey);
    ken.FieldByName(u"fKMei"_s).SetAsString(u"大規模改修工事"_s);
    ken.FieldByName(u"fZSyori"_s).SetAsString(u"1"_s);
    ken.FieldByName(u"fZRitsu"_s).SetAsInteger(10);
    ken.FieldByName(u"fKin"_s).SetAsFloat(123456789);
    ken.Post();
    db::Table kbn(FrmDbm->DbPrv, u"M10KBN.DB"_s);
    kbn.Open();
    for (int k = 0; k < kItems; ++k) {
        kbn.Append();
        kbn.FieldByName(u"fMisNo"_s).SetAsString(kKey);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(k);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
        kbn.Post();
    }
    db::Table mei(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
    mei.Open();
    for (int n = 0; n < kLines; ++n) {
        mei.Append();
        mei.FieldByName(u"fMisNo"_s).SetAsString(kKey);
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(n % kItems);
        mei.FieldByName(u"fGyoNo"_s).SetAsInteger(1 + n / kItems);
        mei.FieldByName(u"fHinCD"_s).SetAsString(QString::number(1001 + n % 5000));
        mei.FieldByName(u"fGyoKu"_s).SetAsInteger(0);
        mei.FieldByName(u"fMei"_s).SetAsString(u"鉄筋コンクリート打設工事 "_s + QString::number(n));
        mei.FieldByName(u"fMSu"_s).SetAsString(n % 3 ? u"12.5"_s : u"3"_s);
        mei.FieldByName(u"fTani"_s).SetAsString(u"m3"_s);
        mei.FieldByName(u"fMTan"_s).SetAsString(u"8000"_s);
        mei.FieldByName(u"fKin"_s).SetAsString(u"100000"_s);
        mei.FieldByName(u"fGen"_s).SetAsFloat(80000 + n);
        mei.FieldByName(u"fKake"_s).SetAsFloat(1.5);
        mei.FieldByName(u"fSouKin"_s).SetAsFloat(110000);
        // Codes run from 0 to 9, while main adds supplier rows for 1 to 9 only, so a tenth of the
        // lines carry a code without a row.
        mei.FieldByName(u"fHatCD"_s).SetAsInteger(n % 10);
        mei.FieldByName(u"fBikou"_s).SetAsString(u"備考, その"_s + QString::number(n % 7));
        mei.Post();
    }
    tx.Commit();
}

ExportSettings settings(int kind) {
    ExportSettings s;
    s.kind = kind;
    s.header = ExpHeaderItems();
    for (const char16_t* c : kColumns)
        s.lines.push_back({LineFieldLabel(QString::fromUtf16(c)), QString::fromUtf16(c)});
    return s;
}

// The plainest route over the same rows: every item's lines in key order, the chosen fields
// as text.
template <class F>
void scan(F&& row) {
    db::Table mei(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
    mei.Open();
    std::vector<db::Field*> fields;
    // Fields are looked up by name once, not for each row. The pointers belong to mei and show the
    // row its cursor is on, so a callback must not keep them after scan returns.
    for (const char16_t* c : kColumns) fields.push_back(&mei.FieldByName(QString::fromUtf16(c)));
    for (int k = 0; k < kItems; ++k) {
        mei.SetRange({kKey, k}, {kKey, k});
        // Rows count from 1 again in each item, which leaves row 0 of a worksheet free for the
        // headings.
        int r = 1;
        for (mei.First(); !mei.Eof(); mei.Next()) row(k, r++, fields);
    }
}

void textBaseline(const QString& fileName) {
    // The whole text is gathered in memory and written with one call, so the baseline has hardly
    // any file overhead beyond the bytes themselves.
    QByteArray bytes;
    QString line;
    scan([&](int, int, const std::vector<db::Field*>& fields) {
        line.clear();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) line += u'\t';
            line += fields[i]->AsString();
        }
        bytes += toCp932(line);
        bytes += "\r\n";
    });
    QFile f(fileName);
    // A failed or short write ends the program, because the time of an incomplete baseline would
    // make the ratio meaningless.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

void xlsBaseline(const QString& fileName) {
    lxw_workbook* wb = workbook_new(QFile::encodeName(fileName).constData());
    lxw_format* grouped = workbook_add_format(wb);
    format_set_num_format(grouped, "#,###");
    lxw_worksheet* ws = nullptr;
    // No item has number -1, so the very first row already opens a sheet.
    int sheet = -1;
    scan([&](int k, int r, const std::vector<db::Field*>& fields) {
        // scan delivers rows item by item, so a change of k means a new sheet: S0 to S99, each
        // with the field names on top. An item without rows would get no sheet.
        if (k != sheet) {
            sheet = k;
            ws = workbook_add_worksheet(wb, ("S" + QByteArray::number(k)).constData());
            for (size_t c = 0; c < fields.size(); ++c)
                worksheet_write_string(ws, 0, lxw_col_t(c),
                                       fields[c]->FieldName().toUtf8().constData(), nullptr);
        }
        for (size_t c = 0; c < fields.size(); ++c) {
            const db::Field& f = *fields[c];
            if (f.DataType() == db::FieldType::Alpha) {
                bool ok = false;
                const double v = f.AsString().toDouble(&ok);
                if (ok)
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v, grouped);
                else
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c),
                                           f.AsString().toUtf8().constData(), nullptr);
            } else {
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), f.AsFloat(), nullptr);
            }
        }
    });
    // workbook_close assembles and writes the file and frees the workbook, so it belongs to the
    // timed work and wb must not be used after it.
    if (workbook_close(wb) != LXW_NO_ERROR) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    QCoreApplication app(argc, argv);
    auto dbm = bench::StartDataModule(home);
    if (!dbm) return 1;
    db::Table hat(dbm->DbTbl, u"M6HAT.db"_s);
    hat.Open();
    for (int i = 1; i < 10; ++i) {
        hat.Append();
        hat.FieldByName(u"fCD"_s).SetAsInteger(i);
        hat.FieldByName(u"fMei"_s).SetAsString(u"発注先"_s + QString::number(i));
        hat.Post();
    }
    addEstimate();

    const QString ours = home.path() + u"/ours"_s, base = home.path() + u"/base"_s;
    // The exporter and its settings are built inside the timed lambda, so their setup counts as
    // part of the export. Later runs write to the same file name again.
    reportWithMem(
        "export_text_50000",
        [&] { TEstimateExport(*dbm, kKey, settings(kExpText)).ExportFile(ours + u".txt"_s); },
        [&] { textBaseline(base + u".txt"_s); });
    reportWithMem(
        "export_xlsx_50000",
        [&] { TEstimateExport(*dbm, kKey, settings(kExpXls)).ExportFile(ours + u".xlsx"_s); },
        [&] { xlsBaseline(base + u".xlsx"_s); });
    // Cleared while dbm still exists. On return dbm is destroyed first and home last, so the
    // directory outlives the data module.
    FrmDbm = nullptr;
    return qe::bench::exitStatus();
}
