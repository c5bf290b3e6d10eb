// The material guide: its search, the kind tree and kind view, the class lists, choosing an
// item into a line, and its column settings.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "EditorFixture.h"
#include "data/CodeEntry.h"
#include "data/GridLayout.h"
#include "data/QETbl.h"
#include "editor/QEHen1.h"
#include "guide/GuideGrids.h"
#include "guide/QE50Gid2.h"
#include "guide/UFrmRightColIni.h"
#include "widgets/BlockList.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"

namespace qe::test {

namespace {

// Exercises the material guide against an item master seeded row by row through the shared data
// module. Tests create a guide, call its handlers directly and read back the list models, the
// current code and the column files. The parsed search and the kind tree are also tested alone,
// without a guide. A list already on screen does not take up a row appended behind it until the
// guide is refreshed. Column layouts travel through files in the settings directory, which the
// guide and the column dialog both read and write.
class MaterialGuideTest : public EditorTest {
  protected:
    // The kind given here is what the guide shows for items of this class whose own kind is 0.
    void itemClass(int code, int kind, const QString& name = u"分類"_s) {
        AppendRow(dbm().TblHme, {{u"fCD"_s, code}, {u"fHinsyu"_s, kind}, {u"fMei"_s, name}});
        dbm().TblHme.Close();
    }
    // The thousands of the code tie an item to its class: 1001 to 1003 belong to class 1, 2001 to
    // class 2. A kind of 0 means the item has none of its own.
    void item(int code, const QString& hinban, const QString& mei, double tanka, int kind = 0) {
        AppendRow(dbm().TblHin, {{u"fCD"_s, code},
                                 {u"fHinban"_s, hinban},
                                 {u"fMei"_s, mei},
                                 {u"fTani"_s, u"個"_s},
                                 {u"fTanka"_s, tanka},
                                 {u"fHinsyu"_s, kind}});
        dbm().TblHin.Close();
    }
    // Gives a kind the name its tree node shows next to the code; 10 with 管材 reads "10 管材".
    void kind(int code, const QString& name) {
        AppendRow(dbm().TblHsy, {{u"fCD"_s, code}, {u"fMei"_s, name}});
        dbm().TblHsy.Close();
    }
    // Codes of the list the panel and grid views show.
    static QStringList listed(TFrmGid2& g) {
        QStringList out;
        QAbstractItemModel* m = g.HinGrd1->model();
        // Column 0 holds the code in the class list and in the item list alike, so this works
        // before and after a class is opened.
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
        return out;
    }
    // Finds the column by the field's place in ItemColumns(), so it relies on the model keeping
    // that order whatever the header shows. The bound is tested first; a field that is not found
    // leaves the column one past the last.
    static QString cell(QAbstractItemModel* m, int row, const QString& field) {
        int column = 0;
        while (column < m->columnCount() && ItemColumns()[size_t(column)].field != field) ++column;
        return m->index(row, column).data().toString();
    }
    QString settings(const QString& name) { return QDir(dbm().DbIni.Path()).filePath(name); }
    // Order is part of the result: callers compare it with the order the user sees, so Layout()
    // has to give the columns as shown.
    static QStringList shownColumns(ItemGrid* grid) {
        QStringList out;
        for (const auto& c : grid->Layout())
            if (c.visible) out << c.field;
        return out;
    }
    // The rows are chosen to tell the rules apart: the prefix AB fits 1001, 1003 and 2001 but not
    // XAB, only 1003 has its own kind, and its price of 0 falls below any positive lower bound.
    void sampleMaster() {
        itemClass(1, 10, u"配管"_s);
        itemClass(2, 20, u"電線"_s);
        item(1001, u"ab-10"_s, u"エルボ"_s, 100);
        item(1002, u"XAB"_s, u"チーズ"_s, 150);
        item(1003, u"AB-20"_s, u"ソケット"_s, 0, 30);
        item(2001, u"ab-30"_s, u"ケーブル"_s, 200);
    }
};

}  // namespace

TEST(ItemSearchTest, FiltersByPartNumberNameAndPriceRange) {
    struct Case {
        // The first five are the texts typed into the search, the rest one item and whether it
        // must be found.
        const char16_t *prefix, *part, *low, *high, *name;
        const char16_t* hinban;
        const char16_t* mei;
        double tanka;
        bool found;
    };
    // Each row fills a single criterion, and an empty one restricts nothing. AB finds ab-10
    // because case is ignored; XAB fails it as a prefix but passes ab as a part. The price rows
    // all use 150: a lower bound of 100 lets it through, one of 160 does not.
    const Case cases[] = {
        {u"AB", u"", u"", u"", u"", u"ab-10", u"", 0, true},
        {u"AB", u"", u"", u"", u"", u"XAB", u"", 0, false},
        {u"", u"ab", u"", u"", u"", u"XAB", u"", 0, true},
        {u"", u"", u"100", u"", u"", u"", u"", 150, true},  // open upper bound
        {u"", u"", u"", u"100", u"", u"", u"", 150, false},
        {u"", u"", u"", u"200", u"", u"", u"", 150, true},
        {u"", u"", u"160", u"", u"", u"", u"", 150, false},
        {u"", u"", u"", u"", u"ﾎﾞﾙﾄ", u"", u"六角ﾎﾞﾙﾄ", 0, true},
        {u"", u"", u"", u"", u"ナット", u"", u"六角ﾎﾞﾙﾄ", 0, false},
    };
    for (const Case& c : cases) {
        const auto s = ItemSearch::Parse(QString::fromUtf16(c.prefix), QString::fromUtf16(c.part),
                                         {}, {}, QString::fromUtf16(c.low),
                                         QString::fromUtf16(c.high), QString::fromUtf16(c.name));
        // Parse gives no search when a bound is not a number, so this has to hold before s is
        // dereferenced.
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Matches(QString::fromUtf16(c.hinban), QString::fromUtf16(c.mei), c.tanka),
                  c.found)
            << QString::fromUtf16(c.hinban).toStdString() << " " << c.tanka;
    }
    QString bad;
    // The middle character is the letter O, not a zero. The parse fails and hands back the text as
    // typed, so that a message can quote it.
    EXPECT_FALSE(ItemSearch::Parse({}, {}, {}, {}, u"1O0"_s, {}, {}, &bad));
    EXPECT_EQ(bad, u"1O0"_s);
}

