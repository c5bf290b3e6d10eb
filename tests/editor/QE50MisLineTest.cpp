// Posting lines in the estimate window: inserted rows, link lines and their heading row, the
// item-row changes undone with a failed post, and the totals after a post.
#include <QAction>

#include "EditorFixture.h"
#include "data/QETbl.h"
#include "editor/MisHost.h"

namespace qe::test {

namespace {

class LineEditorTest : public EditorTest {
  protected:
    void TearDown() override {
        resetMisEngine();
        EditorTest::TearDown();
    }
    void addLine(TFrmMis& w, int kouNo, int gyoNo, const QString& code, const QString& kin,
                 int kind = 0, const QString& msu = u"1"_s, const QString& gsu = u"1"_s) {
        db::Table& mei = dbm().TblMei;
        mei.Open();
        mei.Append();
        mei.FieldByName(u"fMisNo"_s).SetAsString(w.Name());
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        mei.FieldByName(u"fGyoNo"_s).SetAsInteger(gyoNo);
        mei.FieldByName(u"fGyoKu"_s).SetAsInteger(kind);
        mei.FieldByName(u"fHinCD"_s).SetAsString(code);
        mei.FieldByName(u"fMSu"_s).SetAsString(msu);
        mei.FieldByName(u"fGSu"_s).SetAsString(gsu);
        mei.FieldByName(u"fMTan"_s).SetAsString(kin);
        mei.FieldByName(u"fKin"_s).SetAsString(kin);
        for (const char16_t* n : {u"fGen", u"fBuKin", u"fBuGen", u"fSouKin", u"fTeiKin"})
            mei.FieldByName(QString::fromUtf16(n)).SetAsFloat(0);
        mei.Post();
    }
    QString lineText(TFrmMis& w, int kouNo, int gyoNo, const QString& field) {
        db::Table& mei = dbm().TblMei;
        mei.Open();
        mei.SetIndexName({});
        if (!mei.FindKey({w.Name(), kouNo, gyoNo})) return u"<none>"_s;
        return mei.FieldByName(field).AsString();
    }
    bool hasItem(TFrmMis& w, int kouNo) {
        db::Table& kbn = dbm().TblKbn;
        kbn.Open();
        kbn.SetIndexName({});
        return kbn.FindKey({w.Name(), kouNo});
    }
    void setKouRen(const QString& value) {
        db::Table& drv = dbm().TblDrv;
        drv.Open();
        drv.First();
        drv.Edit();
        drv.FieldByName(u"fKouRen"_s).SetAsString(value);
        drv.Post();
    }
    // A new line typed at row insAt (0: appended) with the code and quantity x price.
    void typeLine(TFrmMis& w, int insAt, int mode, const QString& code, const QString& q,
                  const QString& price) {
        w.InsGyoNo = int16_t(insAt);
        w.TblMei().Append();
        w.KouFLG = int8_t(mode);
        w.TblMei().FieldByName(u"fHinCD"_s).SetAsString(code);
        if (!q.isEmpty()) w.TblMei().FieldByName(u"fMSu"_s).SetAsString(q);
        if (!price.isEmpty()) w.TblMei().FieldByName(u"fMTan"_s).SetAsString(price);
    }
};

TEST_F(LineEditorTest, InsertingBeforeRow3Of5MovesRowsAndSubtotalRanges) {
    TFrmMis* w = NewEstimate();
    for (int g = 1; g <= 4; ++g) addLine(*w, 0, g, u"1001"_s, u"100"_s);
    addLine(*w, 0, 5, u"91001"_s, u"400"_s, 5, u"1"_s, u"4"_s);
    w->SetMeisai(0);
    typeLine(*w, 3, 2, u"1001"_s, u"2"_s, u"50"_s);
    w->TblMei().Post();
    EXPECT_EQ(lineText(*w, 0, 3, u"fKin"_s), u"100"_s);  // the new line: 2 x 50
    EXPECT_EQ(lineText(*w, 0, 3, u"fMSu"_s), u"2"_s);
    EXPECT_EQ(lineText(*w, 0, 6, u"fHinCD"_s), u"91001"_s);
    EXPECT_EQ(lineText(*w, 0, 6, u"fGSu"_s), u"5"_s);  // the range grew with the insert
    EXPECT_EQ(lineText(*w, 0, 6, u"fKin"_s), u"500"_s);
    EXPECT_TRUE(w->EditMeiFlg);
    EXPECT_TRUE(w->SaveFlg);
    // The header equals what a full recalculation of the same lines gives.
    const double posted = w->TblKen().FieldByName(u"fKin"_s).AsFloat();
    dbm().KouKinCalc(w->Name(), 0);
    w->TblKen().Refresh();
    EXPECT_EQ(posted, 500);
    EXPECT_EQ(w->TblKen().FieldByName(u"fKin"_s).AsFloat(), posted);
}

TEST_F(LineEditorTest, AppendingWithRowZeroTakesTheNextRow) {
    TFrmMis* w = NewEstimate();
    addLine(*w, 0, 1, u"1001"_s, u"100"_s);
    w->SetMeisai(0);
    typeLine(*w, 0, 2, u"1001"_s, u"1"_s, u"70"_s);
    w->TblMei().Post();
    EXPECT_EQ(lineText(*w, 0, 2, u"fKin"_s), u"70"_s);
    EXPECT_EQ(lineText(*w, 0, 1, u"fKin"_s), u"100"_s);
}

TEST_F(LineEditorTest, ANewLinkToAnEmptyItemAddsItsHeadingRow) {
    TFrmMis* w = NewEstimate();
    setKouRen(u"0"_s);
    w->SetMeisai(0);
    typeLine(*w, 1, 0, u"12"_s, {}, {});
    w->TblMei().FieldByName(u"fMei"_s).SetAsString(u"仮設工事"_s);
    w->TblMei().Post();
    EXPECT_TRUE(hasItem(*w, 12));
    EXPECT_EQ(dbm().TblKbn.FieldByName(u"fFLG"_s).AsInteger(), 1);
    EXPECT_EQ(dbm().TblKbn.FieldByName(u"fOKouNo"_s).AsInteger(), 0);
    EXPECT_EQ(lineText(*w, 12, 1, u"fHinCD"_s), u"91000"_s);
    EXPECT_EQ(lineText(*w, 12, 1, u"fMei"_s), u"仮設工事"_s);
    EXPECT_EQ(w->InsGyoNo, 2);
    EXPECT_EQ(w->CurrentKouNo(), 12);  // the user continues inside the sub-item
}

TEST_F(LineEditorTest, AFailedPostLeavesTheItemRowsAndThePriceRules) {
    TFrmMis* w = NewEstimate();
    misEngine().AutoRegisterMaster = [](TFrmMis&) { throw AppError(u"master locked"_s); };
    w->MenuItem(u"MnAuto"_s)->setChecked(true);
    w->SetMeisai(0);
    typeLine(*w, 1, 0, u"12"_s, {}, {});
    EXPECT_THROW(w->TblMei().Post(), AppError);
    EXPECT_FALSE(hasItem(*w, 12));
    EXPECT_TRUE(w->TblMei().Editing());
    // The price rules were put back: a price still recomputes the amount.
    w->TblMei().FieldByName(u"fMSu"_s).SetAsString(u"3"_s);
    w->TblMei().FieldByName(u"fMTan"_s).SetAsString(u"20"_s);
    EXPECT_EQ(w->TblMei().FieldByName(u"fKin"_s).AsString(), u"60"_s);
    w->TblMei().Cancel();
}

TEST_F(LineEditorTest, TakeOverYesMovesTheItemAndNoDetachesIt) {
    for (bool yes : {true, false}) {
        TFrmMis* w = NewEstimate();
        w->SetMeisai(0);
        typeLine(*w, 1, 0, u"12"_s, {}, {});
        w->TblMei().Post();
        w->SetMeisai(12);
        typeLine(*w, 0, 2, u"1001"_s, u"1"_s, u"300"_s);
        w->TblMei().Post();
        w->SetMeisai(0);
        ASSERT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 0, 1}));
        w->TblMei().Edit();
        w->TakeOver = TakeOverState{int16_t(yes ? 1 : 0), 12, 15, w->Name()};
        w->KouFLG = 0;
        w->TblMei().FieldByName(u"fHinCD"_s).SetAsString(u"15"_s);
        w->TblMei().Post();
        if (yes) {
            EXPECT_FALSE(hasItem(*w, 12));
            EXPECT_TRUE(hasItem(*w, 15));
            EXPECT_EQ(lineText(*w, 15, 2, u"fKin"_s), u"300"_s);
            EXPECT_EQ(lineText(*w, 0, 1, u"fKin"_s), u"300"_s);
        } else {
            ASSERT_TRUE(hasItem(*w, 12));
            EXPECT_EQ(dbm().TblKbn.FieldByName(u"fOKouNo"_s).AsInteger(), 1000);
            EXPECT_EQ(dbm().TblKbn.FieldByName(u"fFLG"_s).AsInteger(), 0);
            ASSERT_TRUE(hasItem(*w, 15));
            EXPECT_EQ(dbm().TblKbn.FieldByName(u"fFLG"_s).AsInteger(), 1);
        }
        EXPECT_EQ(w->TakeOver.ans, -1);
        w->SaveFlg = false;
        w->EditMeiFlg = false;
        w->close();
        Flush();
    }
}

