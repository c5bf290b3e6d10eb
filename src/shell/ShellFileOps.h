// Silent file copy, rename and delete in the manner of the Windows shell operations the save
// and backup commands rely on, and the file-name check of "save as".
#pragma once
#include <QString>
#include <QStringList>

namespace qe {

// Each source is a file path whose name part may hold the wildcards * and ?, matched without
// regard to case as Windows did. A wildcard that matches nothing is no error; a plain name
// that does not exist is.

// Copies the sources into the folder nameTo, made when missing; a single plain source may
// instead name the target file. Existing targets are replaced whole or not at all.
bool ShellCopy(const QStringList& nameFrom, const QString& nameTo);
// Renames one file; an existing target is never overwritten.
bool ShellRename(const QString& nameFrom, const QString& nameTo);
// Moves the matching files to the trash; where there is no trash they are deleted.
bool ShellDelete(const QStringList& nameFrom);

// The files a source pattern names, sorted; files only.
QStringList MatchFiles(const QString& pattern);

// False when the name holds one of \ / : , ; * ? < > | or a double quote.
bool CheckFileName(const QString& myFileName);

}  // namespace qe
