// The one scope of bulk line changes and the undo of them: snapshot first, handlers away for
// the work and back on every way out, totals, marks, backup copy and undo at the end.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/BulkChange.h"
#include "store/Qeio8.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// Runs BulkChange against a real estimate window and reads the results back through
// EstimateFixture, the window's own flags and the two undo files. Tests start from the estimate
// made by twoLevels, change lines directly in the database inside a BulkChange block, report the
// items through Touch, and check what holds once the block has ended by Finish, by an exception or
// by a failed constructor. The last test needs no bulk change and checks only MarkChanged.
class BulkChangeTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Replaces the backup hook with one that only notes the window's name, so a test can tell
        // when a copy was made and how many there were.
        misEngine().SaveBackupCopy = [this](TFrmMis& w) { backups << w.Name(); };
    }
    // Item 1 under item 0: link line 0/1 (quantity 2) to item 1 with one line of 100, and a
    // line of 50 in item 0, totals consistent.
    TFrmMis* twoLevels(std::unique_ptr<EstimateFixture>& est) {
        // The window comes first because the fixture is built on its estimate number. The fixture
        // goes back through est, so it lives as long as the test and not just this call.
        TFrmMis* w = NewEstimate();
        est = std::make_unique<EstimateFixture>(dbm(), w->Name(), false);
        est->item(1, 0);
        est->linkLine(0, 1, u"2"_s);
        est->amountLine(0, u"50"_s);
        est->amountLine(1, u"100"_s);
        {
            // The child is totalled before its parent, since the link line takes the child's
            // total: item 1 gives 100, then item 0 gives 2 x 100 + 50 = 250.
            dbm().KouKinCalc(w->Name(), 1, &w->TblKen());
            dbm().KouKinCalc(w->Name(), 0, &w->TblKen());
        }
        w->TblKen().Refresh();
        w->BuildTree();
        w->SetMeisai(0);
        return w;
    }
    // True only when both line handlers and both tax field rules are in place, so one handler left
    // off after a bulk change is enough to fail the test.
    static bool handlersAttached(TFrmMis& w) {
        return w.TblMei().BeforePost && w.TblMei().AfterPost &&
               w.TblKen().FieldByName(u"fZRitsu"_s).OnValidate &&
               w.TblKen().FieldByName(u"fZHasu"_s).OnValidate;
    }
    QStringList backups;
};

TEST_F(BulkChangeTest, FinishRecomputesTheTouchedItemsAndMarksTheChange) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = twoLevels(est);
    ASSERT_EQ(est->headerFloat(u"fKin"_s), 250);
    {
        BulkChange change(*w);
        EXPECT_FALSE(w->TblMei().BeforePost);
        EXPECT_FALSE(w->TblMei().AfterPost);
        EXPECT_TRUE(w->TblMei().ControlsDisabled());
        // Parent and child both changed; the parent is touched first.
        est->setLine(0, 2, {{u"fMTan"_s, u"70"_s}, {u"fKin"_s, u"70"_s}});
        // These writes leave the totals stale. Finish has to work out item 1 before item 0
        // although they are touched the other way round; parent first would use the old child
        // total and give 2 x 100 + 70 = 270.
        est->setLine(1, 1, {{u"fMTan"_s, u"300"_s}, {u"fKin"_s, u"300"_s}});
        change.Touch(0);
        change.Touch(1);
        change.Finish();
    }
    EXPECT_EQ(est->itemFloat(1, u"fTKin"_s), 300);
    EXPECT_EQ(est->lineText(0, 1, u"fKin"_s), u"600"_s);
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 670);
    EXPECT_EQ(w->LKin->text(), u"670"_s);
    EXPECT_TRUE(handlersAttached(*w));
    EXPECT_FALSE(w->TblMei().ControlsDisabled());
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(w->EditMeiFlg());
    EXPECT_EQ(UndoOwner(), w);
    EXPECT_TRUE(UndoAvailable(*w));
    // The backup copy is owed, and written once the window is idle.
    EXPECT_TRUE(backups.isEmpty());
    EXPECT_TRUE(w->BackupCopyPending());
    // The copy is made from the event loop, so events must be run by hand here before the hook is
    // called.
    QCoreApplication::processEvents();
    EXPECT_EQ(backups, QStringList{w->Name()});
    EXPECT_FALSE(w->BackupCopyPending());
    const QByteArray before = ReadAll(UndoSnapshotFile(1));
    EXPECT_FALSE(before.isEmpty());
    // After a change both undo files hold the state from before it.
    EXPECT_EQ(ReadAll(UndoSnapshotFile(2)), before);
}

