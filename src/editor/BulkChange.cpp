#include "editor/BulkChange.h"

#include <algorithm>
#include <map>
#include <vector>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "platform/Msg.h"
#include "store/Qeio8.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

QPointer<TFrmMis>& owner() {
    static QPointer<TFrmMis> window;
    return window;
}

// Items ordered deepest first, so that a child's totals are final before its parent's are
// formed. Parents come from the item rows; a chain that loops or breaks ends the count.
std::vector<int> deepestFirst(const QString& misNo, const std::set<int>& items) {
    std::map<int, int> parent;
    {
        db::Table kbn(FrmDbm->DbPrv, u"M10KBN.DB"_s);
        kbn.Open();
        kbn.SetRange({misNo}, {misNo});
        const db::Field& no = kbn.FieldByName(u"fKouNo"_s);
        const db::Field& up = kbn.FieldByName(u"fOKouNo"_s);
        for (kbn.First(); !kbn.Eof(); kbn.Next()) parent[no.AsInteger()] = up.AsInteger();
    }
    auto depth = [&parent](int kouNo) {
        std::set<int> seen;
        int d = 0;
        while (kouNo != 0 && seen.insert(kouNo).second) {
            const auto it = parent.find(kouNo);
            if (it == parent.end()) break;
            kouNo = it->second;
            ++d;
        }
        return d;
    };
    std::vector<std::pair<int, int>> keyed;
    for (int k : items) keyed.emplace_back(-depth(k), k);
    std::sort(keyed.begin(), keyed.end());
    std::vector<int> out;
    for (const auto& [d, k] : keyed) out.push_back(k);
    return out;
}

}  // namespace

// ---- the scope ----

BulkChange::BulkChange(TFrmMis& window, unsigned options) : mWindow(window), mOptions(options) {
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    window.PostPendingEdits();
    SaveUndoSnapshot(window, 1);
    LinkOrCopyFile(UndoSnapshotFile(1), UndoSnapshotFile(2));

    db::Table& mei = window.TblMei();
    if (!mei.IsEmpty()) mRow = mei.FieldByName(u"fGyoNo"_s).AsInteger();
    mBeforePost.emplace(mei.BeforePost);
    mAfterPost.emplace(mei.AfterPost);
    if (options & WholeEstimate) {
        db::Table& ken = window.TblKen();
        mRateRule.emplace(ken.FieldByName(u"fZRitsu"_s).OnValidate);
        mRoundingRule.emplace(ken.FieldByName(u"fZHasu"_s).OnValidate);
    }
    mQuiet.emplace(mei);
    if (options & WholeEstimate) mei.CancelRange();
}

BulkChange::~BulkChange() {
    reattach();
    if (mFinished) return;
    // The command failed: its first error is the one reported; these steps only bring the
    // totals, the view and the marks in line with whatever rows it changed.
    try {
        endSteps();
    } catch (...) {
    }
}

void BulkChange::reattach() {
    mRoundingRule.reset();
    mRateRule.reset();
    mAfterPost.reset();
    mBeforePost.reset();
    mQuiet.reset();
}

void BulkChange::recompute() {
    const QString misNo = mWindow.misNo();
    TFrmDbm::RecomputeOptions options{0, 0, mRelabel, true};
    options.header = &mWindow.TblKen();
    for (int kouNo : deepestFirst(misNo, mTouched)) FrmDbm->RecomputeItem(misNo, kouNo, options);
    mTouched.clear();
}

void BulkChange::endSteps() {
    mFinished = true;  // runs once, whichever way it ends
    // Marks and undo first: whatever fails below, the rows have changed.
    mWindow.MarkChanged(TFrmMis::Changed::Lines);
    owner() = &mWindow;
    misHost().SetUndoReady();
    recompute();
    mWindow.TblKen().Refresh();
    mWindow.TblKbn().Refresh();
    if (!(mOptions & KeepView) && mWindow.ItemShown()) {
        const int kouNo = mWindow.CurrentKouNo();
        mWindow.SetMeisai(kouNo);
        if (mRow > 0)
            mWindow.TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {mWindow.misNo(), kouNo, mRow});
    } else if (mOptions & WholeEstimate) {
        mWindow.TblMei().SetRange({mWindow.misNo(), mWindow.CurrentKouNo()},
                                  {mWindow.misNo(), mWindow.CurrentKouNo()});
    }
    // Off the command's path, as after a post: written when the window is next idle, and
    // always before a save, a close, an undo or the next bulk change's end.
    mWindow.ScheduleBackupCopy();
}

void BulkChange::Finish() {
    reattach();
    endSteps();
}

// ---- undo ----

TFrmMis* UndoOwner() {
    return owner().data();
}

bool UndoAvailable(const TFrmMis& window) {
    return misHost().UndoReady() && owner().data() == &window;
}

bool UndoBulkChange(TFrmMis& window) {
    if (!UndoAvailable(window)) return false;
    window.PostPendingEdits();
    window.FlushBackupCopy();  // the copy of the last post is on disk before the undo
    SaveUndoSnapshot(window, 2);
    RestoreUndoSnapshot(window);
    LinkOrCopyFile(UndoSnapshotFile(2), UndoSnapshotFile(1));
    window.MarkChanged(TFrmMis::Changed::Lines);
    window.TblKen().Refresh();
    window.TblKbn().Refresh();
    window.TblMei().Refresh();
    window.ScheduleBackupCopy();
    return true;
}

}  // namespace qe
