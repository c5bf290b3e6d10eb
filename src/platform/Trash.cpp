#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qe {

using namespace Qt::Literals::StringLiterals;

QString UserTrashFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) return {};
    return QDir::cleanPath(data + u"/Trash"_s);
}

namespace {

bool makeUserTrash() {
    const QString trash = UserTrashFolder();
    if (trash.isEmpty()) return false;
    const bool existed = QFileInfo(trash).isDir();
    if (!QDir().mkpath(trash + u"/files"_s) || !QDir().mkpath(trash + u"/info"_s)) return false;
    if (!existed)
        QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

}  // namespace

bool MoveToTrash(const QString& fileName) {
    if (!makeUserTrash()) return false;
    const QString folder = QFileInfo(fileName).absolutePath();
    QFile file(fileName);
    if (!file.moveToTrash()) return false;
    // The trashed copy must not have landed beside the file (a trash made of relative paths).
    const QString landed = QFileInfo(file.fileName()).absoluteFilePath();
    if (landed.startsWith(folder + u'/')) {
        QFile::rename(landed, fileName);
        return false;
    }
    return true;
}

}  // namespace qe
