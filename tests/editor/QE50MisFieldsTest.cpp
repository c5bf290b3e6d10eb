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

// What table-form input ignores of a line takes no typing in the grid: its cell opens no
// editor, so that nothing typed there is dropped without a word. Without table form every
// column that edits its field takes typing.
TEST_F(FieldEditorTest, TableFormCellsALineIgnoresTakeNoTyping) {
    struct Case {
        const char* code;
        int kind;
        bool tableForm;
        const char16_t* field;
        bool takes;
    };
    // Kind 0: an item line (its code 2001) or a link line (code 3); 5: a subtotal line.
    const Case cases[] = {
        {"2001", 0, true, u"fKin", false}, {"2001", 0, true, u"fMTan", true},
        {"2001", 0, true, u"fMei", true},  {"2001", 0, false, u"fKin", true},
        {"3", 0, true, u"fMTan", false},   {"3", 0, true, u"fKin", false},
        {"3", 0, true, u"fMei", true},     {"3", 0, false, u"fMTan", true},
        {"2001", 5, true, u"fMSu", false}, {"2001", 5, true, u"fTani", false},
        {"2001", 5, true, u"fMei", true},  {"2001", 5, false, u"fTani", true},
    };
    TFrmMis* w = NewEstimate();
    w->SetMeisai(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.kind) + " " +
                     QString::fromUtf16(c.field).toStdString());
        w->MenuItem(u"MnDEdit"_s)->setChecked(c.tableForm);
        w->InsGyoNo = 1;
        w->TblMei().Append();
        w->KouFLG = 2;
        w->TblMei().FieldByName(u"fHinCD"_s).SetAsString(QString::fromUtf8(c.code));
        w->TblMei().FieldByName(u"fGyoKu"_s).SetAsInteger(c.kind);
        const db::TableModel& m = *w->DBGrd1->Model();
        const int column = w->DBGrd1->FindColumn(QString::fromUtf16(c.field));
        ASSERT_GE(column, 0);
        const Qt::ItemFlags flags = m.flags(m.index(m.CurrentRow(), column));
        EXPECT_EQ(bool(flags & Qt::ItemIsEditable), c.takes);
        w->TblMei().Cancel();
    }
}

TEST_F(FieldEditorTest, RowsBelowAnInsertedLineShowTheNumbersTheyWillHave) {
    TFrmMis* w = NewEstimate();
    db::Table& mei = dbm().TblMei;
    mei.Open();
    for (int g = 1; g <= 4; ++g) {
        mei.Append();
        mei.FieldByName(u"fMisNo"_s).SetAsString(w->Name());
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(0);
        mei.FieldByName(u"fGyoNo"_s).SetAsInteger(g);
        mei.FieldByName(u"fHinCD"_s).SetAsString(u"2001"_s);
        mei.Post();
    }
    w->SetMeisai(0);
    ASSERT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 0, 3}));
    w->InsGyoNo = 3;
    w->TblMei().Insert();
    QAbstractItemModel* model = w->DBGrd1->model();
    const int column = w->DBGrd1->FindColumn(u"fGyoNo"_s);
    ASSERT_GE(column, 0);
    QStringList shown;
    for (int r = 0; r < model->rowCount(); ++r)
        shown << model->data(model->index(r, column)).toString();
    // The new line stands in its place with its own number; the rows below show theirs + 1.
    EXPECT_EQ(shown, (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    EXPECT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).DisplayText(), u"3"_s);  // the new line
    w->TblMei().Cancel();
}

}  // namespace

}  // namespace qe::test
