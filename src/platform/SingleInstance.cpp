#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// The process the system's lock list names as the holder of the file st describes; 0 when none.
qint64 listedHolder(const struct stat& st) {
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly)) return 0;
    return FlockHolderIn(locks.readAll(), st.st_dev, st.st_ino);
}

QString userName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

}  // namespace

qint64 FlockHolderIn(QByteArrayView procLocks, quint64 dev, quint64 ino) {
    // "3: FLOCK  ADVISORY  WRITE 14693 fe:00:10953260 0 EOF"; a waiter's line has "->" after
    // the number, and POSIX locks are another kind of lock on the same file.
    for (const QByteArray& line : procLocks.toByteArray().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f[1] != "FLOCK") continue;
        const QList<QByteArray> id = f[5].split(':');
        if (id.size() != 3) continue;
        bool ok[4] = {};
        const quint64 major = id[0].toULongLong(&ok[0], 16);
        const quint64 minor = id[1].toULongLong(&ok[1], 16);
        const quint64 inode = id[2].toULongLong(&ok[2], 10);
        const qint64 pid = f[4].toLongLong(&ok[3]);
        if (ok[0] && ok[1] && ok[2] && ok[3] && major == ::major(dev) && minor == ::minor(dev) &&
            inode == ino)
            return pid > 0 ? pid : 0;
    }
    return 0;
}

std::optional<uid_t> ProcessUser(qint64 pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("Uid:")) continue;
        bool ok = false;
        // Real, effective, saved and file-system user.
        const uint uid = line.mid(4).simplified().split(' ').value(1).toUInt(&ok);
        if (ok) return uid_t(uid);
    }
    return std::nullopt;
}

uid_t LockHolderUser(std::optional<uid_t> processUser, uid_t fileOwner) {
    return processUser.value_or(fileOwner);
}

SingleInstance::SingleInstance() : SingleInstance(programFolder()) {}

SingleInstance::SingleInstance(const QString& folder)
    : mFileName(QDir(folder).filePath(u"qevo9.0.lock"_s)) {}

SingleInstance::~SingleInstance() {
    release();
}

bool SingleInstance::tryAcquire() {
    if (mFd >= 0) return true;
    mError = 0;
    mHolderUser.reset();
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
            // Another user's file that this user may not open: held, it is that user's copy.
            struct stat st {};
            if (mError == EACCES && ::stat(path.constData(), &st) == 0) {
                if (const qint64 pid = listedHolder(st); pid > 0) {
                    mHolderUser = LockHolderUser(ProcessUser(pid), st.st_uid);
                    mError = 0;
                }
            }
            return false;
        }
        const int error = lockNow(fd);
        if (error != 0 && !cannotLock(error)) {
            if (error == EWOULDBLOCK) {
                struct stat st {};
                if (::fstat(fd, &st) == 0)
                    mHolderUser = LockHolderUser(ProcessUser(listedHolder(st)), st.st_uid);
            } else {
                mError = error;
            }
            ::close(fd);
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
    const QString folder = QDir::toNativeSeparators(QFileInfo(mFileName).absolutePath());
    if (mHolderUser && *mHolderUser != ::geteuid())
        return u"プログラムフォルダ \"%1\" は他のユーザー (%2) のプログラムが使用中のため、起動できません。"_s
            .arg(folder, userName(*mHolderUser));
    if (mError == 0) return std::nullopt;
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
