// What the estimate window needs of the main window and of the engine, reached through small
// seams: the editor links below the shell, and tests put in their own host without any dialog.
#pragma once
#include <QString>
#include <functional>

class QDialog;
class TFrmMis;

namespace qe {

// The main window as the estimate windows see it. The shell installs its own; without one a
// plain default runs (status texts dropped). File, folder and text questions and modal runs
// go through platform/Choosers.h.
class IMisHost {
  public:
    virtual ~IMisHost() = default;

    // Panels of the main status bar StBar1 (0 input help, 1 key help ...).
    virtual void SetPanelText(int panel, const QString& text);
    // The memo tab titles kept by the main window (gMem1Str for tab 0, gMem2Str for tab 1).
    virtual QString MemoTitle(int tab) const;
    virtual void SetMemoTitle(int tab, const QString& title);
    // The default labour factor gKakeKu changed: the main window shows it in its status bar.
    virtual void DisplayKakeKu() {}
    // The process-wide undo flag gUndoReady: cleared, set, read.
    virtual void ClearUndo() { mUndoReady = false; }
    virtual void SetUndoReady() { mUndoReady = true; }
    virtual bool UndoReady() const { return mUndoReady; }
    // The process-wide flag gPasteReady: lines are in the copy buffer (never cleared).
    virtual void SetPasteReady() { mPasteReady = true; }
    virtual bool PasteReady() const { return mPasteReady; }
    // The last estimate window has closed: the main window resets its tool buttons.
    virtual void SpBtnInit() {}
    // The last estimate window has closed: the guides that served it are put away.
    virtual void HideGuides() {}
    // The main window's tool button SpAuto (automatic master) is pressed.
    virtual bool AutoMasterOn() const { return mAutoMaster; }
    // Presses or releases SpAuto; the main window follows with its status text.
    virtual void SetAutoMaster(bool on) { mAutoMaster = on; }
    // The estimate window's own "new", "open" and "exit" forward to the main window.
    virtual void New1Click() {}
    virtual void Open1Click() {}
    virtual void Exit1Click() {}
    // The line fields an item-master lookup must not overwrite (the main window's gOffHin).
    virtual QString OffHin() const { return {}; }
    // Enables a tool button or menu item of the main window by name ("SpSort" ...).
    virtual void EnableAction(const QString& name, bool on) {
        (void)name;
        (void)on;
    }
    // Runs a menu item of the main window by name, as a click on it would.
    virtual void TriggerAction(const QString& name) { (void)name; }
    // The window registered `code` in the master of the code guide's list `list` (a customer,
    // a person, a group): the guide reads that list again and stands on the new row.
    virtual void CodeRegistered(int list, int code) {
        (void)list;
        (void)code;
    }
    // Sets the check mark of a tool button of the main window by name ("SpFuku" ...).
    virtual void CheckAction(const QString& name, bool on) {
        (void)name;
        (void)on;
    }
    // Makes the estimate rows held under key a new untitled estimate window (the rows move to
    // its name); nullptr when there is none.
    virtual TFrmMis* OpenAsNewEstimate(const QString& key);

  private:
    QString mMemoTitles[2];
    bool mAutoMaster = false;
    bool mUndoReady = false;
    bool mPasteReady = false;
};

// The host of the editor's seam (editor/EditorSeam.h); the previous one is returned so that a
// scope can put it back; nullptr restores the default.
IMisHost* setMisHost(IMisHost* host);
IMisHost& misHost();

// Engine routines the window calls, held by the editor's seam. Each has a default; tests and
// later units may replace one. The window's master choosers are the seam's too.
struct MisEngine {
    // -1 when every total of the estimate agrees, 0 the estimate's total differs, else the
    // construction item whose total differs.
    std::function<int(const QString& misNo)> CheckGoukei;
    // The full recalculation of the window's estimate.
    std::function<void(TFrmMis& window)> FullRecalc;
    // Marks the construction items in use.
    std::function<void(const QString& misNo)> SetKouFlgAll;
    // Removes the estimate's rows from every work table.
    std::function<void(const QString& misNo)> DeleteMitsumoriFile;
    // Stores the line grid's layout of the current display pattern.
    std::function<void(TFrmMis& window)> GridDataToFileMod;
    // Writes the window's estimate into fileName, with its editor state and save history.
    std::function<void(const QString& fileName, TFrmMis& window)> WriteEstimateFile;
    // Rewrites the automatic backup copy of the window's estimate.
    std::function<void(TFrmMis& window)> SaveBackupCopy;
};

MisEngine& misEngine();
// Puts every routine back to its default.
void resetMisEngine();
// The default routines: the data module's and the file store's.
MisEngine DefaultMisEngine();

}  // namespace qe
