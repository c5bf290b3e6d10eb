// Arbitrary bytes as a price-book settings file: the first byte picks "hinload_KB.dat" (even)
// or "hinload_SK.dat" (odd). Nothing may crash, the options stay within their choices, no
// entry keeps a code given out by an earlier dialog, and once written and read again the
// settings stay what they are.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "store/PriceBook.h"

namespace {

using namespace Qt::Literals::StringLiterals;

struct Env {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
};

bool same(const qe::PriceBookSettings& a, const qe::PriceBookSettings& b) {
    if (a.kind != b.kind || a.hinmei != b.hinmei || a.join != b.join ||
        a.joinText != b.joinText || a.rows.size() != b.rows.size())
        return false;
    for (size_t i = 0; i < a.rows.size(); ++i)
        if (a.rows[i].start != b.rows[i].start || a.rows[i].end != b.rows[i].end ||
            a.rows[i].hmeS != b.rows[i].hmeS || a.rows[i].hmeE != b.rows[i].hmeE)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Env env;
    if (size == 0) return 0;
    const auto book = data[0] & 1 ? qe::PriceBook::Sekisan : qe::PriceBook::Kensetsu;
    const QString path = env.dir.filePath(u"hinload.dat"_s);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(reinterpret_cast<const char*>(data) + 1, qint64(size - 1));
    }
    const qe::PriceBookSettings first = qe::ReadPriceBookSettings(book, path);
    const int kinds = book == qe::PriceBook::Kensetsu ? 1 : 2;
    if (first.kind < 0 || first.kind > kinds || first.hinmei < 0 || first.hinmei > 1 ||
        first.join < 0 || first.join > 1 || first.joinText.size() > 10)
        std::abort();
    for (const auto& r : first.rows)
        if (r.last != 0) std::abort();
    qe::WritePriceBookSettings(book, path, first);
    const qe::PriceBookSettings second = qe::ReadPriceBookSettings(book, path);
    qe::WritePriceBookSettings(book, path, second);
    if (!same(qe::ReadPriceBookSettings(book, path), second)) std::abort();
    return 0;
}
