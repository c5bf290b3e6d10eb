// Supplier, unit-price text and name replace over a line range, and the paste question.
#include <QFile>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/BulkChange.h"
#include "editor/QEEdHat.h"
#include "store/Qeio8.h"
#include "support/EstimateFixture.h"
#include "support/UserKeys.h"

namespace qe::test {

namespace {

// Each test opens a dialog on the shown item, fills its controls and calls the button's handler
// directly. The effect is then read back from the stored lines, the message script and the undo
// snapshot.
class EdHatTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // A snapshot left by an earlier test would make undo look available before this one has
        // changed anything.
        QFile::remove(UndoSnapshotFile(1));
        AppendRow(dbm().TblHat, {{u"fCD"_s, 5}, {u"fMei"_s, u"山田商店"_s}});
        AppendRow(dbm().TblHat, {{u"fCD"_s, 8}, {u"fMei"_s, u"川村建材"_s}});
        // Closed on purpose: the supplier dialog has to open the master itself, and a test checks
        // that it closes it again.
        dbm().TblHat.Close();
    }
    // Item 1 shown: 1 item line "Pipe", 2 link line to item 2, 3 unit-price text "pipe end",
    // 4 subtotal. Item 2: an item line and a link line back to item 1 (a cycle); item 3 under
    // item 2 through that line's sibling.
    TFrmMis* estimate(std::unique_ptr<EstimateFixture>& est) {
        // The fixture is handed out through the parameter because the tests read the lines back
        // with it after the window is set up.
        TFrmMis* w = NewEstimate();
        est = std::make_unique<EstimateFixture>(dbm(), w->Name(), false);
        est->item(1, 0);
        est->item(2, 1);
        est->item(3, 2);
        est->linkLine(0, 1);
        // The name holds the word in two spellings, for the exact and the inexact replace.
        // Supplier 8 differs from the 5 that the tests enter, so a change shows.
        est->amountLine(1, u"10"_s, {}, {{u"fMei"_s, u"Pipe PIPE"_s}, {u"fHatCD"_s, 8}});
        est->linkLine(1, 2);
        est->line(1, {{u"fHinCD"_s, u"1003"_s},
                      {u"fGyoKu"_s, 7},
                      {u"fMei"_s, u"pipe end"_s},
                      {u"fHatCD"_s, 8}});
        est->subtotal(1, 1, 3);
        est->amountLine(2, u"20"_s);
        est->linkLine(2, 1);
        est->linkLine(2, 3);
        est->amountLine(3, u"30"_s);
        // The tree is built once all items and link lines exist; then item 1 is shown, the item
        // whose lines the ranges count.
        w->BuildTree();
        w->SetMeisai(1);
        return w;
    }
    // Fills the first and last line number of a dialog. Two empty texts stand for the whole item,
    // as the unit-price tests use them.
    static void range(QLineEdit* first, QLineEdit* last, const QString& a, const QString& b) {
        first->setText(a);
        last->setText(b);
    }
};

TEST_F(EdHatTest, TheSupplierReachesLinkedItemsOnceEachAndAnEmptyCodeClears) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    {
        TFrEdHat d(*w);
        EXPECT_EQ(d.DbHat5->count(), 2);
        range(d.Edit1, d.Edit2, u"1"_s, u"4"_s);
        d.EdHatCD->setText(u"5"_s);
        d.CbOpt1->setChecked(true);
        d.Button2Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.DbHat5->currentText(), u"山田商店"_s);
    }
    EXPECT_FALSE(dbm().TblHat.Active());  // put back as it was
    EXPECT_EQ(est->lineText(1, 1, u"fHatCD"_s), u"5"_s);
    EXPECT_EQ(est->lineText(1, 3, u"fHatCD"_s), u"5"_s);  // a unit-price text takes it
    EXPECT_EQ(est->lineText(1, 2, u"fHatCD"_s), u""_s);   // the link line itself does not
    EXPECT_EQ(est->lineText(2, 1, u"fHatCD"_s), u"5"_s);
    EXPECT_EQ(est->lineText(3, 1, u"fHatCD"_s), u"5"_s);
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(UndoAvailable(*w));

    TFrEdHat clear(*w);
    range(clear.Edit1, clear.Edit2, u"1"_s, u"1"_s);
    clear.Button2Click();
    EXPECT_TRUE(est->lineValue(1, 1, u"fHatCD"_s).isNull());
    EXPECT_EQ(est->lineText(2, 1, u"fHatCD"_s), u"5"_s);
}

