/*
 * Checks and cuts file names that come from outside, and compares paths by the file they reach.
 */
#include "platform/FileNames.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <utility>

namespace qe {

using namespace Qt::Literals::StringLiterals;

bool IsPlainFileBaseName(const QString& name) {
    // Dots inside a name ("見積..改") are harmless; only "." and ".." name other folders.
    if (name.isEmpty() || name == u"."_s || name == u".."_s) return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20) return false;
    return true;
}

QString FileNameOf(const QString& path) {
    // Without a separator both searches give -1, so the whole text is the name; a path ending in a
    // separator gives an empty one.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

namespace {

// stat follows links, so a link and its target share one identity. Any failure of stat, not just a
// missing file, gives nothing.
std::optional<std::pair<dev_t, ino_t>> identity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

}  // namespace

bool SameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const auto ia = identity(a), ib = identity(b);
    if (ia && ib) return *ia == *ib;
    // Compares spelling only: ".." is folded in the text and links are not followed.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

}  // namespace qe
