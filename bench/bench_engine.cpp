// The calculation engine against the reads it needs: the same rows read through the table
// store with cursors already open. Prints one line per measurement:
// BENCH <name> <ours_ms> <baseline_ms> <ratio>, each the median of several runs.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "data/CalcFields.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "db/Database.h"
#include "db/Table.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/BenchWindow.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

using namespace qe::bench;

namespace {

// The estimate window as the engine sees it.
// Writes estimates: header, items under their parents, 50 lines per item with link lines to
// the children, formula rows, subtotals and tax rows.
class Generator {
  public:
    explicit Generator(TFrmDbm& dbm)
        : mKen(dbm.DbPrv, u"M10KENMEI.DB"_s),
          mMei(dbm.DbPrv, u"M9MEISAI.DB"_s),
          mKbn(dbm.DbPrv, u"M10KBN.DB"_s) {
        mKen.Open();
        mMei.Open();
        mKbn.Open();
    }
    void header(const QString& misNo) {
        mKen.Append();
        set(mKen, {{u"fMisNo"_s, misNo},
                   {u"fKinHa"_s, 1},
                   {u"fZSyori"_s, u"1"_s},
                   {u"fZRitsu"_s, 10},
                   {u"fZHasu"_s, u"1"_s},
                   {u"fNyuKu"_s, 0}});
        mKen.Post();
        item(misNo, 0, 0);
    }
    void item(const QString& misNo, int kouNo, int parent) {
        mKbn.Append();
        set(mKbn, {{u"fMisNo"_s, misNo}, {u"fKouNo"_s, kouNo}, {u"fOKouNo"_s, parent}});
        mKbn.Post();
    }
    // rows lines in item kouNo, the first ones linking to children; with linksLast the links
    // follow the rows instead, outside every subtotal and tax range.
    void lines(const QString& misNo, int kouNo, const std::vector<int>& children, int rows,
               const QString& linkQuantity = u"2"_s, bool linksLast = false) {
        size_t next = 0;
        const int last = linksLast ? rows + int(children.size()) : rows;
        for (int g = 1; g <= last; ++g) {
            mMei.Append();
            set(mMei, {{u"fMisNo"_s, misNo}, {u"fKouNo"_s, kouNo}, {u"fGyoNo"_s, g}});
            if (g > rows) {
                set(mMei, {{u"fHinCD"_s, QString::number(children[next++])},
                           {u"fGyoKu"_s, 0},
                           {u"fMSu"_s, linkQuantity},
                           {u"fGSu"_s, linkQuantity}});
            } else if (g % 25 == 0) {
                set(mMei, {{u"fHinCD"_s, u"91002"_s},
                           {u"fGyoKu"_s, 4},
                           {u"fMSu"_s, QString::number(g - 24)},
                           {u"fGSu"_s, QString::number(g - 1)}});
            } else if (g % 12 == 0) {
                set(mMei, {{u"fHinCD"_s, u"91001"_s},
                           {u"fGyoKu"_s, 5},
                           {u"fMSu"_s, QString::number(g - 11)},
                           {u"fGSu"_s, QString::number(g - 1)}});
            } else if (!linksLast && next < children.size()) {
                set(mMei, {{u"fHinCD"_s, QString::number(children[next++])},
                           {u"fGyoKu"_s, 0},
                           {u"fMSu"_s, linkQuantity},
                           {u"fGSu"_s, linkQuantity}});
            } else {
                const int kind = g % 10 == 0 ? 2 : 0;
                const QString kin = QString::number(g * 100 + kouNo) + u".5"_s;
                set(mMei, {{u"fHinCD"_s, u"1001"_s},
                           {u"fGyoKu"_s, kind},
                           {u"fMSu"_s, u"1"_s},
                           {u"fGSu"_s, u"1"_s},
                           {u"fMTan"_s, kin},
                           {u"fKin"_s, kin},
                           {u"fGen"_s, g * 80.25},
                           {u"fZai"_s, g * 50.0},
                           {u"fBuKin"_s, 0.5},
                           {u"fBuGen"_s, 0.25},
                           {u"fSouKin"_s, g * 110.0}});
            }
            mMei.Post();
        }
    }

