/*
 * Makes a tmpfs of limited size inside the mount namespace of a child shell, and measures, fills
 * or remounts it from the test process. The constructor ends with either a holder process and a
 * path through /proc or a reason for having none, so ok() comes before the rest. Measuring and
 * filling use plain file calls on that path, while remounting starts a program that enters the
 * namespace by the holder's process id.
 */
#include "support/SmallDisk.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

SmallDisk::SmallDisk(qint64 bytes) {
    if (!mMountPoint.isValid()) {
        mReason = u"no temporary folder for a mount point"_s;
        return;
    }
    const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
    mEnter = QStandardPaths::findExecutable(u"nsenter"_s);
    if (unshare.isEmpty() || mEnter.isEmpty()) {
        mReason = u"unshare and nsenter (util-linux) are not installed"_s;
        return;
    }
    // The holder mounts, says so, and keeps the namespace until its input ends.
    const QString script =
        u"mount -t tmpfs -o size=%1 tmpfs \"$1\" && echo ready && exec cat >/dev/null"_s.arg(bytes);
    // An administrator needs a namespace of mounts alone; anyone else a user namespace too.
    QList<QStringList> ways;
    if (::geteuid() == 0) ways << QStringList{u"-m"_s};
    ways << QStringList{u"-Urm"_s};
    // Each failed way adds its error output to this text, which also stays set when a later way
    // succeeds; ok() tells the outcome.
    mReason = u"no namespace in which to mount a tmpfs:"_s;
    for (const QStringList& way : ways) {
        auto holder = std::make_unique<QProcess>();
        holder->start(unshare,
                      way + QStringList{u"sh"_s, u"-c"_s, script, u"sh"_s, mMountPoint.path()});
        QElapsedTimer waited;
        waited.start();
        // A line, the holder's end or 20 seconds stops the wait; the 500 ms steps let all three be
        // looked at again.
        while (holder->waitForStarted(10000) && !holder->canReadLine() &&
               holder->state() == QProcess::Running && waited.elapsed() < 20000)
            holder->waitForReadyRead(500);
        if (holder->canReadLine() && holder->readLine().trimmed() == "ready") {
            mHolder = std::move(holder);
            mUserNamespace = way.first().contains(u'U');
            break;
        }
        holder->kill();
        holder->waitForFinished(10000);
        mReason += u" unshare "_s + way.join(u' ') + u": "_s +
                   QString::fromLocal8Bit(holder->readAllStandardError()).trimmed();
    }
    // unshare, sh and cat replace one another by exec, so the started id remains valid: id 4321
    // and /tmp/x give /proc/4321/root/tmp/x.
    if (mHolder) mPath = u"/proc/%1/root%2"_s.arg(mHolder->processId()).arg(mMountPoint.path());
}

SmallDisk::~SmallDisk() {
    if (!mHolder) return;
    // End of input makes cat exit, and the mount goes with the namespace's last process.
    mHolder->closeWriteChannel();
    if (!mHolder->waitForFinished(10000)) {
        mHolder->kill();
        mHolder->waitForFinished(10000);
    }
}

QStringList SmallDisk::enterArgs(const QString& program, const QStringList& args) const {
    QStringList out{u"-t"_s, QString::number(mHolder->processId()), u"-m"_s};
    // The user's own ids go in: a user namespace of the test's maps them to its administrator.
    if (mUserNamespace) out << u"-U"_s << u"--preserve-credentials"_s;
    // The "--" keeps nsenter from taking the program's options, such as mount's -o, as its own.
    return out << u"--"_s << program << args;
}

bool SmallDisk::makeReadOnly() {
    QProcess mount;
    mount.start(mEnter, enterArgs(u"mount"_s, {u"-o"_s, u"remount,bind,ro"_s, insidePath()}));
    return mount.waitForFinished(20000) && mount.exitStatus() == QProcess::NormalExit &&
           mount.exitCode() == 0;
}

qint64 SmallDisk::freeBytes() const {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(mPath).constData(), &st) != 0) return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

bool SmallDisk::leave(qint64 bytes) {
    const QByteArray filler = QFile::encodeName(filePath(u".filler"_s));
    const int fd = ::open(filler.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Emptied first, so that the pages of an earlier call count as free in the sum below.
    bool ok = ::ftruncate(fd, 0) == 0;
    const qint64 size = freeBytes() - bytes;
    // Allocation takes real pages, where merely setting a length would leave a hole: with 1048576
    // bytes free, leave(4096) allocates 1044480.
    if (ok && size > 0) ok = ::posix_fallocate(fd, 0, off_t(size)) == 0;
    ::close(fd);
    return ok;
}

}  // namespace qe::test
