// The item-master engine on its own: what its rules do to a row posted by hand, what it tells
// the screen, and the class renumbering, all without the item screen.
#include <gtest/gtest.h>

#include <QDate>

#include "db/Database.h"
#include "hin/HinMaster.h"
#include "hin/HinRowTools.h"
#include "hin/HinSetRules.h"
#include "platform/DateTime.h"
#include "platform/Msg.h"
#include "support/HinMasterFixture.h"
#include "support/MessageScript.h"

using namespace qe::masters;

namespace qe::test {

namespace {

// Classes 1 and 3 exist and class 2 does not, which the code check relies on. Items have no price
// here unless a test sets pricedItems.
class HinEngine : public HinMasterTest {
  protected:
    void SetUp() override {
        HinMasterTest::SetUp();
        emptyHinMaster();
        addClass(1);
        addClass(3);
    }
    // Sets the flag of an item through the rule cursor, as the grid does.
    void postFlag(int code, const QString& flag) {
        HinMaster& m = master();
        // A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(m.TblHin.FindKey({code}));
        m.TblHin.Edit();
        m.TblHin.FieldByName(u"fSetFlg"_s).SetAsString(flag);
        m.TblHin.Post();
    }
};

TEST_F(HinEngine, AHandPostStampsTodayEndsUndoAndTellsTheScreen) {
    MessageScript script;
    addItem(1001);
    HinMaster& m = master();
    struct Case {
        const char* what;
        QString flag;
        QStringList heard;
    };
    // The cases build on each other: the same row goes from plain to set and back. The screen
    // hears "newset" only when the flag is gained, and "items" only when it is lost.
    const Case cases[] = {
        {"plain", {}, {u"count"_s}},
        {"made a set", u"1"_s, {u"sets"_s, u"newset"_s, u"count"_s}},
        {"set no more", {}, {u"items"_s, u"sets"_s, u"count"_s}},
    };
    for (const Case& c : cases) {
        // Raised before each post to show that a change by hand ends the undo of an earlier tool.
        m.UndoSw = 1;
        notes.heard.clear();
        postFlag(1001, c.flag);
        EXPECT_EQ(m.UndoSw, 0) << c.what;
        EXPECT_EQ(notes.heard, c.heard) << c.what;
        EXPECT_EQ(field(1001, u"fSetFlg"_s), c.flag) << c.what;
        EXPECT_EQ(m.TblHin.FieldByName(u"fDate1"_s).AsDateTime(), toTDateTime(QDate::currentDate()))
            << c.what;
    }
    EXPECT_EQ(notes.busy, 0);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'\n').toStdString();
}

TEST_F(HinEngine, EachToolTellsTheScreenOnceAtItsEndAndEndsBusy) {
    MessageScript script;
    pricedItems = true;
    for (int c : {1001, 1002, 1003}) addItem(c);
    HinMaster& m = master();
    HinRowTools tools(m);
    PriceChange price;
    price.percent = u"110"_s;
    ReplaceChange replace;
    replace.oldText = u"品"_s;
    replace.newText = u"物"_s;
    ClearFields clear;
    clear.set(size_t(ClearField::Tani));
    struct Case {
        const char* what;
        std::function<void()> run;
        int undo;
    };
    // Run in this order on the same rows, and each works on what the one before it left. Only the
    // copy and the undo end with the switch at 0; every tool that changed rows leaves it at 1.
    const Case cases[] = {
        {"copy", [&] { tools.Copy({1001, 1002}); }, 0},
        {"price", [&] { tools.ChangePrices({1001, 1002}, price); }, 1},
        {"replace", [&] { tools.Replace({1001, 1003}, replace); }, 1},
        {"clear", [&] { tools.Clear(1001, 1003, clear); }, 1},
        {"cut", [&] { tools.Cut({1003}); }, 1},
        {"undo", [&] { tools.Undo(); }, 0},
    };
    for (const Case& c : cases) {
        // Undo still brings the cut row back with the switch at 0, so the call itself does not
        // depend on it.
        m.UndoSw = 0;
        notes.heard.clear();
        c.run();
        // A hand post tells only what changed, but a tool sends these three once, however many
        // rows it went through.
        EXPECT_EQ(notes.heard, (QStringList{u"items"_s, u"count"_s, u"sets"_s})) << c.what;
        EXPECT_EQ(notes.busy, 0) << c.what;
        EXPECT_EQ(m.UndoSw, c.undo) << c.what;
    }
    // The undo took back the cut alone, so the earlier changes remain: 1001 x 110% = 1101.1, the
    // replaced name and the cleared unit.
    EXPECT_EQ(field(1001, u"fTanka"_s), u"1101.1"_s);
    EXPECT_EQ(field(1001, u"fMei"_s), u"物1001"_s);
    EXPECT_EQ(field(1001, u"fTani"_s), u"<null>"_s);
    EXPECT_EQ(field(1003, u"fMei"_s), u"物1003"_s);  // cut and brought back
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'\n').toStdString();
}

