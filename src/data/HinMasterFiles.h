// The files of one item master and the operations on them as whole sets: backup folders,
// copies between folders, a new master, restore and the rebuild of its indexes. Nothing
// here touches a file of the folder that is not one of the set.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace qe {

class TFrmDbm;

// The item master's files in a folder: its three tables, the column layout of the item
// screen and the settings of the two price-data imports.
const QStringList& HinMasterFiles();
const QStringList& HinMasterTables();  // M10HINMEI.DB, M9HIMST.DB, M9HINSET.DB
// Whether a file of an item-master folder goes with the master into backups and restores: the
// names above and every file the user keeps under a name of the master ("hin...", "M9HI...",
// "M10HI..."), but no lock or journal of the tables.
bool IsHinMasterFileName(const QString& name);
// The names of those files in the folder, sorted.
QStringList HinMasterFilesIn(const QString& folder);

// "h" + the local time as yyyymmdd_hhnnss.
QString BuildBackupFolderName(const QDateTime& now);

// Folder text as typed: blanks trimmed, "\" as "/", no trailing separator.
QString NormalizeFolder(const QString& folder);
// The same folder however spelled (trailing separator, a link, "..").
bool SameFolder(const QString& a, const QString& b);
// The file of that name in the folder, found without regard to case; folder/name when none.
QString FileInFolder(const QString& folder, const QString& name);
bool HasFile(const QString& folder, const QString& name);

// The backup root: INI "QE130.ini" [Path] HbkDir, or the program folder when empty.
QString HinBackupRoot();
// The last direct subfolder of root whose name starts with "h" (texts compared without case),
// or root itself when there is none.
QString FindLatestBackupFolder(const QString& root);
// A folder a restore can read: it holds M10HINMEI.DB and M9HIMST.DB.
bool IsHinBackupFolder(const QString& folder);

// Makes root/BuildBackupFolderName(now), with "_2", "_3" ... when that name is taken; the new
// folder, or empty when it cannot be made.
QString MakeBackupFolder(const QString& root);

// Copies the item-master files that `from` holds (HinMasterFilesIn) into the folder `to`, flat,
// replacing files of the same name: tables through the online backup, other files through a
// temporary file. Raises AppError (TableBusy for a lock held elsewhere), also for a copy of a
// folder onto itself.
void CopyBackupFolder(const QString& from, const QString& to);

// Raises AppError when a table of the set in the folder is missing (the set table may be) or
// does not carry the fields of its layout.
void CheckHinTables(const QString& folder);

// Replaces the item master in `to` by a copy of the one in `from`: built beside it first and
// swapped in, so that a failure leaves the old master whole. The tables, a missing set table
// as an empty one, and the import settings (removed from `to` when `from` has none); the
// column layout of `to` is removed. Raises AppError.
void CopyHinMaster(const QString& from, const QString& to);

// Creates the three empty, indexed tables in the folder, replacing any there.
void CreateHinMaster(const QString& folder);

// Rebuilds the indexes of the item-master tables in the folder from their layouts.
void ReindexHinFolder(const QString& folder);

// Puts the item master in `current` back from the backup `source`: checks the source's
// tables, closes the data module's item-master tables, checks that no other program holds
// them, backs the current master up under root, writes the files, rebuilds the indexes and
// reopens what was open. False with the reasons in message.
bool RestoreFromBackup(TFrmDbm& dbm, const QString& current, const QString& source,
                       const QString& root, QString& message);

}  // namespace qe
