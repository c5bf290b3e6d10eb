// The target-amount dialog on an estimate window (OK, the trial with its preview, the trial as
// a new estimate), its input checks, and the find and zero-line dialogs.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/BulkChange.h"
#include "editor/KinSetDialog.h"
#include "store/Qeio8.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// Drives the dialogs by filling their edits and calling their click handlers directly, then reads
// the stored rows back to see what changed. The shared estimate has one line whose price may move
// and one expense line that the default input holds, so each expected price can be worked out by
// hand. Previews are answered through the host's modal hook, and messages are collected by a
// script. Backup copies are only recorded by name, and they arrive after the event loop has run.
class KinSetDialogTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        misEngine().SaveBackupCopy = [this](TFrmMis& w) { backups << w.Name(); };
        // A snapshot left by an earlier test would spoil the checks that no snapshot was written.
        QFile::remove(UndoSnapshotFile(1));
    }
    // Item 1 under item 0: 100 at 80 (material) and an expense line of 2,000 (code 1002);
    // item 1 is shown.
    TFrmMis* estimate(std::unique_ptr<EstimateFixture>& est) {
        TFrmMis* w = NewEstimate();
        // The caller holds the fixture, because the tests use it after this method returns to read
        // lines, items and the header.
        est = std::make_unique<EstimateFixture>(dbm(), w->Name(), false);
        est->item(1, 0);
        est->linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"内装工事"_s}});
        est->line(1, {{u"fHinCD"_s, u"1001"_s},
                      {u"fHinsyu"_s, 100},
                      {u"fGyoKu"_s, 0},
                      {u"fMSu"_s, u"100"_s},
                      {u"fGSu"_s, u"100"_s},
                      {u"fMTan"_s, u"80"_s},
                      {u"fKin"_s, u"8000"_s},
                      {u"fZai"_s, 8000},
                      {u"fMei"_s, u"床材"_s}});
        est->line(1, {{u"fHinCD"_s, u"1002"_s},
                      {u"fHinsyu"_s, 9910},
                      {u"fGyoKu"_s, 0},
                      {u"fMSu"_s, u"1"_s},
                      {u"fGSu"_s, u"1"_s},
                      {u"fMTan"_s, u"2000"_s},
                      {u"fKin"_s, u"2000"_s},
                      {u"fRoumu"_s, 2000},
                      {u"fMei"_s, u"運搬費"_s}});
        { dbm().KouKinCalc(w->Name(), 1, &w->TblKen()); }
        w->TblKen().Refresh();
        w->BuildTree();
        w->SetMeisai(1);
        return w;
    }
    // Puts the target into the dialog and names an item code whose lines keep their price. The
    // default, 1002, holds the 2,000 expense line, so only the material line can take up the
    // difference.
    static void fill(TFrmKin& d, const QString& target, const QString& code = u"1002"_s) {
        d.Edit2->setText(target);
        d.EdHinCD[0]->setText(code);
    }
    // Counts what a trial has left in the tables: its lines plus one for its header. It opens
    // tables of its own, and the range with equal ends limits the count to the trial's key. Zero
    // means that both kinds of row are gone.
    int trialRows() {
        db::Table mei(dbm().DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        mei.SetRange({TFrmKin::TrialKey()}, {TFrmKin::TrialKey()});
        db::Table ken(dbm().DbPrv, u"M10KENMEI.DB"_s);
        ken.Open();
        return mei.RecordCount() + (ken.FindKey({TFrmKin::TrialKey()}) ? 1 : 0);
    }
    QStringList backups;
};

