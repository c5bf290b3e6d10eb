// The estimate file store: the writer and reader of ".tq9"/".tq8" files, the undo snapshots of
// bulk changes and the automatic backup copies. The window-side state goes through
// IEstimateContext its caller passes, so everything here runs without a window.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qe {

class IEstimateContext;

namespace db {
class Table;
}
struct EstimateEditorState;

// Writes the estimate whose header row is current in header (lines and items are found by its
// fMisNo in the files of lines and items; their cursors are not moved). window: the estimate
// window whose editor state and save history the file carries; none for an estimate held in
// other tables. The file is written beside the target and renamed over it: on any error
// (AppError) the old file stays as it was.
void WriteEstimateFileV9(const QString& fileName, IEstimateContext* window, db::Table& header,
                         db::Table& lines, db::Table& items);
// The estimate of window, through its cursors, with its editor state and save history.
void WriteEstimateFileV9(const QString& fileName, IEstimateContext& window);

// Reads an estimate file into the data module's work tables under key. Returns 1 when the file
// is refused, after the warning "TivrelV9のファイルではありません" (V8 for other names): its size
// is no whole number of records, it holds no header totals, or it is damaged (a number no
// amount can hold, an item number outside 0 to 999, a key twice, a value the tables refuse, a
// file that changed while it was read), in which case the file's name and what is wrong follow
// the refusal. Else the file's format version (900, 801, ...). A refused read leaves no row
// behind under key. editorState, when given, receives the window state of the header record.
int ReadEstimateFileV9(const QString& fileName, const QString& key,
                       EstimateEditorState* editorState = nullptr);

// A text of an estimate that its file cannot hold whole: where it is and the characters of
// it that CP932 has no code for, which the file holds as "?".
struct UnfitEstimateText {
    enum class Place { Header, Line, Memo, MemoTitle, ReportName };
    Place place;
    QString field;  // the table's field; empty for a memo title
    int kouNo = 0;  // Line: its construction item
    int gyoNo = 0;  // Line: its line number; Memo, MemoTitle: the page from 0; ReportName: slot
    QStringList characters;
};
// The texts of the estimate of window whose file form differs from the tables', read before a
// save: those the file cannot hold whole, in the order of the file, for the question; and
// those it holds as other characters too (〜 as ～), which take that form after the save.
class EstimateTexts {
  public:
    explicit EstimateTexts(IEstimateContext& window);
    const std::vector<UnfitEstimateText>& Unfit() const { return mUnfit; }
    // Once the file is written: the texts take the form it gives them back, in the work
    // tables, without events, and the window's cursors read their rows again. True when any
    // text changed.
    bool TakeFileForm();

  private:
    struct Change {
        db::Table* table;
        QString field;
        int64_t row;
        QString text;
    };
    std::vector<UnfitEstimateText> mUnfit;
    std::vector<Change> mChanges;
};

// Undo snapshot n (1: before the last bulk change, 2: just before an undo).
QString UndoSnapshotFile(int n);
// Snapshot of window's estimate from the window's header row ... While none of the estimate's
// tables was written since its last backup copy, the snapshot is that copy under a second
// name: it holds every record a snapshot holds.
void SaveUndoSnapshot(IEstimateContext& window, int n);
// ... or from the posted header row of the data module.
void SaveUndoSnapshot2(IEstimateContext& window, int n);
// Puts snapshot 1 back over window's estimate: header totals, billing fields, lines and
// construction items. The whole snapshot is read and checked first; a damaged or missing
// snapshot raises AppError with the estimate unchanged. An estimate without header row stops
// with SilentAbort.
void RestoreUndoSnapshot(IEstimateContext& window);

// Replaces to with the bytes of from, as a hard link where the file system allows it; the old
// file stays whole when that fails (AppError). For files only ever replaced by renaming a new
// file over them, never written in place, so that the two names keep their bytes apart.
void LinkOrCopyFile(const QString& from, const QString& to);

// gBackupDir + "~=" + backUpFName + ".tq9"
QString BackupCopyFile(const QString& backUpFName);
// Rewrites the backup copy of window's estimate (key: its fMisNo), named for the window.
void SaveBackupCopy(IEstimateContext& window, const QString& key);

}  // namespace qe
