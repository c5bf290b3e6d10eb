// Set items entered on a line: the question, the children's rows and what moves below them.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "EditorFixture.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "editor/BulkChange.h"
#include "editor/MisHost.h"
#include "editor/SetSu.h"
#include "support/EstimateFixture.h"
#include "widgets/Choosers.h"

namespace qe::test {

namespace {

// The set-count question's answers, counted.
struct ScriptedSetCount {
    // Without an answer it returns false, as a cancelled question does, and leaves count
    // untouched. The call is counted in both cases.
    bool AskSetCount(double& count) {
        ++asked;
        if (!answer) return false;
        count = *answer;
        return true;
    }
    std::optional<double> answer;
    int asked = 0;
};

// Gives each test an item master with a set, 5001, of three children that behave differently: 鉄筋
// scales by quantity, 運搬費 is a lump sum, and 結束線 takes its quantity from the item master. Tests
// put lines into item 0, enter the set's code and read the table back.
class SetEditorTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The question goes to the scripted answer instead of a dialog, so a test can set the
        // count and see how often it was asked.
        choosers().setCount = [this](double& count) { return chooser.AskSetCount(count); };
        mSettings.emplace(1, 1, 0, 1);  // one quantity decimal, whole unit prices, factor 1
        AppendRow(dbm().TblHme, {{u"fCD"_s, 2}, {u"fHinsyu"_s, 100}});
        AppendRow(dbm().TblHme, {{u"fCD"_s, 5}, {u"fHinsyu"_s, 100}});
        item(2001, u"鉄筋"_s, u"本"_s, 100);
        item(2002, u"運搬費"_s, u"式"_s, 300);
        item(2003, u"結束線"_s, u"kg"_s, 50, 7);
        item(5001, u"配筋セット"_s, u"組"_s, 0, 0, true);
        setRow(5001, 1, 2001, 4);
        setRow(5001, 2, 2002, 1);
        setRow(5001, 3, 2003, 9, 1);  // takes the child's standard quantity 7
    }
    void TearDown() override {
        // The line settings are released before the base fixture is torn down, the reverse of the
        // order in SetUp.
        mSettings.reset();
        EditorTest::TearDown();
    }
    // Opens the table if needed and posts one row. Fields that are not listed are left as Append
    // made them.
    static void AppendRow(db::Table& t, const std::vector<std::pair<QString, QVariant>>& values) {
        if (!t.Active()) t.Open();
        t.Append();
        for (const auto& [n, v] : values) t.FieldByName(n).SetValue(v);
        t.Post();
    }
    // The cost is half the price in integer division, so 運搬費 at 300 costs 150. The lump-sum test
    // relies on that figure.
    void item(int code, const QString& name, const QString& unit, int price, int standard = 0,
              bool set = false) {
        AppendRow(dbm().TblHin, {{u"fCD"_s, code},
                                 {u"fMei"_s, name},
                                 {u"fTani"_s, unit},
                                 {u"fTanka"_s, price},
                                 {u"fGenka"_s, price / 2},
                                 {u"fHinSu1"_s, standard},
                                 {u"fSetFlg"_s, set ? u"1"_s : u"0"_s}});
    }
    // Adds one child to a set: per is its quantity in one set. With ku1 at 1 the child's standard
    // quantity is used instead, so the 9 given for 結束線 has no effect.
    void setRow(int set, int gyo, int child, double per, int ku1 = 0) {
        AppendRow(dbm().TblSet, {{u"fCD"_s, set},
                                 {u"fGyo"_s, gyo},
                                 {u"fHinCD"_s, child},
                                 {u"fbai"_s, per},
                                 {u"fKu1"_s, ku1}});
    }
    // Lines 1..count of item 0, named "行1" ... so that their moves can be followed.
    void lines(TFrmMis& w, int count) {
        for (int g = 1; g <= count; ++g)
            AppendRow(dbm().TblMei, {{u"fMisNo"_s, w.Name()},
                                     {u"fKouNo"_s, 0},
                                     {u"fGyoNo"_s, g},
                                     {u"fGyoKu"_s, 0},
                                     {u"fHinCD"_s, u"2001"_s},
                                     {u"fMei"_s, u"行"_s + QString::number(g)},
                                     {u"fMSu"_s, u"1"_s},
                                     {u"fGSu"_s, u"1"_s},
                                     {u"fMTan"_s, u"100"_s},
                                     {u"fKin"_s, u"100"_s}});
        // The lines were written straight into the table, so the form is pointed at item 0
        // afterwards. With a count of 0 this is all that happens.
        w.SetMeisai(0);
    }
    // Lists the names of item 0 in line order and checks the numbering on the way: a line whose
    // number is not its position gets that number in front. Lines numbered 1 and 3 would give "行1"
    // and "#3:行2", so a gap fails a plain comparison of names.
    QStringList names(TFrmMis& w) {
        QStringList out;
        db::Table& mei = dbm().TblMei;
        mei.Open();
        mei.SetIndexName({});
        mei.SetRange({w.Name(), 0}, {w.Name(), 0});
        int expected = 1;
        for (mei.First(); !mei.Eof(); mei.Next(), ++expected) {
            const int g = mei.FieldByName(u"fGyoNo"_s).AsInteger();
            out << (g == expected ? QString() : u"#"_s + QString::number(g) + u":"_s) +
                       mei.FieldByName(u"fMei"_s).AsString();
        }
        // The table is shared through dbm, so the range is lifted again for whoever searches it
        // next.
        mei.CancelRange();
        return out;
    }
    QString field(TFrmMis& w, int gyo, const QString& name) {
        db::Table& mei = dbm().TblMei;
        mei.Open();
        mei.SetIndexName({});
        // A missing line gives a text that no expected value equals, so the comparison fails with
        // a readable result.
        return mei.FindKey({w.Name(), 0, gyo}) ? mei.FieldByName(name).AsString() : u"<none>"_s;
    }
    // Types the code into the line, as the grid hands it over; true when the entry ended
    // silently (as it does after an expansion).
    bool enterCode(TFrmMis& w, const QString& code) {
        w.KouFLG = 2;
        try {
            // SetText goes through the field's text handler, where the set is expanded. A refused
            // or cancelled entry also ends in SilentAbort, so true alone does not mean that lines
            // were written.
            w.TblMei().FieldByName(u"fHinCD"_s).SetText(code);
        } catch (const SilentAbort&) {
            return true;
        }
        return false;
    }

