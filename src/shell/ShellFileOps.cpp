/*
 * Expands name patterns into absolute paths, then copies, renames or deletes the files one by one,
 * with a single bool as the outcome. Copy and delete share MatchFiles and go on after a file
 * fails, so false can mean that part of the work was done. Rename takes plain names, and the name
 * check looks only at the text, not at the disk.
 */
#include "shell/ShellFileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/SafeTextFile.h"
#include "platform/Trash.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

bool hasWildcard(const QString& name) {
    return name.contains(u'*') || name.contains(u'?');
}

}  // namespace

QStringList MatchFiles(const QString& pattern) {
    const QFileInfo info(pattern);
    // Only the last part of the path is a pattern; wildcards in the folder part are not expanded.
    // A plain name that belongs to a folder gives an empty list.
    if (!hasWildcard(info.fileName()))
        return info.isFile() ? QStringList{info.absoluteFilePath()} : QStringList{};
    QDir dir = info.absoluteDir();
    QStringList out;
    // Name filters of QDir match without regard to case unless asked otherwise.
    for (const QFileInfo& f : dir.entryInfoList(
             {info.fileName()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        out << f.absoluteFilePath();
    return out;
}

bool ShellCopy(const QStringList& nameFrom, const QString& nameTo) {
    if (nameFrom.isEmpty() || nameTo.isEmpty()) return false;
    // An existing folder as target rules this case out: the file then keeps its own name inside
    // that folder.
    const bool singleFile = nameFrom.size() == 1 &&
                            !hasWildcard(QFileInfo(nameFrom[0]).fileName()) &&
                            !QFileInfo(nameTo).isDir();
    if (singleFile) {
        if (!QFileInfo(nameFrom[0]).isFile()) return false;
        const QString targetDir = QFileInfo(nameTo).absolutePath();
        if (!QDir().mkpath(targetDir)) return false;
        return CopyFileOver(nameFrom[0], nameTo);
    }
    // All sources are resolved before the first write, so a missing plain file stops the copy with
    // nothing copied.
    QStringList files;
    for (const QString& pattern : nameFrom) {
        const QStringList found = MatchFiles(pattern);
        if (found.isEmpty() && !hasWildcard(QFileInfo(pattern).fileName())) return false;
        files << found;
    }
    if (!QDir().mkpath(nameTo)) return false;
    bool ok = true;
    // The copy stands left of the && so that it still runs after an earlier file has failed.
    for (const QString& f : files)
        ok = CopyFileOver(f, QDir(nameTo).filePath(QFileInfo(f).fileName())) && ok;
    return ok;
}

bool ShellRename(const QString& nameFrom, const QString& nameTo) {
    if (!QFileInfo(nameFrom).isFile() || QFileInfo::exists(nameTo)) return false;
    return QFile::rename(nameFrom, nameTo);
}

bool ShellDelete(const QStringList& nameFrom) {
    if (nameFrom.isEmpty()) return false;
    bool ok = true;
    for (const QString& pattern : nameFrom) {
        const QStringList found = MatchFiles(pattern);
        if (found.isEmpty() && !hasWildcard(QFileInfo(pattern).fileName())) ok = false;
        for (const QString& f : found) {
            // Permanent removal is tried only when the trash did not take the file.
            if (!MoveToTrash(f) && !QFile::remove(f)) ok = false;
        }
    }
    return ok;
}

bool CheckFileName(const QString& myFileName) {
    static const QString refused = u"\\/:,;*?<>|\""_s;
    // An empty name passes, having no character to refuse.
    for (const QChar c : myFileName)
        if (refused.contains(c)) return false;
    return true;
}

}  // namespace qe
