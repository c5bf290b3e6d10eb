// Arbitrary bytes as an estimate file whose report files are extracted: the first byte picks
// the format, the rest is the file. Nothing may crash or read outside the input, every file
// the extraction creates is a direct child of its folder (no folder made, nothing written
// beside or above it), and no written file is longer than the input.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/ExpRep.h"
#include "platform/Msg.h"

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kExtensions[] = {u".tq9"_s, u".tq8"_s, u".tq7"_s, u".TQ6"_s,
                               u".tq5"_s, u".tq4"_s, u".vr3"_s, u".Vr2"_s};

struct Folders {
    QTemporaryDir root;
    QString in = root.filePath(u"in"_s);
    QString out = root.filePath(u"in/out"_s);  // the source's own folder holds the output
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folders folders;
    if (size == 0) return 0;
    QDir(folders.in).removeRecursively();
    if (!QDir().mkpath(folders.out)) std::abort();
    const QString file = folders.in + u"/input"_s + kExtensions[data[0] % 8];
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    try {
        const auto files = qe::formats::ReadReportFiles(file);
        qe::formats::ExtractReportFiles(
            files, folders.out, [](const QString&) { return true; },
            [](const QString&) { return true; });
    } catch (const qe::AppError&) {
        // A file of no whole number of records, or an output that cannot be written.
    }
    // Only the input and direct children of the output folder, each a plain file.
    const QString rootPath = QFileInfo(folders.root.path()).canonicalFilePath();
    QDirIterator all(folders.root.path(),
                     QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QFileInfo entry(all.next());
        const QString path = entry.absoluteFilePath();
        if (path == QFileInfo(folders.in).absoluteFilePath() ||
            path == QFileInfo(folders.out).absoluteFilePath() ||
            path == QFileInfo(file).absoluteFilePath())
            continue;
        if (entry.absolutePath() != QFileInfo(folders.out).absoluteFilePath()) std::abort();
        if (!entry.isFile() || entry.isSymLink()) std::abort();
        if (entry.size() > qint64(size)) std::abort();
    }
    if (QFileInfo(folders.root.path()).canonicalFilePath() != rootPath) std::abort();
    // Nothing beside the working folder either.
    const QStringList siblings =
        QDir(folders.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (siblings != QStringList{u"in"_s}) std::abort();
    return 0;
}