    ScriptedSetCount chooser;
    MessageScript messages;

  private:
    // Held as optional so that its life can start and end inside SetUp and TearDown.
    std::optional<LineSettingsScope> mSettings;
};

TEST_F(SetEditorTest, ANewLineAtRow4Of6MakesRoomForTheChildren) {
    TFrmMis* w = NewEstimate();
    lines(*w, 6);
    chooser.answer = 1;
    w->InsGyoNo = 4;
    w->TblMei().Insert();
    EXPECT_TRUE(enterCode(*w, u"5001"_s));
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(names(*w), (QStringList{u"行1"_s, u"行2"_s, u"行3"_s, u"鉄筋"_s, u"運搬費"_s,
                                      u"結束線"_s, u"行4"_s, u"行5"_s, u"行6"_s}));
    EXPECT_FALSE(w->TblMei().Editing());
    EXPECT_EQ(w->InsGyoNo, 0);
    EXPECT_TRUE(w->EditMeiFlg());
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(UndoAvailable(*w));
    EXPECT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), 6);  // the last line written
    // The item's total follows the new lines: 6 x 100 + 4 x 100 + 300 + 7 x 50.
    EXPECT_EQ(w->TblKen().FieldByName(u"fKin"_s).AsFloat(), 600 + 400 + 300 + 350);
}

