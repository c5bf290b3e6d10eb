// The sibling programs (report editor, master and estimate converters) and the help file ship
// beside the executable; they are started by absolute path with an argument list, never
// through a shell or the search path.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace qe {

using ProcessLauncher = std::function<bool(const QString& program, const QStringList& args)>;
// Tests replace the launcher and the folder (the seam's wiring, shell/ShellSeam.h); both return
// what they replaced.
ProcessLauncher setProcessLauncher(ProcessLauncher launcher);
QString setSiblingFolder(const QString& folder);

// The absolute path of a file beside the executable.
QString siblingPath(const QString& name);

// Starts the program; a missing or unstartable program is reported and gives false.
bool startSibling(const QString& name);

}  // namespace qe
