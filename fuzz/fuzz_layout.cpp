// Arbitrary bytes through the layout walker in both record formats and through the loader of
// each: nothing may crash, hang, read outside the input or allocate more than the input holds.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "print/ReportFile.h"
#include "print/ReportLayout.h"

namespace {

using namespace Qt::Literals::StringLiterals;

struct Env {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    QTemporaryDir dir;
    std::unique_ptr<QCoreApplication> app;
    Env() { app = std::make_unique<QCoreApplication>(argc, argv); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qe;
    static Env env;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (ReportFormat format : {ReportFormat::Pro, ReportFormat::Tqp}) {
        ReportFileWalker walker(bytes, format);
        ReportRecord rec;
        int last = -1;
        try {
            while (walker.next(rec)) {
                if (rec.index <= last) std::abort();  // the walk must move forward
                last = rec.index;
                if (const auto* p = std::get_if<RfPicture>(&rec.body))
                    if (p->bytes.size() > bytes.size()) std::abort();
            }
        } catch (const ReportFileError&) {
        }
    }
    // The loaders, with pictures named by the file looked for in an empty folder.
    for (const char* name : {"in.rp8", "in.tqp"}) {
        const QString file = env.dir.filePath(QString::fromLatin1(name));
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly)) std::abort();
            f.write(bytes.data(), bytes.size());
        }
        ReportLayout layout;
        try {
            LoadReportFile(layout, file, 0);
        } catch (const AppError&) {
        }
    }
    return 0;
}
