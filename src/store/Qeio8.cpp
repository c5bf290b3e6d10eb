// What the writer, the reader and the snapshots share: the output file and the file names.
#include "store/Qeio8.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <functional>

#include "data/QETbl.h"
#include "platform/Choosers.h"
#include "platform/Msg.h"
#include "platform/SystemError.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace store {

namespace {

QByteArray nativePath(const QString& fileName) {
    return QFile::encodeName(fileName);
}

// The work file is the one at its name only while no save renamed it over its target; a save
// that locked a file renamed away in the meantime would otherwise write into the estimate.
bool stillAt(int fd, const QByteArray& path) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Work files of saves that were killed (no program holds their lock) beside fileName, of files
// of the same kind, are removed; a work file being written is locked by its save.
void removeStaleWorkFiles(const QString& fileName) {
    const QFileInfo target(fileName);
    const QString suffix = target.suffix();
    if (suffix.isEmpty()) return;
    const QDir folder = target.absoluteDir();
    for (const QString& name :
         folder.entryList({u"*."_s + suffix + u".tmp"_s}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray path = nativePath(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            stillAt(fd, path))
            ::unlink(path.constData());
        ::close(fd);
    }
}

}  // namespace

RecordFile::RecordFile(const QString& fileName) : mName(fileName) {
    QString why;
    const std::optional<SaveTarget> target = ResolveSaveTarget(fileName, &why);
    if (!target) throw AppError(UnwritableFileMessage(fileName, why));
    mTarget = *target;
    mWork = mTarget.path + u".tmp"_s;
    const QByteArray work = nativePath(mWork);
    for (int attempt = 0; mFd < 0; ++attempt) {
        mFd = ::open(work.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (mFd < 0) fail(u"ファイル \"%1\" を作成できません。%2"_s);
        if (const auto& opened = choosers().workFileOpened) opened();
        if (::flock(mFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(mFd);
            mFd = -1;
            throw AppError(
                u"ファイル \"%1\" を作成できません。他のプログラムが保存中です。"_s.arg(
                    fileName));
        }
        if (stillAt(mFd, work)) break;
        ::close(mFd);
        mFd = -1;
        if (attempt == 8)
            throw AppError(
                u"ファイル \"%1\" を作成できません。他のプログラムが保存中です。"_s.arg(
                    fileName));
    }
    // What a killed save left behind is written over. The work file may be one a killed save
    // left with other permissions: it gets the replaced file's, or a new file's of the user.
    if (::ftruncate(mFd, 0) != 0 ||
        ::fchmod(mFd, mode_t(mTarget.exists ? 0600 : NewFileMode())) != 0)
        fail(u"ファイル \"%1\" を作成できません。%2"_s);
    mBuf.reserve(kFlushAt + 64 * kEstimateRecordSize);
}

RecordFile::~RecordFile() {
    if (mFd < 0) return;
    if (!mCommitted) ::unlink(nativePath(mWork).constData());
    ::close(mFd);
}

void RecordFile::fail(const QString& what) const {
    throw AppError(what.arg(mName, SystemErrorText(errno)));
}

void RecordFile::flush() {
    const char* at = mBuf.constData();
    qsizetype left = mBuf.size();
    while (left > 0) {
        const ssize_t n = ::write(mFd, at, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(u"ファイル \"%1\" に書き込めません。%2"_s);
        at += n;
        left -= n;
    }
    mBuf.resize(0);
}

void RecordFile::commit() {
    flush();
    if (::fsync(mFd) != 0) fail(u"ファイル \"%1\" に書き込めません。%2"_s);
    if (QString why; !MoveOverTarget(mWork, mTarget, &why))
        throw AppError(u"ファイル \"%1\" に書き込めません。%2"_s.arg(mName, why));
    mCommitted = true;
    removeStaleWorkFiles(mTarget.path);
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
