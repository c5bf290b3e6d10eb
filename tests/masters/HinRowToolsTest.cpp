// The item screen's row tools: cut, copy, delete and their undo with set rows, the code move,
// the field clear, the paste with field choice, and what a failure half-way leaves behind.
#include <gtest/gtest.h>

#include <QDate>
#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include "db/TableModel.h"
#include "masters/HinRowCommands.h"
#include "masters/QEHin.h"
#include "hin/HinRowTools.h"
#include "masters/Hinpst.h"
#include "masters/QEHani.h"
#include "masters/TanHen5.h"
#include "platform/DateTime.h"
#include "support/MessageScript.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"
#include "support/HinMasterFixture.h"

using namespace qe::masters;

namespace qe::test {

namespace {

// Starts each test from an empty master and sets pricedItems before any item is added. Tests add
// their own classes first and then the items, whose codes are the class times 1000 plus a number
// from 1 to 999.
class HinRowToolsTest : public HinMasterTest {
  protected:
    void SetUp() override {
        HinMasterTest::SetUp();
        emptyHinMaster();
        pricedItems = true;
    }
    PasteFields allFields() { return PasteFields().set(); }
};

// A set 1001 of 1002 and 1003, and plain items 1004, 1005.
class CutWithSet : public HinRowToolsTest {
  protected:
    // The third argument of addItem is the set flag: "1" for a set, "2" for a child of a set,
    // empty for a plain item. The large picture on 1001 lets the tests see whether bytes of
    // varying length travel with the fixed-size record.
    void SetUp() override {
        HinRowToolsTest::SetUp();
        addClass(1);
        addItem(1001, u"1"_s, {{u"fImage", QByteArray(10000, 'p')}});
        addItem(1002, u"2"_s);
        addItem(1003, u"2"_s);
        addItem(1004);
        addItem(1005);
        addSet(1001, {1002, 1003});
    }
};

TEST_F(CutWithSet, CutKeepsRowsByKindAndUndoBringsBackRowsFlagsAndSetRowsThenRedoes) {
    MessageScript script;
    HinMaster& m = master();
    HinRowTools tools(m);
    const QStringList before = itemDump();
    const QStringList setsBefore = setDump();
    tools.Cut({1001, 1004, 1005});
    // Only the rows asked for go to temphin.dat, from which a paste is made. Children whose flag
    // changes as a side effect belong in the undo file alone.
    EXPECT_EQ(records(u"temphin.dat"_s), (QStringList{u"0:1001"_s, u"0:1004"_s, u"0:1005"_s}));
    // The number before the code is the kind of change: 0 for a row taken out, 1 for a row added,
    // 2 for a row changed. 1002 and 1003 are there with 2 because losing their only set takes away
    // their child flag.
    EXPECT_EQ(records(u"temp001.dat"_s),
              (QStringList{u"0:1001"_s, u"2:1002"_s, u"2:1003"_s, u"0:1004"_s, u"0:1005"_s}));
    EXPECT_EQ(setRecords(u"setundo1.dat"_s), (QStringList{u"0:1001/1/1002"_s, u"0:1001/2/1003"_s}));
    EXPECT_EQ(items(), (QStringList{u"1002:"_s, u"1003:"_s}));
    EXPECT_TRUE(setRows().empty());
    EXPECT_EQ(m.UndoSw, 1);
    // The record is followed by its 10,000 picture bytes in the undo file too.
    EXPECT_EQ(fileBytes(u"temp001.dat"_s).size(), 5 * 480 + 10000);

    tools.Undo();
    EXPECT_EQ(itemDump(), before);
    EXPECT_EQ(setDump(), setsBefore);  // the quantity 0.5 too
    // The undo rewrites the file for the opposite direction, and the size shows that the picture
    // is still in it. The later undo that restores 1001 needs those bytes.
    EXPECT_EQ(fileBytes(u"temp001.dat"_s).size(), 5 * 480 + 10000);
    // An undo can itself be undone, so repeated calls swap between the two states. This one cuts
    // the rows again and the next one brings them back.
    tools.Undo();
    EXPECT_EQ(items(), (QStringList{u"1002:"_s, u"1003:"_s}));
    EXPECT_TRUE(setRows().empty());
    tools.Undo();
    EXPECT_EQ(itemDump(), before);
    EXPECT_EQ(setDump(), setsBefore);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'\n').toStdString();
}

TEST_F(HinRowToolsTest, CuttingTheMiddleChildClosesTheGapAndUndoReopensIt) {
    MessageScript script;
    addClass(1);
    addItem(1001, u"1"_s);
    for (int c : {1002, 1003, 1004}) addItem(c, u"2"_s);
    addSet(1001, {1002, 1003, 1004});
    HinMaster& m = master();
    HinRowTools tools(m);
    tools.Cut({1003});
    // Row numbers within a set run on without gaps, so 1004 moves from row 3 to row 2 when 1003
    // goes. The undo has to move it back to 3 before row 2 can hold 1003 again.
    EXPECT_EQ(setRows(), (std::vector<SetRow>{{1001, 1, 1002}, {1001, 2, 1004}}));
    tools.Undo();
    EXPECT_EQ(setRows(), (std::vector<SetRow>{{1001, 1, 1002}, {1001, 2, 1003}, {1001, 3, 1004}}));
    EXPECT_EQ(field(1003, u"fSetFlg"_s), u"2"_s);
    tools.Undo();
    EXPECT_EQ(setRows(), (std::vector<SetRow>{{1001, 1, 1002}, {1001, 2, 1004}}));
}

TEST_F(CutWithSet, ACopyAfterACutLeavesTheCutUndoable) {
    MessageScript script;
    HinMaster& m = master();
    HinRowTools tools(m);
    tools.Cut({1004});
    // Cut fills both the paste file and the undo file, while Copy may write only the paste file.
    // Comparing the bytes from before and after the copy shows that the undo file is left alone.
    const QByteArray undo = fileBytes(u"temp001.dat"_s);
    tools.Copy({1005});
    EXPECT_EQ(m.UndoSw, 1);
    EXPECT_EQ(records(u"temphin.dat"_s), QStringList{u"0:1005"_s});
    EXPECT_EQ(fileBytes(u"temp001.dat"_s), undo);
    tools.Undo();
    EXPECT_EQ(field(1004, u"fMei"_s), u"品1004"_s);
}

TEST_F(CutWithSet, DeleteAsksAndOnlyYesCutsTheSelectedRange) {
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    auto* commands = w.findChild<HinRowCommands*>();
    ASSERT_TRUE(commands);
    ChoosersScope scope;
    // Stands in for the user: the handler fills in the range, presses the button and hands back
    // the dialog's own result, so a refused range would come back as not accepted and RangeSelect
    // would fail.
    choosers().runModal = AnswerDialogs<TFrmHani2>([](TFrmHani2& d) {
        d.eStrHin->setText(u"1004"_s);
        d.eEndHin->setText(u"1005"_s);
        d.Button1Click();
        return d.result();
    });
    ASSERT_TRUE(commands->RangeSelect());
    EXPECT_TRUE(w.RowSelect());
    EXPECT_EQ(commands->SelectedCodes(), (std::vector<int>{1004, 1005}));
    // The answer has to be queued before Run, since the question is asked and answered inside that
    // call.
    script.answer(MsgResult::No);
    commands->Run(HinRowTool::Delete);
    EXPECT_EQ(items().size(), 5);
    EXPECT_EQ(script.texts().last(), u"明細を削除しますか？"_s);
    script.answer(MsgResult::Yes);
    commands->Run(HinRowTool::Delete);
    EXPECT_EQ(items(), (QStringList{u"1001:1"_s, u"1002:2"_s, u"1003:2"_s}));
    // A delete fills the paste file just as a cut does, so deleted rows can be pasted back.
    EXPECT_EQ(records(u"temphin.dat"_s), (QStringList{u"0:1004"_s, u"0:1005"_s}));
}

TEST_F(HinRowToolsTest, TheRangeSelectsOnlyTheShownRowsOfTheChosenClass) {
    MessageScript script;
    addClass(3);
    addClass(4);
    for (int c : {3001, 3005, 3007, 3010, 3011, 4005}) addItem(c);
    TFrmHin w(nullptr, dbm());
    auto* commands = w.findChild<HinRowCommands*>();
    // The entries begin with the class code in the first two characters. Trimming them lets a
    // one-digit class match whether or not it is padded.
    for (int i = 0; i < w.Combo1->count(); ++i)
        if (w.Combo1->itemText(i).left(2).trimmed() == u"3"_s) w.Combo1->setCurrentIndex(i);
    w.Combo1Change();
    ChoosersScope scope;
    QStringList refused;
    choosers().runModal = AnswerDialogs<TFrmHani2>([&](TFrmHani2& d) {
        EXPECT_EQ(d.BunCD, 3);
        d.eStrHin->setText(u"4005"_s);  // outside the class: refused, the dialog stays
        d.eEndHin->setText(u"3010"_s);
        d.Button1Click();
        // The messages are kept here, between the two presses, so that the check after the dialog
        // sees exactly what the first press caused.
        refused = script.texts();
        d.eStrHin->setText(u"3005"_s);
        d.Button1Click();
        return d.result();
    });
    ASSERT_TRUE(commands->RangeSelect());
    // With a class chosen the limits are that class alone: 3 * 1000 + 1 up to 3 * 1000 + 999.
    EXPECT_EQ(refused, QStringList{u"\r\n開始品ｺｰﾄﾞは 3001 から 3999 までの値が許されます"_s});
    // Both ends count as part of the range, so 3005 and 3010 are in, while 3001 and 3011 fall just
    // outside.
    EXPECT_EQ(commands->SelectedCodes(), (std::vector<int>{3005, 3007, 3010}));
}

// Each case gives the class, the two codes and the message expected, with nullptr for an accepted
// range. Class 0 means all classes and allows 1001 to 90999. The master is empty here, so the last
// case also shows that the dialog checks the numbers only and not whether such items exist.
TEST_F(HinRowToolsTest, TheRangeDialogRefusesEmptyCrossedAndOutsideCodes) {
    MessageScript script;
    struct Case {
        int cls;
        const char16_t *start, *end, *message;
    };
    const Case cases[] = {
        {0, u"", u"1005", u"\r\n'' は整数ではありません"},
        {0, u"1001", u"91000", u"\r\n終了品ｺｰﾄﾞは 1001 から 90999 までの値が許されます"},
        {0, u"1000", u"1005", u"\r\n開始品ｺｰﾄﾞは 1001 から 90999 までの値が許されます"},
        {2, u"2010", u"2005", u"\r\n開始品ｺｰﾄﾞが終了品ｺｰﾄﾞより大きい"},
        {0, u"1001", u"5999", nullptr},
    };
    for (const Case& c : cases) {
        TFrmHani2 d(nullptr);
        d.BunCD = c.cls;
        d.eStrHin->setText(QString::fromUtf16(c.start));
        d.eEndHin->setText(QString::fromUtf16(c.end));
        // Cleared for each case, as the check compares the whole list of messages.
        script.clear();
        d.Button1Click();
        if (c.message) {
            EXPECT_EQ(script.texts(), QStringList{QString::fromUtf16(c.message)});
            EXPECT_NE(d.result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(script.texts().isEmpty());
            EXPECT_EQ(d.result(), QDialog::Accepted);
        }
    }
}

// ---- the code move ----

TEST_F(HinRowToolsTest, AMoveKeepsTheGapsOrRenumbersAndUndoPutsItBack) {
    MessageScript script;
    addClass(5);
    addClass(7);
    for (int c : {5001, 5005, 5010}) addItem(c);
    HinMaster& m = master();
    HinRowTools tools(m);
    const QStringList before = itemDump();
    struct Case {
        bool renumber;
        QStringList after;
    };
    // Keeping the gaps adds the same distance to every code: 7001 - 5001 = 2000, so 5005 becomes
    // 7005. Renumbering counts up from the new code instead, so the second item becomes 7002.
    const Case cases[] = {{false, {u"7001:"_s, u"7005:"_s, u"7010:"_s}},
                          {true, {u"7001:"_s, u"7002:"_s, u"7003:"_s}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(tools.Move(5001, 5999, 7001, c.renumber));  // the end is lowered to 5010
        EXPECT_EQ(items(), c.after) << c.renumber;
        // The name still carries the code under which the item was added, so it shows which item
        // arrived at the second place and not merely that some item did.
        EXPECT_EQ(field(c.after[1].left(4).toInt(), u"fMei"_s), u"品5005"_s);
        // A move keeps its rows in temphin2.dat, apart from the temphin.dat that Cut and Copy fill
        // for a paste.
        EXPECT_EQ(records(u"temphin2.dat"_s).size(), 3);
        // Undoing inside the loop also puts the codes back for the next case, which starts from
        // the same three items.
        tools.Undo();
        EXPECT_EQ(itemDump(), before) << c.renumber;
    }
    EXPECT_TRUE(script.texts().isEmpty());
}

TEST_F(HinRowToolsTest, AMoveWithinItsRangeChecksOnlyTheCodesItLandsOnOutsideIt) {
    MessageScript script;
    addClass(5);
    for (int c = 5001; c <= 5010; ++c) addItem(c);
    addItem(5013);
    HinMaster& m = master();
    HinRowTools tools(m);
    // Everything goes up by 2, to 5003 up to 5012. The codes 5003 to 5010 are taken, but by items
    // that move as well; only 5011 and 5012 lie outside the range and have to be free.
    ASSERT_TRUE(tools.Move(5001, 5010, 5003, false));
    QStringList expected;
    for (int c = 5003; c <= 5013; ++c) expected << QString::number(c) + u":"_s;
    EXPECT_EQ(items(), expected);
    tools.Undo();
    // Now 5010 would land on an item that does not move, so the same call as above must be
    // refused.
    addItem(5012);
    int focus = -1;
    EXPECT_FALSE(tools.Move(5001, 5010, 5003, false, &focus));
    EXPECT_EQ(script.texts().last(), u"\r\n変更後の品ｺｰﾄﾞと同じ品名ﾏｽﾀが存在します"_s);
    // Keeping the gaps would put the last item at 5995 + 9 = 6004, outside class 5.
    EXPECT_FALSE(tools.Move(5001, 5010, 5995, false, &focus));
    EXPECT_EQ(script.texts().last(), u"\r\n変更後の品ｺｰﾄﾞが同じ分類内に収まりません"_s);
    EXPECT_FALSE(tools.Move(5001, 6010, 7001, false, &focus));
    EXPECT_EQ(script.texts().last(), u"\r\n開始と終了の品名ﾏｽﾀは同じ分類でなければなりません"_s);
    // Class 9 was never added. The focus value tells the caller which input to return to, and for
    // a fault in the new code it is 3.
    EXPECT_FALSE(tools.Move(5001, 5010, 9001, false, &focus));
    EXPECT_EQ(script.texts().last(), u"\r\n新ｺｰﾄﾞの分類が存在しません"_s);
    EXPECT_EQ(focus, 3);
    // The start works out as 5021, where there is no item.
    EXPECT_FALSE(tools.Move(5002 - 1 + 20, 5030, 5101, false, &focus));
    EXPECT_EQ(script.texts().last(), u"\r\n開始品ｺｰﾄﾞが存在しません"_s);
    // 5001 to 5010, 5012 and 5013 make twelve: none of the refused moves has changed the table.
    EXPECT_EQ(items().size(), 12);
}

TEST_F(HinRowToolsTest, AMovedSetAndChildTakeTheirSetRowsAlongAndOthersStay) {
    MessageScript script;
    addClass(5);
    addClass(6);
    addClass(7);
    addItem(5001, u"1"_s);
    addItem(5002, u"2"_s);
    addItem(6001, u"2"_s);
    addItem(6002, u"2"_s);
    addItem(6010, u"1"_s);
    addSet(5001, {6001, 6002});
    addSet(6010, {5002});
    // A row copied by an earlier paste still carries its source's old codes.
    {
        db::Table s(dbm().DbHin, u"M9HINSET.DB"_s);
        s.Open();
        s.Append();
        s.FieldByName(u"fCD"_s).SetAsInteger(6010);
        s.FieldByName(u"fGyo"_s).SetAsInteger(2);
        s.FieldByName(u"fHinCD"_s).SetAsInteger(6002);
        s.FieldByName(u"fbai"_s).SetAsFloat(1);
        s.FieldByName(u"foCD"_s).SetAsInteger(4000);
        s.FieldByName(u"foHinCD"_s).SetAsInteger(4001);
        s.Post();
    }
    HinMaster& m = master();
    HinRowTools tools(m);
    ASSERT_TRUE(tools.Move(5001, 5002, 7001, false));
    // The move touches set rows from both sides. 5001 is a set, so the key of its two rows becomes
    // 7001; 5002 is a child, so the row of set 6010 that names it now names 7002. The second row
    // of 6010 mentions neither and must stay as it is, whatever old codes it carries.
    EXPECT_EQ(setRows(), (std::vector<SetRow>{{6010, 1, 7002}, {6010, 2, 6002}, {7001, 1, 6001}, {7001, 2, 6002}}));
    // Three rows changed: two of set 5001 and one of 6010. The untouched row is not recorded.
    EXPECT_EQ(setRecords(u"setundo1.dat"_s).size(), 3);
    tools.Undo();
    EXPECT_EQ(setRows(), (std::vector<SetRow>{{5001, 1, 6001}, {5001, 2, 6002}, {6010, 1, 5002}, {6010, 2, 6002}}));
    EXPECT_EQ(items(), (QStringList{u"5001:1"_s, u"5002:2"_s, u"6001:2"_s, u"6002:2"_s, u"6010:1"_s}));
}

TEST_F(HinRowToolsTest, ASetRekeyedByHandAndThenMovedKeepsItsRows) {
    MessageScript script;
    addClass(3);
    addClass(4);
    addItem(3005, u"1"_s);
    addItem(3100, u"2"_s);
    addSet(3005, {3100});
    HinMaster& m = master();
    ASSERT_TRUE(m.TblHin.FindKey({3005}));
    m.TblHin.Edit();
    // Changes the key as a user would in the grid. The post has to take the set rows along to
    // 3050, or the move that follows would find none under the item's new code.
    m.TblHin.FieldByName(u"fCD"_s).SetAsInteger(3050);
    m.TblHin.Post();
    // An edit by hand is not one of the row tools' steps, so no undo is on offer after it.
    EXPECT_EQ(m.UndoSw, 0);
    EXPECT_EQ(setRows(), (std::vector<SetRow>{{3050, 1, 3100}}));
    HinRowTools tools(m);
    ASSERT_TRUE(tools.Move(3050, 3050, 4001, false));
    EXPECT_EQ(setRows(), (std::vector<SetRow>{{4001, 1, 3100}}));
    tools.Undo();
    // The undo goes back to the state before the move, which is 3050, and not to the 3005 from
    // before the edit.
    EXPECT_EQ(setRows(), (std::vector<SetRow>{{3050, 1, 3100}}));
}

// Items keep their rows and change their codes in place, one after another: in each case a
// set's rows land on the keys of another set that moves on, or an item on a code still taken
// by the range. The pictures, a null number, the set rows and the undo come out whole.
TEST_F(HinRowToolsTest, AMoveOntoCodesOfItsOwnRangeKeepsEverySetRowAndPicture) {
    MessageScript script;
    const QByteArray picture(3000, 'p');
    // The three numbers and the flag are the arguments of Move; items and sets are what must be
    // found afterwards. In the renumbering case 5003, 5005, 5007 and 5010 become 5004, 5005, 5006
    // and 5007, so one item keeps its code while its neighbours move around it.
    struct Case {
        int start, end, newCode;
        bool renumber;
        QStringList items;
        std::vector<SetRow> sets;
    };
    // Sets 5003 (of 5020, 5021) and 5005 (of 5022, 5007), a plain item 5010.
    const Case cases[] = {
        {5003, 5007, 5005, false,  // two up
         {u"5005:1"_s, u"5007:1"_s, u"5009:2"_s, u"5010:"_s, u"5020:2"_s, u"5021:2"_s, u"5022:2"_s},
         {{5005, 1, 5020}, {5005, 2, 5021}, {5007, 1, 5022}, {5007, 2, 5009}}},
        {5003, 5007, 5001, false,  // two down
         {u"5001:1"_s, u"5003:1"_s, u"5005:2"_s, u"5010:"_s, u"5020:2"_s, u"5021:2"_s, u"5022:2"_s},
         {{5001, 1, 5020}, {5001, 2, 5021}, {5003, 1, 5022}, {5003, 2, 5005}}},
        {5003, 5010, 5004, true,  // 5003 up, 5005 in place, 5007 and 5010 down
         {u"5004:1"_s, u"5005:1"_s, u"5006:2"_s, u"5007:"_s, u"5020:2"_s, u"5021:2"_s, u"5022:2"_s},
         {{5004, 1, 5020}, {5004, 2, 5021}, {5005, 1, 5022}, {5005, 2, 5006}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newCode);
        emptyHinMaster();
        addClass(5);
        addItem(5003, u"1"_s, {{u"fImage", picture}});
        addItem(5005, u"1"_s);
        addItem(5007, u"2"_s, {{u"fImage", picture}});
        addItem(5010, {}, {{u"fImage", picture}});
        for (int child : {5020, 5021, 5022}) addItem(child, u"2"_s);
        addSet(5003, {5020, 5021});
        addSet(5005, {5022, 5007});
        // Makes one number null. A record that turned null into 0 on the way would show up in the
        // check on fHokyu after the move.
        setField(5005, u"fHokyu"_s, QVariant());
        const QStringList itemsBefore = itemDump();
        const QStringList setsBefore = setDump();
        // Opened anew in each case, after the tables have been emptied and filled again.
        HinMaster m(dbm());
        m.Open();
        HinRowTools tools(m);
        ASSERT_TRUE(tools.Move(c.start, c.end, c.newCode, c.renumber));
        EXPECT_EQ(items(), c.items);
        EXPECT_EQ(setRows(), c.sets);
        // The items are listed in the order of their codes and 5003 is the lowest one moved, so
        // its new code is the first entry in every case.
        const int set = c.items[0].left(4).toInt();  // where 5003 went
        {
            db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
            t.Open();
            ASSERT_TRUE(t.FindKey({set}));
            EXPECT_EQ(t.FieldByName(u"fImage"_s).AsBytes(), picture);
        }
        EXPECT_EQ(field(set, u"fMei"_s), u"品5003"_s);
        // The first two set rows belong to the former 5003, so the third carries the new code of
        // 5005, the item with the null number.
        EXPECT_EQ(field(std::get<0>(c.sets[2]), u"fHokyu"_s), u"<null>"_s);
        // Each moved item taken out, then put back.
        qsizetype moved = 0;
        // Counts the items inside the range: three for the first two cases, where 5010 stays out,
        // and four for the last. The undo file then has six or eight records.
        for (int code : {5003, 5005, 5007, 5010}) moved += code >= c.start && code <= c.end;
        EXPECT_EQ(records(u"temp001.dat"_s).size(), 2 * moved);
        tools.Undo();
        EXPECT_TRUE(sameLines(itemDump(), itemsBefore));
        EXPECT_EQ(setDump(), setsBefore);
    }
    EXPECT_TRUE(script.texts().isEmpty());
}

// ---- the field clear ----

TEST_F(HinRowToolsTest, ClearingTheChangeDateLeavesItEmptyAndALaterEditStampsToday) {
    MessageScript script;
    addClass(1);
    addItem(1001);
    addItem(1002);
    setDate(1001, QDate(2020, 1, 2));
    setDate(1002, QDate(2020, 1, 2));
    HinMaster& m = master();
    HinRowTools tools(m);
    // With nothing ticked the call is refused before any row is touched.
    ClearFields none;
    EXPECT_FALSE(tools.Clear(1001, 1002, none));
    EXPECT_EQ(script.texts().last(), u"\r\n削除項目を選択してください"_s);
    ClearFields date;
    date[size_t(ClearField::Date1)] = true;
    ASSERT_TRUE(tools.Clear(1001, 1001, date));
    EXPECT_EQ(field(1001, u"fDate1"_s), u"<null>"_s);
    EXPECT_EQ(field(1002, u"fDate1"_s), formatDate(QDate(2020, 1, 2)));
    // While this flag is set a post may leave the change date empty. It has to be off again after
    // the clear, because the edit further down relies on its post stamping today's date.
    EXPECT_FALSE(m.FClearDate);
    // The row stays in the table with other contents, so its kind is 2.
    EXPECT_EQ(records(u"temp001.dat"_s), QStringList{u"2:1001"_s});
    ASSERT_TRUE(m.TblHin.FindKey({1001}));
    m.TblHin.Edit();
    m.TblHin.FieldByName(u"fMei"_s).SetAsString(u"新"_s);
    m.TblHin.Post();
    EXPECT_EQ(field(1001, u"fDate1"_s), formatDate(QDate::currentDate()));
}

TEST_F(HinRowToolsTest, ClearingEmptiesOnlyTheTickedFieldsOfTheRange) {
    MessageScript script;
    addClass(1);
    addItem(1001, {}, {{u"fImage", QByteArray("jpeg")}});
    addItem(1002, {}, {{u"fImage", QByteArray("jpeg")}});
    HinMaster& m = master();
    HinRowTools tools(m);
    ClearFields f;
    // Picks one field of each sort. A cleared number becomes 0, while a cleared text or picture
    // becomes null. The unit is not ticked and must keep its value.
    f[size_t(ClearField::Mei)] = f[size_t(ClearField::Tan)] = f[size_t(ClearField::Image)] = true;
    ASSERT_TRUE(tools.Clear(1001, 1001, f));
    EXPECT_EQ(field(1001, u"fMei"_s), u"<null>"_s);
    EXPECT_EQ(field(1001, u"fTanka"_s), u"0"_s);
    EXPECT_EQ(field(1001, u"fImage"_s), u"<null>"_s);
    EXPECT_EQ(field(1001, u"fTani"_s), u"個"_s);
    EXPECT_EQ(field(1002, u"fMei"_s), u"品1002"_s);
    tools.Undo();
    EXPECT_EQ(field(1001, u"fMei"_s), u"品1001"_s);
    EXPECT_EQ(field(1001, u"fImage"_s), u"jpeg"_s);
}

// ---- the paste ----

TEST_F(HinRowToolsTest, PasteRefusesStartsOutsideTheCodesAndClassesThatAreMissing) {
    MessageScript script;
    addClass(1);
    addItem(1001);
    HinMaster& m = master();
    HinRowTools tools(m);
    // Puts a row in the paste file first, so that each refusal below is caused by the start code
    // and not by having nothing to paste.
    tools.Copy({1001});
    const QStringList before = itemDump();
    struct Case {
        int start;
        const char16_t* message;
    };
    // The checks overlap at the lower end: 999 gets the message about the whole range, but 1000
    // gets the one about the last three digits, which are 000. 8001 is a proper code, so it gets
    // as far as the check that class 8 exists.
    const Case cases[] = {
        {999, u"品ｺｰﾄﾞは 1001 ～ 90999 の値が許されます。"},
        {91000, u"品ｺｰﾄﾞは 1001 ～ 90999 の値が許されます。"},
        {1000, u"品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"},
        {8001, u"分類ｺｰﾄﾞ 8 がありません。分類を登録してからこの処理を行って下さい。"},
    };
    for (const Case& c : cases) {
        script.clear();
        EXPECT_FALSE(tools.Paste(c.start, allFields(), false));
        EXPECT_EQ(script.texts(), QStringList{QString::fromUtf16(c.message)}) << c.start;
    }
    EXPECT_EQ(itemDump(), before);
}

TEST_F(HinRowToolsTest, PastePastTheClassEndAsksAndWritesWhatFits) {
    MessageScript script;
    addClass(1);
    addClass(5);
    for (int c : {1001, 1002, 1003}) addItem(c);
    HinMaster& m = master();
    HinRowTools tools(m);
    tools.Copy({1001, 1002, 1003});
    script.answer(MsgResult::Cancel);
    // Three rows from 5998 on would need 5998, 5999 and 6000, one past the class. Cancel must
    // leave the table as it was.
    EXPECT_FALSE(tools.Paste(5998, allFields(), false));
    EXPECT_EQ(script.texts().last(),
              u"複写先の品ｺｰﾄﾞが 5999 を越えます。全てのﾚｺｰﾄﾞを複写できません。続行しますか？"_s);
    EXPECT_EQ(items().size(), 3);
    script.answer(MsgResult::Ok);
    ASSERT_TRUE(tools.Paste(5998, allFields(), false));
    // After Ok the rows are written in order until the class is full, so 1003, the last one
    // copied, is dropped.
    EXPECT_EQ(items(), (QStringList{u"1001:"_s, u"1002:"_s, u"1003:"_s, u"5998:"_s, u"5999:"_s}));
    EXPECT_EQ(field(5999, u"fMei"_s), u"品1002"_s);
}

TEST_F(HinRowToolsTest, PasteKeepsTheGapsOnlyWhenAsked) {
    MessageScript script;
    addClass(3);
    addClass(7);
    for (int c : {3001, 3004, 3010}) addItem(c);
    HinMaster& m = master();
    HinRowTools tools(m);
    tools.Copy({3001, 3004, 3010});
    const QStringList sources{u"3001:"_s, u"3004:"_s, u"3010:"_s};
    struct Case {
        bool keepGaps;
        QStringList pasted;
    };
    // The gaps count from the first copied code: 3004 is 3 above 3001 and lands 3 above 7001.
    // Without them the rows follow each other from 7001 on.
    const Case cases[] = {{true, {u"7001:"_s, u"7004:"_s, u"7010:"_s}},
                          {false, {u"7001:"_s, u"7002:"_s, u"7003:"_s}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(tools.Paste(7001, allFields(), c.keepGaps));
        EXPECT_EQ(items(), sources + c.pasted);
        // Every target code was free, so each record has kind 1, and undoing it removes the row.
        EXPECT_EQ(records(u"temp001.dat"_s), (QStringList{u"1:"_s + c.pasted[0].left(4), u"1:"_s + c.pasted[1].left(4), u"1:"_s + c.pasted[2].left(4)}));
        tools.Undo();
        EXPECT_EQ(items(), sources);
    }
}

TEST_F(HinRowToolsTest, PastingOnlyThePriceKeepsAnExistingRowsNameAndPicture) {
    MessageScript script;
    addClass(1);
    addClass(2);
    addItem(1001, {}, {{u"fImage", QByteArray("src")}});
    addItem(1002, {}, {{u"fImage", QByteArray("src")}});
    addItem(2001, {}, {{u"fImage", QByteArray("old")}});
    setField(1001, u"fTanka"_s, u"123"_s);
    setField(1001, u"fGenka"_s, u"50"_s);
    setField(1002, u"fTanka"_s, u"456"_s);
    HinMaster& m = master();
    HinRowTools tools(m);
    tools.Copy({1001, 1002});
    const QStringList before = itemDump();
    PasteFields price;
    // Only the price is ticked. The first source row lands on 2001, which exists, and the second
    // on 2002, which does not, so one paste covers both the overwrite and the new row.
    price[size_t(PasteField::Tan)] = true;
    ASSERT_TRUE(tools.Paste(2001, price, false));
    EXPECT_EQ(field(2001, u"fTanka"_s), u"123"_s);
    EXPECT_EQ(field(2001, u"fMei"_s), u"品2001"_s);
    EXPECT_EQ(field(2001, u"fImage"_s), u"old"_s);
    // The source has 50 here, which must not come along with the price.
    EXPECT_EQ(field(2001, u"fGenka"_s), u"0"_s);
    // A new row gets the price and zeros.
    EXPECT_EQ(field(2002, u"fTanka"_s), u"456"_s);
    EXPECT_EQ(field(2002, u"fMei"_s), u"<null>"_s);
    EXPECT_EQ(field(2002, u"fGenka"_s), u"0"_s);
    EXPECT_EQ(field(2002, u"fImage"_s), u"<null>"_s);
    // The overwritten row has kind 2 and the new one kind 1, so the undo restores the first and
    // removes the second.
    EXPECT_EQ(records(u"temp001.dat"_s), (QStringList{u"2:2001"_s, u"1:2002"_s}));
    tools.Undo();
    EXPECT_EQ(itemDump(), before);
}

TEST_F(HinRowToolsTest, APastedChildLosesItsFlagAndAPastedSetTakesItsRows) {
    MessageScript script;
    addClass(1);
    addClass(2);
    addItem(1001, u"1"_s);
    addItem(1002, u"2"_s);
    addItem(1003, u"2"_s);
    addSet(1001, {1002, 1003});
    HinMaster& m = master();
    HinRowTools tools(m);
    tools.Copy({1001, 1002});
    ASSERT_TRUE(tools.Paste(2001, allFields(), false));
    EXPECT_EQ(field(2001, u"fSetFlg"_s), u"1"_s);
    // The pasted copy of the child belongs to no set, so it must not carry the flag of one.
    EXPECT_EQ(field(2002, u"fSetFlg"_s), QString());
    // The new set's rows name the same children as the source, 1002 and 1003. They are not
    // redirected to 2002, although that copy was pasted in the same step.
    EXPECT_EQ(setRows(), (std::vector<SetRow>{{1001, 1, 1002}, {1001, 2, 1003}, {2001, 1, 1002}, {2001, 2, 1003}}));
    tools.Undo();
    EXPECT_EQ(setRows(), (std::vector<SetRow>{{1001, 1, 1002}, {1001, 2, 1003}}));
    EXPECT_EQ(items(), (QStringList{u"1001:1"_s, u"1002:2"_s, u"1003:2"_s}));
}

TEST_F(HinRowToolsTest, ACutSetPastedBackKeepsItsRowsAlsoOntoItsOwnCode) {
    MessageScript script;
    addClass(1);
    addClass(2);
    addItem(1001, u"1"_s);
    addItem(1002, u"2"_s);
    addItem(1003, u"2"_s);
    addSet(1001, {1002, 1003});
    const QStringList setsBefore = setDump();
    HinMaster& m = master();
    HinRowTools tools(m);
    tools.Cut({1001});
    EXPECT_TRUE(setRows().empty());
    // The cut has already taken the rows out of the set table, so the paste can only rebuild them
    // from what the cut kept. The children get back the flag they lost.
    ASSERT_TRUE(tools.Paste(1001, allFields(), false));
    EXPECT_EQ(setDump(), setsBefore);
    EXPECT_EQ(items(), (QStringList{u"1001:1"_s, u"1002:2"_s, u"1003:2"_s}));
    // A copy pasted onto its own code.
    tools.Copy({1001});
    // Pasting over a set removes the rows it had. Here the target is also the source, so the rows
    // have to be kept before they are removed, or the set would end up empty.
    ASSERT_TRUE(tools.Paste(1001, allFields(), false));
    EXPECT_EQ(setRows(), (std::vector<SetRow>{{1001, 1, 1002}, {1001, 2, 1003}}));
    EXPECT_EQ(items(), (QStringList{u"1001:1"_s, u"1002:2"_s, u"1003:2"_s}));
}

TEST_F(HinRowToolsTest, UndoOfASetOverwriteBringsBackItsRowsAndItsChildrensFlags) {
    MessageScript script;
    addClass(1);
    addClass(2);
    addItem(1001);
    addItem(2001, u"1"_s);
    addItem(2002, u"2"_s);
    addItem(2003, u"2"_s);
    addSet(2001, {2002, 2003});
    HinMaster& m = master();
    HinRowTools tools(m);
    const QStringList before = itemDump();
    const QStringList setsBefore = setDump();
    tools.Copy({1001});
    // A plain item overwrites a set. The flag of 2001 goes, its two rows go, and 2002 and 2003
    // stop being children, although the paste itself named only 2001.
    ASSERT_TRUE(tools.Paste(2001, allFields(), false));
    EXPECT_EQ(items(), (QStringList{u"1001:"_s, u"2001:"_s, u"2002:"_s, u"2003:"_s}));
    EXPECT_TRUE(setRows().empty());
    tools.Undo();
    EXPECT_EQ(itemDump(), before);
    EXPECT_EQ(setDump(), setsBefore);
    // Repeats the overwrite, so the flags of the children must be in the undo file for this
    // direction too.
    tools.Undo();
    EXPECT_EQ(items(), (QStringList{u"1001:"_s, u"2001:"_s, u"2002:"_s, u"2003:"_s}));
}

// ---- the screen's commands ----

TEST_F(HinRowToolsTest, ABulkPriceFromCellModeAsksForTheRangeFirstAndClearsTheSelection) {
    MessageScript script;
    addClass(1);
    for (int c : {1001, 1002, 1003}) addItem(c);
    TFrmHin w(nullptr, dbm());
    auto* commands = w.findChild<HinRowCommands*>();
    ChoosersScope scope;
    QString caption;
    std::vector<int> selected;
    // One click brings up two dialogs, first the range and then the price, so a single handler
    // tells them apart by type. A dialog of another kind gets 0, which is Rejected.
    choosers().runModal = [&](QDialog& dialog) {
        if (auto* range = dynamic_cast<TFrmHani2*>(&dialog)) {
            range->eStrHin->setText(u"1002"_s);
            range->eEndHin->setText(u"1003"_s);
            range->Button1Click();
            return range->result();
        }
        auto* price = dynamic_cast<TFrmTan5*>(&dialog);
        if (!price) return 0;
        caption = price->windowTitle() + price->Label2->text();
        // Read while the price dialog is still open, since the selection is cleared once the
        // change is done.
        selected = commands->SelectedCodes();
        price->Edit1->setText(u"50"_s);
        price->cKeta->setCurrentIndex(1);
        price->Button1Click();
        return price->result();
    };
    ASSERT_FALSE(w.RowSelect());
    w.BtnGenka->click();
    EXPECT_TRUE(w.RowSelect());
    EXPECT_EQ(caption, u"原価一括変更原価＝"_s);
    EXPECT_EQ(selected, (std::vector<int>{1002, 1003}));
    // Outside the chosen range, so the value stays null.
    EXPECT_EQ(field(1001, u"fGenka"_s), u"<null>"_s);
    // Half of the item's price: 1002 * 50 / 100 = 501.
    EXPECT_EQ(field(1002, u"fGenka"_s), u"501"_s);
    EXPECT_EQ(field(1003, u"fGenka"_s), u"502"_s);  // 501.5 rounded half up
    EXPECT_TRUE(commands->SelectedCodes().empty());
    // The bulk change can be undone like the other row tools, until the post below.
    EXPECT_EQ(w.UndoSw, 1);
    // The user's own post makes the tools' undo unavailable: it would overwrite the post.
    ASSERT_TRUE(w.TblHin.FindKey({1001}));
    w.TblHin.Edit();
    w.TblHin.FieldByName(u"fMei"_s).SetAsString(u"手"_s);
    w.TblHin.Post();
    EXPECT_EQ(w.UndoSw, 0);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'\n').toStdString();
}

TEST_F(HinRowToolsTest, PasteStartsAfterTheCurrentRowAndShowsAllClassesWhenItLandsElsewhere) {
    MessageScript script;
    addClass(1);
    addClass(2);
    for (int c : {1001, 1002}) addItem(c);
    addItem(2001);
    TFrmHin w(nullptr, dbm());
    auto* commands = w.findChild<HinRowCommands*>();
    // Shows class 1 only, so that a paste into class 2 lands on rows the screen does not have in
    // view.
    for (int i = 0; i < w.Combo1->count(); ++i)
        if (w.Combo1->itemText(i).left(2).trimmed() == u"1"_s) w.Combo1->setCurrentIndex(i);
    w.Combo1Change();
    w.SetRowSelect(true);
    ChoosersScope scope;
    choosers().runModal = AnswerDialogs<TFrmHani2>([](TFrmHani2& d) {
        d.eStrHin->setText(u"1001"_s);
        d.eEndHin->setText(u"1002"_s);
        d.Button1Click();
        return d.result();
    });
    commands->Run(HinRowTool::Range);
    commands->Run(HinRowTool::Copy);
    // The dialog proposes the code after the current row, so the row is placed on 1002 explicitly.
    // The handler is changed only now, since Range needed the other dialog.
    ASSERT_TRUE(w.TblHin.FindKey({1002}));
    QString proposed;
    choosers().runModal = AnswerDialogs<TFrmHpt>([&](TFrmHpt& d) {
        proposed = d.eStrHin->text();
        d.eStrHin->setText(u"2005"_s);
        d.Button1Click();
        return d.result();
    });
    commands->Run(HinRowTool::Paste);
    EXPECT_EQ(proposed, u"1003"_s);
    // Typing 2005 over the proposal sends 1001 to 2005 and 1002 to 2006.
    EXPECT_EQ(items(), (QStringList{u"1001:"_s, u"1002:"_s, u"2001:"_s, u"2005:"_s, u"2006:"_s}));
    // Class 0 stands for all classes. Staying on class 1 would hide the rows just pasted.
    EXPECT_EQ(w.ChosenClass(), 0);
    EXPECT_EQ(w.UndoSw, 1);
    // The last pasted row becomes the current one, so a further paste would be proposed after it.
    EXPECT_EQ(w.TblHin.FieldByName(u"fCD"_s).AsInteger(), 2006);
    commands->Run(HinRowTool::Undo);
    EXPECT_EQ(items(), (QStringList{u"1001:"_s, u"1002:"_s, u"2001:"_s}));
}

TEST_F(HinRowToolsTest, TheMoveAndClearDialogsTakeTheSelectionsRangeAndStayOpenOnARefusal) {
    MessageScript script;
    addClass(5);
    addClass(6);
    addClass(7);
    for (int c : {5001, 5002, 6001}) addItem(c);
    setDate(5001, QDate(2020, 1, 1));
    TFrmHin w(nullptr, dbm());
    auto* commands = w.findChild<HinRowCommands*>();
    w.SetRowSelect(true);
    ChoosersScope scope;
    // The selection runs over two classes on purpose: a move has to stay within one, so the move
    // dialog cannot simply take both ends of it.
    choosers().runModal = AnswerDialogs<TFrmHani2>([](TFrmHani2& d) {
        d.eStrHin->setText(u"5001"_s);
        d.eEndHin->setText(u"6001"_s);
        d.Button1Click();
        return d.result();
    });
    commands->Run(HinRowTool::Range);
    ASSERT_EQ(commands->SelectedCodes(), (std::vector<int>{5001, 5002, 6001}));
    QStringList range;
    QStringList refusals;
    choosers().runModal = AnswerDialogs<TFrmHani3>([&](TFrmHani3& d) {
        range << d.eStrHin->text() << d.eEndHin->text();
        // The press is refused, yet the same dialog can be filled in and pressed again, so the
        // handler carries on without a second Run.
        d.Button1Click();  // no new code
        refusals = script.texts();
        d.eNewHin->setText(u"7001"_s);
        d.cReNum->setChecked(true);
        d.Button1Click();
        return d.result();
    });
    commands->Run(HinRowTool::CodeMove);
    EXPECT_EQ(range, (QStringList{u"5001"_s, u"5999"_s}));  // the end kept in the first class
    EXPECT_EQ(refusals, QStringList{u"\r\n'' は整数ではありません"_s});
    // Only 5001 and 5002 lie within 5001 to 5999. The selected 6001 is left where it is.
    EXPECT_EQ(items(), (QStringList{u"6001:"_s, u"7001:"_s, u"7002:"_s}));
    choosers().runModal = AnswerDialogs<TFrmHani4>([&](TFrmHani4& d) {
        // Replaces the proposed range, so that the clear reaches only the first of the moved
        // items.
        d.eStrHin->setText(u"7001"_s);
        d.eEndHin->setText(u"7001"_s);
        d.Boxes.back()->setChecked(true);  // "修正日"
        d.Button1Click();
        return d.result();
    });
    commands->Run(HinRowTool::Clear);
    EXPECT_EQ(field(7001, u"fDate1"_s), u"<null>"_s);
}

}  // namespace
}  // namespace qe::test