TEST_F(HinEngine, AFailingToolPutsBackTheUndoSwitchAndStillTellsTheScreen) {
    MessageScript script;
    for (int c : {1001, 1002}) addItem(c);
    HinMaster& m = master();
    HinRowTools tools(m);
    m.UndoSw = 1;
    notes.heard.clear();
    // Replaces the cursor's own handler and throws at the first post, so not even one row is
    // written.
    m.TblHin.BeforePost = [](db::Table&) { throw AppError(u"disk full"_s); };
    PriceChange price;
    price.percent = u"50"_s;
    // The engine passes the error on to its caller and shows no message itself.
    EXPECT_THROW(tools.ChangePrices({1001, 1002}, price), AppError);
    EXPECT_EQ(m.UndoSw, 1);
    // The notices come on failure as well, since the screen has to read the rows again after the
    // rollback.
    EXPECT_EQ(notes.heard, (QStringList{u"items"_s, u"count"_s, u"sets"_s}));
    EXPECT_EQ(notes.busy, 0);
    // Null is the value from before the call, as these items were added without a price.
    EXPECT_EQ(field(1001, u"fTanka"_s), u"<null>"_s);
}

TEST_F(HinEngine, ARenumberedClassTakesItsItemsAndTheirSetRowsAndDropsTheTargetsFirst) {
    MessageScript script;
    addItem(1001, u"1"_s);
    addItem(1002, u"2"_s);
    addItem(1003, u"2"_s);
    addItem(1004);
    addItem(3002, u"1"_s);  // stands where 1002 goes, with a set of its own
    addItem(3009, u"2"_s);
    addSet(1001, {1002, 1003});
    addSet(3002, {3009});
    HinMaster& m = master();
    {
        // ClassCodeChange runs inside a transaction that the caller opens and commits.
        db::Transaction tx(dbm().DbHin);
        m.ClassCodeChange(1, 3);
        tx.Commit();
    }
    // 3002 is now the former 1002 with flag 2; the old 3002 and its set row are gone. 3009 was a
    // child of that set only, so it stays as an item but loses its flag.
    EXPECT_EQ(items(), (QStringList{u"3001:1"_s, u"3002:2"_s, u"3003:2"_s, u"3004:"_s, u"3009:"_s}));
    // Each row is parent, number and child. Both codes move to class 3, while the numbers 1 and 2
    // are kept.
    EXPECT_EQ(setRows(), (std::vector<SetRow>{{3001, 1, 3002}, {3001, 2, 3003}}));
    EXPECT_EQ(notes.busy, 0);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'\n').toStdString();
}

