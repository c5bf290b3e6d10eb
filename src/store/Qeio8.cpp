// What the writer, the reader and the snapshots share: the output file and the file names.
#include "store/Qeio8.h"

#include <QDir>
#include <QFileInfo>

#include "data/QETbl.h"
#include "platform/Msg.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace store {

RecordFile::RecordFile(const QString& fileName) : mFile(fileName) {
    // A read-only file is not replaced, as the system's file creation refused it; the check is
    // on the permission bits so that it holds for every user.
    const QFileInfo target(fileName);
    if (target.exists() && !(target.permissions() & QFileDevice::WriteOwner))
        throw AppError(u"Cannot create file \"%1\". Access denied"_s.arg(fileName));
    if (!mFile.open(QIODevice::WriteOnly))
        throw AppError(u"Cannot create file \"%1\". %2"_s.arg(fileName, mFile.errorString()));
    mBuf.reserve(kFlushAt + 64 * kEstimateRecordSize);
}

void RecordFile::flush() {
    if (mBuf.isEmpty()) return;
    if (mFile.write(mBuf) != mBuf.size())
        throw AppError(
            u"Cannot write file \"%1\". %2"_s.arg(mFile.fileName(), mFile.errorString()));
    mBuf.resize(0);
}

void RecordFile::commit() {
    flush();
    if (!mFile.commit())
        throw AppError(
            u"Cannot write file \"%1\". %2"_s.arg(mFile.fileName(), mFile.errorString()));
}

std::unique_ptr<db::Table> OwnCursor(db::Table& source) {
    auto table = std::make_unique<db::Table>(source.GetDatabase(), source.TableName());
    table->Open();
    return table;
}

}  // namespace store

QString UndoSnapshotFile(int n) {
    // A folder of their own: the item-master screen keeps files of the same names.
    return PrivateWorkFolder() + u"/undo/temp00"_s + QString::number(n) + u".dat"_s;
}

QString BackupCopyFile(const QString& backUpFName) {
    return gBackupDir + u"~="_s + backUpFName + u".tq9"_s;
}

}  // namespace qe
