// The fuzz harness of the estimate file on its whole open path (the record walk and decoders,
// the reader into the work tables, the upgrades, the recalculation on opening, the tree) for a
// 200-line estimate, in CPU time per run, beside the goal of 350 runs a second on one core.
// Prints BENCH <name> <ours_ms> <goal_ms> <ratio>; the ratio is to stay at most 1.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "data/QETbl.h"
#include "db/Table.h"
#include "store/Qeio8.h"
#include "support/BenchReport.h"
#include "support/PostEstimate.h"

// The harness itself, as libFuzzer runs it.
#include "../fuzz/fuzz_tq9.cpp"

namespace {

using namespace Qt::Literals::StringLiterals;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void run(const QByteArray& bytes) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                           size_t(bytes.size()));
}

// A 200-line estimate written by the program's own writer, with the harness's data module.
QByteArray twoHundredLines() {
    const QString key = u"BENCH"_s;
    qe::GeneratePostEstimate(*qe::FrmDbm, key, 150, 50, {true, false});
    qe::db::Table ken(qe::FrmDbm->DbPrv, u"M10KENMEI.DB"_s), mei(qe::FrmDbm->DbPrv, u"M9MEISAI.DB"_s),
        kbn(qe::FrmDbm->DbPrv, u"M10KBN.DB"_s);
    for (qe::db::Table* t : {&ken, &mei, &kbn}) t->Open();
    if (!ken.FindKey({key})) throw qe::AppError(u"no header"_s);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bench.tq9"_s);
    qe::WriteEstimateFileV9(path, qe::kWriteDetached, ken, mei, kbn);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw qe::AppError(u"cannot read "_s + path);
    return f.readAll();
}

}  // namespace

int main() {
    using namespace qe::bench;
    run({});  // starts the harness's program folder and data module
    guarded("fuzz_open_path_run_vs_350_per_s", [] {
        const QByteArray input = twoHundredLines();
        for (int i = 0; i < 3; ++i) run(input);  // warm
        std::vector<double> perRun;
        constexpr int kBatch = 50;
        for (int r = 0; r < runs; ++r) {
            const double t0 = cpuMs();
            for (int i = 0; i < kBatch; ++i) run(input);
            perRun.push_back((cpuMs() - t0) / kBatch);
        }
        printLine("fuzz_open_path_run_vs_350_per_s", median(perRun), 1000.0 / 350);
    });
    return exitStatus();
}
