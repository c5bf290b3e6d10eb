#include "platform/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <optional>

#include "platform/Choosers.h"
#include "platform/FileReplace.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

QString UserTrashFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) return {};
    return QDir::cleanPath(data + u"/Trash"_s);
}

namespace {

// Names tried in a trash before the move is given up.
constexpr int kMostEntries = 10000;

bool makeUserTrash() {
    const QString trash = UserTrashFolder();
    if (trash.isEmpty()) return false;
    const bool existed = QFileInfo(trash).isDir();
    if (!QDir().mkpath(trash + u"/files"_s) || !QDir().mkpath(trash + u"/info"_s)) return false;
    if (!existed)
        QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// A folder of a trash, made when missing: a real folder (not a link) of the user's own.
bool ownFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// The device of path, or of the nearest folder above it that is there.
std::optional<dev_t> deviceOf(QByteArray path) {
    struct stat st {};
    while (::stat(path.constData(), &st) != 0) {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash < 0 || path == "/") return std::nullopt;
        path.truncate(slash > 0 ? slash : 1);
    }
    return st.st_dev;
}

struct TopFolder {
    QByteArray path;  // as the system resolves it; may end in "/.." where links were on the way
    std::optional<QByteArray> below;  // the way down to the file's folder, where known by names
};

// The top folder of the mount that holds folder, which lies on device dev: the walk goes up
// through each folder's real parent, by its name where that names the same folder.
std::optional<TopFolder> topFolderOf(const QByteArray& folder, dev_t dev) {
    TopFolder top{folder, QByteArray()};
    for (int depth = 0; depth < 4096; ++depth) {
        struct stat here {};
        struct stat up {};
        const QByteArray parent = top.path + "/..";
        if (::stat(top.path.constData(), &here) != 0 || ::stat(parent.constData(), &up) != 0)
            return std::nullopt;
        if (up.st_dev != dev || up.st_ino == here.st_ino) return top;
        const qsizetype slash = top.path.lastIndexOf('/');
        const QByteArray named = top.path.left(slash > 0 ? slash : 1);
        struct stat byName {};
        if (top.below && slash >= 0 && !top.path.endsWith("/..") &&
            ::stat(named.constData(), &byName) == 0 && byName.st_dev == up.st_dev &&
            byName.st_ino == up.st_ino) {
            const QByteArray name = top.path.mid(slash + 1);
            top.below = top.below->isEmpty() ? name : name + '/' + *top.below;
            top.path = named;
        } else {
            top.below.reset();
            top.path = parent;
        }
    }
    return std::nullopt;
}

// The trash in the top folder of a mount: the shared ".Trash" (a real folder with the sticky
// bit) with a folder of the user's in it, else the user's own ".Trash-<uid>".
QByteArray topTrash(const QByteArray& top) {
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray shared = top + "/.Trash";
    struct stat st {};
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        ownFolder(shared + '/' + uid))
        return shared + '/' + uid;
    const QByteArray own = top + "/.Trash-" + uid;
    return ownFolder(own) ? own : QByteArray();
}

// Moves file into trash under a name of its own there, its info entry written first; where
// the move fails, the entry goes again.
bool moveInto(const QByteArray& trash, const QByteArray& file, const QByteArray& shownPath) {
    const QByteArray files = trash + "/files", info = trash + "/info";
    if (!ownFolder(files) || !ownFolder(info)) return false;
    const QByteArray entry =
        "[Trash Info]\nPath=" + shownPath.toPercentEncoding("/") +
        "\nDeletionDate=" + CurrentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s).toLatin1() + '\n';
    const QByteArray base = file.mid(file.lastIndexOf('/') + 1);
    for (int n = 1; n <= kMostEntries; ++n) {
        const QByteArray name = n == 1 ? base : base + '.' + QByteArray::number(n);
        const QByteArray infoFile = info + '/' + name + ".trashinfo";
        const int fd = ::open(infoFile.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return false;
        const bool written = WriteAllTo(fd, entry) && ::fsync(fd) == 0;
        ::close(fd);
        if (written && RenameNoReplace(file, files + '/' + name)) return true;
        const int error = errno;
        ::unlink(infoFile.constData());
        if (!written || error != EEXIST) return false;
    }
    return false;
}

}  // namespace

bool MoveToTrash(const QString& fileName) {
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    const QByteArray file = QFile::encodeName(absolute);
    struct stat st {};
    if (::lstat(file.constData(), &st) != 0) return false;
    // Without a data folder of the user's, no file system is known to be the user's own.
    const QString userTrash = UserTrashFolder();
    if (userTrash.isEmpty()) return false;
    const std::optional<dev_t> home = deviceOf(QFile::encodeName(userTrash));
    if (home == st.st_dev)
        return makeUserTrash() && moveInto(QFile::encodeName(userTrash), file, file);

    const QByteArray folder = file.left(std::max<qsizetype>(file.lastIndexOf('/'), 1));
    const std::optional<TopFolder> top = topFolderOf(folder, st.st_dev);
    if (!top) return false;
    const QByteArray trash = topTrash(top->path);
    if (trash.isEmpty()) return false;
    // Known from the top folder, the entry holds wherever the file system is mounted next.
    const QByteArray name = file.mid(file.lastIndexOf('/') + 1);
    const QByteArray shown = !top->below             ? file
                             : top->below->isEmpty() ? name
                                                     : *top->below + '/' + name;
    return moveInto(trash, file, shown);
}

}  // namespace qe