  private:
    static void set(db::Table& t, const std::vector<std::pair<QString, QVariant>>& values) {
        for (const auto& [n, v] : values) t.FieldByName(n).SetValue(v);
    }
    db::Table mKen, mMei, mKbn;
};

struct Tree {
    std::vector<int> parent;  // by item number; [0] unused
    std::vector<std::vector<int>> children;
    int deepest = 0;
};

// 4 items at the top, five children each, breadth first: levels of 4, 20, 100, 500, 375.
Tree wideTree() {
    Tree t;
    t.parent.assign(1000, 0);
    t.children.assign(1000, {});
    int n = 0;
    std::vector<int> level;
    for (int i = 0; i < 4; ++i) level.push_back(++n), t.children[0].push_back(n);
    while (n < 999) {
        std::vector<int> nextLevel;
        for (int p : level)
            for (int c = 0; c < 5 && n < 999; ++c) {
                t.parent[size_t(++n)] = p;
                t.children[size_t(p)].push_back(n);
                nextLevel.push_back(n);
            }
        level = nextLevel;
    }
    t.deepest = n;
    return t;
}

Tree chain() {
    Tree t;
    t.parent.assign(1000, 0);
    t.children.assign(1000, {});
    for (int i = 1; i <= 999; ++i) {
        t.parent[size_t(i)] = i - 1;
        t.children[size_t(i - 1)].push_back(i);
    }
    t.deepest = 999;
    return t;
}

// Links of quantity 2 would double the amounts at every level: the chain's 999 levels, and the
// wide tree's five, whose top items then pass what a price field holds. Both link by 1. A tax
// row over a link adds a tenth of the child at every level as well: the chain's links stand
// after its tax rows.
void build(TFrmDbm& dbm, Generator& gen, const QString& misNo, const Tree& t,
           const QString& linkQuantity, bool linksLast = false) {
    db::Transaction tx(dbm.DbPrv);
    gen.header(misNo);
    for (int i = 1; i <= 999; ++i) gen.item(misNo, i, t.parent[size_t(i)]);
    for (int i = 0; i <= 999; ++i)
        gen.lines(misNo, i, t.children[size_t(i)], 50, linkQuantity, linksLast);
    tx.Commit();
}

// The reads KouKinCalc needs, through cursors already open.
struct Reader {
    db::Table ken, mei, mei2, mei4, kbn;
    double sink = 0;
    explicit Reader(TFrmDbm& dbm)
        : ken(dbm.DbPrv, u"M10KENMEI.DB"_s),
          mei(dbm.DbPrv, u"M9MEISAI.DB"_s),
          mei2(dbm.DbPrv, u"M9MEISAI.DB"_s),
          mei4(dbm.DbPrv, u"M9MEISAI.DB"_s),
          kbn(dbm.DbPrv, u"M10KBN.DB"_s) {
        for (db::Table* t : {&ken, &mei, &mei2, &mei4, &kbn}) t->Open();
        mei2.SetIndexName(u"MeiIX2"_s);
        mei4.SetIndexName(u"MeiIX4"_s);
    }
    void readRow(db::Table& t) {
        for (int i = 0; i < t.FieldCount(); ++i)
            if (t.Fields(i).DataType() != db::FieldType::Blob)
                sink += t.Fields(i).AsString().size();
    }
    void rangeRows(const QString& misNo, int kouNo) {
        mei4.SetRange({misNo, kouNo, 4}, {misNo, kouNo, 5});
        for (; !mei4.Eof(); mei4.Next()) readRow(mei4);
    }
    void kouKin(const QString& misNo, int kouNo, const Tree& t) {
        ken.FindKey({misNo});
        readRow(ken);
        mei.SetRange({misNo, kouNo}, {misNo, kouNo});
        for (; !mei.Eof(); mei.Next()) readRow(mei);
        int cur = kouNo;
        while (cur > 0) {
            if (mei2.FindKey({misNo, QString::number(cur)})) readRow(mei2);
            const int parent = t.parent[size_t(cur)];
            rangeRows(misNo, parent);
            if (kbn.FindKey({misNo, cur})) readRow(kbn);
            if (kbn.FindKey({misNo, parent})) readRow(kbn);
            cur = parent;
        }
    }
    void syoukei(const QString& misNo, int kouNo) {
        mei4.SetRange({misNo, kouNo, 4}, {misNo, kouNo, 5});
        for (; !mei4.Eof(); mei4.Next()) {
            readRow(mei4);
            const int first = mei4.FieldByName(u"fMSu"_s).AsInteger();
            const int last = mei4.FieldByName(u"fGSu"_s).AsInteger();
            mei.SetRange({misNo, kouNo, first}, {misNo, kouNo, last});
            for (; !mei.Eof(); mei.Next()) readRow(mei);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    qe::bench::runs = 7;
    QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const auto started = bench::StartDataModule(home);
    if (!started) return 1;
    TFrmDbm& dbm = *started;

    Generator gen(dbm);
    const Tree wide = wideTree();
    const Tree line = chain();
    build(dbm, gen, u"Wide"_s, wide, u"1"_s);
    build(dbm, gen, u"Chain"_s, line, u"1"_s, true);
    {
        db::Transaction tx(dbm.DbPrv);
        gen.header(u"Big"_s);
        gen.item(u"Big"_s, 1, 0);
        gen.lines(u"Big"_s, 1, {}, 999);
        tx.Commit();
    }

    Reader reader(dbm);
    {
        BenchWindow window(dbm, u"Wide"_s);
        // The engine's work and the window's re-read of its header, as the editor does both.
        const auto koukin = [&](const QString& misNo, int kouNo) {
            if (dbm.KouKinCalc(misNo, kouNo, &window.TblKen())) window.RefreshHeader();
        };
        report(
            "KouKinCalc_depth5", [&] { koukin(u"Wide"_s, wide.deepest); },
            [&] { reader.kouKin(u"Wide"_s, wide.deepest, wide); });
        report(
            "KouKinCalc_every_item_wide",
            [&] {
                for (int k = 999; k >= 0; --k) koukin(u"Wide"_s, k);
            },
            [&] {
                for (int k = 999; k >= 0; --k) reader.kouKin(u"Wide"_s, k, wide);
            });
    }
    {
        BenchWindow window(dbm, u"Chain"_s);
        const auto koukin = [&](const QString& misNo, int kouNo) {
            if (dbm.KouKinCalc(misNo, kouNo, &window.TblKen())) window.RefreshHeader();
        };
        report(
            "KouKinCalc_chain_depth999", [&] { koukin(u"Chain"_s, 999); },
            [&] { reader.kouKin(u"Chain"_s, 999, line); });
    }
    {
        BenchWindow window(dbm, u"Big"_s);
        report(
            "SyoukeiPageCalc_999_lines",
            [&] { dbm.SyoukeiPageCalc(u"Big"_s, 1, 0, true, &window.TblKen()); },
            [&] { reader.syoukei(u"Big"_s, 1); });
    }
    return reader.sink < 0 ? 1 : qe::bench::exitStatus();
}
