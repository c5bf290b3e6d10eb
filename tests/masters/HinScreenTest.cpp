// The item-master screen: the code rules of the class filter and the search, the code
// proposal, the set rows after every kind of flag change, class renumbering and deletion,
// the post defaults, the pickers, the search, the sort and the layout files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <tuple>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "db/TableScope.h"
#include "masters/HinIni.h"
#include "masters/QEHin.h"
#include "masters/TaniSel.h"
#include "platform/DateTime.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/GridCells.h"
#include "support/HinMasterFixture.h"
#include "support/InputMethod.h"
#include "support/MessageScript.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/DBNavigator.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

using ScreenSetRow = std::tuple<int, int, int, int, int>;  // fCD, fGyo, fHinCD, foCD, foHinCD

// Base fixture for the screen tests. It reads results back through db::Table objects of its own,
// opened after the screen has acted, so an assertion sees what the tables hold and not what the
// screen's grids or pending edits show.
class HinScreen : public HinMasterTest {
  protected:
    void SetUp() override {
        HinMasterTest::SetUp();
        // The lambda reads the member at each call, so a test can change dpi between two screens
        // and have the next one come up at the new resolution.
        choosers().screenDpi = [this] { return dpi; };
    }

    // Rows come back in the table's own order and are compared as a vector, so expected lists must
    // be written by fCD and then fGyo.
    std::vector<ScreenSetRow> setRows() {
        db::Table s(dbm().DbHin, u"M9HINSET.DB"_s);
        s.Open();
        std::vector<ScreenSetRow> rows;
        for (s.First(); !s.Eof(); s.Next()) {
            auto i = [&](const char16_t* f) { return s.FieldByName(QString::fromUtf16(f)).AsInteger(); };
            rows.emplace_back(i(u"fCD"), i(u"fGyo"), i(u"fHinCD"), i(u"foCD"), i(u"foHinCD"));
        }
        return rows;
    }
    QStringList classes() {
        db::Table t(dbm().DbHin, u"M9HIMST.DB"_s);
        t.Open();
        QStringList out;
        for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName(u"fCD"_s).AsString();
        return out;
    }
    // The item page shown.
    static void showItems(TFrmHin& w) {
        w.SetPage(HinPage::Items);
        w.PgcHinChange();
        w.show();
    }
    // Matches on the number in the first two characters of an entry, so "15 分類12" is class 15.
    // toInt gives 0 for text that is no number, which is why class 0 finds the entry for all
    // classes; class entries start at index 1.
    static void chooseClass(TFrmHin& w, int cls) {
        for (int i = 0; i < w.Combo1->count(); ++i)
            if (w.Combo1->itemText(i).left(2).trimmed().toInt() == cls) {
                w.Combo1->setCurrentIndex(i);
                // setCurrentIndex sends no change signal when the index is already i, so the
                // handler is called directly and the class is applied in that case too.
                w.Combo1Change();
                return;
            }
        // This failure does not stop the test: the caller goes on with the class that was shown
        // before.
        ADD_FAILURE() << "no class " << cls;
    }
    // Types a code into a new row: true when the field took it.
    static bool typeCode(TFrmHin& w, int code) {
        // A row already in edit state is kept, so a caller that has called Edit renumbers the
        // existing row, while a browsing screen gets a new one. The set-flag test relies on the
        // first, the code-rule test on the second.
        if (!w.TblHin.Editing()) w.TblHin.Append();
        return runGuarded([&] { w.TblHin.FieldByName(u"fCD"_s).SetAsInteger(code); });
    }
    // Runs the search without a dialog: the replaced prompt writes the text through its reference
    // argument and returns true, as a confirmed prompt would, and FindClick carries on from there.
    static void search(TFrmHin& w, const QString& text) {
        ChoosersScope scope;
        choosers().inputText = [text](QWidget*, const QString&, const QString&, QString& t) {
            t = text;
            return true;
        };
        w.FindClick();
    }

    // Must be set before a screen is constructed to count for that screen; the layout test raises
    // it to 144 between two of them.
    int dpi = 96;
};

// ---- code rules ----

struct CodeCase {
    int cls;       // the class chosen; -1: after a search
    int code;
    bool taken;
    // Empty has two meanings: for a taken code no message is expected, for a refused one the test
    // works out the text from the class and the code.
    const char16_t* message;  // the message shown, or empty
};

// Every case gets a screen of its own over the same tables and types one code. With classes 1, 3,
// 5 and 90 registered, the range without a class filter runs from 1001 to 90999, and a search puts
// the screen back into that wide range.
TEST_F(HinScreen, TheCodeColumnTakesOnlyCodesOfTheChosenClass) {
    for (int c : {1, 3, 5, 90}) addClass(c);
    addItem(3005);
    const QString range = u"\r\n%1 はフィールド 'コード' の値として有効ではありません。有効な範囲は %2 から %3 までです"_s;
    const QString thousand = u"品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"_s;
    // Class 3 takes 3001 to 3999, so both ends and their outer neighbours are tried. Without a
    // filter 90999 is still good, while 8001 lies inside the range but is refused because class 8
    // is not registered.
    const CodeCase cases[] = {
        {3, 4000, false, u""}, {3, 2999, false, u""}, {3, 3001, true, u""}, {3, 3999, true, u""},
        {0, 1001, true, u""},  {0, 90999, true, u""}, {0, 5000, false, u""},
        {0, 8001, false, u"このコードが属する分類 '8' がありません。分類 '8' を先に登録してください"},
        {-1, 500, false, u""}, {-1, 3000, false, u""}, {-1, 3001, true, u""},
    };
    for (const CodeCase& c : cases) {
        // Declared before the screen, so it is in place while the constructor runs and is
        // destroyed after the screen.
        MessageScript script;
        TFrmHin w(nullptr, dbm());
        if (c.cls >= 0)
            chooseClass(w, c.cls);
        else
            search(w, u"3005"_s);
        EXPECT_EQ(typeCode(w, c.code), c.taken) << c.cls << " " << c.code;
        QString expected = QString::fromUtf16(c.message);
        if (!c.taken && expected.isEmpty()) {
            const bool all = c.cls <= 0;
            // For class 3 this gives 3001 and 3999. The fixed limits for all classes follow from
            // the lowest and highest classes added above, 1 and 90, and must change with them.
            const int lo = all ? 1001 : c.cls * 1000 + 1, hi = all ? 90999 : c.cls * 1000 + 999;
            // The range is judged before the last three digits. Under class 3, code 4000 ends in
            // 000 but lies above 3999, so the range message is expected; 5000 without a filter is
            // inside 1001 to 90999 and gets the message about the last three digits.
            expected = c.code % 1000 == 0 && c.code >= lo && c.code <= hi
                           ? thousand
                           : range.arg(c.code).arg(lo).arg(hi);
        }
        EXPECT_EQ(script.texts(), expected.isEmpty() ? QStringList{} : QStringList{expected})
            << c.cls << " " << c.code;
        // Drops the new row, so an accepted code is not left in the master for the cases that
        // follow; 3001 is typed twice in this list.
        w.TblHin.Cancel();
    }
}

// The item grid takes its keys past the input method but for the name and the price region,
// typed in Japanese, and the unit, left as the user has it; the class grid likewise but for
// its name.
TEST_F(HinScreen, OnlyTheNameRegionAndUnitColumnsTakeTheInputMethod) {
    addClass(3);
    addItem(3005);
    TFrmHin w(nullptr, dbm());
    chooseClass(w, 3);
    const QStringList takes = {u"fMei"_s, u"fTiiki"_s, u"fTani"_s};
    // Counts the columns looked at, so the test cannot pass on grids that came up with hardly any
    // columns.
    int checked = 0;
    for (TQEGrid* grid : {w.DBGrd5, w.DBGrd3}) {
        ASSERT_GT(grid->model()->rowCount(), 0);
        for (int c = 0; c < grid->ColumnCount(); ++c) {
            const QString field = grid->Columns()[size_t(c)].field;
            // The answer depends on the current cell, so each column is made current before the
            // grid is asked.
            grid->setCurrentIndex(grid->model()->index(0, c));
            EXPECT_EQ(TakesInputMethod(grid), takes.contains(field)) << field.toStdString();
            ++checked;
        }
    }
    EXPECT_GE(checked, 20);
}