TEST_F(KinSetDialogTest, OkReachesTheTargetAsOneUndoableChange) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    TFrmKin d(*w);
    d.SetInitValue(w->Name(), w->CurrentKouNo());
    EXPECT_EQ(d.Edit1->text(), u"10,000"_s);
    fill(d, u"12000"_s);
    d.Button1Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The held expense leaves 12,000 - 2,000 = 10,000 for the material line, and 10,000 / 100
    // pieces gives a price of 100.
    EXPECT_EQ(est->lineText(1, 1, u"fMTan"_s), u"100"_s);
    EXPECT_EQ(est->lineText(1, 2, u"fMTan"_s), u"2000"_s);
    EXPECT_EQ(est->itemFloat(1, u"fTKin"_s), 12000);
    // The line in item 0 that stands for item 1 has to follow the item's new total.
    EXPECT_EQ(est->lineText(0, 1, u"fKin"_s), u"12000"_s);
    // The window shows the header's new totals.
    EXPECT_GE(est->headerFloat(u"fKin"_s), 12000);
    EXPECT_EQ(w->TblKen().FieldByName(u"fKin"_s).AsFloat(), est->headerFloat(u"fKin"_s));
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(w->EditMeiFlg());
    EXPECT_TRUE(UndoAvailable(*w));
    QCoreApplication::processEvents();  // the backup copy follows once the window is idle
    EXPECT_EQ(backups, QStringList{w->Name()});
    // The choices are remembered for the next time.
    TFrmKin again(*w);
    EXPECT_EQ(again.EdHinCD[0]->text(), u"1002"_s);
    ASSERT_TRUE(UndoBulkChange(*w));
    EXPECT_EQ(est->lineText(1, 1, u"fMTan"_s), u"80"_s);
}

TEST_F(KinSetDialogTest, NothingToChangeLeavesTheEstimateAndNoSnapshotOrTrialRows) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    MessageScript messages;
    int previews = 0;
    // Counts each preview and accepts it, so a preview opened by mistake would show up in the
    // count.
    mHost.modal = [&](QDialog&) { return ++previews, int(QDialog::Accepted); };
    // The first round uses OK and the second the trial, because both must stop at the same check.
    for (bool trial : {false, true}) {
        TFrmKin d(*w);
        d.SetInitValue(w->Name(), 1);
        fill(d, u"12000"_s);
        // Kind 100 is the material line's kind. With code 1002 held as well, no line is left whose
        // price could change.
        d.EdHsyCD[1]->setText(u"100"_s);  // every material line held
        trial ? d.BtCalcClick(false) : d.Button1Click();
        EXPECT_NE(d.result(), QDialog::Accepted) << trial;
    }
    // A target below what cannot change.
    TFrmKin low(*w);
    low.SetInitValue(w->Name(), 1);
    // 1,500 is below the 2,000 of the held expense line, so no material price could reach the
    // target.
    fill(low, u"1500"_s);
    low.EdHsyCD[1]->clear();  // the last choices came back from the settings file
    low.Button1Click();
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(trialRows(), 0);
    EXPECT_EQ(est->lineText(1, 1, u"fMTan"_s), u"80"_s);
    EXPECT_FALSE(QFile::exists(UndoSnapshotFile(1)));
    EXPECT_FALSE(w->SaveFlg());
    // The first two messages come from the two rounds of the loop, the third from the target that
    // is too low.
    EXPECT_EQ(messages.texts(),
              (QStringList{u"\r\n単価を変更できる明細がありません"_s,
                           u"\r\n単価を変更できる明細がありません"_s,
                           u"\r\n設定金額が変更しない金額より小さいため、単価を変更できません"_s}));
}

TEST_F(KinSetDialogTest, InputChecksNameTheFirstBadEdit) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    struct Case {
        const char16_t* target;
        const char16_t* kind;
        const char16_t* code;
        const char16_t* message;
    } cases[] = {
        {u"", u"", u"", u"\r\n設定金額を入力してください"},
        {u"0", u"", u"", u"\r\n設定金額を入力してください"},
        {u"12000", u"99", u"", u"\r\n品種コードは100から9999の値で入力してください"},
        {u"12000", u"100", u"1000", u"\r\n品名コードは1001から90999の値で入力してください"},
        {u"12000", u"", u"91000", u"\r\n品名コードは1001から90999の値で入力してください"},
    };
    // The values sit just outside the limits: kind 99, and codes 1000 and 91000. The row with kind
    // 100 also shows that the lowest kind passes, since its message is about the code. Both boxes
    // are written in every round, blanks included, so nothing the dialog loaded can affect the
    // result.
    for (const auto& c : cases) {
        MessageScript messages;
        TFrmKin d(*w);
        d.SetInitValue(w->Name(), 1);
        d.Edit2->setText(QString::fromUtf16(c.target));
        d.EdHsyCD[2]->setText(QString::fromUtf16(c.kind));
        d.EdHinCD[2]->setText(QString::fromUtf16(c.code));
        d.Button1Click();
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(c.message)});
        EXPECT_EQ(est->lineText(1, 1, u"fMTan"_s), u"80"_s);
    }
}

