// Arbitrary bytes as a workbook the user chose to import, of either kind (the first bytes pick
// the reader): nothing may crash, hang or allocate past the reader's limits; a refusal is the
// one message with the file's name; every cell read lies within the format's limits.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "excel/XlsBiffReader.h"
#include "excel/XlsRead.h"
#include "platform/Msg.h"

namespace {

using namespace Qt::Literals::StringLiterals;

struct Env {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    QString file = dir.filePath(u"input"_s);
    Env() { qe::xls::SetBiffReaderProgram(QStringLiteral(QE_XLS_READER)); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Env env;
    {
        QFile f(env.file);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        qe::xls::ForEachSheet(env.file, [](qe::xls::ReadSheet& s) {
            int last = -1;
            for (const qe::xls::ReadSheet::Row& r : s.rows) {
                if (r.index <= last || r.index >= 1048576) std::abort();
                last = r.index;
                int lastCol = -1;
                for (const auto& [col, cell] : r.cells) {
                    if (col <= lastCol || col >= 16384 || cell.isBlank()) std::abort();
                    lastCol = col;
                    (void)cell.asText();
                    if (&s.at(r.index, col) != &cell) std::abort();
                }
            }
        });
    } catch (const qe::AppError& e) {
        if (e.message() != qe::xls::UnreadableWorkbookMessage(env.file)) std::abort();
    }
    return 0;
}
