#include "platform/FolderFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/ScopeExit.h"

namespace qe {

std::optional<QByteArray> ReadFileInFolder(const QString& folder, const QString& name,
                                           qint64 maxBytes) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString real = QFileInfo(QDir(folder).filePath(name)).canonicalFilePath();
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + u'/')) return std::nullopt;
    // Opened without waiting for a writer (a pipe) and without following a link put in place
    // after the check; the type and size are those of what was opened.
    const int fd = ::open(QFile::encodeName(real).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const ScopeExit close([fd] { ::close(fd); });
    struct stat sb {};
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_size > maxBytes) return std::nullopt;
    QByteArray bytes(qsizetype(sb.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    bytes.truncate(got);  // a file cut short meanwhile gives what it held
    return bytes;
}

}  // namespace qe
