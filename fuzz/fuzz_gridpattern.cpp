// Arbitrary bytes as a grid-pattern file: nothing may crash or read outside the input, every
// column read is a known kind with a positive width, and writing what was read and reading it
// again gives the same columns.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/GridLayout.h"

namespace {

using namespace Qt::Literals::StringLiterals;

struct Env {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Env env;
    const QString path = env.dir.filePath(u"M8DRV2B.DAT"_s);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    std::vector<qe::PatternColumn> columns;
    // A file too large, empty or naming no known column reads as missing (the defaults).
    if (!qe::ReadGridPattern(path, columns)) return 0;
    for (const qe::PatternColumn& c : columns)
        if (qe::GridKindIndex(c.field) < 0 || c.width <= 0) std::abort();
    qe::WriteGridPattern(path, columns);
    std::vector<qe::PatternColumn> again;
    if (!qe::ReadGridPattern(path, again) || again != columns) std::abort();
    return 0;
}
