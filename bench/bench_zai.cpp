// The material summary of a generated 10,000-line estimate whose items hang four link levels
// deep, beside one walk over the same lines reading the same fields. Prints
// BENCH <name> <ours_ms> <baseline_ms> <ratio>, each the median of several runs.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "data/CalcFields.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "data/ZaiSummary.h"
#include "db/Database.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kLines = 10000;
const QString kMis = u"FrmMis"_s;

// Items 1..4 under the root, four under each of those and so on: 340 items on four levels.
void generate(TFrmDbm& dbm, std::vector<int>& leaves) {
    db::Transaction tx(dbm.DbPrv);
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s), kbn(dbm.DbPrv, u"M10KBN.DB"_s),
        mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
    ken.Open();
    kbn.Open();
    mei.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(kMis);
    ken.FieldByName(u"fKMei"_s).SetAsString(u"ベンチ"_s);
    ken.FieldByName(u"fKinHa"_s).SetAsInteger(1);
    ken.Post();
    // Last row number used in each item, indexed by item number. The size must stay above the
    // highest item number, now 340.
    std::vector<int> gyo(1000, 0);
    auto item = [&](int no, int parent) {
        kbn.Append();
        kbn.FieldByName(u"fMisNo"_s).SetAsString(kMis);
        kbn.FieldByName(u"fKouNo"_s).SetAsInteger(no);
        kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
        kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(parent);
        kbn.Post();
    };
    auto line = [&](int kou, const QString& code, int kind, const QString& q, const QString& p) {
        mei.Append();
        mei.FieldByName(u"fMisNo"_s).SetAsString(kMis);
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(kou);
        // Counts up from 1 within the item. Link lines are added first, so the material lines come
        // after them.
        mei.FieldByName(u"fGyoNo"_s).SetAsInteger(++gyo[size_t(kou)]);
        mei.FieldByName(u"fHinCD"_s).SetAsString(code);
        mei.FieldByName(u"fGyoKu"_s).SetAsInteger(0);
        mei.FieldByName(u"fHinsyu"_s).SetAsInteger(kind);
        mei.FieldByName(u"fMei"_s).SetAsString(u"材料"_s + code);
        mei.FieldByName(u"fMSu"_s).SetAsString(q);
        mei.FieldByName(u"fGSu"_s).SetAsString(q);
        mei.FieldByName(u"fTani"_s).SetAsString(u"m"_s);
        mei.FieldByName(u"fMTan"_s).SetAsString(p);
        mei.FieldByName(u"fMGen"_s).SetAsString(p);
        // Quantity and price must be whole numbers in text form, since toInt gives 0 for anything
        // else. The largest amount here is 5 * 200 = 1000.
        mei.FieldByName(u"fKin"_s).SetAsString(QString::number(q.toInt() * p.toInt()));
        mei.FieldByName(u"fGen"_s).SetAsFloat(q.toInt() * p.toInt());
        mei.FieldByName(u"fKake"_s).SetAsFloat(0.25);
        mei.Post();
    };
    // The root is entered as its own parent.
    item(0, 0);
    std::vector<int> level{0};
    int next = 1;
    // Builds the tree breadth first, so numbers rise level by level: 1 to 4, 5 to 20, 21 to 84, 85
    // to 340.
    for (int depth = 0; depth < 4; ++depth) {
        std::vector<int> below;
        for (int parent : level)
            for (int k = 0; k < 4; ++k) {
                const int no = next++;
                item(no, parent);
                // Links the child into its parent: the line's code is the child's item number.
                // Each link has quantity 2, so along a path down to the lowest level the
                // quantities multiply to 16.
                line(parent, QString::number(no), 0, u"2"_s, u"0"_s);
                below.push_back(no);
            }
        level = below;
    }
    leaves = level;
    static const int kinds[] = {101, 102, 201, 305, 410, 9901, 9902};
    for (int i = 0; i < kLines; ++i) {
        // next is 341 by now, so the lines go round items 1 to 340 and the root keeps only its
        // links. Items 1 to 140 get 30 lines, the others 29.
        const int kou = 1 + i % (next - 1);
        const int kind = kinds[i % 7];
        // 37 and 500 share no factor, so all 500 codes from 1000 to 1499 turn up before one
        // repeats, 20 times each in total. Kind and price run on cycles of 7 and 3, so the same
        // code comes back with different ones. The codes stay clear of the item numbers.
        line(kou, QString::number(1000 + (i * 37) % 500), kind, QString::number(1 + i % 5),
             QString::number(100 + (i % 3) * 50));
    }
    tx.Commit();
}

// A write to a volatile has to be carried out, which stops the compiler from dropping the sum and
// the reads behind it.
volatile double sink = 0;

// The plainest route: every line of the estimate in the summary's order, the same fields read.
void walkLines(TFrmDbm& dbm) {
    db::Table& t = dbm.TblMei;
    const db::TableScope mei(t, u"MeiIX5"_s);
    // Only the estimate number is given, so the range takes in every item: 10,000 material lines
    // and 340 links.
    t.SetRange({kMis}, {kMis});
    double s = 0;
    for (; !t.Eof(); t.Next()) {
        for (const char16_t* f : {u"fKouNo", u"fGyoKu", u"fHinsyu", u"fHatCD"})
            s += t.FieldByName(QString::fromUtf16(f)).AsInteger();
        // Adding the length makes each string be fetched; the sum itself has no meaning.
        for (const char16_t* f : {u"fHinCD", u"fMei", u"fTani", u"fHinban", u"fExpCD1", u"fExpCD2"})
            s += t.FieldByName(QString::fromUtf16(f)).AsString().size();
        for (const char16_t* f : {u"fMSu", u"fGSu", u"fMTan", u"fMGen", u"fKin", u"fGen",
                                  u"fTeiKin", u"fMasTan", u"fMasGen", u"fKake", u"fTeiTan"})
            s += GetFieldFloat(t.FieldByName(QString::fromUtf16(f)));
    }
    sink = s;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    std::vector<int> leaves;
    generate(*dbm, leaves);

    ZaiRequest r;
    r.misNo = kMis;
    // Matches the fKinHa value that generate() puts in the header.
    r.kinHa = 1;
    r.gSyori = 1;
    // Gives FrmMisz, a key distinct from the estimate's own. bench_zaitan.cpp reads M10PrtMei
    // under a key of the same form.
    r.printKey = kMis + u'z';
    // Lives outside the callback so that the last run's result can be printed after the report.
    ZaiSummaryResult last;
    report(
        "zai_summary_10000_lines_4_levels", [&] { last = BuildZaiSummary(*dbm, r); },
        [&] { walkLines(*dbm); });
    // Goes to stderr to keep it apart from standard output. The row and line counts let a reader
    // see that the summary did cover the estimate.
    std::fprintf(stderr, "rows %zu lines %d total %s\n", last.rows.size(), last.lines,
                 qPrintable(last.totalKin.toString()));
    return qe::bench::exitStatus();
}