TEST_F(LineEditorTest, PercentUnitWarnsOnALinkLineAndDividesOnlyItemLines) {
    TFrmMis* w = NewEstimate();
    w->mTaniPer = 1;
    w->SetMeisai(0);
    MessageScript messages;
    typeLine(*w, 1, 2, u"1001"_s, u"3"_s, u"1000"_s);
    w->TblMei().FieldByName(u"fTani"_s).SetAsString(u"%"_s);
    EXPECT_EQ(w->TblMei().FieldByName(u"fKin"_s).AsString(), u"30"_s);
    EXPECT_TRUE(messages.texts().isEmpty());
    w->TblMei().Cancel();
    typeLine(*w, 1, 0, u"12"_s, {}, {});
    w->TblMei().FieldByName(u"fMSu"_s).SetAsString(u"3"_s);
    w->TblMei().FieldByName(u"fMTan"_s).SetAsString(u"1000"_s);
    w->TblMei().FieldByName(u"fTani"_s).SetAsString(u"%"_s);
    EXPECT_EQ(w->TblMei().FieldByName(u"fKin"_s).AsString(), u"3000"_s);
    EXPECT_EQ(messages.texts(),
              QStringList{u"工事項目行の単位に％を指定しても金額はパーセント計算されません。"_s});
    w->TblMei().Cancel();
}

TEST_F(LineEditorTest, PostingTheLastLineWithDownKeepsEditingForTheNextLine) {
    TFrmMis* w = NewEstimate();
    addLine(*w, 0, 1, u"1001"_s, u"100"_s);
    w->SetMeisai(0);
    typeLine(*w, 0, 2, u"1001"_s, u"1"_s, u"5"_s);
    w->LastKey = Qt::Key_Down;
    w->TblMei().Post();
    EXPECT_EQ(w->InsGyoNo, 3);
}

}  // namespace

}  // namespace qe::test