// An item's texts hold at entry what the item master stores: a paste of twice the field is cut
// where the user sees it, and what the cell showed is stored. The part number, web address and
// outside codes are half-width: full-width letters, digits and signs come in as ASCII, as a part
// number typed in a line's code is written.
TEST_F(HinScreen, TextCellsHoldWhatTheirFieldsStore) {
    addClass(3);
    addItem(3005);
    TFrmHin w(nullptr, dbm());
    chooseClass(w, 3);
    MessageScript messages;
    TQEGrid* grid = w.DBGrd5;
    grid->SetEditing(true);
    // Gives the character repeated room times. The same helper builds both sides of a case: 64
    // characters pasted into fHinban must leave 32, and 80 pasted into fMei must leave 40.
    const auto twice = [](int room) { return QString(room, QChar(u'砂')); };
    // The name is the counter-example among the width cases: it keeps ＡＢ－１２ as pasted, while the
    // part number, the web address and the two outside codes turn it into AB-12.
    const struct {
        QString field, pasted, stored;
    } cells[] = {
        {u"fHinban"_s, twice(64), twice(32)},         {u"fMei"_s, twice(80), twice(40)},
        {u"fTani"_s, twice(4), twice(2)},             {u"fHinban"_s, u"ＡＢ－１２"_s, u"AB-12"_s},
        {u"fURL"_s, u"ＡＢ－１２"_s, u"AB-12"_s},     {u"fExpCD1"_s, u"ＡＢ－１２"_s, u"AB-12"_s},
        {u"fExpCD2"_s, u"ＡＢ－１２"_s, u"AB-12"_s},  {u"fMei"_s, u"ＡＢ－１２"_s, u"ＡＢ－１２"_s},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.field.toStdString() + " " + c.pasted.left(5).toStdString());
        ASSERT_TRUE(OpenCell(grid, 0, c.field));
        // Checked twice on purpose: here for what the open cell shows after the paste, and after
        // CommitEditor for what reached the field. A cut made only on the way to the field would
        // fail this first check.
        EXPECT_EQ(PasteOverCell(grid, c.pasted), c.stored);
        ASSERT_TRUE(grid->CommitEditor());
        EXPECT_EQ(w.TblHin.FieldByName(c.field).AsString(), c.stored);
    }
    // The cases share one row that stays in edit state, later ones writing over earlier ones, so a
    // single post at the end shows that the cut texts are accepted together without a message.
    w.TblHin.Post();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// ---- code proposal ----// ---- code proposal ----

struct ProposalCase {
    std::vector<int> codes;
    int before;  // the row the insert begins at; 0: Down on the last row
    // 0 leaves the screen on all classes; otherwise the rows, and with them the codes that may be
    // proposed, are narrowed to this class.
    int cls;
    int proposed;  // 0: none
};

// The proposal is the code after the previous row, if that is still free and in the class. Before
// 3010 with 3007 above it is 3008; between 3007 and 3008 nothing fits. With no row above in the
// class it is the class's first code, so 3005 alone gives 3001, while nothing fits before 1001.
TEST_F(HinScreen, AnInsertProposesTheGapBeforeTheRowWithinItsClass) {
    // The class filter changes the answer for the same codes. With 4995 and 5001, an insert before
    // 5001 gives 4996 when all classes are shown, but nothing under class 5, whose first code is
    // 5001 itself; with 5003 in its place class 5 has room and gives 5001.
    const ProposalCase cases[] = {
        {{3007, 3010}, 3010, 0, 3008}, {{3007, 3008}, 3008, 0, 0},
        {{4995, 5001}, 5001, 0, 4996}, {{4995, 5001}, 5001, 5, 0},
        {{4995, 5003}, 5003, 5, 5001}, {{1001, 1002}, 1001, 0, 0},
        {{3005}, 3005, 0, 3001},       {{3007, 3010}, 0, 0, 0},
    };
    for (const ProposalCase& c : cases) {
        // The cases share one database, so each starts by emptying the master and registering its
        // classes again.
        emptyHinMaster();
        for (int cls : {1, 3, 4, 5}) addClass(cls);
        for (int code : c.codes) addItem(code);
        MessageScript script;
        TFrmHin w(nullptr, dbm());
        if (c.cls) chooseClass(w, c.cls);
        if (c.before) {
            ASSERT_TRUE(w.TblHin.Locate(u"fCD"_s, {c.before}));
            w.InsertClick();
        } else {
            // Down on the last row appends a row.
            w.show();
            w.TblHin.Last();
            w.DBGrd5->setFocus();
            // Down appends only from the last row, so the grid's current cell is put there as well
            // as the table's cursor.
            w.DBGrd5->setCurrentIndex(w.ModHin->index(w.ModHin->rowCount() - 1, 0));
            QTest::keyClick(w.DBGrd5, Qt::Key_Down);
            // Makes sure the code read below belongs to an appended row and not to the row the key
            // was pressed on.
            ASSERT_EQ(w.TblHin.State(), db::DataSetState::Insert);
        }
        const db::Field& code = w.TblHin.FieldByName(u"fCD"_s);
        // An empty code field is mapped to 0, the value the cases use for no proposal.
        EXPECT_EQ(code.IsNull() ? 0 : code.AsInteger(), c.proposed) << c.before << " class " << c.cls;
        w.TblHin.Cancel();
        EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u"|"_s).toStdString();
    }
}

// ---- set flags ----

struct FlagCase {
    const char* name;
    int item;
    const char16_t* typed;  // the set column's text; nullptr: the flag is not touched
    int newCode;            // 0: the code stays
    // Queued for every case, also for those in which no question is expected; the number of texts
    // checked at the end tells whether it was asked.
    MsgResult answer;
    std::vector<ScreenSetRow> rows;
    // The expected item list, each entry a code, a colon and the set flag: 1 for a set, 2 for a
    // child, nothing for a plain item.
    QStringList flags;
    bool editorShown;
};

// Each case rebuilds the same two sets, changes one item's flag or code on the screen, and then
// compares the set rows, the flags of all items, the call of the set editor and the number of
// questions.
TEST_F(HinScreen, SetRowsFollowEveryFlagChange) {
    // Set 3005 holds 4001, 4002, 4003; set 3006 holds 4002 too.
    const std::vector<ScreenSetRow> start = {{3005, 1, 4001, 3005, 4001}, {3005, 2, 4002, 3005, 4002},
                                       {3005, 3, 4003, 3005, 4003}, {3006, 1, 4002, 3006, 4002}};
    const QStringList startFlags = {u"3001:"_s,  u"3005:1"_s, u"3006:1"_s,
                                    u"4001:2"_s, u"4002:2"_s, u"4003:2"_s};
    // Child 4002 belongs to both sets, which decides several cases. Dissolving 3005 frees 4001 and
    // 4003, but 4002 keeps its mark because 3006 still holds it. Releasing 4002 removes it from
    // both sets: 4003 moves up from row 3 to row 2 of 3005, and 3006 stays flagged as a set
    // although it has no rows left.
    const FlagCase cases[] = {
        {"new set", 3001, u"1", 0, MsgResult::Ok, start,
         {u"3001:1"_s, u"3005:1"_s, u"3006:1"_s, u"4001:2"_s, u"4002:2"_s, u"4003:2"_s}, true},
        {"set dissolved", 3005, u"解除", 0, MsgResult::Ok, {{3006, 1, 4002, 3006, 4002}},
         {u"3001:"_s, u"3005:"_s, u"3006:1"_s, u"4001:"_s, u"4002:2"_s, u"4003:"_s}, false},
        {"set renumbered", 3005, nullptr, 3050, MsgResult::Ok,
         {{3006, 1, 4002, 3006, 4002}, {3050, 1, 4001, 3050, 4001}, {3050, 2, 4002, 3050, 4002},
          {3050, 3, 4003, 3050, 4003}},
         {u"3001:"_s, u"3006:1"_s, u"3050:1"_s, u"4001:2"_s, u"4002:2"_s, u"4003:2"_s}, false},
        {"child released", 4002, u" ", 0, MsgResult::Ok,
         {{3005, 1, 4001, 3005, 4001}, {3005, 2, 4003, 3005, 4003}},
         {u"3001:"_s, u"3005:1"_s, u"3006:1"_s, u"4001:2"_s, u"4002:"_s, u"4003:2"_s}, false},
        {"child release cancelled", 4002, u" ", 0, MsgResult::Cancel, start, startFlags, false},
        {"child renumbered", 4002, nullptr, 4020, MsgResult::Ok,
         {{3005, 1, 4001, 3005, 4001}, {3005, 2, 4020, 3005, 4020}, {3005, 3, 4003, 3005, 4003},
          {3006, 1, 4020, 3006, 4020}},
         {u"3001:"_s, u"3005:1"_s, u"3006:1"_s, u"4001:2"_s, u"4003:2"_s, u"4020:2"_s}, false},
        {"child made a set", 4002, u"1 セット", 0, MsgResult::Ok,
         {{3005, 1, 4001, 3005, 4001}, {3005, 2, 4003, 3005, 4003}},
         {u"3001:"_s, u"3005:1"_s, u"3006:1"_s, u"4001:2"_s, u"4002:1"_s, u"4003:2"_s}, true},
        {"child made a set, cancelled", 4002, u"1", 0, MsgResult::Cancel, start, startFlags, false},
    };
    for (const FlagCase& c : cases) {
        emptyHinMaster();
        for (int cls : {3, 4}) addClass(cls);
        addItem(3001);
        addItem(3005, u"1"_s);
        addItem(3006, u"1"_s);
        for (int child : {4001, 4002, 4003}) addItem(child, u"2"_s);
        addSet(3005, {4001, 4002, 4003}, 1, 1);
        addSet(3006, {4002}, 1, 1);
        MessageScript script;
        script.answer(c.answer);
        TFrmHin w(nullptr, dbm());
        bool shown = false;
        // Stands in for the set editor and only records the call, so a case can tell whether
        // making an item a set would have opened it.
        w.ShowSetEditor = [&] { shown = true; };
        ASSERT_TRUE(w.TblHin.Locate(u"fCD"_s, {c.item}));
        w.TblHin.Edit();
        bool typed = true;
        // The row is already in edit state, so typeCode changes this item's code and appends
        // nothing.
        if (c.newCode) typed = typeCode(w, c.newCode);
        // SetText takes the text as a user would type it, so the cases can use 解除, a blank or "1
        // セット" as well as the bare digit.
        if (c.typed)
            typed = runGuarded([&] { w.TblHin.FieldByName(u"fSetFlg"_s).SetText(QString::fromUtf16(c.typed)); });
        // When the question is answered with Cancel the flag is refused and typed is false; the
        // row is then cancelled, and rows and flags must equal the starting ones.
        if (typed)
            w.TblHin.Post();
        else
            w.TblHin.Cancel();
        EXPECT_EQ(setRows(), c.rows) << c.name;
        EXPECT_EQ(items(), c.flags) << c.name;
        EXPECT_EQ(shown, c.editorShown) << c.name;
        // Only a flag change on the child 4002 asks. Renumbering that same child goes through
        // silently, and its new code 4020 appears in the rows of both sets.
        const bool asked = c.item == 4002 && c.typed;
        EXPECT_EQ(script.texts().size(), asked ? 1 : 0) << c.name;
        if (asked) {
            EXPECT_EQ(script.texts().front(),
                      u"この品コードは子品番として使用されています。子品番を解除しますか？"_s);
        }
    }
}