TEST_F(BulkChangeTest, AnErrorInTheWorkStillEndsWithHandlersTotalsMarksAndUndo) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = twoLevels(est);
    try {
        BulkChange change(*w, BulkChange::WholeEstimate);
        est->setLine(1, 1, {{u"fMTan"_s, u"300"_s}, {u"fKin"_s, u"300"_s}});
        change.Touch(1);
        // Finish is never reached. Leaving the block destroys change, and the checks below show
        // that this alone recomputes the totals and puts everything back.
        throw AppError(u"failed halfway"_s);
    } catch (const AppError&) {
    }
    EXPECT_TRUE(handlersAttached(*w));
    EXPECT_FALSE(w->TblMei().ControlsDisabled());
    // Recomputed in spite of the exception: 2 x 300 + 50.
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 650);
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(w->EditMeiFlg());
    EXPECT_TRUE(UndoAvailable(*w));
    QCoreApplication::processEvents();
    EXPECT_EQ(backups.size(), 1);
    // The window's line cursor is back on the shown item.
    EXPECT_EQ(w->TblMei().RecordCount(), 2);
}

TEST_F(BulkChangeTest, AWholeEstimateWalkDetachesTheTaxRulesAndTheLineRange) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = twoLevels(est);
    {
        BulkChange change(*w, BulkChange::WholeEstimate);
        EXPECT_FALSE(w->TblKen().FieldByName(u"fZRitsu"_s).OnValidate);
        EXPECT_FALSE(w->TblKen().FieldByName(u"fZHasu"_s).OnValidate);
        EXPECT_EQ(w->TblMei().RecordCount(), 3);  // every line of the estimate
        change.Finish();
    }
    EXPECT_TRUE(handlersAttached(*w));
    // The range is back to the shown item 0, with its link line and its amount line.
    EXPECT_EQ(w->TblMei().RecordCount(), 2);
}

TEST_F(BulkChangeTest, APendingLineEditIsPostedBeforeTheSnapshot) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = twoLevels(est);
    ASSERT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 0, 2}));
    w->TblMei().Edit();
    w->TblMei().FieldByName(u"fMei"_s).SetAsString(u"typed"_s);
    {
        BulkChange change(*w);
        EXPECT_EQ(w->TblMei().State(), db::DataSetState::Browse);
        // The typed text reached the table before the snapshot was taken. Otherwise the undo below
        // would bring back the text from before the typing and lose the user's entry.
        EXPECT_EQ(est->lineText(0, 2, u"fMei"_s), u"typed"_s);
        est->setLine(0, 2, {{u"fMei"_s, u"bulk"_s}});
        change.Finish();
    }
    ASSERT_TRUE(UndoBulkChange(*w));
    EXPECT_EQ(est->lineText(0, 2, u"fMei"_s), u"typed"_s);
}

TEST_F(BulkChangeTest, ASnapshotThatCannotBeWrittenStopsBeforeAnythingIsDetached) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = twoLevels(est);
    // A folder where the snapshot file would go.
    ASSERT_TRUE(QDir().mkpath(UndoSnapshotFile(1)));
    // A constructor that throws gets no destructor call, so nothing would reattach the handlers.
    // The snapshot therefore has to succeed before anything is detached.
    EXPECT_THROW(BulkChange change(*w), AppError);
    EXPECT_TRUE(handlersAttached(*w));
    EXPECT_FALSE(w->TblMei().ControlsDisabled());
    EXPECT_FALSE(w->SaveFlg());
    EXPECT_FALSE(UndoAvailable(*w));
    EXPECT_TRUE(backups.isEmpty());
}

