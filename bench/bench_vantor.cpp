// The Vantor import's copy of 3,000 staged lines with the expense mapping (every line an
// expense line, codes from the class ranges, a third of them repeated) against appending the
// same rows to the same copy buffer without mapping. Goal: at most 1.5 times the plain copy.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <utility>
#include <vector>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "formats/ReadVantor.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kLines = 3000;
constexpr int kItems = 30;
// Lines are staged under the import's own key constant, and both baseline copies select by it, so
// all three read the same rows.
const QString& kKey = formats::kVantorKey;

// Writes one header, 30 items and 3,000 lines in a single transaction. clearWork leaves these
// three tables alone, so one call serves every run.
void stage() {
    db::Transaction tx(FrmDbm->DbPrv);
    db::Table ken(FrmDbm->DbPrv, u"P3KENMEI.DB"_s);
    ken.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(kKey);
    ken.FieldByName(u"fKMei"_s).SetAsString(u"改修工事"_s);
    ken.Post();
    db::Table kbn(FrmDbm->DbPrv, u"P2KBN.DB"_s);
    kbn.Open();
    for (int k = 0; k < kItems; ++k) {
        kbn.Append();
        kbn.FieldByName(u"fMisNo"_s).SetAsString(kKey);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(k);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(k == 0 ? 0 : 1);
        kbn.Post();
    }
    db::Table t(FrmDbm->DbPrv, u"P3MEISAI.DB"_s);
    t.Open();
    for (int n = 0; n < kLines; ++n) {
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(kKey);
        // Spreads the lines over items 1 to 29 and leaves item 0 without any. Remainder and
        // quotient of the same divisor keep each item and row pair unique: n = 28 gives item 29
        // row 1, n = 29 gives item 1 row 2.
        t.FieldByName(u"fKouNo"_s).SetAsInteger(1 + n % (kItems - 1));
        t.FieldByName(u"fGyoNo"_s).SetAsInteger(1 + n / (kItems - 1));
        t.FieldByName(u"fHinCD"_s).SetAsString(QString::number(100000 + n % 2000));
        // Cycles through 500 to 506, the same seven values configure() adds to M10VtoT.DB as fCD.
        // Change both together.
        t.FieldByName(u"fHinsyu"_s).SetAsInteger(500 + n % 7);
        t.FieldByName(u"fMei"_s).SetAsString(u"鉄筋コンクリート打設工事 "_s + QString::number(n));
        t.FieldByName(u"fSiyo"_s).SetAsString(u"厚150"_s);
        t.FieldByName(u"fBuMei"_s).SetAsString(u"躯体"_s);
        t.FieldByName(u"fMSu"_s).SetAsString(u"12.5"_s);
        t.FieldByName(u"fMTan"_s).SetAsString(u"8000"_s);
        t.FieldByName(u"fKin"_s).SetAsString(u"100000"_s);
        for (const char16_t* f : {u"fGen", u"fZai", u"fZGen", u"fRoumu", u"fRGen", u"fSouKin"})
            t.FieldByName(QString::fromUtf16(f)).SetAsFloat(1234.5 + n);
        t.Post();
    }
    tx.Commit();
}

// Seven expense classes, each with ranges wide enough for every code.
void configure() {
    db::Table& drv = FrmDbm->TblDrv;
    drv.Open();
    drv.First();
    drv.Edit();
    // Adjacent ranges of 1,000 codes: n = 1 covers 91000 to 91999, n = 14 covers 104000 to 104999.
    // The staged codes fall in those of n = 10 and n = 11, so moving the codes in stage() means
    // moving these too.
    for (int n = 1; n <= 14; ++n) {
        drv.FieldByName(u"fBunS"_s + QString::number(n)).SetAsInteger(90000 + n * 1000);
        drv.FieldByName(u"fBunE"_s + QString::number(n)).SetAsInteger(90000 + n * 1000 + 999);
    }
    drv.Post();
    db::Table vtot(FrmDbm->DbIni, u"M10VtoT.DB"_s);
    vtot.Open();
    for (int k = 0; k < 7; ++k) {
        vtot.Append();
        vtot.FieldByName(u"fCD"_s).SetAsInteger(500 + k);
        vtot.FieldByName(u"fSubCD"_s).SetAsInteger(k + 1);
        vtot.Post();
    }
}

