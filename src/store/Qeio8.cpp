// What the writer, the reader and the snapshots share: the output file and the file names.
#include "store/Qeio8.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <functional>

#include "data/QETbl.h"
#include "platform/Msg.h"
#include "store/Qeio8_Fields.h"
#include "store/StoreSteps.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace store {

namespace {

QByteArray nativePath(const QString& fileName) {
    return QFile::encodeName(fileName);
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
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

RecordFile::RecordFile(const QString& fileName) : mTarget(fileName), mWork(fileName + u".tmp"_s) {
    // A read-only file is not replaced, as the system's file creation refused it; the check is
    // on the permission bits so that it holds for every user.
    const QFileInfo target(fileName);
    if (target.exists() && !(target.permissions() & QFileDevice::WriteOwner))
        throw AppError(u"ファイル \"%1\" を作成できません。アクセスが拒否されました。"_s.arg(fileName));
    const QByteArray work = nativePath(mWork);
    for (int attempt = 0; mFd < 0; ++attempt) {
        mFd = ::open(work.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (mFd < 0) fail(u"ファイル \"%1\" を作成できません。%2"_s);
        if (const auto& opened = storeSteps().workFileOpened) opened();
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
    // What a killed save left behind is written over; the saved file keeps its permissions.
    struct stat st {};
    if (::ftruncate(mFd, 0) != 0 || (::stat(nativePath(mTarget).constData(), &st) == 0 &&
                                     ::fchmod(mFd, st.st_mode & 07777) != 0))
        fail(u"ファイル \"%1\" を作成できません。%2"_s);
    mBuf.reserve(kFlushAt + 64 * kEstimateRecordSize);
}

RecordFile::~RecordFile() {
    if (mFd < 0) return;
    if (!mCommitted) ::unlink(nativePath(mWork).constData());
    ::close(mFd);
}

void RecordFile::fail(const QString& what) const {
    throw AppError(what.arg(mTarget, systemError()));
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
    if (::rename(nativePath(mWork).constData(), nativePath(mTarget).constData()) != 0)
        fail(u"ファイル \"%1\" に書き込めません。%2"_s);
    mCommitted = true;
    removeStaleWorkFiles(mTarget);
    // The rename itself must reach the disk before the save is reported done.
    const int dir = ::open(nativePath(QFileInfo(mTarget).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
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
