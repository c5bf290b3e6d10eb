// Posting lines in the estimate window: inserted rows, link lines and their heading row, the
// item-row changes undone with a failed post, and the totals after a post.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "EditorFixture.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "editor/MisHost.h"
#include "support/EstimateFixture.h"
#include "support/HinMasterFixture.h"
#include "support/InputMethod.h"

namespace qe::test {

namespace {

// The material guide as the code column calls it.
class FakeGuide : public IMaterialGuide {
  public:
    bool Visible() const override { return true; }
    void DisplayMod(int mode) override { modes.push_back(mode); }
    void ShowList() override { ++listShown; }
    void SpChgClick() override { ++viewSwitched; }
    std::vector<int> SearchHinban(const QString&) override { return {}; }
    std::vector<int> modes;
    int listShown = 0, viewSwitched = 0;
};

void sendKey(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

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
    void addConstructionItem(TFrmMis& w, int kouNo, int parent) {
        AppendRow(dbm().TblKbn, {{u"fMisNo"_s, w.Name()},
                                 {u"fKouNo"_s, kouNo},
                                 {u"fFLG"_s, 1},
                                 {u"fOKouNo"_s, parent}});
    }
    // The grid in edit mode on the code column of the current line, its editor open.
    QLineEdit* editCode(TFrmMis& w) {
        const int col = w.DBGrd1->FindColumn(u"fHinCD"_s);
        EXPECT_GE(col, 0);
        const int row = std::max(0, w.DBGrd1->currentIndex().row());
        w.DBGrd1->setCurrentIndex(w.DBGrd1->model()->index(row, col == 0 ? 1 : 0));
        w.DBGrd1->setCurrentIndex(w.DBGrd1->model()->index(row, col));
        w.DBGrd1->edit(w.DBGrd1->currentIndex());
        return w.DBGrd1->InplaceEditor();
    }
    void typeInto(QLineEdit* editor, const QString& text) {
        editor->selectAll();
        for (QChar c : text) sendKey(editor, c.isDigit() ? Qt::Key_0 + c.digitValue() : 0, c);
    }
    // Closes the window without the save question, its changes thrown away.
    static void closeUnsaved(TFrmMis& w) {
        w.MarkSaved();
        w.ClearEditFlags();
        w.close();
        Flush();
    }
    // Item 1001, 砂 at 250, in class 1 of the item master.
    void addSand() {
        AddHinClass(dbm().DbHin, 1, 0);
        AppendRow(dbm().TblHin, {{u"fCD"_s, 1001}, {u"fMei"_s, u"砂"_s}, {u"fTanka"_s, 250}});
    }
    // A new estimate of the code-entry preference on its lines page, the grid showing the
    // fields of each line (by default its code, name, quantity, price and amount).
    TFrmMis* typingEstimate(const QString& yusen,
                            const QStringList& fields = {u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s,
                                                         u"fMSu"_s, u"fMTan"_s, u"fKin"_s}) {
        TFrmMis* w = NewEstimate({{u"fYusen"_s, yusen}});
        grid::WriteRows(dbm().DbPrv, w->Name(), 1, GridLayoutOf(fields));
        EXPECT_TRUE(w->CreateMeiGrid(1));
        w->ShowPage(1);
        w->SetMeisai(0);
        return w;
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
    EXPECT_TRUE(w->EditMeiFlg());
    EXPECT_TRUE(w->SaveFlg());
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
    w->SetMeisai(0);
    typeLine(*w, 1, 0, u"12"_s, {}, {});
    // The post fails once the linked item's row is written.
    dbm().TblKbn.AfterPost = [](db::Table&) { throw AppError(u"item rows locked"_s); };
    EXPECT_THROW(w->TblMei().Post(), AppError);
    dbm().TblKbn.AfterPost = nullptr;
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
        closeUnsaved(*w);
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
    w->wEditFLG = 1;
    w->DBGrd1->SetEditing(true);
    w->LastKey = Qt::Key_Down;
    w->TblMei().Post();
    EXPECT_EQ(w->InsGyoNo, 3);
    EXPECT_EQ(w->wEditFLG, 1);
    EXPECT_TRUE(w->DBGrd1->Editing());
}

TEST_F(LineEditorTest, TheBackupCopyFollowsThePostAndIsNeverTwoPostsBehind) {
    TFrmMis* w = NewEstimate();
    int copies = 0;
    misEngine().SaveBackupCopy = [&](TFrmMis&) { ++copies; };
    w->SetMeisai(0);
    typeLine(*w, 0, 2, u"1001"_s, u"1"_s, u"10"_s);
    w->TblMei().Post();
    EXPECT_EQ(copies, 0);  // written once the keystroke is handled
    EXPECT_TRUE(w->BackupCopyPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(copies, 1);
    // Two posts in one go: the second writes the copy at once, which holds both.
    typeLine(*w, 0, 2, u"1001"_s, u"1"_s, u"20"_s);
    w->TblMei().Post();
    typeLine(*w, 0, 2, u"1001"_s, u"1"_s, u"30"_s);
    w->TblMei().Post();
    EXPECT_EQ(copies, 2);
    EXPECT_FALSE(w->BackupCopyPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(copies, 2);
    // Closing writes a pending copy before the window goes.
    typeLine(*w, 0, 2, u"1001"_s, u"1"_s, u"40"_s);
    w->TblMei().Post();
    w->MarkSaved();
    w->close();
    EXPECT_EQ(copies, 3);
    Flush();
}

TEST_F(LineEditorTest, TwelveOnTheTopItemLinksWithYusenOneAndOpensClass12WithTwo) {
    for (const QString& yusen : {u"1"_s, u"2"_s}) {
        TFrmMis* w = NewEstimate({{u"fYusen"_s, yusen}});
        FakeGuide guide;
        w->MaterialGuide = &guide;
        w->ShowPage(1);
        addLine(*w, 0, 1, QString(), u"0"_s);  // an empty line
        w->SetMeisai(0);
        sendKey(w->DBGrd1, Qt::Key_Return);  // browsing: the line is edited from its code
        ASSERT_EQ(w->TblMei().State(), db::DataSetState::Edit);
        ASSERT_EQ(w->DBGrd1->SelectedField(), u"fHinCD"_s);
        EXPECT_EQ(w->KouFLG, yusen == u"1"_s ? 0 : 1);
        QLineEdit* editor = editCode(*w);
        ASSERT_TRUE(editor);
        typeInto(editor, u"12"_s);
        EXPECT_EQ(w->HinCDTag, 1);
        sendKey(editor, Qt::Key_Return);  // the editor hands the text to the field
        QCoreApplication::processEvents();
        EXPECT_EQ(w->HinCDTag, 0);  // the code was handled
        if (yusen == u"1"_s) {
            EXPECT_EQ(w->TblMei().FieldByName(u"fHinCD"_s).AsString(), u"12"_s);
            EXPECT_EQ(w->TblMei().FieldByName(u"fTani"_s).AsString(), u"式"_s);
            w->TblMei().Post();
            EXPECT_TRUE(hasItem(*w, 12));
            EXPECT_EQ(lineText(*w, 0, 1, u"fHinCD"_s), u"12"_s);
            EXPECT_EQ(w->CurrentKouNo(), 12);
            ASSERT_TRUE(w->Tree1->currentItem());
            EXPECT_EQ(w->Tree1->currentItem()->text(0).left(3).trimmed(), u"12"_s);
        } else {
            EXPECT_EQ(guide.modes.back(), 12);  // the guide shows class 12
            EXPECT_EQ(w->KouFLG, 2);
            EXPECT_TRUE(w->TblMei().FieldByName(u"fHinCD"_s).AsString().isEmpty());
            EXPECT_FALSE(hasItem(*w, 12));
            w->TblMei().Cancel();
        }
        w->MaterialGuide = nullptr;
        closeUnsaved(*w);
    }
}

TEST_F(LineEditorTest, ALinkPostShowsTheSubItemAndTheGridModeFollowsTheInputForm) {
    struct Case {
        bool tableForm;
        const char16_t* kouRen;
        bool heading;
        bool editing;  // the grid after the post
    };
    const Case cases[] = {
        {false, u"0", true, false},  // the sub-item has its heading: back to browsing
        {true, u"0", true, true},    // table-form input stays in edit mode
        {false, u"2", false, true},  // an empty sub-item waits for its first line
    };
    for (const Case& c : cases) {
        setKouRen(QString::fromUtf16(c.kouRen));
        TFrmMis* w = NewEstimate();
        w->ShowPage(1);
        w->SetMeisai(0);
        w->MenuItem(u"MnDEdit"_s)->setChecked(c.tableForm);
        w->wEditFLG = 1;
        w->DBGrd1->SetEditing(true);
        typeLine(*w, 1, 0, u"12"_s, {}, {});
        w->LastKey = Qt::Key_Down;
        w->TblMei().Post();
        const std::string what = "table form " + std::to_string(c.tableForm) + " fKouRen " +
                                 QString::fromUtf16(c.kouRen).toStdString();
        EXPECT_EQ(w->CurrentKouNo(), 12) << what;
        EXPECT_EQ(lineText(*w, 12, 1, u"fHinCD"_s), c.heading ? u"91000"_s : u"<none>"_s) << what;
        EXPECT_EQ(w->wEditFLG, c.editing ? 1 : 0) << what;
        EXPECT_EQ(w->DBGrd1->Editing(), c.editing) << what;
        if (c.heading) {
            EXPECT_EQ(w->InsGyoNo, 2) << what;
        }
        closeUnsaved(*w);
    }
}

TEST_F(LineEditorTest, TableFormInputStaysInEditModeAfterAPostAndACancel) {
    for (bool tableForm : {false, true}) {
        TFrmMis* w = NewEstimate();
        addLine(*w, 0, 1, u"1001"_s, u"100"_s);
        addLine(*w, 0, 2, u"1001"_s, u"100"_s);
        w->SetMeisai(0);
        w->MenuItem(u"MnDEdit"_s)->setChecked(tableForm);
        for (bool post : {true, false}) {
            w->wEditFLG = 1;
            w->DBGrd1->SetEditing(true);
            typeLine(*w, 1, 2, u"1001"_s, u"1"_s, u"5"_s);  // inserted above the last line
            w->LastKey = Qt::Key_Down;
            if (post)
                w->TblMei().Post();
            else
                w->TblMei().Cancel();
            EXPECT_EQ(w->wEditFLG, tableForm ? 1 : 0) << tableForm << post;
            EXPECT_EQ(w->DBGrd1->Editing(), tableForm) << tableForm << post;
        }
        closeUnsaved(*w);
    }
}

TEST_F(LineEditorTest, ALinkPostRebuildsOnlyTheChildrenOfItsItemsNode) {
    TFrmMis* w = NewEstimate();
    addConstructionItem(*w, 3, 0);
    addConstructionItem(*w, 5, 0);
    addLine(*w, 0, 1, u"3"_s, u"0"_s);
    addLine(*w, 0, 2, u"5"_s, u"0"_s);
    w->BuildTree();
    QTreeWidgetItem* root = w->Tree1->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* node3 = root->child(0);
    QTreeWidgetItem* node5 = root->child(1);
    w->Tree1->setCurrentItem(node5);
    ASSERT_EQ(w->CurrentKouNo(), 5);
    typeLine(*w, 1, 0, u"7"_s, {}, {});
    w->TblMei().FieldByName(u"fMei"_s).SetAsString(u"基礎"_s);
    w->TblMei().Post();
    // The other branch kept its nodes; item 5's node got the new child, which is selected.
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0), node3);
    EXPECT_EQ(root->child(1), node5);
    ASSERT_EQ(node5->childCount(), 1);
    EXPECT_EQ(node5->child(0)->text(0), u"7   基礎"_s);
    EXPECT_EQ(w->Tree1->currentItem(), node5->child(0));
    EXPECT_EQ(w->CurrentKouNo(), 7);
}

TEST_F(LineEditorTest, ATypedOverItemCodeIsCheckedBeforeDownMovesOn) {
    AddHinClass(dbm().DbHin, 1, 0);
    AddHinClass(dbm().DbHin, 2, 0);
    AppendRow(dbm().TblHin, {{u"fCD"_s, 2001}, {u"fMei"_s, u"乙"_s}, {u"fTanka"_s, 300}});
    struct Case {
        const char16_t* typed;
        const char16_t* mei;
        bool refused;
    };
    const Case cases[] = {{u"2001", u"乙", false}, {u"95", u"甲", true}};
    for (const Case& c : cases) {
        TFrmMis* w = NewEstimate();
        addLine(*w, 0, 1, u"1001"_s, u"100"_s);
        db::Table& mei = dbm().TblMei;
        ASSERT_TRUE(mei.FindKey({w->Name(), 0, 1}));
        mei.Edit();
        mei.FieldByName(u"fMei"_s).SetAsString(u"甲"_s);
        mei.Post();
        w->ShowPage(1);
        w->SetMeisai(0);
        w->wEditFLG = 1;
        w->DBGrd1->SetEditing(true);
        w->TblMei().Edit();
        QLineEdit* editor = editCode(*w);
        ASSERT_TRUE(editor);
        ASSERT_EQ(w->myOldHinCD, 1001);
        MessageScript messages;
        typeInto(editor, QString::fromUtf16(c.typed));
        sendKey(editor, Qt::Key_Down);
        const std::string what = QString::fromUtf16(c.typed).toStdString();
        if (c.refused) {
            EXPECT_EQ(w->TblMei().FieldByName(u"fMei"_s).AsString(), QString::fromUtf16(c.mei))
                << what;
            EXPECT_EQ(w->errIX, w->DBGrd1->FindColumn(u"fHinCD"_s)) << what;
            EXPECT_EQ(messages.texts(),
                      QStringList{u"\r\n品種分類は1～90の範囲で入力してください"_s});
            EXPECT_EQ(w->TblMei().State(), db::DataSetState::Edit) << what;  // not posted
        } else {
            // Filled, then posted by Down on the last line, which begins the next one.
            EXPECT_EQ(lineText(*w, 0, 1, u"fMei"_s), QString::fromUtf16(c.mei)) << what;
            EXPECT_EQ(lineText(*w, 0, 1, u"fMTan"_s), u"300"_s) << what;
            EXPECT_EQ(w->errIX, 999) << what;
            EXPECT_EQ(w->TblMei().State(), db::DataSetState::Insert) << what;
        }
        w->TblMei().Cancel();
        closeUnsaved(*w);
    }
}

// An input method left in kana mode composes digits in full width (a half-width column keeps
// it out; one that ignores the answer, or a user who types before it switches, still does): the
// code is the item's code and the numbers are the numbers.
TEST_F(LineEditorTest, CodeAndNumbersComposedInFullWidthAreStoredAsTheirDigits) {
    AddHinClass(dbm().DbHin, 1, 0);
    AppendRow(dbm().TblHin, {{u"fCD"_s, 1001},
                             {u"fHinban"_s, u"１００１Ａ"_s},
                             {u"fMei"_s, u"砂"_s},
                             {u"fTanka"_s, 250}});
    TFrmMis* w = typingEstimate(u"2"_s);
    TQEGrid* grid = w->DBGrd1;
    sendKey(grid, Qt::Key_Return);  // a first line is begun on its code
    ASSERT_EQ(grid->SelectedField(), u"fHinCD"_s);
    const auto type = [&](const QString& field, const QString& composed) {
        grid->SetSelectedIndex(grid->FindColumn(field));
        ComposeAndCommit(grid, composed);
        ASSERT_TRUE(grid->InplaceEditor()) << field.toStdString();
        EXPECT_EQ(grid->InplaceEditor()->text(), composed) << field.toStdString();
        MessageScript script;
        sendKey(grid->InplaceEditor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
    };
    type(u"fHinCD"_s, u"１００１"_s);
    type(u"fMSu"_s, u"１２３"_s);
    type(u"fMTan"_s, u"１５００"_s);
    w->TblMei().Post();
    EXPECT_EQ(lineText(*w, 0, 1, u"fHinCD"_s), u"1001"_s);
    EXPECT_EQ(lineText(*w, 0, 1, u"fMei"_s), u"砂"_s);
    EXPECT_EQ(lineText(*w, 0, 1, u"fMSu"_s), u"123"_s);
    EXPECT_EQ(lineText(*w, 0, 1, u"fMTan"_s), u"1500"_s);
    EXPECT_EQ(lineText(*w, 0, 1, u"fKin"_s), u"184500"_s);
    closeUnsaved(*w);
}

// A line's text cells hold at entry what their fields store: a composition committed beyond the
// field is cut where the user sees it, keys past it are dropped, and the line keeps what the
// cell showed.
TEST_F(LineEditorTest, TextCellsHoldWhatTheirFieldsStore) {
    addSand();
    TFrmMis* w = typingEstimate(u"2"_s, {u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s, u"fTani"_s,
                                         u"fBikou"_s, u"fMSu"_s, u"fMTan"_s, u"fKin"_s});
    TQEGrid* grid = w->DBGrd1;
    sendKey(grid, Qt::Key_Return);  // a first line is begun on its code
    MessageScript script;
    ComposeAndCommit(grid, u"1001"_s);
    ASSERT_TRUE(grid->InplaceEditor());
    sendKey(grid->InplaceEditor(), Qt::Key_Tab);
    const struct {
        const char* field;
        int room;
    } cells[] = {{"fMei", 80}, {"fTani", 4}, {"fBikou", 30}};
    for (const auto& c : cells) {
        const QString field = QString::fromUtf8(c.field);
        SCOPED_TRACE(c.field);
        grid->SetSelectedIndex(grid->FindColumn(field));
        // Where the input method composes: the cell's editor when it stands open.
        QWidget* target = grid->InplaceEditor();
        ComposeAndCommit(target ? target : grid, QString(c.room, QChar(u'工')));
        QLineEdit* e = grid->InplaceEditor();
        ASSERT_TRUE(e);
        const QString kept = QString(c.room / 2, QChar(u'工'));
        EXPECT_EQ(e->text(), kept);
        sendKey(e, Qt::Key_unknown, u"x"_s);
        EXPECT_EQ(e->text(), kept);
        sendKey(e, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(runGuarded([&] { w->TblMei().Post(); }));
    for (const auto& c : cells)
        EXPECT_EQ(lineText(*w, 0, 1, QString::fromUtf8(c.field)), QString(c.room / 2, QChar(u'工')))
            << c.field;
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
    closeUnsaved(*w);
}

// A number cell works out what is typed whole, whatever the bytes of the text that stores the
// result: a formula, grouping commas and full-width digits reach the field's rules, which
// refuse a result beyond them with their message and leave the value as it was.
TEST_F(LineEditorTest, NumberCellsWorkOutWhatIsTypedWhole) {
    addSand();
    TFrmMis* w = typingEstimate(u"2"_s, {u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s, u"fMSu"_s,
                                         u"fGSu"_s, u"fMTan"_s, u"fKin"_s});
    TQEGrid* grid = w->DBGrd1;
    sendKey(grid, Qt::Key_Return);  // a first line is begun on its code
    typeInto(grid->InplaceEditor() ? grid->InplaceEditor() : editCode(*w), u"1001"_s);
    sendKey(grid->InplaceEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    const QString priceLimit = u"項目 '"_s + w->FieldLabel(u"fMTan"_s) +
                               u"' は10桁以内（少数点以下最大1桁）で入力してください"_s;
    const QString quantityLimit = u"項目 '"_s + w->FieldLabel(u"fMSu"_s) +
                                  u"' は6桁以内（少数点以下最大3桁）で入力してください"_s;
    const struct {
        const char* name;
        const char16_t* field;
        QString text;
        bool pasted;
        QString stored;   // the field once the cell is left; empty: as it was
        QString message;  // empty: none
    } cases[] = {
        {"a formula typed", u"fMSu", u"12.5*3+4.25*2"_s, false, u"46"_s, {}},
        {"a result beyond the quantity's", u"fMSu", u"9999*9999"_s, false, {}, quantityLimit},
        {"a formula after the refusal", u"fMSu", u"4.6*10"_s, false, u"46"_s, {}},
        {"grouped digits beyond the price's", u"fMTan", u"12,345,678,901"_s, true, {}, priceLimit},
        {"grouped digits the price takes", u"fMTan", u"1,234,567,890"_s, true, u"1234567890"_s, {}},
        {"full-width digits", u"fGSu", u"１２３４５６"_s, true, u"123456"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString field = QString::fromUtf16(c.field);
        db::Field& f = w->TblMei().FieldByName(field);
        const QString before = f.AsString();
        grid->SetSelectedIndex(grid->FindColumn(field));
        if (!grid->InplaceEditor()) grid->edit(grid->currentIndex());
        QLineEdit* e = grid->InplaceEditor();
        ASSERT_TRUE(e);
        e->selectAll();
        if (c.pasted) {
            QApplication::clipboard()->setText(c.text);
            QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, u"\x16"_s);
            QApplication::sendEvent(e, &paste);
        } else {
            for (QChar ch : c.text) sendKey(e, 0, ch);
        }
        EXPECT_EQ(e->text(), c.text);  // whole, as typed
        MessageScript script;
        sendKey(e, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.AsString(), c.stored.isEmpty() ? before : c.stored);
        EXPECT_EQ(script.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (!c.message.isEmpty()) {
            // The refused text stays for correction; Esc takes it back.
            ASSERT_TRUE(grid->InplaceEditor());
            sendKey(grid->InplaceEditor(), Qt::Key_Escape);
        }
    }
    MessageScript posting;
    ASSERT_TRUE(runGuarded([&] { w->TblMei().Post(); })) << posting.texts().join(u'|').toStdString();
    EXPECT_EQ(lineText(*w, 0, 1, u"fMSu"_s), u"46"_s);
    EXPECT_EQ(lineText(*w, 0, 1, u"fGSu"_s), u"123456"_s);
    EXPECT_EQ(lineText(*w, 0, 1, u"fKin"_s), u"56790122940"_s);
    closeUnsaved(*w);
}

// The part number column is half-width, as the item master keeps part numbers: a part number
// pasted in full width is stored as ASCII; the name keeps what it is given.
TEST_F(LineEditorTest, ThePartNumberColumnTakesFullWidthAsAscii) {
    addSand();
    TFrmMis* w = typingEstimate(u"2"_s, {u"fGyoNo"_s, u"fHinCD"_s, u"fHinban"_s, u"fMei"_s,
                                         u"fMSu"_s, u"fMTan"_s, u"fKin"_s});
    addLine(*w, 0, 1, u"1001"_s, u"100"_s);
    w->SetMeisai(0);
    TQEGrid* grid = w->DBGrd1;
    grid->SetEditing(true);
    ASSERT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 0, 1}));
    for (const auto& [field, stored] : {std::pair{u"fHinban"_s, u"AB-12"_s},
                                        std::pair{u"fMei"_s, u"ＡＢ－１２"_s}}) {
        SCOPED_TRACE(field.toStdString());
        grid->setCurrentIndex(grid->model()->index(0, grid->FindColumn(field)));
        if (!grid->InplaceEditor()) grid->edit(grid->currentIndex());
        QLineEdit* e = grid->InplaceEditor();
        ASSERT_TRUE(e);
        e->selectAll();
        QApplication::clipboard()->setText(u"ＡＢ－１２"_s);
        grid->PasteFromClipboard();
        EXPECT_EQ(e->text(), stored);
        ASSERT_TRUE(grid->CommitEditor());
        EXPECT_EQ(w->TblMei().FieldByName(field).AsString(), stored);
    }
    ASSERT_TRUE(runGuarded([&] { w->TblMei().Post(); }));
    EXPECT_EQ(lineText(*w, 0, 1, u"fHinban"_s), u"AB-12"_s);
    closeUnsaved(*w);
}

// A paste cut to the room of its cell stays an edit of that cell: Esc takes back the cell
// alone, the quantity typed before it and a new line's code staying.
TEST_F(LineEditorTest, APasteCutToItsCellIsAnEditEscTakesBackAlone) {
    addSand();
    TFrmMis* w = typingEstimate(u"2"_s);
    for (int g = 1; g <= 4; ++g) addLine(*w, 0, g, u"1001"_s, u"100"_s);
    w->SetMeisai(0);
    TQEGrid* grid = w->DBGrd1;
    const auto pasteLongName = [&] {
        grid->SetSelectedIndex(grid->FindColumn(u"fMei"_s));
        if (!grid->InplaceEditor()) grid->edit(grid->currentIndex());
        QLineEdit* e = grid->InplaceEditor();
        EXPECT_TRUE(e);
        if (!e) return;
        e->selectAll();
        QApplication::clipboard()->setText(QString(51, QChar(u'工')));
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, u"\x16"_s);
        QApplication::sendEvent(e, &paste);
        EXPECT_EQ(e->text(), QString(40, QChar(u'工')));
        EXPECT_TRUE(e->isModified());
        EXPECT_TRUE(e->isUndoAvailable());
        sendKey(e, Qt::Key_Escape);
    };

    // Line 4: 130 typed into its quantity, then the paste.
    ASSERT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 0, 4}));
    grid->setCurrentIndex(grid->model()->index(3, grid->FindColumn(u"fMSu"_s)));
    grid->SetEditing(true);
    grid->edit(grid->currentIndex());
    ASSERT_TRUE(grid->InplaceEditor());
    typeInto(grid->InplaceEditor(), u"130"_s);
    sendKey(grid->InplaceEditor(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    pasteLongName();
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Edit);
    EXPECT_EQ(w->TblMei().FieldByName(u"fMSu"_s).AsString(), u"130"_s);
    EXPECT_TRUE(w->TblMei().FieldByName(u"fMei"_s).AsString().isEmpty());
    ASSERT_TRUE(runGuarded([&] { w->TblMei().Post(); }));
    EXPECT_EQ(lineText(*w, 0, 4, u"fMSu"_s), u"130"_s);

    // A new line with its code: the paste taken back leaves the line and its code.
    grid->setCurrentIndex(grid->model()->index(3, grid->FindColumn(u"fHinCD"_s)));
    sendKey(grid, Qt::Key_Down);  // a new line after the last
    ASSERT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    QLineEdit* code = editCode(*w);
    ASSERT_TRUE(code);
    typeInto(code, u"1001"_s);
    sendKey(code, Qt::Key_Tab);
    QCoreApplication::processEvents();
    pasteLongName();
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    EXPECT_EQ(w->TblMei().FieldByName(u"fHinCD"_s).AsString(), u"1001"_s);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    w->TblMei().Cancel();
    closeUnsaved(*w);
}

TEST_F(LineEditorTest, ALineTypedIntoANewEstimateIsShownWhileTypedAndStoredWhenPosted) {
    addSand();
    TFrmMis* w = typingEstimate(u"1"_s);
    TQEGrid* grid = w->DBGrd1;
    ASSERT_EQ(grid->model()->rowCount(), 0);
    sendKey(grid, Qt::Key_Return);  // browsing on an empty item: a first line is begun
    ASSERT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(grid->SelectedField(), u"fHinCD"_s);
    // Digits typed on the grid open the cell editor on the new line.
    for (QChar c : u"1001"_s) {
        QWidget* to = grid->InplaceEditor() ? static_cast<QWidget*>(grid->InplaceEditor()) : grid;
        sendKey(to, Qt::Key_0 + c.digitValue(), c);
    }
    ASSERT_TRUE(grid->InplaceEditor());
    EXPECT_EQ(grid->InplaceEditor()->text(), u"1001"_s);
    sendKey(grid->InplaceEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    const auto shown = [&](int row, const QString& field) {
        return grid->model()->data(grid->model()->index(row, grid->FindColumn(field))).toString();
    };
    EXPECT_EQ(shown(0, u"fMei"_s), u"砂"_s);  // filled from the item master, still unposted
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    grid->SetSelectedIndex(grid->FindColumn(u"fMSu"_s));
    sendKey(grid, Qt::Key_3, u"3"_s);
    sendKey(grid->InplaceEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(0, u"fKin"_s), u"750"_s);
    // Down on the last line posts it and appends the next, empty and current.
    sendKey(grid, Qt::Key_Down);
    EXPECT_EQ(lineText(*w, 0, 1, u"fHinCD"_s), u"1001"_s);
    EXPECT_EQ(lineText(*w, 0, 1, u"fKin"_s), u"750"_s);
    EXPECT_EQ(w->TblKen().FieldByName(u"fKin"_s).AsFloat(), 750);
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(shown(0, u"fHinCD"_s), u"1001"_s);
    EXPECT_TRUE(shown(1, u"fHinCD"_s).isEmpty());
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    EXPECT_EQ(w->InsGyoNo, 2);
    EXPECT_EQ(w->wEditFLG, 1);
    // Down again on the untouched new line waits; Up takes it away.
    sendKey(grid, Qt::Key_Down);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    sendKey(grid, Qt::Key_Up);
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Browse);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    closeUnsaved(*w);
}

TEST_F(LineEditorTest, InsertShowsTheNewLineAboveTheCurrentAndEscTakesItAway) {
    TFrmMis* w = NewEstimate();
    for (int g = 1; g <= 3; ++g) addLine(*w, 0, g, u"1001"_s, u"100"_s);
    w->ShowPage(1);
    w->SetMeisai(0);
    TQEGrid* grid = w->DBGrd1;
    ASSERT_TRUE(w->TblMei().Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w->Name(), 0, 2}));
    sendKey(grid, Qt::Key_Insert);  // browsing: a line is inserted before the current one
    ASSERT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    EXPECT_EQ(w->InsGyoNo, 2);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_TRUE(grid->Editing());
    sendKey(grid, Qt::Key_Escape);
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Browse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), 2);
    EXPECT_FALSE(grid->Editing());                              // back to browsing
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(1, {}));  // and drawn as current
}