// A hundred from 100 upwards is grouped under its first kind, while kinds below 100 stay side by
// side at the top.
TEST(KindTreeTest, KindsOfOneHundredHangUnderTheFirstOfThem) {
    const auto tree =
        BuildKindTree({{1, u"a"_s}, {5, u"b"_s}, {100, u"c"_s}, {120, u"d"_s}, {201, u"e"_s}});
    // Five kinds give four roots: 120 goes under 100, while 201 opens a hundred of its own. 1 and
    // 5 share no parent.
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree[0].caption, u"1 a"_s);
    EXPECT_EQ(tree[1].code, 5);
    EXPECT_EQ(tree[2].code, 100);
    ASSERT_EQ(tree[2].children.size(), 1u);
    EXPECT_EQ(tree[2].children[0].code, 120);
    EXPECT_EQ(tree[3].code, 201);
}

TEST_F(MaterialGuideTest, SearchFindsByPrefixAndShowsTheClassKindOfKindlessItems) {
    sampleMaster();
    TFrmGid2 g;
    g.Edit1->setText(u"AB"_s);
    g.Button1Click();
    EXPECT_EQ(listed(g), (QStringList{u"1001"_s, u"1003"_s, u"2001"_s}));
    // 1001 has kind 0 and shows the 10 of class 1, 1003 keeps its own 30, and 2001 takes the 20 of
    // class 2.
    EXPECT_EQ(cell(g.HinGrd1->model(), 0, u"fHinsyu"_s), u"10"_s);
    EXPECT_EQ(cell(g.HinGrd1->model(), 1, u"fHinsyu"_s), u"30"_s);
    EXPECT_EQ(cell(g.HinGrd1->model(), 2, u"fHinsyu"_s), u"20"_s);
    g.Button3Click();  // clear: the filter goes off, the whole master in code order
    EXPECT_EQ(listed(g).size(), 4);
}