TEST_F(KinSetDialogTest, TrialThenConfirmDoesWhatOkDoesAndLeavesNoTrialRows) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    QString newPrice, newTotal;
    // Plays the user at the preview. The reference cast throws if any other dialog opens, and the
    // texts are copied out because they are compared after the preview has closed.
    mHost.modal = [&](QDialog& dialog) {
        auto& preview = dynamic_cast<TFrSisan&>(dialog);
        EXPECT_EQ(preview.LKouNo7->text(), u"1"_s);
        // If the cell is missing, newPrice stays empty and the comparison below fails instead of
        // the test crashing.
        if (auto* cell = preview.MeiGrd1->item(0, 6)) newPrice = cell->text();
        newTotal = preview.EdNewKin2->text();
        return int(QDialog::Accepted);
    };
    TFrmKin d(*w);
    d.SetInitValue(w->Name(), 1);
    fill(d, u"12000"_s);
    d.BtCalcClick(false);
    EXPECT_EQ(newPrice, u"100"_s);
    EXPECT_EQ(newTotal, u"12,000"_s);
    // Confirming must clear the trial's rows too, not only cancelling.
    EXPECT_EQ(trialRows(), 0);
    EXPECT_EQ(est->lineText(1, 1, u"fMTan"_s), u"100"_s);
    EXPECT_EQ(est->itemFloat(1, u"fTKin"_s), 12000);
    EXPECT_TRUE(UndoAvailable(*w));
    QCoreApplication::processEvents();
    EXPECT_EQ(backups.size(), 1);
    EXPECT_FALSE(QFile::exists(QDir(qEnvironmentVariable("HOME")).filePath(u"~=temp000.tq9"_s)));
}

TEST_F(KinSetDialogTest, TrialAsANewEstimateLeavesTheOriginalAlone) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    const size_t before = TFrmMis::Windows().size();
    TFrmKin d(*w);
    d.SetInitValue(w->Name(), 1);
    fill(d, u"12000"_s);
    d.BtCalcClick(true);
    ASSERT_EQ(TFrmMis::Windows().size(), before + 1);
    TFrmMis* copy = TFrmMis::Windows().back();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(copy->SaveFlg());
    EXPECT_TRUE(copy->Caption().startsWith(u"無題"_s));
    // Reads the new window's rows under its own name, so the new price of 100 and the original's
    // 80 are checked separately.
    EstimateFixture made(dbm(), copy->Name(), false);
    EXPECT_EQ(made.lineText(1, 1, u"fMTan"_s), u"100"_s);
    EXPECT_EQ(made.itemFloat(1, u"fTKin"_s), 12000);
    EXPECT_EQ(est->lineText(1, 1, u"fMTan"_s), u"80"_s);
    EXPECT_EQ(trialRows(), 0);
    // The original was not changed, so there must be nothing to undo in it.
    EXPECT_FALSE(QFile::exists(UndoSnapshotFile(1)));
}

TEST_F(KinSetDialogTest, FindMovesTheWindowToTheHitAndSaysWhenThereIsNone) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    w->SetMeisai(0);
    ASSERT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 0, 1}));
    TFrHinFnd d(*w);
    d.Rg1Whole->setChecked(true);
    d.EdMei->setText(u"運搬"_s);
    d.BtNextClick();
    EXPECT_EQ(w->CurrentKouNo(), 1);
    EXPECT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), 2);
    MessageScript messages;
    d.BtNextClick();
    EXPECT_EQ(messages.texts(), QStringList{u"'運搬' が見つかりません。"_s});
    // The second search finds nothing and must not raise the count of hits.
    EXPECT_EQ(d.findCnt(), 1);
}

TEST_F(KinSetDialogTest, ZeroLineOptionsNeedOneBox) {
    TFrDelMei d(nullptr);
    EXPECT_TRUE(d.CbSu->isChecked());
    EXPECT_FALSE(d.CbTan->isChecked());
    EXPECT_TRUE(d.BtOk->isEnabled());
    // Clears the only ticked box. OK must go off at once and come back as soon as either box is
    // ticked.
    d.CbSu->setChecked(false);
    EXPECT_FALSE(d.BtOk->isEnabled());
    d.CbTan->setChecked(true);
    EXPECT_TRUE(d.BtOk->isEnabled());
}

}  // namespace

}  // namespace qe::test
