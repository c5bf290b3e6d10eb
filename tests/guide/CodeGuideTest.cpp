// The code guide: which rows each list holds, the customer tools, switching lists and
// writing the choice into the estimate window.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>

#include "EditorFixture.h"
#include "data/GridLayout.h"
#include "data/QETbl.h"
#include "guide/GuideGrids.h"
#include "guide/QE50Gid.h"
#include "support/EstimateFixture.h"
#include "support/InputMethod.h"
#include "support/MessageScript.h"

namespace qe::test {

namespace {

// Adds to the editor fixture the means to fill the masters, to put lines into an estimate and to
// read a field back. The tests drive the guide by setting TblIndex and calling GuideChange, then
// check the listed codes or what SelectCode wrote.
class CodeGuideTest : public EditorTest {
  protected:
    void customer(int code, const QString& tei1, const QString& tei2 = {}, const QString& tel1 = {},
                  int group = 0) {
        AppendRow(dbm().TblTis, {{u"fTeiCD"_s, code},
                                 {u"fTei1"_s, tei1},
                                 {u"fTei2"_s, tei2},
                                 {u"fTel1"_s, tel1},
                                 {u"fCD2"_s, group}});
        dbm().TblTis.Close();
    }
    static QStringList codes(const std::vector<CodeGuideRow>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.code;
        return out;
    }
    static QStringList codes(const TFrmGid& g) { return g.ListedCodes(); }
    void addLine(TFrmMis& w, int gyoNo, int kind, const QString& code) {
        // The row is filed under the window's name, so it belongs to that one estimate. In these
        // tests kind 5 makes a subtotal row and kind 0 a line whose code tells what it is.
        AppendRow(dbm().TblMei, {{u"fMisNo"_s, w.Name()},
                                 {u"fKouNo"_s, 0},
                                 {u"fGyoNo"_s, gyoNo},
                                 {u"fGyoKu"_s, kind},
                                 {u"fHinCD"_s, code},
                                 {u"fMSu"_s, u"1"_s},
                                 {u"fGSu"_s, u"1"_s},
                                 {u"fMTan"_s, u"0"_s},
                                 {u"fKin"_s, u"0"_s},
                                 {u"fGen"_s, 0},
                                 {u"fBuKin"_s, 0},
                                 {u"fBuGen"_s, 0},
                                 {u"fSouKin"_s, 0},
                                 {u"fTeiKin"_s, 0}});
        dbm().TblMei.Close();
    }
    // An estimate window on its lines page with the grid's focus on the field of row gyoNo.
    TFrmMis* lineWindow(const QStringList& fields) {
        TFrmMis* w = NewEstimate();
        std::vector<GridColumnState> cols;
        for (const QString& f : fields) {
            GridColumnState c;
            c.fieldName = f;
            c.width = 60;
            cols.push_back(c);
        }
        // The column layout is stored under the window's name before CreateMeiGrid builds the
        // grid. focusCell looks fields up among the columns, so a test has to name here each field
        // it wants to focus.
        grid::WriteRows(dbm().DbPrv, w->Name(), 1, cols);
        EXPECT_TRUE(w->CreateMeiGrid(1));
        return w;
    }
    void focusCell(TFrmMis& w, int row, const QString& field) {
        w.SetMeisai(0);
        w.DBGrd1->setCurrentIndex(w.DBGrd1->model()->index(row, w.DBGrd1->FindColumn(field)));
        w.DBGrd1->setFocus();
    }
    QString lineText(TFrmMis& w, int gyoNo, const QString& field) {
        db::Table& mei = w.TblMei();
        // The value is read through a different table object, so an edit still pending in the
        // window has to be posted first or the old value would come back.
        if (mei.Editing()) mei.Post();
        db::Table& t = dbm().TblMei;
        t.Open();
        t.SetIndexName({});
        if (!t.FindKey({w.Name(), 0, gyoNo})) return u"<none>"_s;
        return t.FieldByName(field).AsString();
    }
};

}  // namespace

TEST_F(CodeGuideTest, CustomerSearchMatchesTextsAsTextsNeverAsPatterns) {
    customer(1, u"50%引きの店"_s, u"本店"_s, u"03-1111"_s);
    customer(2, u"150円均一"_s, u"支店"_s, u"0603-03"_s);
    customer(3, u"a\" or \"1\"=\"1"_s, u"x_y"_s, u"045"_s);
    customer(4, u"ABC商事"_s, u"xzy"_s, u"03-2222"_s);
    struct Case {
        CustomerSearch search;
        QStringList found;
    };
    // The texts are matched literally: 50% finds customer 1 alone, while 50 also finds 150円均一.
    // Case is ignored, as abc finds ABC商事. All given texts must match: customer 1 has 店 in its
    // name but no 支 in the second text, and customer 2 the reverse, so that pair finds nobody.
    const Case cases[] = {
        {{u"50%"_s, {}, {}}, {u"1"_s}},          {{u"50"_s, {}, {}}, {u"1"_s, u"2"_s}},
        {{u"a\" or \"1\"=\"1 x"_s, {}, {}}, {}}, {{u"%"_s, {}, {}}, {u"1"_s}},
        {{{}, u"x_y"_s, {}}, {u"3"_s}},          {{{}, u"_"_s, {}}, {u"3"_s}},
        {{{}, {}, u"03"_s}, {u"1"_s, u"4"_s}},  // 電話１ begins with the text
        {{u"abc"_s, {}, {}}, {u"4"_s}},          {{u"店"_s, u"支"_s, {}}, {}},
    };
    for (const Case& c : cases) {
        CodeGuideQuery q;
        q.search = c.search;
        EXPECT_EQ(codes(ReadCodeGuideRows(dbm(), q)), c.found)
            << c.search.tei1.toStdString() << "/" << c.search.tei2.toStdString() << "/"
            << c.search.tel1.toStdString();
    }
}

TEST_F(CodeGuideTest, CustomerToolsOrderAndFilterByGroup) {
    customer(3, u"い"_s, u"う"_s, {}, 2);
    customer(1, u"う"_s, u"あ"_s, {}, 1);
    customer(2, u"あ"_s, u"い"_s, {}, 2);
    AppendRow(dbm().TblGrp, {{u"fCD"_s, 2}, {u"fMei"_s, u"二"_s}});
    AppendRow(dbm().TblGrp, {{u"fCD"_s, 5}, {u"fMei"_s, u"五"_s}});
    dbm().TblGrp.Close();
    TFrmGid g;
    EXPECT_EQ(codes(g), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // Orders by the first text: あ, い, う belong to customers 2, 3 and 1.
    g.ToolButton2Click();
    EXPECT_EQ(codes(g), (QStringList{u"2"_s, u"3"_s, u"1"_s}));
    // The second texts あ, い, う belong to customers 1, 2 and 3, so the expected list equals the
    // order by code seen at the start.
    g.ToolButton4Click();
    EXPECT_EQ(codes(g), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // Setting the state alone is not relied on to refresh the list; the click handler is called
    // after it. The first group, 2, is then current and leaves customers 2 and 3.
    g.BtGrp->setChecked(true);
    g.BtGrpClick();
    EXPECT_EQ(codes(g), (QStringList{u"2"_s, u"3"_s}));
    g.DBGrid1->setCurrentIndex(g.DBGrid1->model()->index(1, 0));  // group 5: nobody
    EXPECT_TRUE(codes(g).isEmpty());
    // Replaces the search dialog. Searching い in the first text within group 2 leaves customer 3;
    // customer 2 has い only in its second text.
    g.AskSearch = [] { return CustomerSearch{u"い"_s, {}, {}}; };
    g.DBGrid1->setCurrentIndex(g.DBGrid1->model()->index(0, 0));
    g.ToolButton5Click();
    EXPECT_EQ(codes(g), (QStringList{u"3"_s}));
    // Leaving the group view drops the search as well, so all three customers are back.
    g.BtGrp->setChecked(false);
    g.BtGrpClick();
    EXPECT_EQ(codes(g), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
}

TEST_F(CodeGuideTest, AnEmptyGroupTableGivesAnEmptyList) {
    // The customer's group is 0 and the group table has no rows. With no group to stand on the
    // list must be empty; it must not fall back to all customers or to those of group 0.
    customer(1, u"あ"_s, {}, {}, 0);
    TFrmGid g;
    g.BtGrp->setChecked(true);
    g.BtGrpClick();
    EXPECT_EQ(g.Groups().rowCount(), 0);
    EXPECT_TRUE(codes(g).isEmpty());
}

TEST_F(CodeGuideTest, EnteringTheSameListAgainReadsNothing) {
    customer(1, u"あ"_s);
    TFrmGid g;
    EXPECT_EQ(g.windowTitle(), u"コード ガイド [提出先]"_s);
    // Added behind the guide's back: as long as the list stays the same, GuideChange does not read
    // again and customer 2 remains unseen.
    customer(2, u"い"_s);
    g.GuideChange();
    EXPECT_EQ(codes(g), (QStringList{u"1"_s}));
    AppendRow(dbm().TblMbc, {{u"fBikCD"_s, 7}, {u"fBikou"_s, u"明細の備考"_s}});
    dbm().TblMbc.Close();
    g.TblIndex = 8;
    g.GuideChange();
    EXPECT_EQ(g.windowTitle(), u"コード ガイド [明細備考]"_s);
    EXPECT_EQ(codes(g), (QStringList{u"7"_s}));
    g.TblIndex = 2;  // the caption of list 8 does not count as list 2
    // The caption 備考 is also the tail of 明細備考, so a test for the same list that merely looked for
    // one caption inside the other would skip this switch.
    g.GuideChange();
    EXPECT_EQ(g.windowTitle(), u"コード ガイド [備考]"_s);
    g.TblIndex = 0;
    // Coming back from another list does read again, which is why customer 2 appears now.
    g.GuideChange();
    EXPECT_EQ(codes(g), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_FALSE(g.ToolBar1->isHidden());
    g.TblIndex = 4;
    g.GuideChange();
    // List 4 has a column count of its own, and the toolbar with the customer tools is hidden
    // while it is shown.
    EXPECT_EQ(g.DBCtrGrd1->ColCount(), 3);
    EXPECT_TRUE(g.ToolBar1->isHidden());
}

// A code registered in a master: the guide reads the list it shows again and stands on the new
// row, also after a field of another list took its number while it was hidden; the groups beside
// the customers are read again with them; a list it does not show is left alone.
TEST_F(CodeGuideTest, AReloadReadsTheShownListAgainAndStandsOnTheCode) {
    auto group = [this](int code) {
        AppendRow(dbm().TblGrp, {{u"fCD"_s, code}, {u"fMei"_s, QString::number(code)}});
        dbm().TblGrp.Close();
    };
    customer(3, u"い"_s);
    customer(7, u"う"_s);
    group(2);
    group(7);
    TFrmGid g;
    g.TblIndex = 1;  // the persons' code has the keyboard, the hidden guide still lists customers
    customer(5, u"あ"_s);
    // List 1 is what TblIndex names, but the guide still shows the customers, so this reload must
    // change nothing. What counts is the list on show, not TblIndex.
    g.ReloadList(1, 5);
    EXPECT_EQ(g.windowTitle(), u"コード ガイド [提出先]"_s);
    // List 0 is on show and is read again, while TblIndex keeps its 1. Code 5 sorts between 3 and
    // 7, so the guide stands on row 1, counted from 0.
    g.ReloadList(0, 5);
    EXPECT_EQ(g.TblIndex, 1);
    EXPECT_EQ(codes(g), (QStringList{u"3"_s, u"5"_s, u"7"_s}));
    EXPECT_EQ(g.DBCtrGrd1->CurrentRow(), 1);

    g.TblIndex = 0;
    g.BtGrp->setChecked(true);
    g.BtGrpClick();
    group(5);
    // List 9 holds the groups. They are not the main list here, but they stand beside the
    // customers and so must pick up the new group 5.
    g.ReloadList(9, 5);
    EXPECT_EQ(codes(g.Groups().Rows()), (QStringList{u"2"_s, u"5"_s, u"7"_s}));

    g.BtGrp->setChecked(false);
    g.BtGrpClick();
    g.TblIndex = 9;
    g.GuideChange();
    group(4);
    // Now the groups are the main list: 4 lands between 2 and 5, and the current row moves to
    // index 1.
    g.ReloadList(9, 4);
    EXPECT_EQ(codes(g), (QStringList{u"2"_s, u"4"_s, u"5"_s, u"7"_s}));
    EXPECT_EQ(g.DBCtrGrd1->CurrentRow(), 1);
}

TEST_F(CodeGuideTest, ChoosingAUnitWritesItsName) {
    dbm().DbTbl.EmptyTable(u"M6TANI.DB"_s);  // the office's own units only
    AppendRow(dbm().TblTan, {{u"fCode"_s, 3}, {u"fMei"_s, u"ｍ"_s}});
    dbm().TblTan.Close();
    TFrmMis* w = lineWindow({u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s, u"fTani"_s});
    addLine(*w, 1, 0, {});
    focusCell(*w, 0, u"fTani"_s);
    TFrmGid g;
    g.TblIndex = 4;
    g.GuideChange();
    // The list has a single unit, so that is the row chosen. The line receives the name ｍ and not
    // the code 3.
    g.SelectCode();
    EXPECT_EQ(lineText(*w, 1, u"fTani"_s), u"ｍ"_s);
}

TEST_F(CodeGuideTest, SuppliersAndKindsAreRefusedOnLinesThatCannotHoldThem) {
    AppendRow(dbm().TblHat, {{u"fCD"_s, 12}, {u"fMei"_s, u"山田建材"_s}});
    dbm().TblHat.Close();
    TFrmMis* w = lineWindow({u"fGyoNo"_s, u"fHinCD"_s, u"fHatCD"_s});
    addLine(*w, 1, 5, u"91001"_s);  // subtotal row
    addLine(*w, 2, 0, u"3"_s);      // link line
    addLine(*w, 3, 0, u"1001"_s);
    TFrmGid g;
    g.TblIndex = 7;
    g.GuideChange();
    struct Case {
        int row;
        QString written;
    };
    // Supplier 12 is offered to all three lines in turn, but the subtotal row and the link line
    // must keep an empty field; only the line with code 1001 takes it.
    for (const Case& c : {Case{0, {}}, Case{1, {}}, Case{2, u"12"_s}}) {
        focusCell(*w, c.row, u"fHatCD"_s);
        g.SelectCode();
        EXPECT_EQ(lineText(*w, c.row + 1, u"fHatCD"_s), c.written) << c.row;
    }
}

TEST_F(CodeGuideTest, ChoosingACustomerTypesItsCodeIntoTheCoverField) {
    customer(42, u"丸山工務店"_s);
    TFrmMis* w = NewEstimate();
    TDBEdit* edit = w->Edit(u"EditTeiCD"_s);
    ASSERT_TRUE(edit);
    edit->setFocus();
    TFrmGid g;
    // A new guide begins with the customers, and 42 is the only one, so no row has to be picked
    // first.
    g.SelectCode();
    EXPECT_EQ(w->TblKen().FieldByName(u"fTeiCD"_s).AsString(), u"42"_s);
    // Focus on another field: nothing is written.
    w->Edit(u"EditTanCD"_s)->setFocus();
    // Re-entering the same list would read nothing, so the detour over list 1 makes the guide read
    // customer 7. It sorts before 42, so a write to the wrong field would be seen as a changed
    // code.
    customer(7, u"別"_s);
    g.TblIndex = 1;
    g.GuideChange();
    g.TblIndex = 0;
    g.GuideChange();
    g.SelectCode();
    EXPECT_EQ(w->TblKen().FieldByName(u"fTeiCD"_s).AsString(), u"42"_s);
}

TEST_F(CodeGuideTest, SearchDialogWithNothingTypedCancels) {
    TFrSearchTis d;
    // Names are typed in Japanese, the telephone number past the input method.
    EXPECT_TRUE(TakesInputMethod(d.EdTei1));
    EXPECT_TRUE(TakesInputMethod(d.EdTei2));
    EXPECT_FALSE(TakesInputMethod(d.EdTel1));
    d.EdTel1->setText(QString());
    // exec() blocks until the dialog closes, so the click is queued beforehand and delivered once
    // the dialog's own event loop runs.
    QMetaObject::invokeMethod(
        &d, [&d] { d.findChildren<QPushButton*>().first()->click(); }, Qt::QueuedConnection);
    // The confirming button with all fields empty counts as a cancel, so an empty search never
    // reaches the caller as an accepted one.
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    d.EdTel1->setText(u"03"_s);
    QMetaObject::invokeMethod(
        &d, [&d] { d.findChildren<QPushButton*>().first()->click(); }, Qt::QueuedConnection);
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_EQ(d.Texts().tel1, u"03"_s);
}

}  // namespace qe::test

namespace qe::test {

TEST_F(CodeGuideTest, TheSearchDialogNarrowsTheCustomersOrLeavesThemWhenCancelled) {
    customer(1, u"あ"_s, {}, u"03-1111"_s);
    customer(2, u"い"_s, {}, u"0603"_s);
    TFrmGid g;
    // Here AskSearch is left alone, so the button takes the path through the real dialog. The hook
    // stands in for running it, and its return value is the dialog's result.
    mHost.modal = [](QDialog&) { return int(QDialog::Rejected); };
    g.ToolButton5Click();
    EXPECT_EQ(codes(g), (QStringList{u"1"_s, u"2"_s}));
    mHost.modal = [](QDialog& d) {
        // The cast holds because the search dialog is the one this button opens. Telephone numbers
        // match from their beginning, so 03 finds 03-1111 and not 0603.
        static_cast<TFrSearchTis&>(d).EdTel1->setText(u"03"_s);
        return int(QDialog::Accepted);
    };
    g.ToolButton5Click();
    EXPECT_EQ(codes(g), (QStringList{u"1"_s}));
}

}  // namespace qe::test
