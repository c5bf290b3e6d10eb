// The user's trash in place of the recycle bin.
#pragma once
#include <QString>

namespace qe {

// Moves the file to the user's trash. The trash folder ($XDG_DATA_HOME/Trash with its files
// and info folders, private to the user) is made first when it is missing, as a fresh account
// has none, so that nothing is ever put beside the file instead. False when the file could not
// be moved; the caller then deletes it or keeps it.
bool MoveToTrash(const QString& fileName);

// The folder of the user's trash ("…/Trash"); empty when the data folder is unknown.
QString UserTrashFolder();

}  // namespace qe