TEST_F(SetEditorTest, ASetOverRow4ReplacesItAndMovesTheRowsBelowByTwo) {
    TFrmMis* w = NewEstimate();
    lines(*w, 6);
    chooser.answer = 1;
    ASSERT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 0, 4}));
    w->TblMei().Edit();
    EXPECT_TRUE(enterCode(*w, u"5001"_s));
    EXPECT_EQ(names(*w), (QStringList{u"行1"_s, u"行2"_s, u"行3"_s, u"鉄筋"_s, u"運搬費"_s,
                                      u"結束線"_s, u"行5"_s, u"行6"_s}));
}

TEST_F(SetEditorTest, TheNumberOfSetsScalesQuantitiesOrThePriceOfALumpSum) {
    TFrmMis* w = NewEstimate();
    lines(*w, 0);
    chooser.answer = 2.5;
    w->InsGyoNo = 1;
    w->TblMei().Append();
    EXPECT_TRUE(enterCode(*w, u"5001"_s));
    EXPECT_EQ(field(*w, 1, u"fMSu"_s), u"10"_s);  // 2.5 x 4
    EXPECT_EQ(field(*w, 1, u"fGSu"_s), u"10"_s);
    EXPECT_EQ(field(*w, 1, u"fKin"_s), u"1000"_s);
    EXPECT_EQ(field(*w, 2, u"fMSu"_s), u"1"_s);  // 式: one lump sum at 2.5 times the price
    // The quantity stays 1 and the price takes the factor: 300 x 2.5 is 750, and the cost 150 x
    // 2.5 is 375.
    EXPECT_EQ(field(*w, 2, u"fMTan"_s), u"750"_s);
    EXPECT_EQ(field(*w, 2, u"fMGen"_s), u"375"_s);
    EXPECT_EQ(field(*w, 2, u"fKin"_s), u"750"_s);
    EXPECT_EQ(field(*w, 3, u"fMSu"_s), u"17.5"_s);  // 2.5 x the standard quantity 7
}

TEST_F(SetEditorTest, AChildMissingFromTheItemMasterLeavesNoGap) {
    setRow(5001, 4, 2999, 1);  // not in the item master
    TFrmMis* w = NewEstimate();
    lines(*w, 2);
    chooser.answer = 1;
    w->InsGyoNo = 2;
    w->TblMei().Insert();
    EXPECT_TRUE(enterCode(*w, u"5001"_s));
    EXPECT_EQ(names(*w), (QStringList{u"行1"_s, u"鉄筋"_s, u"運搬費"_s, u"結束線"_s, u"行2"_s}));
}

// The count is checked before lines are moved or an undo step is taken, so a refusal leaves
// nothing to roll back.
TEST_F(SetEditorTest, AnAbsurdNumberOfSetsIsRefusedAndNothingMoves) {
    TFrmMis* w = NewEstimate();
    lines(*w, 3);
    chooser.answer = 1e9;
    w->InsGyoNo = 2;
    w->TblMei().Insert();
    EXPECT_TRUE(enterCode(*w, u"5001"_s));
    EXPECT_EQ(messages.texts(),
              QStringList{u"項目 '見積数' は6桁以内（少数点以下最大3桁）で入力してください"_s});
    EXPECT_EQ(names(*w), (QStringList{u"行1"_s, u"行2"_s, u"行3"_s}));
    EXPECT_FALSE(mHost.UndoReady());
    // The refused entry leaves the inserted line open, so it is dropped by hand.
    w->TblMei().Cancel();
}