// Empties the work tables the copies fill but not the staged input. Both reports get it, because
// rows left from one run would still be there when the next one appends.
void clearWork() {
    db::Transaction tx(FrmDbm->DbPrv);
    for (const char16_t* name : {u"M10WKEN.DB", u"M9WMEI.DB", u"M10WKBN.DB", u"M10WVtoT.DB"}) {
        db::Table t(FrmDbm->DbPrv, QString::fromUtf16(name));
        t.Open();
        t.DeleteRange();
    }
    tx.Commit();
}

// The plainest copy: every staged line appended with its same-named fields.
void plainCopy() {
    // One transaction around all the posts, as in the import's callback, so both sides pay for a
    // single commit.
    db::Transaction tx(FrmDbm->DbPrv);
    db::Table from(FrmDbm->DbPrv, u"P3MEISAI.DB"_s), to(FrmDbm->DbPrv, u"M9WMEI.DB"_s);
    from.Open();
    to.Open();
    from.SetRange({kKey}, {kKey});
    for (; !from.Eof(); from.Next()) {
        to.Append();
        // Looks up the target field by name again for every field of every row, which is the cost
        // pairedCopy avoids. A field with no namesake in the target is skipped.
        for (int i = 0; i < from.FieldCount(); ++i)
            if (db::Field* f = to.FindField(from.Fields(i).FieldName()))
                f->SetValue(from.Fields(i).Value());
        to.Post();
    }
    tx.Commit();
}

// The same copy with the field pairs found once: what the mapping itself adds.
void pairedCopy() {
    db::Transaction tx(FrmDbm->DbPrv);
    db::Table from(FrmDbm->DbPrv, u"P3MEISAI.DB"_s), to(FrmDbm->DbPrv, u"M9WMEI.DB"_s);
    from.Open();
    to.Open();
    // Holds pointers to the two tables' own field objects, so the pairs are collected after both
    // are open and used only while both are in scope.
    std::vector<std::pair<db::Field*, db::Field*>> pairs;
    for (int i = 0; i < from.FieldCount(); ++i)
        if (db::Field* f = to.FindField(from.Fields(i).FieldName()))
            pairs.emplace_back(&from.Fields(i), f);
    from.SetRange({kKey}, {kKey});
    for (; !from.Eof(); from.Next()) {
        to.Append();
        for (const auto& [a, b] : pairs) b->SetValue(a->Value());
        to.Post();
    }
    tx.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    // Declared before dbm and so destroyed after it: the data module is gone before its directory
    // is removed.
    QTemporaryDir home;
    QCoreApplication app(argc, argv);
    auto dbm = bench::StartDataModule(home);
    if (!dbm) return 1;
    configure();
    stage();
    std::printf("# %d staged lines in %d items, every one an expense line\n", kLines, kItems);

    // Set before the first report, and it stays in force for the second.
    bench::runs = 7;
    bench::report(
        "vantor_map_3000_lines",
        [] {
            // A new import object for each run, so no state carries over from the run before.
            formats::VantorImport import;
            db::Transaction tx(FrmDbm->DbPrv);
            import.CopyStagingTables();
            tx.Commit();
        },
        plainCopy, clearWork);
    // Repeats the import against the cheaper baseline. The gap between the two ratios shows how
    // much of the plain copy's time went into finding fields by name.
    bench::report(
        "vantor_map_3000_lines_vs_paired_copy",
        [] {
            formats::VantorImport import;
            db::Transaction tx(FrmDbm->DbPrv);
            import.CopyStagingTables();
            tx.Commit();
        },
        pairedCopy, clearWork);
    return qe::bench::exitStatus();
}