TEST_F(EdHatTest, ASupplierNotInTheMasterOrBeyondSixteenBitsIsRefused) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    // 6 is a possible code that the master lacks. 32773 is 32768 + 5, so losing its top bit would
    // turn it into the existing supplier 5, and 70000 does not fit sixteen bits even unsigned.
    for (const char16_t* code : {u"6", u"32773", u"70000"}) {
        MessageScript messages;
        TFrEdHat d(*w);
        d.EdHatCD->setText(QString::fromUtf16(code));
        d.Button2Click();
        EXPECT_EQ(messages.texts(), QStringList{u"\r\n発注先ﾏｽﾀが見つかりません"_s});
        EXPECT_NE(d.result(), QDialog::Accepted);
    }
    EXPECT_FALSE(w->SaveFlg());
    EXPECT_EQ(est->lineText(1, 1, u"fHatCD"_s), u"8"_s);
}

TEST_F(EdHatTest, UnitPriceTextsGoOnlyIntoUnitPriceTextLines) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    TFrEdTanStr d(*w);
    range(d.Edit1, d.Edit2, u""_s, u""_s);
    d.EdTanStr->setText(u"別途"_s);
    d.EdKinStr->setText(u"別途計上"_s);
    d.Button2Click();
    EXPECT_EQ(est->lineText(1, 3, u"fTanStr"_s), u"別途"_s);
    EXPECT_EQ(est->lineText(1, 3, u"fKinStr"_s), u"別途計上"_s);
    EXPECT_EQ(est->lineText(1, 1, u"fTanStr"_s), u""_s);
    EXPECT_TRUE(UndoAvailable(*w));
}

// The texts of unit-price text lines hold at entry the twelve bytes their fields store, also
// while the line table is closed.
TEST_F(EdHatTest, UnitPriceTextsHoldTheirFieldsAtEntry) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    // With the table closed before the dialog is built, the limit on the entry must not depend on
    // an open table.
    dbm().TblMei.Close();
    TFrEdTanStr d(*w);
    for (QLineEdit* e : {d.EdTanStr, d.EdKinStr}) {
        e->clear();
        // Ten wide characters are 20 bytes in CP932; the first six, 12 bytes, are kept and the
        // rest is not taken.
        typeText(e, u"別途計上別途計上別途"_s);
        EXPECT_EQ(e->text(), u"別途計上別途"_s);
    }
    range(d.Edit1, d.Edit2, u""_s, u""_s);
    d.Button2Click();
    EXPECT_EQ(est->lineText(1, 3, u"fTanStr"_s), u"別途計上別途"_s);
    EXPECT_EQ(est->lineText(1, 3, u"fKinStr"_s), u"別途計上別途"_s);
}

// A name the replace would make longer than its field keeps its whole text, and the message
// says how many were left so.
TEST_F(EdHatTest, TheReplaceLeavesANameItWouldLengthenPastItsFieldAndSaysSo) {
    TFrmMis* w = NewEstimate();
    EstimateFixture est(dbm(), w->Name(), false);
    est.item(1, 0);
    est.linkLine(0, 1);
    // 1 + 39 = 40 wide characters. Replacing the first by two would give 41, while "五寸釘" only
    // grows from three to four.
    const QString full = u"五"_s + QString(39, QChar(u'長'));
    est.amountLine(1, u"10"_s, {}, {{u"fMei"_s, full}});
    est.amountLine(1, u"20"_s, {}, {{u"fMei"_s, u"五寸釘"_s}});
    w->BuildTree();
    w->SetMeisai(1);
    MessageScript messages;
    TFrHinHen1 d(*w);
    d.CkAll->setChecked(true);
    // setChecked does not emit clicked in Qt, so the handler is called by hand.
    d.CkAllClick();
    d.EdOldMei->setText(u"五"_s);
    d.EdNewMei->setText(u"ＡＢ"_s);
    d.Button1Click();
    EXPECT_EQ(est.lineText(1, 1, u"fMei"_s), full);
    EXPECT_EQ(est.lineText(1, 2, u"fMei"_s), u"ＡＢ寸釘"_s);
    EXPECT_EQ(messages.texts(),
              QStringList{u"\r\n1 件の明細を処理しました\r\n1 件の明細は置換後の名称が長すぎるため、"
                          u"置換していません"_s});
}