TEST_F(SetEditorTest, ALumpSumPriceBeyondItsFieldRollsEverythingBack) {
    item(5003, u"大口セット"_s, u"組"_s, 0, 0, true);
    // The tiny factor keeps the first child valid: 0.001 x 999999 is about 1000 pieces. The
    // failure then comes only at the second child, whose price would have twelve digits where ten
    // are allowed.
    setRow(5003, 1, 2001, 0.001);
    setRow(5003, 2, 2002, 1000);  // 300 x 1000 x 999999 is no unit price
    TFrmMis* w = NewEstimate();
    lines(*w, 3);
    chooser.answer = 999999;
    w->InsGyoNo = 2;
    w->TblMei().Insert();
    EXPECT_TRUE(enterCode(*w, u"5003"_s));
    EXPECT_EQ(messages.texts(),
              QStringList{u"項目 '単価' は10桁以内（少数点以下最大1桁）で入力してください"_s});
    // The first child had been posted and the rows moved: all of it is undone.
    EXPECT_EQ(names(*w), (QStringList{u"行1"_s, u"行2"_s, u"行3"_s}));
    // The form's own view of the lines must be back at three as well, not only the table read by
    // names.
    EXPECT_EQ(w->TblMei().RecordCount(), 3);
}

// A value set directly does not pass through the text handler. The question is asked at once, but
// the lines are written only when the event loop runs, after the write to the field has finished.
TEST_F(SetEditorTest, ACodeWrittenWithoutTheTextHandlerExpandsOnceItsEntryIsDone) {
    TFrmMis* w = NewEstimate();
    lines(*w, 1);
    chooser.answer = 1;
    w->InsGyoNo = 2;
    w->TblMei().Append();
    w->KouFLG = 2;
    w->TblMei().FieldByName(u"fHinCD"_s).SetAsString(u"5001"_s);  // as a guide writes it
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(names(*w), QStringList{u"行1"_s});
    // Runs the queued expansion; until then the table still holds the one old line.
    QCoreApplication::processEvents();
    EXPECT_EQ(names(*w), (QStringList{u"行1"_s, u"鉄筋"_s, u"運搬費"_s, u"結束線"_s}));
}

// Both entries are made in the same open line. The empty set is reported before the count is
// asked, and for 5001 no answer is scripted, so the question is asked once and counts as
// cancelled.
TEST_F(SetEditorTest, ASetWithoutRowsOrACancelledQuestionChangesNothing) {
    item(5002, u"空セット"_s, u"組"_s, 0, 0, true);
    TFrmMis* w = NewEstimate();
    lines(*w, 2);
    w->InsGyoNo = 3;
    w->TblMei().Append();
    EXPECT_TRUE(enterCode(*w, u"5002"_s));
    EXPECT_EQ(messages.texts(),
              QStringList{u"このｾｯﾄ品番には子品番が１件も登録されていません。"_s});
    EXPECT_EQ(chooser.asked, 0);
    EXPECT_TRUE(enterCode(*w, u"5001"_s));  // cancelled
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(names(*w), (QStringList{u"行1"_s, u"行2"_s}));
    EXPECT_FALSE(mHost.UndoReady());
    w->TblMei().Cancel();
}

TEST_F(SetEditorTest, ASetTypedOverALinkLineDetachesItsItemAndTheTreeFollows) {
    TFrmMis* w = NewEstimate();
    // Item 4 starts as a child of item 0, tied to it by the line below whose code is "4".
    AppendRow(dbm().TblKbn,
              {{u"fMisNo"_s, w->Name()}, {u"fKouNo"_s, 4}, {u"fOKouNo"_s, 0}, {u"fFLG"_s, 1}});
    AppendRow(dbm().TblMei, {{u"fMisNo"_s, w->Name()},
                             {u"fKouNo"_s, 0},
                             {u"fGyoNo"_s, 1},
                             {u"fGyoKu"_s, 0},
                             {u"fHinCD"_s, u"4"_s},
                             {u"fMei"_s, u"基礎"_s},
                             {u"fMSu"_s, u"1"_s}});
    w->BuildTree();
    w->SetMeisai(0);
    // The node must exist first, or its absence at the end would prove nothing.
    ASSERT_TRUE(w->TreeNodeOf(4));
    chooser.answer = 1;
    ASSERT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 0, 1}));
    w->TblMei().Edit();
    EXPECT_TRUE(enterCode(*w, u"5001"_s));
    EXPECT_EQ(names(*w), (QStringList{u"鉄筋"_s, u"運搬費"_s, u"結束線"_s}));
    dbm().TblKbn.Open();
    ASSERT_TRUE(dbm().TblKbn.FindKey({w->Name(), 4}));
    // The item's row is kept, but its flag is cleared and its parent changes from 0 to 1000.
    EXPECT_EQ(dbm().TblKbn.FieldByName(u"fFLG"_s).AsInteger(), 0);
    EXPECT_EQ(dbm().TblKbn.FieldByName(u"fOKouNo"_s).AsInteger(), 1000);
    EXPECT_FALSE(w->TreeNodeOf(4));  // no line links it any more
}