// ---- classes ----

class HinClasses : public HinScreen {
  protected:
    // Class 12: set 12001 of 12002 and 12005; items 15005 (a set of 15009) and 15009 wait
    // in class 15, which is not registered.
    void build() {
        addClass(12);
        addItem(12001, u"1"_s);
        addItem(12002, u"2"_s);
        addItem(12005, u"2"_s);
        addItem(12007);
        addItem(15005, u"1"_s);
        addItem(15009, u"2"_s);
        addSet(12001, {12002, 12005}, 1, 1);
        addSet(15005, {15009}, 1, 1);
    }
    // Leaves exceptions from the post to the caller, since two tests expect one. After such a
    // throw the class row is still being edited, and the caller has to cancel it before going on.
    void renumber(TFrmHin& w, int from, int to) {
        w.SetPage(HinPage::Classes);
        ASSERT_TRUE(w.TblHme.Locate(u"fCD"_s, {from}));
        w.TblHme.Edit();
        w.TblHme.FieldByName(u"fCD"_s).SetAsInteger(to);
        w.TblHme.Post();
    }
};

TEST_F(HinClasses, AClassNeedsAKindOnlyOnceThereAreKindsToChooseFrom) {
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    // Returns whether the post was accepted. A refused row is cancelled here, so the next Append
    // starts from a browsing table.
    auto registerClass = [&w](int code) {
        w.SetPage(HinPage::Classes);
        w.TblHme.Append();
        w.TblHme.FieldByName(u"fCD"_s).SetAsInteger(code);
        w.TblHme.FieldByName(u"fMei"_s).SetAsString(u"分類"_s + QString::number(code));
        const bool posted = runGuarded([&w] { w.TblHme.Post(); });
        if (!posted) w.TblHme.Cancel();
        return posted;
    };
    // The first half of the test rests on this: with no kinds registered, class 3 must post
    // without one.
    ASSERT_EQ(w.TblHsy.RecordCount(), 0);
    EXPECT_TRUE(registerClass(3));
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'/').toStdString();
    {
        // Reads the class through the data module's table instead of the screen's, to show that
        // the row was really stored.
        const db::TableScope hme(dbm().TblHme, {});
        ASSERT_TRUE(hme->FindKey({3}));
        EXPECT_EQ(hme->FieldByName(u"fMei"_s).AsString(), u"分類3"_s);
    }

    w.SetPage(HinPage::Kinds);
    w.TblHsy.Append();
    w.TblHsy.FieldByName(u"fCD"_s).SetAsInteger(100);
    w.TblHsy.FieldByName(u"fMei"_s).SetAsString(u"一般"_s);
    w.TblHsy.Post();
    // The same call that worked for class 3 is refused once one kind exists, and the single
    // message names 品種.
    EXPECT_FALSE(registerClass(4));
    ASSERT_EQ(script.texts().size(), 1);
    EXPECT_TRUE(script.texts()[0].contains(u"品種"_s)) << script.texts()[0].toStdString();
    // A kind entered before the class is posted satisfies it.
    w.TblHme.Append();
    w.TblHme.FieldByName(u"fCD"_s).SetAsInteger(4);
    w.TblHme.FieldByName(u"fHinsyu"_s).SetAsInteger(100);
    EXPECT_TRUE(runGuarded([&w] { w.TblHme.Post(); }));
}

// Class 15 is not registered, but items with its codes already exist. Moving class 12 there turns
// 12005 into 15005 and so replaces the waiting set 15005; the set row for 15009 goes with it, and
// 15009 stays as a plain item.
TEST_F(HinClasses, ARenumberedClassTakesItsItemsAndSetsAlong) {
    build();
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    renumber(w, 12, 15);
    EXPECT_EQ(classes(), QStringList{u"15"_s});
    // The old 15005 and its set row are gone; its child lost its mark.
    EXPECT_EQ(items(), (QStringList{u"15001:1"_s, u"15002:2"_s, u"15005:2"_s, u"15007:"_s, u"15009:"_s}));
    // Both the set code and the child code move in each row, and so do the fo fields: 12001 with
    // 12002 becomes 15001 with 15002 throughout.
    EXPECT_EQ(setRows(), (std::vector<ScreenSetRow>{{15001, 1, 15002, 15001, 15002},
                                               {15001, 2, 15005, 15001, 15005}}));
    EXPECT_TRUE(script.texts().isEmpty());
    // Only the number changes; the class keeps its name, and the filter list already shows the new
    // number without a new screen.
    EXPECT_EQ(w.Combo1->itemText(1), u"15 分類12"_s);
}

// The failure comes in the middle of the work, when two set rows have passed the hook, so the test
// shows that changes already made are taken back as well.
TEST_F(HinClasses, AFailedRenumberingLeavesClassItemsAndSetsAsTheyWere) {
    build();
    const QStringList before = items();
    const std::vector<ScreenSetRow> rows = setRows();
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    int posts = 0;
    // Throws on the third post through this table. The hook refers to the local counter, so it has
    // to be removed before the test body ends.
    dbm().TblSet.BeforePost = [&](db::Table&) {
        if (++posts == 3) throw AppError(u"disk full"_s);
    };
    EXPECT_THROW(renumber(w, 12, 15), AppError);
    // The class row is still in edit state after the throw; cancelling it ends the edit before the
    // tables are read back.
    w.TblHme.Cancel();
    dbm().TblSet.BeforePost = nullptr;
    EXPECT_EQ(classes(), QStringList{u"12"_s});
    EXPECT_EQ(items(), before);
    EXPECT_EQ(setRows(), rows);
}