TEST_F(MaterialGuideTest, APriceBoundThatIsNoNumberSaysSoOnceAndLeavesTheFilterOff) {
    sampleMaster();
    // Has to exist before the click, so that the message the search raises is recorded.
    MessageScript messages;
    TFrmGid2 g;
    g.Edit5->setText(u"abc"_s);
    g.Button1Click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(u"'abc'"_s));
    // A failed parse must not leave a half-built filter behind, or the list would be narrowed by
    // something the user never finished typing.
    EXPECT_FALSE(g.TblGHin().Filtered());
    g.Edit5->setText(u"120"_s);
    g.Button1Click();
    // With the bound corrected to 120, the prices 150 and 200 pass while 100 and 0 drop out.
    EXPECT_EQ(listed(g), (QStringList{u"1002"_s, u"2001"_s}));
    // Still the one message from the first click: a valid search adds none.
    EXPECT_EQ(messages.texts().size(), 1);
}

TEST_F(MaterialGuideTest, SearchHinbanGivesTheCodesCodeEntryPicksFrom) {
    sampleMaster();
    TFrmGid2 g;
    // Only ab-10 starts with ab-1. The call also puts the text into the search field, as if the
    // user had typed it there.
    EXPECT_EQ(g.SearchHinban(u"ab-1"_s), (std::vector<int>{1001}));
    EXPECT_EQ(g.Edit1->text(), u"ab-1"_s);
    // No match is an empty list, not an error.
    EXPECT_EQ(g.SearchHinban(u"zz"_s), (std::vector<int>{}));
}

// Two separate searches must agree: one through an open guide, the other straight on the data
// module. Otherwise the same typed text would find different items depending on whether the guide
// is open.
TEST_F(MaterialGuideTest, APartNumberFindsTheSameItemsWithTheGuideOpenOrClosed) {
    sampleMaster();
    // Full-width letters and the ß of the next item are where two ways of ignoring case are most
    // likely to part.
    item(1004, u"ＡＢ-40"_s, u"バルブ"_s, 300);
    item(1005, u"Straße"_s, u"継手"_s, 300);
    TFrmGid2 g;
    // Only the set of codes has to agree; the two searches may return it in different orders.
    auto sorted = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    for (const QString& typed :
         {u"ab"_s, u"AB-"_s, u"xab"_s, u"ａｂ"_s, u"ＡＢ"_s, u"STRASSE"_s, u"strA"_s, u"zz"_s}) {
        const std::vector<int> open = sorted(g.SearchHinban(typed));
        EXPECT_EQ(open, sorted(SearchItemsByHinban(dbm(), typed))) << qPrintable(typed);
        if (typed == u"ab"_s) {
            // Pins one real result, since two searches that both found nothing would agree as
            // well. 1004 is absent: its full-width letters do not count as ab.
            EXPECT_EQ(open, (std::vector<int>{1001, 1003, 2001}));
        }
    }
}

TEST_F(MaterialGuideTest, DisplayModOpensAClassAndStaysWhenItIsShownAlready) {
    sampleMaster();
    TFrmGid2 g;
    EXPECT_FALSE(g.ShowsItems());
    // A new guide starts on the class list, so the codes here are those of classes, not items.
    EXPECT_EQ(listed(g), (QStringList{u"1"_s, u"2"_s}));
    g.DisplayMod(1);
    EXPECT_TRUE(g.ShowsItems());
    EXPECT_EQ(listed(g), (QStringList{u"1001"_s, u"1002"_s, u"1003"_s}));
    g.DBCtrGrd2->SetCurrentRow(2);
    // 1004 belongs to class 1, so a re-read would give four rows, and a move would take the cursor
    // off 1003 in row 2.
    item(1004, u"new"_s, u"後から"_s, 1);
    g.DisplayMod(1);  // neither re-read nor moved
    EXPECT_EQ(listed(g).size(), 3);
    EXPECT_EQ(g.CurrentCode(), 1003);
    // An item code opens the class it belongs to and makes that item current, here class 2 with
    // its single item.
    g.DisplayMod(2001);
    EXPECT_EQ(listed(g), (QStringList{u"2001"_s}));
    EXPECT_EQ(g.CurrentCode(), 2001);
    // Zero leads back to the class list, with the class just left as the current row.
    g.DisplayMod(0);
    EXPECT_FALSE(g.ShowsItems());
    EXPECT_EQ(g.CurrentCode(), 2);  // the class row was located
}

