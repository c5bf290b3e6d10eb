#include "platform/SafeTextFile.h"

#include <QDir>

#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"

namespace qe {

SafeTextFile::SafeTextFile(const QString& fileName) : mFile(fileName), mName(fileName) {
    if (!mFile.open(QIODevice::WriteOnly)) fail();
}

void SafeTextFile::AddLine(const QString& line) {
    QByteArray b = toCp932(line);
    b += "\r\n";
    if (mFile.write(b) != b.size()) fail();
}

void SafeTextFile::Commit() {
    if (!mFile.commit()) fail();
}

void SafeTextFile::fail() {
    const QString why = mFile.errorString();
    mFile.cancelWriting();
    throw AppError(
        u"ファイル \"%1\" を作成できません。%2"_s.arg(QDir::toNativeSeparators(mName), why));
}

bool ReplaceFileBytes(const QString& fileName, const QByteArray& bytes, QString* error) {
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error) *error = file.errorString();
    return false;
}

bool CopyFileOver(const QString& from, const QString& to, QString* error) {
    QFile in(from);
    const auto unreadable = [&] {
        if (error) *error = u"ファイル \"%1\" を開けません。%2"_s.arg(from, in.errorString());
        return false;
    };
    QString refused;
    if (!OpenToRead(in, std::numeric_limits<qint64>::max(), &refused)) {
        if (error) *error = refused;
        return false;
    }
    QSaveFile out(to);
    const auto unwritable = [&] {
        if (error) *error = u"ファイル \"%1\" を作成できません。%2"_s.arg(to, out.errorString());
        return false;
    };
    if (!out.open(QIODevice::WriteOnly)) return unwritable();
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) return unreadable();
        if (out.write(chunk) != chunk.size()) return unwritable();
    }
    return out.commit() || unwritable();
}

void SaveTextLines(const QString& fileName, const QStringList& lines) {
    SafeTextFile f(fileName);
    for (const QString& l : lines) f.AddLine(l);
    f.Commit();
}

}  // namespace qe