// A second SQLite connection holds the write lock on the set table's file while the class is
// renumbered. The post must fail with TableBusy and leave classes, items and set rows as they
// were.
TEST_F(HinClasses, ARenumberingWhileAnotherProgramWritesTheSetsIsRefusedWithNothingMoved) {
    build();
    const QStringList before = items();
    const std::vector<ScreenSetRow> rows = setRows();
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    db::Database::ReleaseIdleFiles();
    sqlite3* other = nullptr;
    const QByteArray file = QFile::encodeName(GetAliasPath(u"QEVOHIN8"_s) + u"M9HINSET.DB"_s);
    ASSERT_EQ(sqlite3_open(file.constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the lock
    // is sure to be held when the renumbering starts.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // A short wait lets the refusal come quickly; the longer wait is put back right after the
    // attempt so that it does not stay shortened.
    db::Database::SetBusyTimeout(100);
    EXPECT_THROW(renumber(w, 12, 15), db::TableBusy);
    db::Database::SetBusyTimeout(3000);
    // Ends the foreign transaction and frees the lock before the tables are read back below.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    w.TblHme.Cancel();
    EXPECT_EQ(classes(), QStringList{u"12"_s});
    EXPECT_EQ(items(), before);
    EXPECT_EQ(setRows(), rows);
}

// Three rounds on the same data: a refused question, a failure during the deletion, and a deletion
// that goes through. Each of the first two must leave everything for the next. Set 7001 also holds
// 3001 from class 3, so the last round shows what happens to a child outside the deleted class.
TEST_F(HinClasses, DeletingAClassAsksOnceAndTakesItsItemsAndSets) {
    addClass(3);
    addClass(7);
    addItem(3001, u"2"_s);
    addItem(7001, u"1"_s);
    addItem(7002, u"2"_s);
    addItem(7999);
    addSet(7001, {7002, 3001}, 1, 1);
    const QString question = u"分類コード '7' の品名マスタを全て削除します。"_s;
    {
        MessageScript script;
        script.answer(MsgResult::Cancel);
        TFrmHin w(nullptr, dbm());
        w.SetPage(HinPage::Classes);
        ASSERT_TRUE(w.TblHme.Locate(u"fCD"_s, {7}));
        // Answering Cancel makes the deletion itself fail, so the guarded call gives false and the
        // class row stays.
        EXPECT_FALSE(runGuarded([&] { w.TblHme.Delete(); }));
        EXPECT_EQ(script.texts(), QStringList{question});
        EXPECT_EQ(classes(), (QStringList{u"3"_s, u"7"_s}));
        EXPECT_EQ(items().size(), 4);
    }
    {
        // A failure midway leaves everything.
        MessageScript script;
        script.answer(MsgResult::Ok);
        TFrmHin w(nullptr, dbm());
        w.SetPage(HinPage::Classes);
        // Fails at the first set row to be deleted, after the question has been answered with Ok.
        dbm().TblSet.BeforeDelete = [](db::Table&) { throw AppError(u"disk full"_s); };
        ASSERT_TRUE(w.TblHme.Locate(u"fCD"_s, {7}));
        EXPECT_FALSE(runGuarded([&] { w.TblHme.Delete(); }));
        dbm().TblSet.BeforeDelete = nullptr;
        EXPECT_EQ(classes(), (QStringList{u"3"_s, u"7"_s}));
        EXPECT_EQ(items(), (QStringList{u"3001:2"_s, u"7001:1"_s, u"7002:2"_s, u"7999:"_s}));
        EXPECT_EQ(setRows().size(), 2u);
    }
    MessageScript script;
    script.answer(MsgResult::Ok);
    TFrmHin w(nullptr, dbm());
    w.SetPage(HinPage::Classes);
    ASSERT_TRUE(w.TblHme.Locate(u"fCD"_s, {7}));
    EXPECT_TRUE(runGuarded([&] { w.TblHme.Delete(); }));
    EXPECT_EQ(script.texts(), QStringList{question});
    EXPECT_EQ(classes(), QStringList{u"3"_s});
    // Item 3001 survives because its class does, but its child mark is cleared: the set that held
    // it is gone.
    EXPECT_EQ(items(), QStringList{u"3001:"_s});
    EXPECT_TRUE(setRows().empty());
}

// ---- posting ----

TEST_F(HinScreen, APostFillsNumbersClearsTheColourAndStampsTheDate) {
    addClass(1);
    addItem(1001);
    {
        // Writes the starting values past the screen, with a colour and an old date, so that the
        // screen's own post has something to clear and to replace.
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        t.Edit();
        t.FieldByName(u"fColor"_s).SetAsInteger(255);
        t.FieldByName(u"fDate1"_s).SetAsDateTime(toTDateTime(QDate(2020, 1, 2)));
        t.Post();
    }
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    db::Table& t = w.TblHin;
    t.Edit();
    t.FieldByName(u"fMei"_s).SetAsString(u"変更"_s);
    t.Post();
    EXPECT_EQ(t.FieldByName(u"fTanka"_s).AsFloat(), 0.0);
    // Tells a stored zero from an empty field, which the value alone need not show.
    EXPECT_FALSE(t.FieldByName(u"fTanka"_s).IsNull());
    EXPECT_FALSE(t.FieldByName(u"fHinsyu"_s).IsNull());
    EXPECT_TRUE(t.FieldByName(u"fColor"_s).IsNull());
    EXPECT_EQ(dateFromTDateTime(t.FieldByName(u"fDate1"_s).AsDateTime()), QDate::currentDate());

    // While the field-clear dialog says so, the date stays.
    {
        db::Table raw(dbm().DbHin, u"M10HINMEI.DB"_s);
        raw.Open();
        raw.Edit();
        raw.FieldByName(u"fDate1"_s).SetAsDateTime(toTDateTime(QDate(2020, 1, 2)));
        raw.Post();
    }
    // The date was set back through another table object, so the screen's table has to read the
    // row again before it is edited.
    t.Refresh();
    // With this set, a post changes the name but leaves fDate1 at 2 January 2020, where the post
    // above stamped today's date.
    w.FClearDate = true;
    t.Edit();
    t.FieldByName(u"fMei"_s).SetAsString(u"再変更"_s);
    t.Post();
    EXPECT_EQ(dateFromTDateTime(t.FieldByName(u"fDate1"_s).AsDateTime()), QDate(2020, 1, 2));
    w.FClearDate = false;
    EXPECT_TRUE(script.texts().isEmpty());
}

TEST_F(HinScreen, AnItemNameHoldsFortyFullWidthCharacters) {
    addClass(1);
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    w.TblHin.Append();
    w.TblHin.FieldByName(u"fCD"_s).SetAsInteger(1001);
    // One character more than fits. The post is not refused: the 41st character is cut off and 40
    // are stored.
    w.TblHin.FieldByName(u"fMei"_s).SetAsString(QString(41, u'名'));
    w.TblHin.Post();
    EXPECT_EQ(w.TblHin.FieldByName(u"fMei"_s).AsString(), QString(40, u'名'));
}

// Formula 3 is the one registered for this test. Typing 99 is refused when the field is set,
// before any post; 3 is accepted, and an empty text is accepted too and leaves the field null.
TEST_F(HinScreen, AKindRefusesAnUnknownFormula) {
    {
        db::Table f(dbm().DbTbl, u"M9FUK.DB"_s);
        f.Open();
        f.Append();
        f.FieldByName(u"fCD"_s).SetAsInteger(3);
        f.FieldByName(u"fMei"_s).SetAsString(u"式"_s);
        f.Post();
    }
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    w.SetPage(HinPage::Kinds);
    w.TblHsy.Append();
    w.TblHsy.FieldByName(u"fCD"_s).SetAsInteger(10);
    EXPECT_FALSE(runGuarded([&] { w.TblHsy.FieldByName(u"fFTanCD"_s).SetText(u"99"_s); }));
    EXPECT_EQ(script.texts(), QStringList{u"\r\n複合単価式が設定されていません"_s});
    EXPECT_TRUE(runGuarded([&] { w.TblHsy.FieldByName(u"fFTanCD"_s).SetText(u"3"_s); }));
    EXPECT_TRUE(runGuarded([&] { w.TblHsy.FieldByName(u"fFTanCD"_s).SetText(u""_s); }));
    EXPECT_TRUE(w.TblHsy.FieldByName(u"fFTanCD"_s).IsNull());
    w.TblHsy.Cancel();
}

// ---- pickers ----

TEST_F(HinScreen, APickerWritesAtOnceAndEveryWayOutButOkPutsTheOldValueBack) {
    addClass(1);
    addItem(1001);
    {
        db::Table k(dbm().DbTbl, u"M7HINCD.DB"_s);
        k.Open();
        for (int code : {5, 6}) {
            k.Append();
            k.FieldByName(u"fCD"_s).SetAsInteger(code);
            k.FieldByName(u"fMei"_s).SetAsString(u"種"_s + QString::number(code));
            k.Post();
        }
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        t.Edit();
        t.FieldByName(u"fHinsyu"_s).Clear();
        t.Post();
    }
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    db::Field& kind = w.TblHin.FieldByName(u"fHinsyu"_s);
    enum class Way { Ok, Cancel, CloseBox, DoubleClick };
    // The row stays in edit state after every way out, also after Cancel, so what differs is the
    // value: 6 after Ok or a double click, 0 after Cancel or the close box.
    const struct {
        Way way;
        bool editing;  // the row is in edit state afterwards
        bool null;
        int value;
    } cases[] = {
        {Way::Cancel, true, false, 0},  // an empty kind comes back as 0
        {Way::CloseBox, true, false, 0},
        {Way::Ok, true, false, 6},
        {Way::DoubleClick, true, false, 6},
    };
    for (const auto& c : cases) {
        // Drops the edit left by the previous case, so each picker starts from the stored, empty
        // kind.
        w.TblHin.Cancel();
        TFrmSel1 picker(&w, w.TblHin, SelKind::Kind, w.TblHsy);
        EXPECT_EQ(picker.windowTitle(), u"品種選択"_s);
        ASSERT_EQ(picker.DBLook1->count(), 2);
        // Index 1 is the second entry, code 6. The check that follows comes before any button is
        // pressed and so proves the immediate write.
        picker.Choose(1);
        EXPECT_EQ(kind.AsInteger(), 6);
        switch (c.way) {
            case Way::Ok: picker.Button1->click(); break;
            case Way::Cancel: picker.Button2->click(); break;
            // reject is called directly here, standing for closing the dialog by its window frame.
            case Way::CloseBox: picker.reject(); break;
            case Way::DoubleClick:
                emit picker.DBLook1->itemDoubleClicked(picker.DBLook1->item(1));
                break;
        }
        EXPECT_EQ(w.TblHin.Editing(), c.editing);
        EXPECT_EQ(kind.IsNull(), c.null);
        EXPECT_EQ(kind.AsInteger(), c.value);
    }
    w.TblHin.Cancel();
    // Without a choice, nothing changes.
    TFrmSel1 picker(&w, w.TblHin, SelKind::Unit, dbm().TblTan);
    EXPECT_EQ(picker.windowTitle(), u"単位選択"_s);
    picker.Button2->click();
    EXPECT_FALSE(w.TblHin.Editing());
}

// ---- search, sort, order ----

TEST_F(HinScreen, TheSearchFindsACodeOrAPartNumber) {
    addClass(1);
    addClass(12);
    addItem(1001, {}, {{u"fHinban", u"ab0"_s}});
    addItem(1002, {}, {{u"fHinban", u"AB1"_s}});
    addItem(1003, {}, {{u"fHinban", u"ab2"_s}});
    addItem(1004, {}, {{u"fHinban", u"123456x"_s}});
    addItem(12340, {}, {{u"fHinban", u"z1"_s}});
    addItem(12350, {}, {{u"fHinban", u"z2"_s}});
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    chooseClass(w, 1);
    // Five digits are looked up as a code, and since 12345 does not exist the cursor lands on the
    // next one, 12350. Six digits are too long for a code and find the part number beginning with
    // them, 123456x. Letters search part numbers whatever their case, so ab1 finds AB1.
    const struct {
        const char16_t* text;
        int code;
        const char16_t* column;
    } cases[] = {
        {u"12345", 12350, u"fCD"},
        {u"123456", 1004, u"fHinban"},
        {u"ab1", 1002, u"fHinban"},
    };
    for (const auto& c : cases) {
        search(w, QString::fromUtf16(c.text));
        EXPECT_EQ(w.TblHin.FieldByName(u"fCD"_s).AsInteger(), c.code) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(w.DBGrd5->SelectedField(), QString::fromUtf16(c.column)) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(w.Combo1->currentIndex(), 0);
        EXPECT_EQ(w.PanelText(1), u"登録件数 6／6 件"_s);
    }
    // "ab1" and "AB1" lie side by side in part-number order.
    addItem(1005, {}, {{u"fHinban", u"ab1"_s}});
    QStringList order;
    db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
    t.SetIndexName(u"ix2"_s);
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) order << t.FieldByName(u"fHinban"_s).AsString();
    const qsizetype at = order.indexOf(u"AB1"_s);
    // Guards the neighbour check: value gives an empty string for a position outside the list, so
    // at - 1 is harmless even when AB1 comes first.
    ASSERT_GE(at, 0);
    EXPECT_TRUE(order.value(at - 1) == u"ab1"_s || order.value(at + 1) == u"ab1"_s) << order.join(u","_s).toStdString();
}

TEST_F(HinScreen, SortingByDateShowsTheNewestChangeFirst) {
    addClass(1);
    for (int code : {1001, 1002, 1003}) addItem(code);
    {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        // Given to the items in code order: 1001 gets the 3rd, 1002 the 9th and 1003 the 5th.
        // Newest first is therefore 1002, 1003, 1001, which differs from the code order in both
        // directions.
        const int days[] = {3, 9, 5};
        int i = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.FieldByName(u"fDate1"_s).SetAsDateTime(toTDateTime(QDate(2024, 1, days[i++])));
            t.Post();
        }
    }
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    w.SortClick();
    // The button names what the next click will do, so its text changes to releasing the sort
    // while the sort is on.
    EXPECT_EQ(w.BtnSort->text(), u"修正日でソートを解除"_s);
    std::vector<int> seen;
    for (w.TblHin.First(); !w.TblHin.Eof(); w.TblHin.Next()) seen.push_back(w.TblHin.FieldByName(u"fCD"_s).AsInteger());
    EXPECT_EQ(seen, (std::vector<int>{1002, 1003, 1001}));
    w.SortClick();
    EXPECT_EQ(w.BtnSort->text(), u"修正日でソート"_s);
    EXPECT_EQ(w.TblHin.FieldByName(u"fCD"_s).AsInteger(), 1001);
}

