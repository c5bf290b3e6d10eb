// The guide windows on a large office master: the code guide switching among its lists with
// 20,000 customers (the customer list opened afresh each time it comes back and its first
// screen of rows read), against a plain scan of the same customer rows; and the material guide
// opening each of 90 classes of a 50,000-item master (DisplayMod, then the first screen of rows),
// against SetRange and a scan of the same rows on a plain cursor. Each switch is also held against
// 100 ms. Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>, each the median of several runs.
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "data/QETbl.h"
#include "db/Table.h"
#include "guide/GuideGrids.h"
#include "guide/QE50Gid.h"
#include "guide/QE50Gid2.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kCustomers = 20000;
constexpr int kClasses = 90;
constexpr int kItems = 50000;
constexpr int kScreenRows = 40;

void fillMasters(TFrmDbm& dbm) {
    {
        db::Transaction tx(dbm.DbTbl);
        db::Table& tis = dbm.TblTis;
        tis.Open();
        for (int i = 1; i <= kCustomers; ++i) {
            tis.Append();
            tis.FieldByName(u"fTeiCD"_s).SetAsInteger(i);
            tis.FieldByName(u"fTei1"_s)
                .SetAsString(u"株式会社　見本建設%1"_s.arg(i * 7919 % kCustomers));
            tis.FieldByName(u"fTei2"_s).SetAsString(u"工事部 第%1課"_s.arg(i % 9));
            tis.FieldByName(u"fTel1"_s).SetAsString(u"03-%1"_s.arg(i, 4, 10, QChar(u'0')));
            tis.FieldByName(u"fCD2"_s).SetAsInteger(i % 20);
            tis.Post();
        }
        db::Table& tan = dbm.TblTan;
        tan.EmptyTable();  // a new data folder starts with the common units
        tan.Open();
        for (int i = 1; i <= 40; ++i) {
            tan.Append();
            tan.FieldByName(u"fCode"_s).SetAsInteger(i);
            tan.FieldByName(u"fMei"_s).SetAsString(u"単%1"_s.arg(i));
            tan.Post();
        }
        tx.Commit();
    }
    db::Transaction tx(dbm.DbHin);
    db::Table& hme = dbm.TblHme;
    hme.Open();
    for (int c = 1; c <= kClasses; ++c) {
        hme.Append();
        hme.FieldByName(u"fCD"_s).SetAsInteger(c);
        hme.FieldByName(u"fHinsyu"_s).SetAsInteger(c % 30 + 1);
        hme.FieldByName(u"fMei"_s).SetAsString(u"分類%1"_s.arg(c));
        hme.Post();
    }
    db::Table& hin = dbm.TblHin;
    hin.Open();
    const int perClass = kItems / kClasses + 1;
    int n = 0;
    for (int c = 1; c <= kClasses && n < kItems; ++c)
        for (int i = 1; i <= perClass && i <= 999 && n < kItems; ++i, ++n) {
            hin.Append();
            hin.FieldByName(u"fCD"_s).SetAsInteger(c * 1000 + i);
            hin.FieldByName(u"fHinban"_s).SetAsString(u"PN-%1-%2"_s.arg(c).arg(i));
            hin.FieldByName(u"fMei"_s).SetAsString(u"見本品名%1"_s.arg(n));
            hin.FieldByName(u"fTani"_s).SetAsString(u"個"_s);
            hin.FieldByName(u"fTanka"_s).SetAsFloat(100 + n % 900);
            hin.FieldByName(u"fHinsyu"_s).SetAsInteger(i % 3 == 0 ? 0 : c % 30 + 1);
            hin.Post();
        }
    tx.Commit();
    dbm.TblTis.Close();
    dbm.TblHme.Close();
    dbm.TblHin.Close();
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto dbm = bench::StartDataModule(home);
    if (!dbm) return 1;
    fillMasters(*dbm);
    std::printf("# %d customers; %d items in %d classes\n", kCustomers, kItems, kClasses);

    // Code guide: from the unit list back to the customers, each time read afresh.
    {
        TFrmGid guide;
        std::vector<double> switches;
        int shown = 0;
        auto toCustomers = [&] {
            guide.TblIndex = 0;
            switches.push_back(timeMs([&] {
                guide.GuideChange();
                // What the screen shows of the list.
                QAbstractItemModel* m = guide.DBCtrGrd1->model();
                const int rows = std::min(kScreenRows, m->rowCount());
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < 3; ++c) shown += m->index(r, c).data().toString().size();
            }));
        };
        auto toUnits = [&] {
            guide.TblIndex = 4;
            switches.push_back(timeMs([&] { guide.GuideChange(); }));
        };
        std::vector<QString> plain;
        db::Table tis(dbm->DbTbl, u"M8TIS.DB"_s);
        report(
            "guide_code_customer_list", toCustomers,
            [&] {
                plain.clear();
                tis.Open();
                for (tis.First(); !tis.Eof(); tis.Next())
                    plain.push_back(tis.FieldByName(u"fTeiCD"_s).AsString() +
                                    tis.FieldByName(u"fTei1"_s).AsString() +
                                    tis.FieldByName(u"fTei2"_s).AsString());
                tis.Close();
            },
            toUnits);
        guarded("guide_code_switch_max_vs_100ms", [&] {
            if (switches.empty()) throw std::runtime_error("no switch was measured");
            printLine("guide_code_switch_max_vs_100ms",
                      *std::max_element(switches.begin(), switches.end()), 100.0);
        });
        std::printf("# %d\n", shown > 0);
    }

    // Material guide: each class opened in the panel view and its first screen read.
    {
        TFrmGid2 guide;
        std::vector<double> switches;
        int shown = 0;
        auto ours = [&] {
            for (int c = 1; c <= kClasses; ++c)
                switches.push_back(timeMs([&] {
                    guide.DisplayMod(c);
                    QAbstractItemModel* m = guide.DBCtrGrd2->model();
                    const int rows = std::min(kScreenRows, m->rowCount());
                    for (int r = 0; r < rows; ++r) shown += m->index(r, 1).data().toString().size();
                }));
        };
        db::Table hin(dbm->DbHin, u"M10HINMEI.DB"_s);
        int read = 0;
        auto baseline = [&] {
            hin.Open();
            for (int c = 1; c <= kClasses; ++c) {
                hin.SetRange({c * 1000}, {c * 1000 + 999});
                hin.FindKey({c * 1000 + 1});
                for (hin.First(); !hin.Eof(); hin.Next())
                    read += hin.FieldByName(u"fMei"_s).AsString().size();
            }
            hin.Close();
        };
        report("guide_material_displaymod_90_classes", ours, baseline,
               [&] { guide.DisplayMod(0); });
        guarded("guide_material_switch_max_vs_100ms", [&] {
            if (switches.empty()) throw std::runtime_error("no switch was measured");
            printLine("guide_material_switch_max_vs_100ms",
                      *std::max_element(switches.begin(), switches.end()), 100.0);
        });
        std::printf("# %d %d\n", shown > 0, read > 0);
    }
    return qe::bench::exitStatus();
}
