// The line field rules inside the estimate window: a refused number keeps the cursor on its
// column and blocks the post; table-form input ignores fields a line does not have.
#include <QAction>

#include "EditorFixture.h"
#include "data/QETbl.h"

namespace qe::test {

namespace {

class FieldEditorTest : public EditorTest {
  protected:
    MessageScript messages;
};

TEST_F(FieldEditorTest, ARefusedQuantityPointsAtItsColumnAndBlocksThePost) {
    TFrmMis* w = NewEstimate();
    w->SetMeisai(0);
    w->InsGyoNo = 1;
    w->TblMei().Append();
    w->KouFLG = 2;
    w->TblMei().FieldByName(u"fHinCD"_s).SetAsString(u"2001"_s);
    EXPECT_THROW(w->TblMei().FieldByName(u"fMSu"_s).SetText(u"1234567"_s), SilentAbort);
    ASSERT_GE(w->DBGrd1->FindColumn(u"fMSu"_s), 0);
    EXPECT_EQ(w->errIX, w->DBGrd1->FindColumn(u"fMSu"_s));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"項目 '"_s + w->FieldLabel(u"fMSu"_s) + u"'"_s));
    EXPECT_THROW(w->TblMei().Post(), SilentAbort);  // posting waits for a valid entry
    w->TblMei().FieldByName(u"fMSu"_s).SetText(u"3"_s);
    EXPECT_EQ(w->errIX, 999);
    w->TblMei().FieldByName(u"fMTan"_s).SetText(u"1,000"_s);
    EXPECT_EQ(w->TblMei().FieldByName(u"fKin"_s).AsString(), u"3000"_s);
    w->TblMei().Post();
    EXPECT_EQ(w->TblKen().FieldByName(u"fKin"_s).AsFloat(), 3000);
}

TEST_F(FieldEditorTest, TableFormInputIgnoresTheAmountOfAnItemLine) {
    TFrmMis* w = NewEstimate();
    w->SetMeisai(0);
    w->MenuItem(u"MnDEdit"_s)->setChecked(true);
    w->InsGyoNo = 1;
    w->TblMei().Append();
    w->KouFLG = 2;
    w->TblMei().FieldByName(u"fHinCD"_s).SetAsString(u"2001"_s);
    w->TblMei().FieldByName(u"fGyoKu"_s).SetAsInteger(0);
    EXPECT_FALSE(w->CanEditMeiField(u"fKin"_s));
    w->TblMei().FieldByName(u"fKin"_s).SetText(u"500"_s);
    EXPECT_NE(w->TblMei().FieldByName(u"fKin"_s).AsString(), u"500"_s);
    EXPECT_TRUE(messages.texts().isEmpty());  // ignored without a word
    w->TblMei().Cancel();
}

}  // namespace

}  // namespace qe::test
