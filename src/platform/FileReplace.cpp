#include "platform/FileReplace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/Msg.h"
#include "platform/SystemError.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// A link chain longer than this is a loop, as the system counts it.
constexpr int kMostLinks = 40;

// Folder and name split at the last separator, without folding "..": the system resolves a
// folder named through a link as it should, a lexical clean-up would not.
QString folderOfPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : path.left(slash);
}

QString nameOfPath(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString randomLetters(int count) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
    return out;
}

QString failureText(int error) {
    return error != 0 ? SystemErrorText(error) : u"書き込みに失敗しました。"_s;
}

}  // namespace

std::optional<SaveTarget> ResolveSaveTarget(const QString& fileName, QString* why) {
    const auto refuse = [&](const QString& text) -> std::optional<SaveTarget> {
        if (why) *why = text;
        return std::nullopt;
    };
    if (fileName.isEmpty()) return refuse(SystemErrorText(ENOENT));
    QString path = QFileInfo(fileName).absoluteFilePath();
    bool throughLink = false;
    for (int links = 0; links <= kMostLinks; ++links) {
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0) {
            if (errno != ENOENT) return refuse(SystemErrorText(errno));
            // A link to nothing names no file of the user's: nothing is made where it points.
            if (throughLink) return refuse(u"リンク先のファイルがありません。"_s);
            return SaveTarget{path, false, 0, 0};
        }
        if (S_ISLNK(st.st_mode)) {
            char to[PATH_MAX];
            const ssize_t n = ::readlink(native.constData(), to, sizeof to);
            if (n <= 0 || size_t(n) >= sizeof to)
                return refuse(SystemErrorText(n < 0 ? errno : ENAMETOOLONG));
            const QString target = QFile::decodeName(QByteArray(to, qsizetype(n)));
            path = target.startsWith(u'/') ? target : folderOfPath(path) + u'/' + target;
            throughLink = true;
            continue;
        }
        if (S_ISDIR(st.st_mode)) return refuse(u"同じ名前のフォルダがあります。"_s);
        if (!S_ISREG(st.st_mode)) return refuse(u"通常のファイルではありません。"_s);
        // A read-only file is not replaced, whoever runs the program: the permission bits count.
        if (!(st.st_mode & S_IWUSR)) return refuse(SystemErrorText(EACCES));
        if (::access(native.constData(), W_OK) != 0) return refuse(SystemErrorText(errno));
        return SaveTarget{path, true, unsigned(st.st_mode & 07777), unsigned(st.st_gid)};
    }
    return refuse(SystemErrorText(ELOOP));
}

unsigned NewFileMode() {
    // Read, not set and put back: another thread could create a file in between.
    QFile status(u"/proc/self/status"_s);
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return 0666u & ~mask;
        }
    }
    return 0600;  // never wider than the user's own
}

QString UnwritableFileMessage(const QString& fileName, const QString& why) {
    return u"ファイル \"%1\" を作成できません。%2"_s.arg(QDir::toNativeSeparators(fileName), why);
}

QString WhyNotCreated(int error) {
    switch (error) {
        case ENOENT:
            return u"保存先のフォルダが見つかりません。"_s;
        case EACCES:
        case EPERM:
            return u"保存先のフォルダに書き込めません。"_s;
        default:
            return failureText(error);
    }
}

FileWriteError::FileWriteError(const QString& fileName, const QString& why)
    : FileWriteError(UnwritableFileMessage(fileName, why), fileName, why) {}

