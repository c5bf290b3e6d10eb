// Arbitrary bytes as an estimate file of every version through the browser's row reader, and
// as its settings file: nothing may crash, hang or read outside the input, and every file
// becomes exactly one row.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "store/DirSel4List.h"
#include "store/DirSel4Settings.h"

namespace {

using namespace Qt::Literals::StringLiterals;

struct Env {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    QTemporaryDir home;
    QCoreApplication app{argc, argv};
};

void put(const QString& path, const uint8_t* data, size_t size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Env env;
    qe::EstimateList list;
    list.BeginScan({});
    for (const char16_t* ext : {u".tq9", u".tq7", u".tq6", u".tq5", u".tq4", u".tq3"}) {
        const QString path = env.home.filePath(u"f"_s + QString::fromUtf16(ext));
        put(path, data, size);
        if (!list.AddFileRow(path)) std::abort();
    }
    list.SortList(qe::hcTotal);
    list.SortList(qe::hcTeiDate);
    list.EndScan();

    qe::HyoSettingsFiles files(env.home.path());
    put(files.settingsPath(), data, size);
    qe::HyoViewState view;
    files.Load(list, view);
    if (list.GridColCount() < 2 || list.GridColCount() > 26) std::abort();
    return 0;
}
