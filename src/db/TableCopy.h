// Whole table files copied through SQLite's online backup: the copy is a consistent picture
// of the source even while another program writes it, and the target is written in one
// transaction, so no stale journal and no half-written table is ever left behind.
#pragma once
#include <QString>

namespace qe::db {

// Writes the table file `from` over `to` (created when missing). Raises TableBusy when
// another program's lock on either file outlasts the wait, AppError on any other failure;
// the target is then as it was. No cursor of this program may hold `to`.
void CopyTableFile(const QString& from, const QString& to);

// Waits (the busy timeout) for the right to write the table file and gives it up at once;
// TableBusy when another program keeps it.
void CheckTableWritable(const QString& file);

// Lets go of this program's idle connection to a table file before the file is replaced or
// removed from outside the table store; AppError when a cursor still holds it.
void ReleaseTableFile(const QString& file);

}  // namespace qe::db
