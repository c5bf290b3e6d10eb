// The target-amount adjustment on a generated estimate of 5,000 lines in 50 items (item 0 links
// to items 1 to 49, each item holds 100 lines), beside the item totals computed over the same
// tree. Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>, each the median of several runs.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "data/IEstimateContext.h"
#include "data/KinSet.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kItems = 50;
// Item 0 counts its 49 link lines within this number too, so kLines must stay at or above kItems -
// 1.
constexpr int kLines = 100;
const QString kMis = u"FrmMis"_s;

// Writes one header, 50 item rows and 5,000 lines under the single key kMis. The inserts share one
// transaction, so they are committed together at the end.
void generate(TFrmDbm& dbm) {
    db::Transaction tx(dbm.DbPrv);
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s), kbn(dbm.DbPrv, u"M10KBN.DB"_s),
        mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
    ken.Open();
    kbn.Open();
    mei.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(kMis);
    ken.FieldByName(u"fKinHa"_s).SetAsInteger(1);
    ken.FieldByName(u"fZRitsu"_s).SetAsInteger(10);
    ken.FieldByName(u"fZHasu"_s).SetAsString(u"1"_s);
    ken.FieldByName(u"fHasu"_s).SetAsInteger(1);
    ken.Post();
    for (int k = 0; k < kItems; ++k) {
        kbn.Append();
        kbn.FieldByName(u"fMisNo"_s).SetAsString(kMis);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(k);
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
        kbn.Post();
        // Runs on from the item's own lines into the link lines below, so line numbers within an
        // item have no gaps or duplicates.
        int gyo = 0;
        // Item 0 gives up one line for each item it links to: 100 - 49 = 51 lines of its own, then
        // 49 links, which makes 100 again.
        const int own = k == 0 ? kLines - (kItems - 1) : kLines;
        for (int i = 0; i < own; ++i) {
            mei.Append();
            mei.FieldByName(u"fMisNo"_s).SetAsString(kMis);
            mei.FieldByName(u"fKouNo"_s).SetAsInteger(k);
            mei.FieldByName(u"fGyoNo"_s).SetAsInteger(++gyo);
            mei.FieldByName(u"fHinCD"_s).SetAsString(QString::number(1001 + i));
            mei.FieldByName(u"fHinsyu"_s).SetAsInteger(100 + i % 5);
            mei.FieldByName(u"fGyoKu"_s).SetAsInteger(0);
            mei.FieldByName(u"fMSu"_s).SetAsString(u"3"_s);
            mei.FieldByName(u"fGSu"_s).SetAsString(u"3"_s);
            mei.FieldByName(u"fMTan"_s).SetAsString(QString::number(100 + i));
            // The amount agrees with quantity times price: line i = 0 has 3 x 100 = 300, line i =
            // 99 has 3 x 199 = 597.
            mei.FieldByName(u"fKin"_s).SetAsString(QString::number(3 * (100 + i)));
            mei.FieldByName(u"fZai"_s).SetAsFloat(3 * (100 + i));
            mei.Post();
        }
        if (k == 0)
            for (int c = 1; c < kItems; ++c) {
                mei.Append();
                mei.FieldByName(u"fMisNo"_s).SetAsString(kMis);
                mei.FieldByName(u"fKouNo"_s).SetAsInteger(0);
                mei.FieldByName(u"fGyoNo"_s).SetAsInteger(++gyo);
                // A link line carries the number of the item it points to, 1 to 49, where an
                // ordinary line has a code from 1001 up.
                mei.FieldByName(u"fHinCD"_s).SetAsString(QString::number(c));
                mei.FieldByName(u"fGyoKu"_s).SetAsInteger(0);
                mei.FieldByName(u"fMSu"_s).SetAsString(u"1"_s);
                mei.FieldByName(u"fGSu"_s).SetAsString(u"1"_s);
                mei.Post();
            }
    }
    tx.Commit();
}

// Counts down so that item 0 comes last: its lines link to the other items, whose totals have to
// be there first.
void totals(TFrmDbm& dbm) {
    for (int k = kItems - 1; k >= 0; --k) dbm.KouKinCalc(kMis, k);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    generate(*dbm);
    // The link lines were written without price or amount, so the totals are worked out once
    // before anything is timed.
    totals(*dbm);
    bool up = true;
    // The machine is shared: more runs steady the medians.
    runs = 15;
    report(
        "kinset_change_tanka_5000",
        [&] {
            // Alternately up and down, so that the prices stay in their bands run after run.
            KinSetCalc calc(*dbm, {}, KinSetRulesOf(*dbm, kMis, 1, 0));
            // The calculation and its rules are set up anew in each run, ahead of the transaction,
            // so their cost belongs to the measured work.
            db::Transaction tx(dbm->DbPrv);
            calc.Adjust(kMis, 0, up ? 1.1 : 1 / 1.1, {});
            tx.Commit();
            // Flipped only after the commit, so the next run applies the inverse factor to prices
            // that were really stored.
            up = !up;
        },
        [&] {
            // The baseline also gets one transaction around its work, which keeps the commit cost
            // comparable on both sides.
            db::Transaction tx(dbm->DbPrv);
            totals(*dbm);
            tx.Commit();
        });
    return qe::bench::exitStatus();
}
