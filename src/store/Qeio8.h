// The estimate file store: the writer and reader of ".tq9"/".tq8" files, the undo snapshots of
// bulk changes and the automatic backup copies. The window-side state goes through
// IEstimateContext (FrmDbm->EstimateWindow()), so everything here runs without a window.
#pragma once
#include <QString>

namespace qe {

namespace db {
class Table;
}
struct EstimateEditorState;

// Writer modes: 0 the estimate of the active estimate window (editor state and save history
// from FrmDbm->EstimateWindow()), 2 an estimate held in other tables (neither).
constexpr int kWriteFromWindow = 0;
constexpr int kWriteDetached = 2;

// Writes the estimate whose header row is current in header (lines and items are found by its
// fMisNo in the files of lines and items; their cursors are not moved). The file is written
// beside the target and renamed over it: on any error (AppError) the old file stays as it was.
void WriteEstimateFileV9(const QString& fileName, int mode, db::Table& header, db::Table& lines,
                         db::Table& items);

// Reads an estimate file into the data module's work tables under key. Returns 1 when the file
// is refused, after the warning "TivrelV9のファイルではありません" (V8 for other names): its size
// is no whole number of records, it holds no header totals, or it is damaged (a number no
// amount can hold, an item number outside 0 to 999, a key twice, a value the tables refuse, a
// file that changed while it was read), in which case the file's name and what is wrong follow
// the refusal. Else the file's format version (900, 801, ...). A refused read leaves no row
// behind under key. editorState, when given, receives the window state of the header record.
int ReadEstimateFileV9(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState = nullptr);

// Undo snapshot n (1: before the last bulk change, 2: just before an undo).
QString UndoSnapshotFile(int n);
// Snapshot of the active window's estimate from the window's header row ... While none of the
// estimate's tables was written since its last backup copy, the snapshot is that copy under a
// second name: it holds every record a snapshot holds.
void SaveUndoSnapshot(int n);
// ... or from the posted header row of the data module.
void SaveUndoSnapshot2(int n);
// Puts snapshot 1 back over the active window's estimate: header totals, billing fields, lines
// and construction items. The whole snapshot is read and checked first; a damaged or missing
// snapshot raises AppError with the estimate unchanged. An estimate without header row stops
// with SilentAbort.
void RestoreUndoSnapshot();

// Replaces to with the bytes of from, as a hard link where the file system allows it; the old
// file stays whole when that fails (AppError). For files only ever replaced by renaming a new
// file over them, never written in place, so that the two names keep their bytes apart.
void LinkOrCopyFile(const QString& from, const QString& to);

// gBackupDir + "~=" + backUpFName + ".tq9"
QString BackupCopyFile(const QString& backUpFName);
// Rewrites the backup copy of the active window's estimate (key: its fMisNo).
void SaveBackupCopy(const QString& key);

}  // namespace qe