// ---- counts and a broken item master ----

TEST_F(HinScreen, CountsFollowTheClassAndABrokenMasterLeavesTheOtherPages) {
    addClass(1);
    addClass(2);
    for (int code : {1001, 1002, 2001}) addItem(code);
    {
        MessageScript script;
        TFrmHin w(nullptr, dbm());
        EXPECT_EQ(w.PanelText(1), u"登録件数 3／3 件"_s);
        chooseClass(w, 2);
        EXPECT_EQ(w.PanelText(1), u"登録件数 1／3 件"_s);
        w.SetPage(HinPage::Classes);
        EXPECT_EQ(w.PanelText(1), u"登録件数 2 件"_s);
    }
    // The tables are closed and idle files released before the item file is deleted, since Windows
    // does not delete a file that is still held open.
    dbm().TblHin.Close();
    dbm().TblHin2.Close();
    dbm().TblHme.Close();
    dbm().TblSet.Close();
    db::Database::ReleaseIdleFiles();
    QFile::remove(dbm().DbHin.Path() + u"M10HINMEI.DB"_s);
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    EXPECT_EQ(script.texts(),
              QStringList{u"\r\n品名マスタ読込エラー。品名管理ファイルを正しく設定してください。"_s});
    EXPECT_FALSE(w.ItemsOpen());
    EXPECT_EQ(w.PanelText(1), u"ファイルは閉じています"_s);
    // The kinds live in another database, so their table opens although the item file is gone, and
    // its count of 0 is a real count and not the text for closed files.
    w.SetPage(HinPage::Kinds);
    EXPECT_TRUE(w.TblHsy.Active());
    EXPECT_EQ(w.PanelText(1), u"登録件数 0 件"_s);
}

// ---- layout files ----

TEST_F(HinScreen, LayoutsScaleWithTheScreenAndAResetLeavesNoFiles) {
    MessageScript script;
    const QString hinFile = GetAliasPath(u"QEVOHIN8"_s) + u"M9hincol.dat"_s;
    const QString hsyFile = GetAliasPath(u"QEVOINI8"_s) + u"M7hsycol.dat"_s;
    std::vector<int> at96;
    {
        TFrmHin w(nullptr, dbm());
        for (int i = 0; i < w.DBGrd5->ColumnCount(); ++i) at96.push_back(w.DBGrd5->ColumnWidth(i));
        // Closing the dialog through done is what writes the two layout files checked below.
        w.done(QDialog::Rejected);
    }
    EXPECT_TRUE(QFile::exists(hinFile));
    EXPECT_TRUE(QFile::exists(hsyFile));
    dpi = 144;
    {
        TFrmHin w(nullptr, dbm());
        ASSERT_EQ(size_t(w.DBGrd5->ColumnCount()), at96.size());
        for (size_t i = 0; i < at96.size(); ++i)
            EXPECT_EQ(w.DBGrd5->ColumnWidth(int(i)), at96[i] * 3 / 2) << i;
        // The reset asks the user to close the screen. The close that follows must not write the
        // layout again, or the files would be back.
        w.ResetLayoutClick();
        EXPECT_EQ(script.texts(), QStringList{u"表示を有効にするには一旦画面を閉じてください。"_s});
        w.done(QDialog::Rejected);
    }
    EXPECT_FALSE(QFile::exists(hinFile));
    EXPECT_FALSE(QFile::exists(hsyFile));
    // dpi is still 144 here, yet the widths must equal those of the first screen: without a layout
    // file the columns are not scaled.
    TFrmHin w(nullptr, dbm());
    for (size_t i = 0; i < at96.size(); ++i) EXPECT_EQ(w.DBGrd5->ColumnWidth(int(i)), at96[i]) << i;
}