TEST_F(MaterialGuideTest, KindViewListsKindAndKindlessItemsOfItsClasses) {
    sampleMaster();
    kind(10, u"管材"_s);
    kind(30, u"継手"_s);
    TFrmGid2 g;
    // Makes 1001 current before the view changes, because the kind view opens on the kind of the
    // current item: 1001 has none, so its class supplies 10.
    g.DisplayMod(1001);
    g.ShowView(TFrmGid2::View::Kind);
    ASSERT_TRUE(g.TreeView1->currentItem());
    EXPECT_EQ(g.TreeView1->currentItem()->text(0), u"10 管材"_s);
    ASSERT_EQ(g.KindItems().rowCount(), 2);  // 1003 has a kind of its own
    EXPECT_EQ(g.KindItems().Code(0), 1001);
    EXPECT_EQ(g.KindItems().Code(1), 1002);
    g.DbGrdHin1TitleClick(2);  // by part number, in CP932 byte order: "XAB" before "ab-10"
    EXPECT_EQ(g.KindItems().Code(0), 1002);
    // The prices are 100 for 1001 and 150 for 1002, so the order turns round again.
    g.DbGrdHin1TitleClick(4);  // by unit price, as numbers
    EXPECT_EQ(g.KindItems().Code(0), 1001);
    // Kept to show that the class code below changes neither the list nor the view.
    const int before = g.KindItems().rowCount();
    g.DisplayMod(2);  // a class while the kind view is shown: a beep only
    EXPECT_EQ(g.KindItems().rowCount(), before);
    EXPECT_EQ(g.CurrentView(), TFrmGid2::View::Kind);
    // Unlike a class code, an item code does move the kind view: 1003 has kind 30, so the tree
    // goes to that node.
    g.DisplayMod(1003);
    EXPECT_EQ(g.TreeView1->currentItem()->text(0), u"30 継手"_s);
    // Reads the row the grid stands on, so the item must be selected and not merely listed.
    EXPECT_EQ(g.KindItems().Code(g.DbGrdHin1->CurrentRow()), 1003);
}

TEST_F(MaterialGuideTest, PanelColumnsWrapAroundBetweenOneAndFive) {
    TFrmGid2 g;
    // Three steps reach five, so the panel starts with two columns. One more wraps to one, and a
    // step back from one wraps to five.
    for (int i = 0; i < 3; ++i) g.SpBtn4Click();
    EXPECT_EQ(g.DBCtrGrd2->ColCount(), 5);
    g.SpBtn4Click();
    EXPECT_EQ(g.DBCtrGrd2->ColCount(), 1);
    g.SpBtn5Click();
    EXPECT_EQ(g.DBCtrGrd2->ColCount(), 5);
    EXPECT_EQ(g.itemColumnCount(), 5);
}

TEST_F(MaterialGuideTest, ChoosingAnItemWritesItsCodeIntoTheLine) {
    sampleMaster();
    TFrmMis* w = NewEstimate();
    std::vector<GridColumnState> cols;
    for (const QString& f : {u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s}) {
        GridColumnState c;
        c.fieldName = f;
        c.width = 60;
        cols.push_back(c);
    }
    // The column rows are stored under the estimate's name and the number 1 before
    // CreateMeiGrid(1) runs, so that the grid has the fHinCD column the test puts its cursor on.
    grid::WriteRows(dbm().DbPrv, w->Name(), 1, cols);
    ASSERT_TRUE(w->CreateMeiGrid(1));
    // The line is added without a code or a name, so whatever is found in those fields at the end
    // comes from the choice.
    AppendRow(dbm().TblMei, {{u"fMisNo"_s, w->Name()},
                             {u"fKouNo"_s, 0},
                             {u"fGyoNo"_s, 1},
                             {u"fMSu"_s, u"1"_s},
                             {u"fGSu"_s, u"1"_s},
                             {u"fMTan"_s, u"0"_s},
                             {u"fKin"_s, u"0"_s}});
    dbm().TblMei.Close();
    w->SetMeisai(0);
    // The cell that takes the code is made current and focused before the guide hands the item
    // over.
    w->DBGrd1->setCurrentIndex(w->DBGrd1->model()->index(0, w->DBGrd1->FindColumn(u"fHinCD"_s)));
    w->DBGrd1->setFocus();
    TFrmGid2 g;
    g.DisplayMod(1002);
    g.SelectHin();
    EXPECT_EQ(w->KouFLG, 2);
    EXPECT_EQ(w->TblMei().FieldByName(u"fHinCD"_s).AsString(), u"1002"_s);
    // Only the code is chosen, yet the line also takes the item's name from the master.
    EXPECT_EQ(w->TblMei().FieldByName(u"fMei"_s).AsString(), u"チーズ"_s);
}