TEST_F(EdHatTest, TheReplaceCountsOnlyChangedNamesAndWritesNoSnapshotWithoutOne) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    struct Case {
        bool exact;
        const char16_t* from;
        const char16_t* to;
        const char16_t* message;
        const char16_t* name1;
    };
    const Case cases[] = {
        {true, u"pipe", u"Tube", u"\r\n1 件の明細を処理しました", u"Pipe PIPE"},
        {false, u"pipe", u"Pipe", u"\r\n1 件の明細を処理しました", u"Pipe Pipe"},
        {false, u"none", u"x", u"\r\n0 件の明細を処理しました", u"Pipe Pipe"},
    };
    for (const Case& c : cases) {
        // Removed for each case, so that a snapshot found afterwards was written by this replace.
        QFile::remove(UndoSnapshotFile(1));
        MessageScript messages;
        TFrHinHen1 d(*w);
        d.CkAll->setChecked(true);
        d.CkAllClick();
        d.Cb1->setChecked(c.exact);
        d.EdOldMei->setText(QString::fromUtf16(c.from));
        d.EdNewMei->setText(QString::fromUtf16(c.to));
        d.Button1Click();
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(c.message)});
        EXPECT_EQ(est->lineText(1, 1, u"fMei"_s), QString::fromUtf16(c.name1));
        // Index 2 is the digit after CR LF, the count: a snapshot must exist exactly when that
        // count is not 0.
        EXPECT_EQ(QFile::exists(UndoSnapshotFile(1)), c.message[2] != u'0');
    }
    EXPECT_EQ(est->lineText(1, 3, u"fMei"_s), u"Tube end"_s);
}

TEST_F(EdHatTest, TheReplaceChecksItsInputFirst) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    struct Case {
        const char16_t* first;
        const char16_t* last;
        const char16_t* from;
        const char16_t* message;
    };
    // The first case has a text to replace but a reversed range, the second a valid range but no
    // text, so each message has one possible cause.
    const Case cases[] = {{u"3", u"2", u"a", u"\r\n行範囲指定の誤り"},
                          {u"1", u"4", u"", u"\r\n置換する文字を入力してください"}};
    for (const Case& c : cases) {
        MessageScript messages;
        TFrHinHen1 d(*w);
        range(d.Edit1, d.Edit2, QString::fromUtf16(c.first), QString::fromUtf16(c.last));
        d.EdOldMei->setText(QString::fromUtf16(c.from));
        d.Button1Click();
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(c.message)});
        EXPECT_NE(d.result(), QDialog::Accepted);
    }
}

TEST_F(EdHatTest, ThePasteQuestionPastesAfterTheLastLineOnlyOnItsFirstButton) {
    NewEstimate();
    struct Case {
        int answer;
        bool after;
    };
    for (const Case c : {Case{QDialog::Accepted, true}, Case{QDialog::Rejected, false}}) {
        QString caption;
        // The hook stands in for the user's answer. It is also where the test gets hold of the
        // dialog, so the caption is taken here.
        mHost.modal = [&](QDialog& dialog) {
            caption = dialog.windowTitle();
            return c.answer;
        };
        EXPECT_EQ(AskPasteAfterLastLine(nullptr), c.after);
        EXPECT_EQ(caption, u"貼り付けｵﾌﾟｼｮﾝ"_s);
    }
}

}  // namespace

}  // namespace qe::test