TEST_F(LineEditorTest, F1AndF5OnTheCodeColumnCallTheMaterialGuide) {
    TFrmMis* w = NewEstimate();
    FakeGuide guide;
    w->MaterialGuide = &guide;
    addLine(*w, 0, 1, u"1001"_s, u"100"_s);
    w->ShowPage(1);
    w->SetMeisai(0);
    w->wEditFLG = 1;
    w->DBGrd1->SetEditing(true);
    w->DBGrd1->SetSelectedIndex(w->DBGrd1->FindColumn(u"fHinCD"_s));
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    EXPECT_TRUE(w->DBGrd1->OnKeyDown(f1));
    EXPECT_EQ(guide.listShown, 1);
    w->KouFLG = 1;
    EXPECT_FALSE(w->DBGrd1->OnKeyDown(f5));  // the view switches only in item-code mode
    w->KouFLG = 2;
    EXPECT_TRUE(w->DBGrd1->OnKeyDown(f5));
    EXPECT_EQ(guide.viewSwitched, 1);
    w->MaterialGuide = nullptr;
}

TEST_F(LineEditorTest, FieldHelpShowsBothTextsWithTheKeysOfTheLineState) {
    const QString entry = u"[登録：↑↓] [キャンセル：Esc]"_s;
    const QString browse = u"[追加：↓] [挿入：Ins] [削除：Ctrl+Del]"_s;
    TFrmMis* w = NewEstimate();
    addLine(*w, 0, 1, u"1001"_s, u"100"_s);
    w->SetMeisai(0);
    w->wEditFLG = 0;
    w->showFieldHelp(29);
    EXPECT_EQ(mHost.panels[0], u"数量　入力"_s);
    EXPECT_EQ(mHost.panels[1], entry);
    // The grid waits in edit mode on a line not being edited: adding and inserting are offered.
    w->wEditFLG = 1;
    w->showFieldHelp(29);
    EXPECT_EQ(mHost.panels[1], browse);
    w->showFieldHelp(2);  // not a line field
    EXPECT_EQ(mHost.panels[0], u"提出日 入力"_s);
    EXPECT_EQ(mHost.panels[1], u"[キャンセル：Esc]"_s);
    w->TblMei().Edit();
    w->showFieldHelp(29);
    EXPECT_EQ(mHost.panels[1], entry);
    w->TblMei().Cancel();
}

TEST_F(LineEditorTest, ADefaultLabourFactorShowsInTheStatusBar) {
    const std::uint8_t saved = gKakeKu;
    gKakeKu = 0;
    AppendRow(dbm().TblHin, {{u"fCD"_s, 2002}, {u"fKake2"_s, 0.5}, {u"fKake4"_s, 1.2}});
    TFrmMis* w = NewEstimate();
    w->SetMeisai(0);
    ScriptedKakeChooser chooser;
    chooser.answer({true, 4, 4, Currency::parse(u"1.2"), {}, u"夜間"_s, false});
    chooser.answer({true, 4, 4, Currency::parse(u"1.2"), {}, u"夜間"_s, true});
    typeLine(*w, 1, 2, u"2002"_s, {}, {});
    EXPECT_EQ(mHost.kakeKuShown, 0);  // asked, not made the default
    w->TblMei().Cancel();
    typeLine(*w, 1, 2, u"2002"_s, {}, {});
    EXPECT_EQ(gKakeKu, 4);
    EXPECT_EQ(mHost.kakeKuShown, 1);
    w->TblMei().Cancel();
    gKakeKu = saved;
}

}  // namespace

}  // namespace qe::test
