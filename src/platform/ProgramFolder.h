// The program folder holds the INI file, the alias list, the print spool and the other files
// the program keeps for one user: QEVO_HOME when set, else the per-user data folder.
#pragma once
#include <QString>

namespace qe {

// Absolute path without a trailing separator; the folder is created when missing.
QString programFolder();

// The path of a file (or relative path) inside the program folder.
QString programFile(const QString& name);

}  // namespace qe
