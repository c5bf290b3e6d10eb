// Arbitrary bytes as the files of the CSV line import: its settings file "meiload.dat" and a
// CSV file in any encoding. Nothing may crash; positions read are digits; every line of the
// file splits into fields, and every value the number rule keeps is a plain decimal number.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "store/QEInpMei_Import.h"

namespace {

using namespace Qt::Literals::StringLiterals;

struct Env {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    QRegularExpression number{u"^(-?[0-9]{1,9}(\\.[0-9]{0,3})?)?$"_s};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Env env;
    const QString path = env.dir.filePath(u"input.csv"_s);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const qe::InpMeiSettings s = qe::ReadMeiLoad(path);
    if (s.positions.size() != qsizetype(qe::InpMeiFields().size())) std::abort();
    for (const QString& p : s.positions)
        for (const QChar c : p)
            if (c < u'0' || c > u'9') std::abort();
    if (s.kind != 0 && s.kind != 1) std::abort();

    const qe::InpMeiPreview preview = qe::PreviewCsvFile(path);
    if (preview.lines.size() > 10 || preview.fieldCount < 1) std::abort();
    for (const QString& line : qe::ReadCsvLines(path))
        for (int kind : {0, 1})
            for (const QString& v : qe::SplitCsvRecord(line, kind))
                if (const auto n = qe::InpMeiNumber(v); n && !env.number.match(*n).hasMatch())
                    std::abort();
    return 0;
}
