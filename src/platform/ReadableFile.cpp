/*
 * Opens a named file once, without blocking, and judges it by fstat on the resulting descriptor.
 * That descriptor then goes either to a CheckedFile, for streamed reading, or to a
 * ReadableDescriptor, for reads at given offsets. Refusals are built as finished message texts;
 * the basic calls hand them back through a pointer, and the throwing ones wrap them in AppError.
 */
#include "platform/ReadableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>

#include "platform/Msg.h"
#include "platform/SystemError.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

QString refusal(const QString& fileName, const QString& why) {
    return u"ファイル \"%1\" を開けません。%2"_s.arg(QDir::toNativeSeparators(fileName), why);
}

// Tests for a folder first so that it gets its own wording rather than the general one for
// non-regular files. A size equal to maxBytes still passes.
std::optional<QString> refusalOf(const QString& fileName, const struct stat& st, qint64 maxBytes) {
    if (S_ISDIR(st.st_mode)) return refusal(fileName, u"フォルダです。"_s);
    if (!S_ISREG(st.st_mode)) return refusal(fileName, u"通常のファイルではありません。"_s);
    if (st.st_size > maxBytes) return refusal(fileName, u"ファイルが大きすぎます。"_s);
    return std::nullopt;
}

// A pipe opened without O_NONBLOCK waits for a writer for ever: what the name stands for is
// looked at through a descriptor that cannot wait. The descriptor of a file that may be read,
// with what fstat saw, or -1 with the refusal. O_NONBLOCK changes nothing for a regular file.
int openChecked(const QString& name, qint64 maxBytes, struct stat& seen, QString& why) {
    if (name.isEmpty()) {
        why = refusal(name, u"ファイルが見つかりません。"_s);
        return -1;
    }
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = refusal(name, SystemErrorText(errno));
        return -1;
    }
    std::optional<QString> refused;
    // The message is built from errno before the close below, which could change errno.
    if (::fstat(fd, &seen) != 0)
        refused = refusal(name, SystemErrorText(errno));
    else
        refused = refusalOf(name, seen, maxBytes);
    if (refused) {
        ::close(fd);
        why = *refused;
        return -1;
    }
    return fd;
}

}  // namespace

bool OpenToRead(CheckedFile& file, qint64 maxBytes, QString* why, QIODevice::OpenMode extra) {
    const QString name = file.fileName();
    struct stat seen {};
    QString refused;
    const int fd = openChecked(name, maxBytes, seen, refused);
    if (fd < 0) {
        if (why) *why = refused;
        return false;
    }
    // With AutoCloseHandle the descriptor belongs to file once this succeeds, so the caller must
    // not close it separately.
    if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why) *why = refusal(name, SystemErrorText(EBADF));
        return false;
    }
    return true;
}

// Reports failure by leaving mFd at -1, not by throwing; callers ask isOpen(), and readAt then
// returns -1.
ReadableDescriptor::ReadableDescriptor(const QString& fileName, qint64 maxBytes, QString* why) {
    struct stat seen {};
    QString refused;
    mFd = openChecked(fileName, maxBytes, seen, refused);
    if (mFd < 0) {
        if (why) *why = refused;
        return;
    }
    mSize = seen.st_size;
}

ReadableDescriptor::~ReadableDescriptor() {
    if (mFd >= 0) ::close(mFd);
}

// pread takes its own offset and leaves the descriptor's position alone, so calls don't depend on
// their order. An offset at or past the end gives 0.
qint64 ReadableDescriptor::readAt(qint64 offset, char* data, qint64 size) const {
    if (mFd < 0 || offset < 0 || size < 0) return -1;
    qint64 done = 0;
    while (done < size) {
        // One call may return less than asked: of 100 bytes, a first read of 60 is followed by one
        // for 40 at offset + 60. A signal before any data only repeats the call.
        const ssize_t got = ::pread(mFd, data + done, size_t(size - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            // An error after a partial read still gives -1, though data may already hold some
            // bytes.
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

void OpenToReadOrThrow(CheckedFile& file, qint64 maxBytes) {
    QString why;
    if (!OpenToRead(file, maxBytes, &why)) throw AppError(why);
}

QByteArray ReadWholeFile(const QString& fileName, qint64 maxBytes) {
    CheckedFile file(fileName);
    OpenToReadOrThrow(file, maxBytes);
    QByteArray bytes = file.readAll();
    // readAll returns what it got before an error, so without this test a cut-off file would pass
    // for a whole one. An empty file is no error and gives an empty array.
    if (file.error() != QFileDevice::NoError)
        throw AppError(refusal(fileName, file.errorString()));
    return bytes;
}

}  // namespace qe
