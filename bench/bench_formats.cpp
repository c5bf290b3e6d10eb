// Reading a version-7 estimate file of 3,000 lines against reading the same estimate from a
// .tq9 file: the layout-table codec against the current format's own codec. Goal: at most
// 1.3 times the .tq9 read. The same estimate as a version-3 Vantor file is read beside it too.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "formats/QEioT3.h"
#include "formats/Qeio7.h"
#include "platform/Msg.h"
#include "store/Qeio8.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/BenchWindow.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one estimate through the table layer, saves it in three file formats and times reading
// each file back. addEstimate fills the work tables under the key FrmMis, and a BenchWindow on
// that key supplies the rows to the three writers. This happens before any measurement, so only
// the readers are timed. They load into other keys, which lets deleteKey clear their rows between
// measurements while the source estimate stays intact.
constexpr int kLines = 3000;
constexpr int kItems = 30;

// A single transaction spans all three tables, so the 3,031 rows (one header, 30 items, 3,000
// lines) are committed together at the end rather than row by row.
void addEstimate(const QString& key) {
    db::Transaction tx(FrmDbm->DbPrv);
    db::Table ken(FrmDbm->DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(key);
    ken.FieldByName(u"fKMei"_s).SetAsString(u"改修工事"_s);
    ken.FieldByName(u"fPHyo"_s).SetAsString(u"1"_s);
    ken.Post();
    db::Table kbn(FrmDbm->DbPrv, u"M10KBN.DB"_s);
    kbn.Open();
    for (int k = 0; k < kItems; ++k) {
        kbn.Append();
        kbn.FieldByName(u"fMisNo"_s).SetAsString(key);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(k);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(k == 0 ? 0 : 1);
        kbn.FieldByName(u"fTKin"_s).SetAsFloat(1000.0 * k);
        kbn.Post();
    }
    db::Table t(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
    t.Open();
    for (int n = 0; n < kLines; ++n) {
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(key);
        // Deals the lines out in turn over items 1 to 29, leaving item 0 without lines. The number
        // pair stays unique: n = 0 gives item 1 row 1, n = 28 gives item 29 row 1, n = 29 gives
        // item 1 row 2, and the last, n = 2999, gives item 13 row 104.
        t.FieldByName(u"fKouNo"_s).SetAsInteger(1 + n % (kItems - 1));
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(1 + n / (kItems - 1));
        t.FieldByName(u"fHinCD"_s).SetAsString(QString::number(100000 + n));
        t.FieldByName(u"fGyoKu"_s).SetAsInteger(1);
        t.FieldByName(u"fHinban"_s).SetAsString(u"ABC-"_s + QString::number(n));
        t.FieldByName(u"fMei"_s).SetAsString(u"鉄筋コンクリート打設工事 "_s + QString::number(n));
        t.FieldByName(u"fMSu"_s).SetAsString(u"12.5"_s);
        t.FieldByName(u"fTani"_s).SetAsString(u"m3"_s);
        t.FieldByName(u"fMTan"_s).SetAsString(u"8000"_s);
        t.FieldByName(u"fKin"_s).SetAsString(u"100000"_s);
        for (const char16_t* f : {u"fGen", u"fZai", u"fZGen", u"fRoumu", u"fRGen", u"fSouKin"})
            t.FieldByName(QString::fromUtf16(f)).SetAsFloat(1234.5 + n);
        t.FieldByName(u"fBikou"_s).SetAsString(u"備考"_s);
        // One line in ten carries this field, 300 in all, so the files hold both filled and empty
        // values.
        if (n % 10 == 0) t.FieldByName(u"fURL"_s).SetAsString(u"http://example.com/"_s);
        t.Post();
    }
    tx.Commit();
}

// Removes the rows of one key from both the M and the P tables, so the same reset serves every
// reader, whichever set it fills.
void deleteKey(const QString& key) {
    db::Transaction tx(FrmDbm->DbPrv);
    for (const char16_t* name : {u"M10KENMEI.DB", u"M9MEISAI.DB", u"M10KBN.DB", u"M9memo.db",
                                 u"M7Grid.DB", u"M10RepName.DB", u"M10MisLog.db", u"P3KENMEI.DB",
                                 u"P3MEISAI.DB", u"P2KBN.DB", u"P2RepName.DB", u"P3Memo.DB"}) {
        db::Table t(FrmDbm->DbPrv, QString::fromUtf16(name));
        t.Open();
        // Equal bounds on the leading key field limit the deletion to this key's rows; other
        // estimates in the table are kept.
        t.SetRange({key}, {key});
        t.DeleteRange();
    }
    tx.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    // Declared first so that it is destroyed last: the data module works in this folder and must
    // be gone before the folder is removed.
    QTemporaryDir home;
    QCoreApplication app(argc, argv);
    auto dbm = bench::StartDataModule(home);
    if (!dbm) return 1;
    // Read as estimate windows' files are, grid layout and all.
    for (const QString& key : {u"FrmMis"_s, u"FrmMis_1"_s, u"FrmMis_vtot"_s})
        dbm->OpenEstimates.OpenAs(key);

    addEstimate(u"FrmMis"_s);
    bench::BenchWindow window(*dbm, u"FrmMis"_s, {0, 1, u"メモ1"_s, u"メモ2"_s, {}}, {},
                              u"bench 0101_000000"_s);
    const QString tq7 = home.path() + u"/big.tq7"_s;
    const QString tq9 = home.path() + u"/big.tq9"_s;
    WriteEstimateFileV7(tq7, window);
    const QString vr3 = home.path() + u"/big.vr3"_s;
    WriteVantorV3(vr3, window);
    WriteEstimateFileV9(tq9, nullptr, window.TblKen(), window.TblMei(), window.TblKbn());
    std::printf("# %d lines in %d items\n", kLines, kItems);

    bench::runs = 7;
    bench::report(
        "read_tq7_3000_lines", [&] { ReadEstimateFileV7(tq7, u"FrmMis_1"_s); },
        [&] { ReadEstimateFileV9(tq9, u"FrmMis_1"_s); }, [&] { deleteKey(u"FrmMis_1"_s); });
    // The same estimate as a Vantor file read into the import's staging tables.
    bench::report(
        "read_vr3_3000_lines", [&] { ReadVantorV3(vr3, u"FrmMis_vtot"_s); },
        [&] { ReadEstimateFileV9(tq9, u"FrmMis_1"_s); },
        [&] {
            // The two sides load under different keys here, unlike the first comparison, so both
            // have to be cleared.
            deleteKey(u"FrmMis_vtot"_s);
            deleteKey(u"FrmMis_1"_s);
        });
    return qe::bench::exitStatus();
}
