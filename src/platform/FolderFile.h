// Reading a file named by data (a picture on a report layout) from one folder: only a regular
// file whose real path lies inside the folder, and only up to a size, so that a name that is a
// pipe, a device or a link out of the folder can neither hang the program nor read elsewhere.
#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace qe {

// The bytes of folder/name; nothing when the file is missing, is not a regular file, lies
// outside the folder after links are followed, or holds more than maxBytes.
std::optional<QByteArray> ReadFileInFolder(const QString& folder, const QString& name,
                                           qint64 maxBytes);

}  // namespace qe