// ---- modes, menus and settings ----

TEST_F(HinScreen, RowSelectModeShowsFourNavigatorButtonsAndItsHelp) {
    addClass(1);
    addItem(1001);
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    w.SetRowSelect(true);
    EXPECT_FALSE(w.DBGrd5->Editing());
    EXPECT_TRUE(w.PanelText(0).startsWith(u"行選択モード  行移動 ↑↓"_s));
    int shown = 0;
    // The screen is not shown in this test, so isVisible would be false for every button.
    // isVisibleTo asks whether a button would appear if the window did.
    for (int b = 0; b < TDBNavigator::kButtonCount; ++b)
        shown += w.DBNav1->Button(NavBtn(b))->isVisibleTo(&w) ? 1 : 0;
    EXPECT_EQ(shown, 4);
    // Leaving the items page ends the mode; an insert ends it too.
    w.SetPage(HinPage::Classes);
    EXPECT_FALSE(w.RowSelect());
    EXPECT_TRUE(w.DBGrd5->Editing());
    w.SetPage(HinPage::Items);
    w.SetRowSelect(true);
    // An insert needs cells that can be typed into, so row-select mode ends with it, just as it
    // does on leaving the page.
    w.InsertClick();
    EXPECT_FALSE(w.RowSelect());
    w.TblHin.Cancel();
}

// Follows the row tools through three states: no handler, a handler that records what it is asked
// for, and the date sort, under which cutting and selecting all remain while the others are
// disabled.
TEST_F(HinScreen, RowToolsWaitForTheirServiceAndTheDateSortDisablesMost) {
    addClass(1);
    addItem(1001);
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    EXPECT_TRUE(w.BtnCut->isEnabled());
    w.OnRowTool = nullptr;
    // The buttons do not watch the handler by themselves; after OnRowTool changes they have to be
    // refreshed.
    w.RefreshToolButtons();
    EXPECT_FALSE(w.BtnCut->isEnabled());
    std::vector<HinRowTool> asked;
    w.OnRowTool = [&](HinRowTool t) { asked.push_back(t); };
    w.RefreshToolButtons();
    EXPECT_TRUE(w.BtnCopy->isEnabled());
    w.SortClick();
    EXPECT_TRUE(w.BtnCut->isEnabled());
    EXPECT_TRUE(w.BtnAll->isEnabled());
    for (QToolButton* b : {w.BtnCopy, w.BtnHani, w.BtnPaste, w.BtnClear, w.BtnTanka, w.BtnGenka,
                           w.BtnTeika, w.BtnKake, w.BtnRpl, w.BtnCode})
        EXPECT_FALSE(b->isEnabled()) << b->toolTip().toStdString();
    w.SortClick();
    EXPECT_TRUE(w.BtnCode->isEnabled());
    // In row-select mode the keys reach the row tools; undo only while there is one.
    w.SetRowSelect(true);
    QTest::keyClick(w.DBGrd5, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(w.DBGrd5, Qt::Key_Z, Qt::ControlModifier);
    // The first Ctrl+Z, pressed while UndoSw was not yet set, must ask for nothing. So three key
    // presses leave two entries: Copy and one Undo.
    w.UndoSw = 1;
    QTest::keyClick(w.DBGrd5, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(asked, (std::vector<HinRowTool>{HinRowTool::Copy, HinRowTool::Undo}));
}

TEST_F(HinScreen, TheGridFontUsedIsWrittenBackWhenTheSettingsLackIt) {
    {
        db::Table drv(dbm().DbIni, u"M11drv.DB"_s);
        drv.Open();
        drv.First();
        drv.Edit();
        // Leaves the settings without a grid font name and with size 0, so the screen has to pick
        // a font itself and, in doing so, store what it picked.
        drv.FieldByName(u"fHinFont"_s).Clear();
        drv.FieldByName(u"fHinFSize"_s).SetAsInteger(0);
        drv.Post();
    }
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    EXPECT_EQ(dbm().SettingsField(u"fHinFont"_s).toString(), w.DBGrd5->font().family());
    EXPECT_GE(dbm().SettingsField(u"fHinFSize"_s).toInt(), 1);
}


TEST_F(HinScreen, TheMasterInUseIsNamedAndTheListsPickIntoTheRowBeingEdited) {
    {
        db::Table f(dbm().DbTbl, u"M9FUK.DB"_s);
        f.Open();
        f.Append();
        f.FieldByName(u"fCD"_s).SetAsInteger(4);
        f.FieldByName(u"fMei"_s).SetAsString(u"式4"_s);
        f.Post();
        db::Table k(dbm().DbTbl, u"M7HINCD.DB"_s);
        k.Open();
        k.Append();
        k.FieldByName(u"fCD"_s).SetAsInteger(300);
        k.FieldByName(u"fMei"_s).SetAsString(u"電材"_s);
        k.Post();
    }
    addClass(1);
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    const QVariant hik = dbm().SettingsField(u"fHikCD"_s);
    ASSERT_TRUE(hik.isValid());
    w.SetPage(HinPage::Masters);
    EXPECT_TRUE(w.LHik->text().startsWith(hik.toString() + u" "_s)) << w.LHik->text().toStdString();
    // The code is padded to four places and followed by one more blank, so a one-digit code is
    // followed by four blanks before the name.
    EXPECT_TRUE(w.Combo2->currentText().startsWith(hik.toString().leftJustified(4, u' ') + u" "_s));

    // A double click in the kind list fills the class's kind while that column is current.
    w.SetPage(HinPage::Classes);
    // The double click fills the column that is current in the class grid, so the kind column has
    // to be selected first.
    w.DBGrd3->SetSelectedIndex(w.DBGrd3->FindColumn(u"fHinsyu"_s));
    ASSERT_TRUE(w.TblHsy.Locate(u"fCD"_s, {300}));
    // Calls the list's double-click handler directly. It puts the class row into edit state by
    // itself, and the post two lines below stores the result.
    w.DBGrd4->OnDblClick();
    EXPECT_EQ(w.TblHme.FieldByName(u"fHinsyu"_s).AsInteger(), 300);
    w.TblHme.Post();
    // The same with the formula list on the kinds page.
    w.SetPage(HinPage::Kinds);
    w.DBGrd1->SetSelectedIndex(w.DBGrd1->FindColumn(u"fFTanCD"_s));
    ASSERT_TRUE(w.TblFuku.Locate(u"fCD"_s, {4}));
    w.DBGrd2->OnDblClick();
    EXPECT_EQ(w.TblHsy.FieldByName(u"fFTanCD"_s).AsInteger(), 4);
    w.TblHsy.Post();
    EXPECT_TRUE(script.texts().isEmpty());
}

// ---- closing ----

TEST_F(HinScreen, ClosingPostsTheEditedRowAndARefusalKeepsTheScreen) {
    addClass(1);
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    w.TblHin.Append();
    // The row has a name but no code, so the close query cannot post it: it returns false with one
    // message and leaves the row in edit state, ready to be completed. Once the code is entered,
    // the same query posts the row and allows the close.
    w.TblHin.FieldByName(u"fMei"_s).SetAsString(u"名だけ"_s);
    EXPECT_FALSE(w.FormCloseQuery());
    ASSERT_EQ(script.texts().size(), 1);
    EXPECT_TRUE(w.TblHin.Editing());
    w.TblHin.FieldByName(u"fCD"_s).SetAsInteger(1001);
    EXPECT_TRUE(w.FormCloseQuery());
    EXPECT_EQ(items(), QStringList{u"1001:"_s});
}

}  // namespace

// On the class and kind pages a row added to an empty table starts on its code, the first column.
TEST_F(HinScreen, ANewRowOnAnEmptyClassOrKindPageStartsOnItsCode) {
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    // Pairs each page with its table and its grid, so one body can check both.
    const std::tuple<HinPage, db::Table*, TQEGrid*> pages[] = {
        {HinPage::Classes, &w.TblHme, w.DBGrd3},
        {HinPage::Kinds, &w.TblHsy, w.DBGrd1},
    };
    for (const auto& [page, table, grid] : pages) {
        SCOPED_TRACE(int(page));
        w.SetPage(page);
        table->DeleteRange();
        ASSERT_TRUE(table->IsEmpty());
        w.DBNav1->Button(NavBtn::Insert)->click();
        EXPECT_EQ(table->State(), db::DataSetState::Insert);
        EXPECT_EQ(grid->currentIndex().column(), 0);
        EXPECT_EQ(grid->SelectedField(), u"fCD"_s);
        // Ends the insert before the loop changes the page, so the next page does not start with
        // an unfinished row behind it.
        table->Cancel();
    }
}

}  // namespace qe::test

