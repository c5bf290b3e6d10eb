// The user's trash in place of the recycle bin, kept as the desktops keep it: one trash for the
// file system of the user's data folder, and one in the top folder of every other file system.
#pragma once
#include <QString>

namespace qe {

// Moves the file to the trash of its own file system, so that not a byte is copied: the user's
// trash ($XDG_DATA_HOME/Trash with its files and info folders, private to the user, made
// first when missing, as a fresh account has none) for a file on that file system, else the
// trash in the top folder of the file's mount (".Trash/<uid>" where the administrator made a
// shared ".Trash", else ".Trash-<uid>"). The entry in the info folder, which says where the file
// was and when, is written whole before the file moves. False, with nothing left in any trash,
// when the file could not be moved; the caller then deletes it or keeps it.
bool MoveToTrash(const QString& fileName);

// The folder of the user's trash ("…/Trash"); empty when the data folder is unknown.
QString UserTrashFolder();

}  // namespace qe