TEST_F(SetEditorTest, WithTheAutomaticMasterTheChildrenAreWrittenIntoTheItemMaster) {
    // A master price with a fraction that the line rounds away (no unit-price decimals).
    AppendRow(dbm().TblHin, {{u"fCD"_s, 2004},
                             {u"fMei"_s, u"金物"_s},
                             {u"fTani"_s, u"個"_s},
                             {u"fTanka"_s, 100.5},
                             {u"fSetFlg"_s, u"0"_s}});
    item(5004, u"金物セット"_s, u"組"_s, 0, 0, true);
    setRow(5004, 1, 2004, 2);
    // Counts how often the form asks for a refresh; its search finds nothing.
    struct Guide : IMaterialGuide {
        void RefreshItems() override { ++refreshed; }
        std::vector<int> SearchHinban(const QString&) override { return {}; }
        int refreshed = 0;
    } guide;
    TFrmMis* w = NewEstimate();
    w->MaterialGuide = &guide;
    lines(*w, 0);
    // With this on, the expansion writes the line's values back to the item master. The price
    // 100.5 becomes 101 on the line, and the master then holds 101 too.
    mHost.SetAutoMaster(true);
    chooser.answer = 1;
    w->InsGyoNo = 1;
    w->TblMei().Append();
    EXPECT_TRUE(enterCode(*w, u"5004"_s));
    EXPECT_EQ(field(*w, 1, u"fMTan"_s), u"101"_s);
    dbm().TblHin.Open();
    ASSERT_TRUE(dbm().TblHin.FindKey({2004}));
    EXPECT_EQ(dbm().TblHin.FieldByName(u"fTanka"_s).AsFloat(), 101);
    EXPECT_EQ(guide.refreshed, 1);  // the guide re-reads the master once
    // The guide is a local object and the form holds a plain pointer to it, so the pointer is
    // cleared before the guide goes away.
    w->MaterialGuide = nullptr;
}

// Needs no estimate, only the dialog itself, so it runs without the editor fixture.
TEST(SetSuDialog, TakesOnePointAndRefusesAnEmptyCount) {
    MessageScript messages;
    TFrmSetSu d;
    EXPECT_EQ(d.windowTitle(), u"ｾｯﾄ数入力"_s);
    for (QChar c : u"2x.5.0"_s) {
        // Qt's key codes for letters are those of the capitals, hence toUpper; the text keeps the
        // character as typed.
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        // The event is handled before sendEvent returns, so the text can be read straight after
        // the loop.
        QApplication::sendEvent(d.eSu, &press);
    }
    EXPECT_EQ(d.eSu->text(), u"2.50"_s);  // "x" and the second point were dropped
    d.eSu->clear();
    d.Button2->click();
    // A dialog that has not been closed also has this result, so the check shows that the empty
    // count was not accepted.
    EXPECT_EQ(d.result(), QDialog::Rejected);  // still open
    EXPECT_EQ(messages.texts(), QStringList{u"\r\n'' は数値ではありません"_s});
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Error);
    // Set as a whole, past the key filter, so this part tests only what the button accepts.
    d.eSu->setText(u"2.5"_s);
    d.Button2->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.SetCount(), 2.5);
}

}  // namespace

}  // namespace qe::test