namespace qe::test {

// The item grid enters every new row by its code, wherever the layout puts that column: in an
// empty master, in a newly chosen empty class and on a row appended by Down, which gets no
// code proposal.
TEST_F(HinScreen, ANewItemRowStartsOnItsCode) {
    emptyHinMaster();
    for (int cls : {1, 2}) addClass(cls);
    MessageScript script;
    {
        TFrmHin w(nullptr, dbm());
        w.SetPage(HinPage::Items);
        w.PgcHinChange();
        w.show();
        ASSERT_TRUE(w.TblHin.Active());
        ASSERT_EQ(w.ModHin->rowCount(), 0);
        w.DBNav1->Button(NavBtn::Insert)->click();
        EXPECT_EQ(w.TblHin.State(), db::DataSetState::Insert);
        EXPECT_EQ(w.DBGrd5->SelectedField(), u"fCD"_s);
        w.TblHin.Cancel();
    }
    addItem(1001);
    addItem(1005);
    TFrmHin w(nullptr, dbm());
    showItems(w);
    // The master has two items here, but both are in class 1; the grid is empty because of the
    // filter, which is a different case from the empty master above.
    chooseClass(w, 2);
    ASSERT_EQ(w.ModHin->rowCount(), 0);
    w.DBGrd5->setFocus();
    w.DBNav1->Button(NavBtn::Insert)->click();
    EXPECT_EQ(w.DBGrd5->SelectedField(), u"fCD"_s);
    w.TblHin.Cancel();

    chooseClass(w, 0);
    ASSERT_EQ(w.ModHin->rowCount(), 2);
    const int name = w.DBGrd5->FindColumn(u"fMei"_s);
    // The name must stand to the right of the code, or starting from the name cell would not show
    // that the new row moves the cursor back to the code.
    ASSERT_GT(name, w.DBGrd5->FindColumn(u"fCD"_s));
    // Down from the arrow keys and from the keypad alike.
    for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier),
                                             Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
        w.DBGrd5->setFocus();
        w.DBGrd5->setCurrentIndex(w.ModHin->index(1, name));
        // While a cell is open its editor has the keyboard, so the key goes there; otherwise it
        // goes to the grid itself.
        QWidget* at = w.DBGrd5->InplaceEditor() ? static_cast<QWidget*>(w.DBGrd5->InplaceEditor())
                                                : static_cast<QWidget*>(w.DBGrd5);
        QTest::keyClick(at, Qt::Key_Down, mods);
        ASSERT_EQ(w.TblHin.State(), db::DataSetState::Insert) << int(mods);
        // Two items fill rows 0 and 1, so the appended row is row 2.
        EXPECT_EQ(w.DBGrd5->currentIndex().row(), 2) << int(mods);
        EXPECT_EQ(w.DBGrd5->SelectedField(), u"fCD"_s) << int(mods);
        EXPECT_TRUE(w.TblHin.FieldByName(u"fCD"_s).IsNull()) << int(mods);
        w.TblHin.Cancel();
    }
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u"|"_s).toStdString();
}

TEST_F(HinScreen, TheKindCountFollowsAddedAndDeletedKinds) {
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    w.SetPage(HinPage::Kinds);
    w.TblHsy.DeleteRange();
    // Emptying the table with DeleteRange is followed by an explicit recount; the posts and the
    // deletion after it must update the panel without one.
    w.ShowCount();
    ASSERT_EQ(w.PanelText(1), u"登録件数 0 件"_s);
    for (int code : {1, 2}) {
        w.TblHsy.Append();
        w.TblHsy.FieldByName(u"fCD"_s).SetAsInteger(code);
        w.TblHsy.Post();
    }
    EXPECT_EQ(w.PanelText(1), u"登録件数 2 件"_s);
    w.TblHsy.Delete();
    EXPECT_EQ(w.PanelText(1), u"登録件数 1 件"_s);
}

}  // namespace qe::test

namespace qe::test {

TEST_F(HinScreen, TheScreenOpensWithTheKeyboardInThePagesGrid) {
    MessageScript script;
    for (HinPage page : {HinPage::Classes, HinPage::Kinds}) {
        TFrmHin w(nullptr, dbm());
        w.SetPage(page);
        w.PgcHinChange();
        w.show();
        QWidget* grid = page == HinPage::Classes ? static_cast<QWidget*>(w.DBGrd3)
                                                 : static_cast<QWidget*>(w.DBGrd1);
        // Asks the window for its own focus widget, which works even when the window is not the
        // active one. The focus may be on an editor inside the grid, so a descendant counts as
        // well.
        QWidget* focus = w.focusWidget();
        EXPECT_TRUE(focus == grid || grid->isAncestorOf(focus)) << int(page);
    }
}

}  // namespace qe::test

namespace qe::test {

// Reloading every page's rows, as a restore does, leaves the hint of the page shown.
TEST_F(HinScreen, OnlyTheShownPagesGridSetsTheHint) {
    MessageScript script;
    for (int c : {1, 2}) addClass(c);
    TFrmHin w(nullptr, dbm());
    showItems(w);
    // Inside this test the name hides the fixture's items() function.
    const QString items = w.PanelText(0);
    ASSERT_FALSE(items.isEmpty());
    w.ModHme->Reload();
    // Moving the current cell of a hidden page's grid would normally bring up that column's hint;
    // with the items page shown, the panel must not change.
    w.DBGrd3->setCurrentIndex(w.ModHme->index(1, 1));
    w.ModHsy->Reload();
    EXPECT_EQ(w.PanelText(0), items);
    // The class page shown, its grid's hint comes.
    w.SetPage(HinPage::Classes);
    w.PgcHinChange();
    // The selected index is used to look up the column below, so it must not be negative.
    ASSERT_GE(w.DBGrd3->SelectedIndex(), 0);
    EXPECT_EQ(w.PanelText(0), w.DBGrd3->Columns()[size_t(w.DBGrd3->SelectedIndex())].hint);
    EXPECT_NE(w.PanelText(0), items);
}

}  // namespace qe::test

