// Names read from files or tables that become paths (layout names, embedded files, pictures).
#pragma once
#include <QString>

namespace qe {

// A name from a file that may become a path: no folder part, no "..", no drive, not empty.
bool IsPlainFileBaseName(const QString& name);
// The name after the last folder separator, '/' or '\\' (paths from older files use both).
QString FileNameOf(const QString& path);

}  // namespace qe