TEST_F(HinEngine, ACodeOutsideAnyClassIsRefusedOnlyWhenNoClassIsChosen) {
    MessageScript script;
    HinMaster& m = master();
    struct Case {
        int chosen, code;
        bool taken;
        QStringList texts;
    };
    // The class is the code divided by 1000: 2005 belongs to class 2, which is not there, yet it
    // is taken when a class is chosen. 3000 fails although class 3 exists, because its last three
    // digits are 0.
    const Case cases[] = {
        {0, 1005, true, {}},
        {0, 2005, false, {u"このコードが属する分類 '2' がありません。分類 '2' を先に登録してください"_s}},
        {1, 2005, true, {}},
        {0, 3000, false, {u"品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"_s}},
    };
    for (const Case& c : cases) {
        notes.chosenClass = c.chosen;
        script.clear();
        m.TblHin.Append();
        // The check fires when the field is set, not at the post, so the appended row can be
        // cancelled and nothing reaches the table.
        const bool taken = runGuarded([&] { m.TblHin.FieldByName(u"fCD"_s).SetAsInteger(c.code); });
        m.TblHin.Cancel();
        EXPECT_EQ(taken, c.taken) << c.code;
        EXPECT_EQ(script.texts(), c.texts) << c.code;
    }
}

TEST_F(HinEngine, SetRowsShiftWithoutEverSharingANumber) {
    struct Case {
        int from, by;
        std::vector<SetRow> rows;
    };
    // From 2 by +1, rows 2 and 3 become 3 and 4 and leave 2 free for a new row. From 3 by -1
    // closes the gap left by row 2. From 9 there is nothing to move. The set of 3001 must stay as
    // it is each time.
    const Case cases[] = {
        {2, +1, {{1001, 1, 1002}, {1001, 3, 1003}, {1001, 4, 1004}, {3001, 1, 1003}}},
        {3, -1, {{1001, 1, 1002}, {1001, 2, 1004}, {3001, 1, 1003}}},
        {9, +1, {{1001, 1, 1002}, {1001, 2, 1003}, {1001, 3, 1004}, {3001, 1, 1003}}},
    };
    for (const Case& c : cases) {
        db::Table(dbm().DbHin, u"M9HINSET.DB"_s).EmptyTable();
        addSet(1001, {1002, 1003, 1004});
        addSet(3001, {1003});
        if (c.by < 0) {
            // The row at from - 1 has just gone.
            db::Table s(dbm().DbHin, u"M9HINSET.DB"_s);
            s.Open();
            // Parent and number together are the key. This is why the order of a shift matters:
            // moving row 2 up first would collide with row 3.
            ASSERT_TRUE(s.FindKey({1001, c.from - 1}));
            s.Delete();
        }
        ShiftSetRows(dbm(), 1001, c.from, c.by);
        EXPECT_EQ(setRows(), c.rows) << c.from << " by " << c.by;
    }
}

TEST_F(HinEngine, AChildKeepsItsFlagWhileASetStillNamesIt) {
    struct Case {
        const char* what;
        int oldChild, newChild;
        bool changed;
        QStringList items;
    };
    // 1003 is named by 3001 as well; 1004 by no set row.
    const Case cases[] = {
        {"old still named", 1003, 0, false, {u"1001:1"_s, u"1003:2"_s, u"1004:2"_s, u"1005:"_s, u"3001:1"_s}},
        {"old named by none", 1004, 0, true, {u"1001:1"_s, u"1003:2"_s, u"1004:"_s, u"1005:"_s, u"3001:1"_s}},
        {"a new child", 0, 1005, true, {u"1001:1"_s, u"1003:2"_s, u"1004:2"_s, u"1005:2"_s, u"3001:1"_s}},
        {"unchanged child", 1003, 1003, true, {u"1001:1"_s, u"1003:2"_s, u"1004:2"_s, u"1005:"_s, u"3001:1"_s}},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh rows, because the one before may have changed a flag.
        emptyHinMaster();
        addItem(1001, u"1"_s);
        addItem(1003, u"2"_s);
        addItem(1004, u"2"_s);
        addItem(1005);
        addItem(3001, u"1"_s);
        addSet(1001, {1003});
        addSet(3001, {1003});
        db::Table items(dbm().DbHin, u"M10HINMEI.DB"_s);
        EXPECT_EQ(FollowChildFlags(dbm(), items, c.oldChild, c.newChild), c.changed) << c.what;
        // The local table hides the fixture's method of the same name, hence this->.
        EXPECT_EQ(this->items(), c.items) << c.what;
    }
}

}  // namespace

}  // namespace qe::test
