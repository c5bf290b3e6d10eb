// A report form loading a layout of 60,000 labels (read, built, put in drawing order), against
// the plainest index work of the same size: 60,000 names inserted into a hash map and each of
// them looked up three times (the name and its "B" and "C" companions), as ordering them needs.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>; the ratio is to stay at most 3.
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>

#include "print/QEQr0.h"
#include "support/BenchData.h"
#include "support/BenchReport.h"
#include "support/LayoutFixture.h"

using namespace qe;
using namespace qe::test;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kLabels = 60000;

QByteArray manyLabels() {
    LayoutFile f(kProRecordSize);
    f.add(0).u16(1, 800).u8(3, '1').u16(18, 300).u16(26, 60).u16(35, 20).u16(37, 30);
    for (int i = 0; i < kLabels; ++i)
        f.add(6)
            .u8(1, 1 + i % 2)
            .u8(2, 1)
            .u16(3, 10 + i % 500)
            .u16(5, 10 + i % 300)
            .u16(7, 60)
            .u16(9, 12)
            .text(11, 128, u"見出し"_s)
            .text(140, 32, u"ＭＳ 明朝"_s)
            .i32(172, 10)
            .u16(177, (kLabels - i) % 997);  // drawing orders out of file order
    return f.bytes();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    runs = 3;
    QTemporaryDir dir;
    auto dbm = StartDataModule(dir);
    if (!dbm) return 1;
    const QString file = dir.filePath(u"labels.rp8"_s);
    {
        QFile out(file);
        const QByteArray bytes = manyLabels();
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return 1;
    }
    QStringList names;
    for (int i = 0; i < kLabels; ++i) names << u"LPr%1"_s.arg(i);
    size_t checkOurs = 0, checkPlain = 0;
    report(
        "layout_complete_60000_labels",
        [&] {
            TFrmQr0 form(*dbm);
            form.FileLoadPro(file, 96);
            checkOurs += form.Children(QrParent::Band1).size() + form.Children(QrParent::Band2).size();
        },
        [&] {
            QHash<QString, int> index;
            index.reserve(kLabels);
            for (int i = 0; i < kLabels; ++i) index.insert(names[i].toUpper(), i);
            for (const QString& n : names)
                for (const QString& look : {n, n + u'B', n + u'C'})
                    checkPlain += index.contains(look.toUpper());
        });
    std::fprintf(stderr, "(%zu %zu)\n", checkOurs, checkPlain);
    return qe::bench::exitStatus();
}