TEST_F(MaterialGuideTest, WithoutAColumnFileTheGuideWritesAllThirteenCodeFirst) {
    // Creating the guide is enough to write the file; no column has been touched.
    TFrmGid2 g;
    QFile f(settings(u"M8zaicol2.dat"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting at the line feeds leaves an empty piece after the last one, hence fourteen pieces
    // for thirteen lines. The carriage returns stay on the pieces.
    EXPECT_EQ(lines.size(), 14);  // thirteen CRLF lines
    EXPECT_EQ(lines[0], "fCD,1,50,0\r");
}

TEST_F(MaterialGuideTest, ACorruptPanelFileStillCreatesTheGuide) {
    // Written before the guide is created, since that is when the widths are read.
    QFile f(settings(u"M8zaicol1.dat"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("wide,narrow\r\n");
    f.close();
    MessageScript messages;
    TFrmGid2 g;
    // Unreadable widths are passed over silently, without a message box at each start.
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(g.windowTitle(), u"材料ガイド"_s);
}

TEST_F(MaterialGuideTest, RemovingEveryColumnButTheCodeLeavesTheGridsWithItAlone) {
    sampleMaster();
    TFrmGid2 g;
    g.DisplayMod(1);
    TFrmRightColIni d;
    // The dialog takes both lists as "field=value" texts: the titles of the columns it may offer,
    // and the widths they have by default.
    QStringList allowed, widths;
    for (const auto& c : ItemColumns()) {
        allowed << c.field + u"="_s + c.title;
        widths << c.field + u"="_s + QString::number(c.width);
    }
    // The callback is how the open guide hears of the new file: it reloads the grids once the
    // dialog has saved.
    d.Setup(
        g.LayoutFile(), allowed, [&g] { g.ReloadGridLayouts(); }, u"fCD"_s, widths);
    EXPECT_EQ(d.ShownFields().size(), 13);
    d.LDis1->setCurrentRow(0);
    EXPECT_FALSE(d.BtnOut->isEnabled());  // the code column stays
    // Removing row 1 moves the next entry up into its place, so the same row is taken until only
    // the code is left.
    while (d.LDis1->count() > 1) {
        d.LDis1->setCurrentRow(1);
        d.BtnOutClick();
    }
    d.BtnOkClick();
    // The three grids share one layout file, so a single save has to reach them all.
    for (ItemGrid* grid : {g.HinGrd1, g.ZaiGrd1, g.DbGrdHin1})
        EXPECT_EQ(shownColumns(grid), (QStringList{u"fCD"_s}));
}

TEST_F(MaterialGuideTest, TheDialogPutsAHiddenCodeColumnBackFirst) {
    QFile f(settings(u"M8zaicol2.dat"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The code is hidden at position -1, and the two shown columns tie at position 0, so neither
    // the file's order nor its positions settle what the dialog shows.
    f.write("fMei,1,120,0\r\nfCD,0,50,-1\r\nfTani,1,40,0\r\n");
    f.close();
    TFrmRightColIni d;
    QStringList allowed, widths;
    for (const auto& c : ItemColumns()) {
        allowed << c.field + u"="_s + c.title;
        widths << c.field + u"="_s + QString::number(c.width);
    }
    d.Setup(settings(u"M8zaicol2.dat"_s), allowed, {}, u"fCD"_s, widths);
    EXPECT_EQ(d.ShownFields(), (QStringList{u"fCD"_s, u"fTani"_s, u"fMei"_s}));  // 単位 < 品名
    d.LDis1->setCurrentRow(2);
    // 5 lies under the smallest width, and leaving the field raises it to 10. The handler is
    // called directly because no focus change takes place here.
    d.eHaba->setText(u"5"_s);
    d.eHabaExit();
    EXPECT_EQ(d.eHaba->text(), u"10"_s);
    d.BtnOkClick();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Lines keep a fixed column order and the last number carries the place: fMei is written
    // second but has position 2, because fTani is shown before it. Hidden columns get -1.
    EXPECT_TRUE(bytes.startsWith("fCD,1,50,0\r\nfMei,1,10,2\r\nfHinban,0,150,-1\r\n"))
        << bytes.toStdString();
}

}  // namespace qe::test

namespace qe::test {

TEST_F(MaterialGuideTest, AColumnChangedWithTheMouseIsSavedOnceForEveryGuide) {
    sampleMaster();
    TFrmGid2 g;
    g.show();
    g.DisplayMod(1);
    g.ShowView(TFrmGid2::View::Grid);
    const QString file = g.LayoutFile();
    QHeaderView* h = g.HinGrd1->horizontalHeader();
    h->resizeSection(1, 222);  // the name column
    // Stands in for the release of the mouse button, the moment at which a changed layout is
    // saved.
    g.HinGrd1->OnLayoutMouseUp();
    const auto lines = ReadZaiColFile(file);
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[1].field, u"fMei"_s);
    EXPECT_EQ((*lines)[1].width, 222);
    // With the file gone, a needless second save would show by bringing it back.
    QFile::remove(file);
    g.HinGrd1->OnLayoutMouseUp();  // nothing changed since: nothing written
    EXPECT_FALSE(QFile::exists(file));
    // moveSection counts visual places, so the part number's logical index 2 is translated first.
    h->moveSection(h->visualIndex(2), 1);  // part number before the name
    g.HinGrd1->OnLayoutMouseUp();
    // A guide created later reads the file, and even another of its grids shows the order set in
    // HinGrd1.
    TFrmGid2 other;
    EXPECT_EQ(shownColumns(other.ZaiGrd1).mid(0, 3),
              (QStringList{u"fCD"_s, u"fHinban"_s, u"fMei"_s}));
}

TEST_F(MaterialGuideTest, PartNumberOrderListsTheMasterByPartNumberAndBack) {
    sampleMaster();
    TFrmGid2 g;
    g.DisplayMod(1002);
    // The button is checked by hand because the handler is called directly and not through a
    // click.
    g.SpSortHin->setChecked(true);
    // The list widens from class 1 to the whole master, which is why 2001 appears. Without regard
    // to case, ab-10, AB-20 and ab-30 precede XAB.
    g.SpSortHinClick();
    // The part-number index folds ASCII case.
    EXPECT_EQ(listed(g), (QStringList{u"1001"_s, u"1003"_s, u"2001"_s, u"1002"_s}));
    // 1002 is now in the last row: the cursor follows the item and not the row number.
    EXPECT_EQ(g.CurrentCode(), 1002);
    g.SpSortCD->setChecked(true);
    g.SpSortCDClick();
    EXPECT_EQ(listed(g).first(), u"1001"_s);
    EXPECT_EQ(g.CurrentCode(), 1002);
}

}  // namespace qe::test

namespace qe::test {

TEST_F(MaterialGuideTest, LeavingTheClassViewShowsItsItemInTheLists) {
    sampleMaster();
    TFrmGid2 g;
    g.ShowView(TFrmGid2::View::Class);
    // Moves the class view only; the panel list has to catch up when the view changes below.
    g.DisplayMod(2001);
    EXPECT_EQ(g.CurrentCode(), 2001);
    g.ShowView(TFrmGid2::View::Panel);
    EXPECT_TRUE(g.ShowsItems());
    // The panel opens class 2, where the item belongs, instead of the class list it started with.
    EXPECT_EQ(listed(g), (QStringList{u"2001"_s}));
    EXPECT_EQ(g.CurrentCode(), 2001);
    EXPECT_TRUE(g.SpBtn4->isEnabled());
}

}  // namespace qe::test

namespace qe::test {

TEST_F(MaterialGuideTest, AClassAfterASearchListsThatClassAlone) {
    sampleMaster();
    TFrmGid2 g;
    g.Edit1->setText(u"ab"_s);
    g.Button1Click();
    g.DisplayMod(1001);  // the search result stays on its class
    g.DBCtrGrd2->SetCurrentRow(0);
    g.Button1Click();
    EXPECT_EQ(g.CurrentCode(), 1001);
    // XAB does not start with ab, so 1002 in the result shows that the search was dropped when the
    // class opened.
    g.DisplayMod(1);
    EXPECT_EQ(listed(g), (QStringList{u"1001"_s, u"1002"_s, u"1003"_s}));
}

}  // namespace qe::test

namespace qe::test {

TEST_F(MaterialGuideTest, ItemsChangedUnderTheGuideShowAfterARefresh) {
    sampleMaster();
    TFrmGid2 g;
    g.DisplayMod(1002);
    g.ShowView(TFrmGid2::View::Class);
    // Goes straight into the table, so the open guide knows nothing of it until RefreshItems.
    item(1004, u"new"_s, u"後から"_s, 1);
    g.RefreshItems();
    EXPECT_EQ(g.ClassItems().rowCount(), 4);
    // The re-read must give the cursor back to the item it stood on.
    EXPECT_EQ(g.CurrentCode(), 1002);
    g.SpChgClick();  // F5 on the code column: back to the panel view
    EXPECT_EQ(g.CurrentView(), TFrmGid2::View::Panel);
    // The panel list shows the new item too, not just the view that was open during the refresh.
    EXPECT_EQ(listed(g).size(), 4);
    EXPECT_EQ(g.CurrentCode(), 1002);
    g.ShowList();  // F1: shown, its list focused
    EXPECT_TRUE(g.isVisible());
}

}  // namespace qe::test

namespace qe::test {

// The shown entries move one at a time below the code, which always stays first; a width
// typed for an entry stays with it when it moves.
TEST_F(MaterialGuideTest, TheColumnDialogMovesEntriesBelowTheCodeOnly) {
    QFile f(settings(u"M8zaicol2.dat"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The widths differ from column to column, and fHinban's 90 is not its default of 150, so a
    // width that ends up on the wrong entry is noticed.
    f.write("fCD,1,50,0\r\nfMei,1,120,1\r\nfTani,1,40,2\r\nfHinban,1,90,3\r\n");
    f.close();
    TFrmRightColIni d;
    QStringList allowed, widths;
    for (const auto& c : ItemColumns()) {
        allowed << c.field + u"="_s + c.title;
        widths << c.field + u"="_s + QString::number(c.width);
    }
    d.Setup(settings(u"M8zaicol2.dat"_s), allowed, {}, u"fCD"_s, widths);
    ASSERT_EQ(d.ShownFields(), (QStringList{u"fCD"_s, u"fMei"_s, u"fTani"_s, u"fHinban"_s}));
    struct Step {
        int row;
        char act;  // 'u' up, 'd' down, 'p' dropped on row `target`
        int target;
        QStringList shown;
        int current;
    };
    // Each step starts from the order the one before it left, so they cannot be rearranged. Moving
    // row 1 up changes nothing because the code is above it, and neither does moving the last row
    // down. Dropping row 3 on the code puts it in row 1, just below; dropping row 1 on row 3 makes
    // it the last.
    const Step steps[] = {
        {1, 'u', 0, {u"fCD"_s, u"fMei"_s, u"fTani"_s, u"fHinban"_s}, 1},
        {1, 'd', 0, {u"fCD"_s, u"fTani"_s, u"fMei"_s, u"fHinban"_s}, 2},
        {3, 'd', 0, {u"fCD"_s, u"fTani"_s, u"fMei"_s, u"fHinban"_s}, 3},
        {3, 'u', 0, {u"fCD"_s, u"fTani"_s, u"fHinban"_s, u"fMei"_s}, 2},
        {0, 'd', 0, {u"fCD"_s, u"fTani"_s, u"fHinban"_s, u"fMei"_s}, 0},
        {3, 'p', 0, {u"fCD"_s, u"fMei"_s, u"fTani"_s, u"fHinban"_s}, 1},
        {1, 'p', 3, {u"fCD"_s, u"fTani"_s, u"fHinban"_s, u"fMei"_s}, 3},
    };
    for (const Step& s : steps) {
        // Names a failing step by action and row, such as "d1".
        SCOPED_TRACE(std::string(1, s.act) + std::to_string(s.row));
        d.LDis1->setCurrentRow(s.row);
        if (s.act == 'u') d.BtnUpClick();
        if (s.act == 'd') d.BtnDownClick();
        // The drop handler belongs to TBlockList, hence the cast; calling it directly replaces a
        // drag with the mouse.
        if (s.act == 'p') static_cast<TBlockList*>(d.LDis1)->OnDropOn(d.LDis1->item(s.target));
        EXPECT_EQ(d.ShownFields(), s.shown);
        EXPECT_EQ(d.LDis1->currentRow(), s.current);
    }
    // fMei last: a width typed for it moves with it.
    d.LDis1->setCurrentRow(3);
    // The field is not left before the button is used, so the move itself has to take over the
    // typed width.
    d.eHaba->setText(u"77"_s);
    d.BtnUpClick();
    EXPECT_EQ(d.eHaba->text(), u"77"_s);
    // fMei moved up to row 2 and pushed fHinban down into row 3.
    d.LDis1->setCurrentRow(3);
    EXPECT_EQ(d.eHaba->text(), u"90"_s);  // fHinban kept its own
}

}  // namespace qe::test

namespace qe::test {

// An item registered from a line, by the registration dialog or by the automatic master, is in
// the guide's list at once, in the panel view and in the class view alike.
TEST_F(MaterialGuideTest, ItemsRegisteredFromALineShowInTheGuide) {
    sampleMaster();
    TFrmGid2 g;
    TFrmMis* w = NewEstimate();
    // The link through which a registration in the estimate reaches the open guide.
    w->MaterialGuide = &g;
    g.DisplayMod(1);
    ASSERT_EQ(listed(g), (QStringList{u"1001"_s, u"1002"_s, u"1003"_s}));
    MessageScript script;

    AddLine(*w, 1, 0, u"1001"_s, {{u"fMei"_s, u"登録品"_s}});
    w->SetMeisai(0);
    {
        TFrmHen1 dialog(*w);
        // The line carries 1001, but the item is registered under 1004, a free code in the class
        // on show.
        dialog.eHinCD->setText(u"1004"_s);
        dialog.Button1Click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(listed(g), (QStringList{u"1001"_s, u"1002"_s, u"1003"_s, u"1004"_s}));

    // The second registration happens in this view, so both kinds of list are covered.
    g.ShowView(TFrmGid2::View::Class);
    ASSERT_EQ(g.ClassItems().rowCount(), 4);
    w->MnAutoClick();
    w->SetMeisai(0);
    w->TblMei().Append();
    w->TblMei().FieldByName(u"fHinCD"_s).SetAsString(u"1005"_s);
    // The line comes from the item master in use, as one the code fetched does.
    ASSERT_TRUE(dbm().SettingsField(u"fHikCD"_s).isValid());
    SetFields(w->TblMei(), {{u"fHikCD"_s, dbm().SettingsField(u"fHikCD"_s)},
                            {u"fMei"_s, u"自動品"_s},
                            {u"fMSu"_s, u"2"_s}});
    w->TblMei().Post();
    // The test never adds 1005 to the master itself; the fifth row comes from the automatic master
    // once the line is posted.
    EXPECT_EQ(g.ClassItems().rowCount(), 5);
    EXPECT_EQ(g.ClassItems().RowOfCode(1005), 4);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
    // The guide is a local and ends with this test, so the estimate must not keep a pointer to it.
    w->MaterialGuide = nullptr;
}

}  // namespace qe::test
