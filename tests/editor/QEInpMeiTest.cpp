// The CSV line import from the estimate window: file first, then the dialog, the lines
// appended as one bulk change that undo takes back.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QTemporaryDir>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/BulkChange.h"
#include "editor/QEInpMei.h"
#include "platform/CodePage.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the CSV import through the estimate window's own menu command, with the file choice and
// the dialog replaced by hooks on the host. A test puts a path in mHost.openChosen and installs an
// mHost.modal that works the dialog while MnInpMeiClick is still running, so both must be set
// before the click. Afterwards the stored rows are read back through the fixture, and the messages
// and backup requests gathered in the members are compared.
class InpMeiDialogTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        misEngine().SaveBackupCopy = [this](TFrmMis& w) { backups << w.Name(); };
    }
    // Finds the grid row by the field name in column 2 and writes the file position into column 1.
    // A name the grid lacks changes nothing, so a typing error shows up only in the later asserts.
    static void setPosition(TFrInpMei& d, const QString& field, int p) {
        for (int r = 0; r < d.InGrd1->rowCount(); ++r)
            if (d.InGrd1->item(r, 2)->text() == field)
                d.InGrd1->item(r, 1)->setText(QString::number(p));
    }
    QTemporaryDir dir;
    MessageScript messages;
    QStringList backups;
};

}  // namespace

TEST_F(InpMeiDialogTest, ImportAppendsToTheItemShownAndUndoTakesItBack) {
    TFrmMis* w = NewEstimate();
    EstimateFixture est(dbm(), w->Name(), false);
    est.amountLine(0, u"500"_s, {}, {{u"fMei"_s, u"既存"_s}});
    w->SetMeisai(0);
    const QString file = dir.filePath(u"lines.csv"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(toCp932(u"1001,\"配管,工事\",3\r\n1002,継手,12個\r\n"_s));
    // Closed first, so that the buffered bytes are on disk before the import reads them.
    f.close();
    mHost.openChosen = file;
    // Copied while the dialog is open and checked after the command has returned.
    QString shownCode, shownSum;
    mHost.modal = [&](QDialog& dialog) {
        auto* d = qobject_cast<TFrInpMei*>(&dialog);
        if (!d) return int(QDialog::Rejected);
        shownCode = d->LbMojiCode->text();
        shownSum = d->LSum->text();
        setPosition(*d, u"fHinCD"_s, 1);
        setPosition(*d, u"fMei"_s, 2);
        setPosition(*d, u"fMSu"_s, 3);
        d->EdHinCD->setText(u"1001"_s);
        d->EdHsyCD->setText(u"100"_s);
        d->Button1Click();
        return d->result();
    };
    w->MnInpMeiClick();
    EXPECT_EQ(shownCode, u"Shift-JIS"_s);
    EXPECT_EQ(shownSum, u"項目数 1"_s);  // the quoted comma counts: 3 commas, then 2
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // One line from the fixture plus two from the file.
    ASSERT_EQ(est.lineCount(0), 3);
    EXPECT_EQ(est.lineText(0, 2, u"fMei"_s), u"配管,工事"_s);
    EXPECT_EQ(est.lineText(0, 3, u"fMSu"_s), u"12"_s);
    EXPECT_EQ(w->TblMei().RecordCount(), 3);
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(w->EditMeiFlg());
    QCoreApplication::processEvents();  // the backup copy follows once the window is idle
    EXPECT_EQ(backups.size(), 1);
    EXPECT_TRUE(QFile::exists(MeiLoadFileName()));

    ASSERT_TRUE(UndoAvailable(*w));
    ASSERT_TRUE(UndoBulkChange(*w));
    EXPECT_EQ(est.lineCount(0), 1);
    EXPECT_EQ(est.lineText(0, 1, u"fMei"_s), u"既存"_s);
}

TEST_F(InpMeiDialogTest, ACancelledFileChoiceImportsNothing) {
    TFrmMis* w = NewEstimate();
    EstimateFixture est(dbm(), w->Name(), false);
    // With no file chosen the dialog still opens, and pressing its button gives exactly one
    // message.
    mHost.openChosen.clear();
    mHost.modal = [](QDialog& dialog) {
        auto* d = qobject_cast<TFrInpMei*>(&dialog);
        if (d) d->Button1Click();  // no positions: the check refuses
        return int(QDialog::Rejected);
    };
    w->MnInpMeiClick();
    EXPECT_EQ(messages.texts(), QStringList{u"\r\n入力ファイルの項目位置を設定してください。"_s});
    EXPECT_EQ(est.lineCount(0), 0);
}
