// Names read from files or tables that become paths (layout names, embedded files, pictures),
// and whether two paths lead to one file.
#pragma once
#include <QString>

namespace qe {

// A name from a file that may become a path: no folder part, no "..", no drive, not empty.
bool IsPlainFileBaseName(const QString& name);
// The name after the last folder separator, '/' or '\\' (paths from older files use both).
QString FileNameOf(const QString& path);
// Whether two paths lead to one file (its device and inode), through links, ".." or any other
// spelling; when either is missing, whether their cleaned absolute paths are equal, letter
// case counting. An empty path leads to no file.
bool SameFile(const QString& a, const QString& b);

}  // namespace qe
