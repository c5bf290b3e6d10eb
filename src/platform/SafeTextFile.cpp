/*
 * Writes text lines, a byte array or a copy of another file through a ReplacingFile, whose commit
 * puts the new content in the target's place. SafeTextFile and SaveTextLines report failure by
 * throwing; ReplaceFileBytes and CopyFileOver return false and fill the optional error text.
 */
#include "platform/SafeTextFile.h"

#include <QDir>

#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"

namespace qe {

SafeTextFile::SafeTextFile(const QString& fileName) : mFile(fileName) {
    if (!mFile.isOpen()) throw FileWriteError(fileName, mFile.why());
}

void SafeTextFile::AddLine(const QString& line) {
    QByteArray b = toCp932(line);
    b += "\r\n";
    if (!mFile.write(b)) throw FileWriteError(mFile.fileName(), mFile.why());
}

void SafeTextFile::Commit() {
    mFile.commitOrThrow();
}

bool ReplaceFileBytes(const QString& fileName, const QByteArray& bytes, QString* error) {
    ReplacingFile file(fileName);
    // The commit is reached only when the write succeeded, so partial content never replaces the
    // target.
    if (file.write(bytes) && file.commit()) return true;
    if (error) *error = file.why();
    return false;
}

bool CopyFileOver(const QString& from, const QString& to, QString* error) {
    CheckedFile in(from);
    QString refused;
    // The source is opened before the output is created, so a refused source leaves the target's
    // side alone. There is no size limit here because the copy holds at most 1 MiB at a time.
    if (!OpenToRead(in, std::numeric_limits<qint64>::max(), &refused)) {
        if (error) *error = refused;
        return false;
    }
    ReplacingFile out(to);
    const auto unwritable = [&] {
        if (error) *error = out.message();
        return false;
    };
    if (!out.isOpen()) return unwritable();
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk can mean the end or a failure; only error() tells them apart, and a
        // failure must not lead to committing a shortened copy.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            if (error) *error = u"ファイル \"%1\" を開けません。%2"_s.arg(from, in.errorString());
            return false;
        }
        if (!out.write(chunk)) return unwritable();
    }
    // unwritable() always returns false: it is called for filling *error when the commit fails.
    return out.commit() || unwritable();
}

void SaveTextLines(const QString& fileName, const QStringList& lines) {
    SafeTextFile f(fileName);
    for (const QString& l : lines) f.AddLine(l);
    f.Commit();
}

}  // namespace qe