bool MoveOverTarget(const QString& work, const SaveTarget& target, QString* why) {
    const auto fail = [&](int error) {
        if (why) *why = failureText(error);
        return false;
    };
    const QByteArray from = QFile::encodeName(work), to = QFile::encodeName(target.path);
    if (target.exists) {
        // The replaced file's group where the user may give it; otherwise its group's rights are
        // not handed to the user's own group.
        unsigned mode = target.mode;
        if (::chown(from.constData(), uid_t(-1), gid_t(target.group)) != 0)
            mode &= ~unsigned(S_IRWXG);
        if (::chmod(from.constData(), mode_t(mode)) != 0) return fail(errno);
    }
    if (::rename(from.constData(), to.constData()) != 0) return fail(errno);
    // The rename itself reaches the disk before the save is reported done.
    const int dir = ::open(QFile::encodeName(folderOfPath(target.path)).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

namespace {

bool sameFile(const QByteArray& a, const QByteArray& b) {
    struct stat sa {};
    struct stat sb {};
    return ::lstat(a.constData(), &sa) == 0 && ::lstat(b.constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// What link(2) says where the file system has no hard links, or allows none of this file.
bool noHardLinks(int error) {
    return error == EPERM || error == EXDEV || error == ENOTSUP || error == EOPNOTSUPP ||
           error == EMLINK || error == ENOSYS;
}

}  // namespace

bool RenameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system without the flag: the check and the rename are two steps there.
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

bool WriteAllTo(int fd, QByteArrayView bytes) {
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

KeptReplace ReplaceKeepingPrevious(const QString& work, const SaveTarget& target,
                                   const QString& kept, QString* why) {
    const auto failed = [&](KeptReplace result, int error) {
        if (why) *why = failureText(error);
        return result;
    };
    const QByteArray from = QFile::encodeName(target.path), to = QFile::encodeName(kept);
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        if (!sameFile(from, to)) return KeptReplace::KeptExists;
        ::unlink(to.constData());
    }
    if (::link(from.constData(), to.constData()) == 0) {
        if (MoveOverTarget(work, target, why)) return KeptReplace::Replaced;
        if (sameFile(from, to)) ::unlink(to.constData());
        return KeptReplace::NotReplaced;
    }
    if (errno == EEXIST) return KeptReplace::KeptExists;
    if (!noHardLinks(errno)) return failed(KeptReplace::NotKept, errno);
    if (!RenameNoReplace(from, to))
        return errno == EEXIST ? KeptReplace::KeptExists : failed(KeptReplace::NotKept, errno);
    if (MoveOverTarget(work, target, why)) return KeptReplace::Replaced;
    RenameNoReplace(to, from);
    return KeptReplace::NotReplaced;
}

WriteDevice::WriteDevice(int fd) : mFd(fd) {
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

// Without a flush: what is still buffered belongs to a file that is given up.
WriteDevice::~WriteDevice() {
    if (mFd >= 0) ::close(mFd);
}

void WriteDevice::close() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    mPending.clear();
    QIODevice::close();
}

qint64 WriteDevice::writeData(const char* data, qint64 size) {
    if (mFd < 0 || mError != 0) return -1;
    mPending.append(data, qsizetype(size));
    if (mPending.size() >= kBuffer && !flushOut()) return -1;
    return size;
}

bool WriteDevice::flushOut() {
    if (mError != 0) return false;
    const bool written = WriteAllTo(mFd, mPending);
    if (!written) mError = errno;
    mPending.clear();
    return written;
}

bool HeldFileIsAt(int fd, const QByteArray& nativePath) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(nativePath.constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void RemoveUnheldWorkFiles(const QString& folder, const QStringList& patterns) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            HeldFileIsAt(fd, path))
            ::unlink(path.constData());
        ::close(fd);
    }
}

void RemoveStaleReplacements(const QString& fileName) {
    const QString path = QFileInfo(fileName).absoluteFilePath();
    QString pattern = nameOfPath(path) + u".??????.tmp"_s;
    // The name is the writer's own, not a pattern of the user's.
    for (const QChar c : {u'[', u']', u'*'}) pattern.replace(c, u'?');
    RemoveUnheldWorkFiles(folderOfPath(path), {pattern});
}

ReplacingFile::ReplacingFile(const QString& fileName) : mName(fileName) {
    const std::optional<SaveTarget> target = ResolveSaveTarget(fileName, &mWhy);
    if (!target) return;
    mTarget = *target;
    // What a killed replacement of the same file left beside it.
    RemoveStaleReplacements(mTarget.path);
    const QString folder = folderOfPath(mTarget.path);
    const QString base = nameOfPath(mTarget.path);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString work = folder + u'/' + base + u'.' + randomLetters(6) + u".tmp"_s;
        // Nobody else reads a replacement of an existing file before it has that file's
        // permissions; a new file has the user's own from the start.
        const int fd = ::open(QFile::encodeName(work).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              mTarget.exists ? 0600 : 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            mWhy = WhyNotCreated(errno);
            return;
        }
        // Held until the file is renamed: a later run takes an unlocked one for a killed run's.
        ::flock(fd, LOCK_EX | LOCK_NB);
        mWork = work;
        mFile = std::make_unique<WriteDevice>(fd);
        return;
    }
    mWhy = SystemErrorText(EEXIST);
}

ReplacingFile::~ReplacingFile() {
    mFile.reset();
    if (!mCommitted && !mWork.isEmpty()) ::unlink(QFile::encodeName(mWork).constData());
}

bool ReplacingFile::fail(int error) {
    if (mWhy.isEmpty()) mWhy = failureText(error);
    return false;
}

bool ReplacingFile::write(QByteArrayView bytes) {
    if (!isOpen()) return fail(EBADF);
    if (mFile->write(bytes.data(), bytes.size()) != bytes.size()) return fail(mFile->error());
    return true;
}

bool ReplacingFile::commit() {
    if (mCommitted) return true;
    if (!isOpen() || !mWhy.isEmpty()) return fail(EBADF);
    // A writer that wrote through device() learns of a failed write only here.
    if (!mFile->flushOut()) return fail(mFile->error());
    if (::fsync(mFile->handle()) != 0) return fail(errno);
    // Renamed while still open, so that its lock holds until it has its name.
    if (!MoveOverTarget(mWork, mTarget, &mWhy)) return false;
    mCommitted = true;
    mFile->close();
    return true;
}

void ReplacingFile::commitOrThrow() {
    if (!commit()) throw FileWriteError(mName, mWhy);
}

}  // namespace qe
