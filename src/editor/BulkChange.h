// One change of many lines of an estimate window, and the undo of it. Every command that
// deletes, cuts, pastes, sorts, recalculates or rewrites lines in bulk runs inside a
// BulkChange, so that each of them writes the undo snapshot first, runs without the per-line
// posting rules and always ends with the item totals, the view, the change marks and the backup
// copy (written once the window is idle, as after a post) in order, also when it fails halfway.
//
//   BulkChange change(window);                 // pending edits posted, undo snapshot written
//   FrmDbm->MeisaiDelete(misNo, kouNo, gyoNo);  // ... the work, on any cursors
//   change.Touch(kouNo);                        // items whose lines changed
//   change.Finish();                            // totals, view, marks, undo, backup copy
#pragma once
#include <QPointer>
#include <functional>
#include <optional>
#include <set>

#include "db/Table.h"
#include "db/TableScope.h"

class TFrmMis;

namespace qe {

class BulkChange {
  public:
    enum Option : unsigned {
        // A walk over the whole estimate: the header's tax-rate and tax-rounding rules are
        // detached too, and the line cursor of the window loses its range until the end.
        WholeEstimate = 1,
        // The command puts the view back itself; the scope does not call SetMeisai.
        KeepView = 2,
    };

    // Posts the window's pending edits, writes undo snapshot 1 and its copy, then detaches
    // the line cursor's post handlers and disables its controls. Nothing is detached or marked
    // when the snapshot cannot be written (the error passes on).
    explicit BulkChange(TFrmMis& window, unsigned options = 0);
    // Without Finish (an error left the command): handlers and controls come back, and the
    // end steps run as far as they can, so that totals, marks and undo still match the rows.
    ~BulkChange();
    BulkChange(const BulkChange&) = delete;
    BulkChange& operator=(const BulkChange&) = delete;

    // The lines of construction item kouNo changed: its formula lines, subtotal and tax rows
    // and totals up to the header are recomputed at the end.
    void Touch(int kouNo) { mTouched.insert(kouNo); }
    // The subtotal and tax rows get labels with the current rate when recomputed.
    void SetRelabel(bool relabel) { mRelabel = relabel; }

    // The normal end: re-attaches and re-enables, recomputes the touched items (items deeper
    // in the tree first), shows the window's item again on the remembered line, schedules one
    // backup copy, marks the lines changed and offers undo. An error of these steps passes on.
    void Finish();

  private:
    void reattach();
    void recompute();
    void endSteps();

    TFrmMis& mWindow;
    unsigned mOptions;
    bool mFinished = false;
    bool mRelabel = false;
    std::set<int> mTouched;
    int mRow = 0;  // the window's current line when the change began
    using PostGuard = db::HandlerGuard<db::Table::Event>;
    using FieldGuard = db::HandlerGuard<std::function<void(db::Field&)>>;
    std::optional<PostGuard> mBeforePost, mAfterPost;
    std::optional<FieldGuard> mRateRule, mRoundingRule;
    std::optional<db::QuietControls> mQuiet;  // the line grid's, also when the start fails
};

// The window whose estimate the undo snapshot holds; nullptr when none (or it was closed).
TFrmMis* UndoOwner();
// Undo of the last bulk change is offered to this window: the flag is set and the snapshot
// belongs to its estimate.
bool UndoAvailable(const TFrmMis& window);
// Swaps the window's estimate with undo snapshot 1 (the current state becomes the snapshot,
// so a second undo brings it back). False, with nothing changed, when the snapshot belongs to
// another estimate or no undo is offered. The caller redisplays the window.
bool UndoBulkChange(TFrmMis& window);

}  // namespace qe
