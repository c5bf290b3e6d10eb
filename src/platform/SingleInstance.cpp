#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "platform/FileReplace.h"
#include "platform/ProgramFolder.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// 0, or why the lock was not taken (EWOULDBLOCK: another open file holds it).
int lockNow(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

// A file system that cannot lock at all (some network mounts): the file is taken as it was
// before there were locks, rather than no copy ever starting there.
bool cannotLock(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// A new lock file, locked before it gets its name, so that nobody finds it unlocked while its
// maker lives (the tools' clean-up takes an unlocked one for a killed run's). -1 with errno;
// EEXIST when another copy named its file first.
int createLocked(const QByteArray& path, const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (lockNow(fd) == 0 && ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(),
                                         AT_SYMLINK_FOLLOW) == 0)
            return fd;
        const int error = errno;
        ::close(fd);
        if (error == EEXIST) {
            errno = error;
            return -1;
        }
    }
    // Without unnamed files: made, then locked by the caller at once.
    return ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// The holder's process number, for whoever looks at the file; nothing reads it back.
void writeHolder(int fd) {
    const QByteArray line = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, line.constData(), size_t(line.size()), 0);
}

}  // namespace

SingleInstance::SingleInstance() : SingleInstance(programFolder()) {}

SingleInstance::SingleInstance(const QString& folder)
    : mFileName(QDir(folder).filePath(u"qevo9.0.lock"_s)) {}

SingleInstance::~SingleInstance() {
    release();
}

bool SingleInstance::tryAcquire() {
    if (mFd >= 0) return true;
    mError = 0;
    const QByteArray path = QFile::encodeName(mFileName);
    const QByteArray folder = QFile::encodeName(QFileInfo(mFileName).absolutePath());
    // A few rounds: a holder may let go and remove its file between the open and the lock.
    for (int round = 0; round < 16; ++round) {
        int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        // A file left without write permission still locks.
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = createLocked(path, folder);
            if (fd < 0 && errno == EEXIST) continue;
        }
        if (fd < 0) {
            if (errno == EINTR) continue;
            mError = errno;
            return false;
        }
        const int error = lockNow(fd);
        if (error != 0 && !cannotLock(error)) {
            ::close(fd);
            if (error != EWOULDBLOCK) mError = error;
            return false;
        }
        if (!HeldFileIsAt(fd, path)) {
            ::close(fd);
            continue;
        }
        writeHolder(fd);
        mFd = fd;
        return true;
    }
    return false;
}

std::optional<QString> SingleInstance::Refusal() const {
    if (mError == 0) return std::nullopt;
    const QString folder = QDir::toNativeSeparators(QFileInfo(mFileName).absolutePath());
    if (!QFileInfo(folder).isDir())
        return u"プログラムフォルダ \"%1\" を作成できません。"_s.arg(folder);
    return u"プログラムフォルダ \"%1\" に書き込めません。"_s.arg(folder);
}

void SingleInstance::release() {
    if (mFd < 0) return;
    const QByteArray path = QFile::encodeName(mFileName);
    if (HeldFileIsAt(mFd, path)) ::unlink(path.constData());
    ::close(mFd);
    mFd = -1;
}

}  // namespace qe