namespace qe::test {

// The item grid's own menu, on the open cell as on a browsed one: its items enabled by the cell's
// state as the menu opens, and its paste the program's, cut to the field's room and taken back by
// its undo as one step.
TEST_F(HinScreen, TheOpenCellHasTheItemGridsMenuWithItsCellRules) {
    addClass(1);
    addItem(1001);
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    showItems(w);
    TQEGrid* g = w.DBGrd5;
    const auto clickCell = [g](const QString& field) {
        clickOn(g->viewport(), g->visualRect(g->model()->index(0, g->FindColumn(field))).center());
    };
    const QStringList captions = {u"元に戻す(&U)"_s,   u"切り取り(&T)"_s, u"コピー(&C)"_s,
                                  u"貼り付け(&P)"_s,   u"削除(&D)"_s,     u"行挿入(&I)"_s,
                                  u"すべて選択(&A)"_s, u"行選択(&S)"_s,   u"範囲指定(&H)"_s};
    // Turns the menu into one character per caption, in the order of the list: 1 for enabled, 0
    // for disabled and a question mark for a caption the menu does not have, so a missing entry
    // shows up as a mismatch.
    const auto enabled = [&](QMenu* menu) {
        QString on;
        for (const QString& caption : captions) {
            QAction* a = nullptr;
            for (QAction* m : menu->actions())
                if (m->text() == caption) a = m;
            on += !a ? u'?' : a->isEnabled() ? u'1' : u'0';
        }
        return on;
    };
    struct Case {
        const char* name;
        std::function<QWidget*()> prepare;  // where the right click goes
        const char* enabled;                // by the captions' order
    };
    // With selected text everything but undo is on. With the caret at the end of typed text and an
    // empty clipboard, cut, copy, paste, delete and row insert are off. On a browsed cell row
    // insert, row select and range select remain, and paste is off although the clipboard has
    // text.
    const Case cases[] = {
        {"the open name, its text selected, text to paste",
         [&]() -> QWidget* {
             clickCell(u"fMei"_s);
             // Home followed by Shift+End selects the whole text by keyboard, without changing it,
             // so undo has nothing to take back.
             pressKey(Qt::Key_Home);
             pressKey(Qt::Key_End, Qt::ShiftModifier);
             QApplication::clipboard()->setText(u"X"_s);
             return g->InplaceEditor();
         },
         "011111111"},
        {"the open name typed into, the caret at its end, nothing to paste",
         [&]() -> QWidget* {
             clickCell(u"fMei"_s);
             typeHere(u"Q"_s);
             QApplication::clipboard()->clear();
             return g->InplaceEditor();
         },
         "100000111"},
        {"a browsed price",
         [&]() -> QWidget* {
             clickCell(u"fTanka"_s);
             QApplication::clipboard()->setText(u"X"_s);
             return g->viewport();
         },
         "000001011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* target = c.prepare();
        ASSERT_TRUE(target);
        QMenu* menu = openContextMenu(target);
        ASSERT_EQ(menu, w.PopupMenu1);
        EXPECT_EQ(enabled(menu), QString::fromLatin1(c.enabled));
        menu->close();
        menuClosed(&w);
        // Takes back what a case typed, so the next one starts from a browsed row.
        if (w.TblHin.Editing()) pressKey(Qt::Key_Escape);
    }
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();

    const auto choose = [&](QWidget* target, const QString& caption) {
        QMenu* menu = openContextMenu(target);
        ASSERT_EQ(menu, w.PopupMenu1);
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == caption) item = a;
        ASSERT_TRUE(item && item->isEnabled()) << caption.toStdString();
        // Clicks the entry where it is drawn in the menu instead of triggering the action, so the
        // way the menu closes and hands back the keyboard is part of the test.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        menuClosed(&w);
    };
    clickCell(u"fMei"_s);
    QLineEdit* name = g->InplaceEditor();
    ASSERT_TRUE(name);
    const QString before = name->text();
    name->selectAll();
    // 100 characters are offered to a field with room for 40; the paste must be cut to 40, and one
    // undo must bring back the text from before it.
    QApplication::clipboard()->setText(QString(100, QChar(u'え')));
    choose(name, u"貼り付け(&P)"_s);
    EXPECT_EQ(name->text(), QString(40, QChar(u'え')));
    EXPECT_EQ(QApplication::focusWidget(), name);
    choose(name, u"元に戻す(&U)"_s);
    EXPECT_EQ(name->text(), before);
    pressKey(Qt::Key_Escape);
    // Reads the stored item: neither the paste nor its undo may have reached the table.
    EXPECT_EQ(field(1001, u"fMei"_s), before);
}

// 表示設定 lays the item grid out again: a price typed into the open cell goes into its row
// first, the cell opens again as it was, and the navigator's post stores it; a text the field
// refuses is said once and the dialog stays shut.
TEST_F(HinScreen, TheColumnSettingsTakeTheOpenCellFirst) {
    pricedItems = true;
    addClass(2);
    addItem(2001);
    TFrmHin w(nullptr, dbm());
    showItems(w);
    TQEGrid* g = w.DBGrd5;
    // A number cell opens with the first key typed on it.
    const auto typePrice = [&](const QString& text) {
        clickOn(g->viewport(),
                g->visualRect(g->model()->index(0, g->FindColumn(u"fTanka"_s))).center());
        typeHere(text);
        return g->InplaceEditor();
    };
    int opened = 0;
    const ChoosersScope restore;
    // Answers the settings dialog by really clicking its OK button. If the dialog is still visible
    // after the click the result is -1, which is neither accepted nor rejected.
    choosers().runModal = AnswerDialogs<TFrmHIni>([&](TFrmHIni& d) {
        ++opened;
        if (!clickKeyboardInto(d.BtnViewOk)) return int(QDialog::Rejected);
        clickOn(d.BtnViewOk);
        const int result = d.isVisible() ? -1 : d.result();
        // The main window has to be active again before the test goes on, because the
        // application's focus widget, checked below, belongs to the active window.
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return result;
    });
    {
        QLineEdit* price = typePrice(u"777"_s);
        ASSERT_TRUE(price);
        ASSERT_EQ(price->text(), u"777"_s);
        // Created after the typing, so it counts the messages from the settings button onwards.
        MessageScript script;
        clickOn(w.BtnView);
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
        ASSERT_TRUE(g->InplaceEditor());
        EXPECT_EQ(g->SelectedField(), u"fTanka"_s);
        EXPECT_EQ(g->InplaceEditor()->text(), u"777"_s);
        // The keys go on in the cell, whose undo reaches back past the new layout.
        EXPECT_EQ(QApplication::focusWidget(), g->InplaceEditor());
        typeHere(u"8"_s);
        EXPECT_EQ(g->InplaceEditor()->text(), u"7778"_s);
        // The first undo takes back the 8, giving 777 again; the second goes back before the price
        // was typed, although the layout was rebuilt in between. Redo then restores 777, which is
        // the value the post must store.
        pressKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(g->InplaceEditor()->text(), u"777"_s);
        pressKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_NE(g->InplaceEditor()->text(), u"777"_s);
        pressKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(g->InplaceEditor()->text(), u"777"_s);
        clickOn(w.DBNav1->Button(NavBtn::Post));
        EXPECT_EQ(field(2001, u"fTanka"_s).toDouble(), 777.0);
    }
    {
        // A guarded pointer, which turns null if the editor is destroyed. The comparison below
        // therefore shows that the refused text stays in the very same editor and not in one
        // opened anew.
        const QPointer<QLineEdit> price = typePrice(u"abc"_s);
        ASSERT_TRUE(price);
        ASSERT_EQ(price->text(), u"abc"_s);
        MessageScript script;
        clickOn(w.BtnView);
        // Still 1 from the first part: the field refused abc, so the dialog was not opened a
        // second time.
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(script.shown().size(), 1u) << script.texts().join(u'|').toStdString();
        ASSERT_EQ(g->InplaceEditor(), price.data());
        EXPECT_EQ(price->text(), u"abc"_s);
        EXPECT_EQ(QApplication::focusWidget(), price.data());
        pressKey(Qt::Key_Escape);
        pressKey(Qt::Key_Escape);
    }
}

}  // namespace qe::test

namespace qe::test {

// Every page of 品名管理 shows the editor of its text cells always: a cell clicked, before ✓ or
// after it, opens with the caret where the click put it, and End and the letters typed act in it;
// after ✓ and ✕, which hand the keyboard to the page's grid, the cell stands open with it.
TEST_F(HinScreen, ACellClickedAfterThePostTakesTheTyping) {
    addClass(1);
    addItem(1001);
    {
        db::Table kinds(dbm().DbTbl, u"M7HINCD.DB"_s);
        kinds.Open();
        // Leaves one known kind, so the kinds page has exactly one row to click and type in.
        kinds.DeleteRange();
        AppendRow(kinds, {{u"fCD"_s, 100}, {u"fMei"_s, u"材料"_s}});
    }
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    struct Case {
        const char* name;
        HinPage page;
        TQEGrid* grid;
        db::Table& table;
    };
    const Case cases[] = {{"品名編集", HinPage::Items, w.DBGrd5, w.TblHin},
                          {"分類登録", HinPage::Classes, w.DBGrd3, w.TblHme},
                          {"品名マスタ管理", HinPage::Masters, w.DBGrd6, w.TblHik},
                          {"品種登録", HinPage::Kinds, w.DBGrd1, w.TblHsy}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.SetPage(c.page);
        w.PgcHinChange();
        w.show();
        // The typing works on row 0, so a page without rows has to stop the test here.
        ASSERT_GT(c.grid->model()->rowCount(), 0);
        ASSERT_TRUE(clickKeyboardInto(c.grid));
        c.grid->setCurrentIndex(c.grid->model()->index(0, 0));
        // The callback opens the file anew through a second table object and reads its first row,
        // so the comparison is with the posted name and not with text still waiting in the
        // screen's own table.
        TypeOnAfterEachPost(c.grid, 0, u"fMei"_s, w.DBNav1, [&] {
            db::Table file(c.table.GetDatabase(), c.table.TableName());
            file.Open();
            file.First();
            return file.FieldByName(u"fMei"_s).AsString();
        });
    }
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
}

}  // namespace qe::test