TEST_F(BulkChangeTest, UndoTogglesBetweenTheTwoStatesAndMarksTheChange) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = twoLevels(est);
    {
        BulkChange change(*w);
        // Removes the line of 50, so the header falls from 250 to 200.
        dbm().MeisaiDelete(w->Name(), 0, 2);
        change.Touch(0);
        change.Finish();
    }
    ASSERT_EQ(est->headerFloat(u"fKin"_s), 200);
    // Clears the marks left by the bulk change, so that the flags checked after the undo can only
    // come from the undo itself.
    w->MarkSaved();
    w->ClearEditFlags();
    ASSERT_TRUE(UndoBulkChange(*w));
    EXPECT_EQ(est->lineCount(0), 2);
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 250);
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(w->EditMeiFlg());
    // A second undo acts as a redo: the line is gone again and the total is back at 200.
    ASSERT_TRUE(UndoBulkChange(*w));
    EXPECT_EQ(est->lineCount(0), 1);
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 200);
    EXPECT_TRUE(UndoAvailable(*w));
}

// The two undo files start out identical; writing either one again later must leave the other
// as it was, whichever way the identical copy was made.
TEST_F(BulkChangeTest, RewritingOneUndoFileLeavesTheOtherAsItWas) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = twoLevels(est);
    {
        BulkChange change(*w);
        est->setLine(1, 1, {{u"fMTan"_s, u"300"_s}, {u"fKin"_s, u"300"_s}});
        change.Touch(1);
        change.Finish();
    }
    const QByteArray first = ReadAll(UndoSnapshotFile(1));
    ASSERT_EQ(ReadAll(UndoSnapshotFile(2)), first);
    { SaveUndoSnapshot(*w, 1); }
    const QByteArray rewritten = ReadAll(UndoSnapshotFile(1));
    // Proves the rewrite really changed file 1, as item 1 now holds 300 and not 100; without this
    // the next check could pass for nothing.
    ASSERT_NE(rewritten, first);
    EXPECT_EQ(ReadAll(UndoSnapshotFile(2)), first);

    // Undo leaves both files holding the state it replaced.
    ASSERT_TRUE(UndoBulkChange(*w));
    const QByteArray undone = ReadAll(UndoSnapshotFile(1));
    ASSERT_EQ(ReadAll(UndoSnapshotFile(2)), undone);
    // 400 differs from both earlier amounts, 100 and 300, so the new snapshot cannot happen to
    // equal the one in file 1.
    est->setLine(1, 1, {{u"fMTan"_s, u"400"_s}, {u"fKin"_s, u"400"_s}});
    { SaveUndoSnapshot(*w, 2); }
    ASSERT_NE(ReadAll(UndoSnapshotFile(2)), undone);
    EXPECT_EQ(ReadAll(UndoSnapshotFile(1)), undone);
    // No helper file from making the identical copy may stay behind in the folder.
    EXPECT_TRUE(QDir(QFileInfo(UndoSnapshotFile(1)).path())
                    .entryList({u"*.link"_s}, QDir::Files)
                    .isEmpty());
}

TEST_F(BulkChangeTest, UndoIsRefusedToAnotherWindowAndLeavesItsEstimateAlone) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* a = twoLevels(est);
    {
        BulkChange change(*a);
        change.Touch(0);
        change.Finish();
    }
    TFrmMis* b = NewEstimate();
    EstimateFixture other(dbm(), b->Name(), false);
    other.amountLine(0, u"10"_s);
    // With the flag forced on, only the check of the owning window can still refuse the undo.
    mHost.SetUndoReady();  // as if nothing had cleared the flag on the switch
    EXPECT_FALSE(UndoAvailable(*b));
    EXPECT_FALSE(UndoBulkChange(*b));
    EXPECT_EQ(other.lineCount(0), 1);
    EXPECT_EQ(other.lineText(0, 1, u"fKin"_s), u"10"_s);
    EXPECT_FALSE(b->SaveFlg());
    // Closing the window that made the snapshot ends its undo.
    delete a;
    EXPECT_EQ(UndoOwner(), nullptr);
}

TEST_F(BulkChangeTest, TheChangeMarkSetsTheSaveFlagAndTheEditedFlagOfWhatChanged) {
    struct Case {
        TFrmMis::Changed what;
        bool lines, header;
    };
    const Case cases[] = {{TFrmMis::Changed::Lines, true, false},
                          {TFrmMis::Changed::Header, false, true}};
    for (const Case& c : cases) {
        // A new window for each case, so a flag set by the previous case cannot carry over.
        TFrmMis* w = NewEstimate();
        w->MarkChanged(c.what);
        EXPECT_TRUE(w->SaveFlg());
        EXPECT_EQ(w->EditMeiFlg(), c.lines);
        EXPECT_EQ(w->EditKenFlg(), c.header);
    }
}

}  // namespace

}  // namespace qe::test
