// Arbitrary bytes as an export settings file ("ExpMei50.dat" and its siblings): nothing may
// crash, every key read is one the list offers and none twice, the kind is one of the four,
// and once written and read again the settings stay what they are.
#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "store/QEExp_Lists.h"

namespace {

using namespace Qt::Literals::StringLiterals;

struct Env {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    QStringList headerKeys, lineKeys;
    qe::ExportSettings defaults;
    Env() {
        for (const qe::ExpRow& r : qe::ExpHeaderItems()) headerKeys << r.key;
        for (const qe::ExpRow& r : qe::ExpLineColumns()) lineKeys << r.key;
        defaults.header = qe::ExpHeaderItems();
    }
};

void checkKeys(const qe::ExpRows& rows, const QStringList& allowed) {
    QSet<QString> seen;
    for (const qe::ExpRow& r : rows)
        if (!allowed.contains(r.key) || seen.contains(r.key))
            std::abort();
        else
            seen.insert(r.key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Env env;
    const QString path = env.dir.filePath(u"ExpMei50.dat"_s);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    auto read = [&] {
        return qe::ReadExportSettings(path, env.defaults, env.headerKeys, env.lineKeys);
    };
    const qe::ExportSettings first = read();
    if (first.kind < 0 || first.kind >= qe::kExpKindCount) std::abort();
    checkKeys(first.header, env.headerKeys);
    checkKeys(first.lines, env.lineKeys);
    // Texts that CP932 cannot hold change once on the first write; after that nothing moves.
    qe::WriteExportSettings(path, first);
    const qe::ExportSettings second = read();
    qe::WriteExportSettings(path, second);
    if (read() != second) std::abort();
    return 0;
}
