// The bulk changes of prices, labour factors and texts, and what every row tool leaves behind
// when it fails half-way.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include "hin/HinRowTools.h"
#include "masters/TanHen5.h"
#include "platform/DateTime.h"
#include "support/MessageScript.h"
#include "support/HinMasterFixture.h"

using namespace qe::masters;

namespace qe::test {

namespace {

// One worked price: source times percent, then rounded to the unit that digits picks. Index 1
// rounds to 1, index 3 to 100, index 8 to 10,000,000, and index 0 leaves one decimal.
struct PriceCase {
    double source;
    int percent;
    int digits;  // index of "有効桁"
    // Mode 1 rounds half up, 2 cuts off, 3 rounds up.
    int mode;
    double expected;
};
// 12345 x 80% is 9876: with the unit 100 mode 1 gives 9900 and mode 2 gives 9800. 800 x 80% is
// 640, less than the unit 1,000, so it is kept instead of becoming 0 or 1000. Negative results
// miss the unit in the same way, so -1234.5 stands even at digits 3. 12345 x 33% is 4073.85, which
// index 0 turns into 4073.9.
const PriceCase kPrices[] = {
    {12345, 80, 3, 1, 9900},     {12345, 80, 3, 2, 9800},     {12345, 80, 3, 3, 9900},
    {800, 80, 4, 1, 640},        {800, 80, 4, 3, 640},        {12345, -10, 3, 1, -1234.5},
    {12345, -10, 8, 2, -1234.5}, {12345, 33, 0, 1, 4073.9},   {12345, 33, 1, 1, 4074},
    {12345, 33, 1, 2, 4073},     {0, 50, 2, 3, 0},            {123456789, 100, 8, 1, 120000000},
};

TEST(HinBulkValues, PricesRoundToTheChosenDigitAndSmallValuesToOneDecimal) {
    for (const PriceCase& c : kPrices)
        EXPECT_DOUBLE_EQ(PriceValue(c.source, c.percent, c.digits, c.mode), c.expected)
            << c.source << " x " << c.percent << "% digits " << c.digits << " mode " << c.mode;
}

// For factors a higher index means fewer decimals, the reverse of what the number suggests. Index
// 2 keeps two decimals and index 4 none, while index 0 does not round at all.
TEST(HinBulkValues, LabourFactorsRoundToTheChosenDecimals) {
    struct Case {
        double source;
        int percent, digits, mode;
        double expected;
    };
    // 0.25 x 50% is 0.125: index 2 gives 0.13 in mode 1 and 0.12 in mode 2. Index 1 leaves 0.125
    // whole even when rounding up, so it cannot mean one decimal, which would give 0.2. 1.5 x 33%
    // is 0.495, and rounding up to a whole number gives 1.
    const Case cases[] = {
        {0.25, 50, 0, 1, 0.125}, {0.25, 50, 2, 1, 0.13}, {0.25, 50, 2, 2, 0.12},
        {0.25, 50, 1, 3, 0.125}, {1.5, 33, 4, 3, 1},     {0.3333, 100, 0, 1, 0.3333},
        {2, -50, 3, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FactorValue(c.source, c.percent, c.digits, c.mode), c.expected)
            << c.source << " x " << c.percent << "% digits " << c.digits << " mode " << c.mode;
}

class HinBulk : public HinMasterTest {
  protected:
    // pricedItems has to be set before the first addItem: with it an item gets its own code as
    // fTanka, so 5001 costs 5001. Tests below count on that price.
    void SetUp() override {
        HinMasterTest::SetUp();
        emptyHinMaster();
        pricedItems = true;
    }
};

TEST_F(HinBulk, APriceChangeWritesTheTargetOfEverySelectedRowAndUndoRestoresThem) {
    MessageScript script;
    addClass(1);
    for (int c : {1001, 1002, 1003}) addItem(c);
    // Only the two selected rows get a fTeika; 1003 stays out of the selection to show that
    // nothing spills over.
    setField(1001, u"fTeika"_s, u"12345"_s);
    setField(1002, u"fTeika"_s, u"800"_s);
    HinMaster& m = master();
    HinRowTools tools(m);
    const QStringList before = itemDump();
    PriceChange change;
    // Source 2 is fTeika. 12345 x 80% = 9876 goes to 10000 at the unit 1,000, and 800 x 80% = 640
    // stays 640 because it is below the unit.
    change.source = 2;
    change.target = PriceTarget::Genka;
    change.percent = u"80"_s;
    change.digits = 4;  // "1,000"
    tools.ChangePrices({1001, 1002}, change);
    EXPECT_EQ(field(1001, u"fGenka"_s), u"10000"_s);
    EXPECT_EQ(field(1002, u"fGenka"_s), u"640"_s);
    EXPECT_EQ(field(1003, u"fGenka"_s), u"<null>"_s);
    {
        // The screen's rule stamps the changed rows with today's date, read once for the run.
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        for (int c : {1001, 1002}) {
            ASSERT_TRUE(t.FindKey({c}));
            EXPECT_EQ(t.FieldByName(u"fDate1"_s).AsDateTime(), toTDateTime(QDate::currentDate())) << c;
        }
        EXPECT_EQ(field(1003, u"fDate1"_s), u"<null>"_s);
        // The run's date must be dropped at the end, or a later post by hand would be stamped with
        // a stale day.
        EXPECT_EQ(m.ToolDate, 0);
    }
    // Each entry is the record's kind and its item code. One record per selected row, in the order
    // of the selection, and none for 1003.
    EXPECT_EQ(records(u"temp001.dat"_s), (QStringList{u"2:1001"_s, u"2:1002"_s}));
    EXPECT_EQ(m.UndoSw, 1);
    // An empty percentage counts as 0 and is not refused, so the target becomes 0 and not null.
    change.percent.clear();
    tools.ChangePrices({1001}, change);
    EXPECT_EQ(field(1001, u"fGenka"_s), u"0"_s);
    // Undo goes back one run only: fGenka returns to the 10000 of the first change, not to the
    // null before it.
    tools.Undo();
    EXPECT_EQ(field(1001, u"fGenka"_s), u"10000"_s);
}

TEST_F(HinBulk, APercentageThatIsNoWholeNumberStopsBeforeAnyRowChanges) {
    MessageScript script;
    addClass(1);
    addItem(1001);
    HinMaster& m = master();
    HinRowTools tools(m);
    // The copy leaves the undo switch at 0 and writes no temp001.dat, so the last two checks speak
    // for the refused price change alone.
    tools.Copy({1001});
    const QStringList before = itemDump();
    // The target passed here decides both the window title and the label in front of the
    // percentage.
    TFrmTan5 dialog(nullptr, tools, {1001}, PriceTarget::Teika);
    EXPECT_EQ(dialog.windowTitle(), u"定価一括変更"_s);
    EXPECT_EQ(dialog.Label2->text(), u"定価＝"_s);
    // A lone minus sign is no number, unlike an empty box, which a price change takes as 0.
    dialog.Edit1->setText(u"-"_s);
    // runGuarded turns the exception into a message, which the script records, and returns false.
    EXPECT_FALSE(runGuarded([&] { dialog.Button1Click(); }));
    EXPECT_EQ(script.texts(), QStringList{u"\r\n'-' は整数ではありません"_s});
    EXPECT_EQ(itemDump(), before);
    EXPECT_EQ(m.UndoSw, 0);
    EXPECT_EQ(fileBytes(u"temp001.dat"_s), QByteArray("<missing>"));
}

TEST_F(HinBulk, ALabourFactorGoesFromOneFactorToAnother) {
    MessageScript script;
    addClass(1);
    addItem(1001);
    setField(1001, u"fKake2"_s, u"0.25"_s);
    HinMaster& m = master();
    HinRowTools tools(m);
    FactorChange change;
    // The indexes start at 0: source 1 is fKake2 and target 4 is fKake5. 0.25 x 50% = 0.125 is cut
    // to 0.12 by mode 2, and the source field keeps its value.
    change.source = 1;
    change.target = 4;
    change.percent = u"50"_s;
    change.digits = 2;
    change.mode = 2;
    tools.ChangeFactors({1001}, change);
    EXPECT_EQ(field(1001, u"fKake5"_s), u"0.12"_s);
    EXPECT_EQ(field(1001, u"fKake2"_s), u"0.25"_s);
}

TEST_F(HinBulk, ReplaceFoldsAsciiCaseUnlessAskedAndSkipsRowsWithoutTheText) {
    MessageScript script;
    addClass(1);
    for (int c : {1001, 1002, 1003}) addItem(c);
    setField(1001, u"fMei"_s, u"ABCabc"_s);
    setField(1002, u"fHinban"_s, u"aaa"_s);
    HinMaster& m = master();
    HinRowTools tools(m);
    struct Case {
        const char16_t *oldText, *newText;
        bool matchCase;
        int code;
        const char16_t *fieldName, *expected;
    };
    // "ABCabc" gives "ABCX" when case counts and "XX" when it does not. "aaa" with "aa" to "b"
    // gives "ba": the search runs from the left, goes on behind each hit and does not overlap.
    const Case cases[] = {
        {u"abc", u"X", true, 1001, u"fMei", u"ABCX"},
        {u"abc", u"X", false, 1001, u"fMei", u"XX"},
        {u"aa", u"b", true, 1002, u"fHinban", u"ba"},
    };
    for (const Case& c : cases) {
        // Both texts are put back on every pass, since the pass before has replaced one of them.
        setField(1001, u"fMei"_s, u"ABCabc"_s);
        setField(1002, u"fHinban"_s, u"aaa"_s);
        ReplaceChange r;
        r.oldText = QString::fromUtf16(c.oldText);
        r.newText = QString::fromUtf16(c.newText);
        r.matchCase = c.matchCase;
        ASSERT_TRUE(tools.Replace({1001, 1002, 1003}, r));
        EXPECT_EQ(field(c.code, QString::fromUtf16(c.fieldName)), QString::fromUtf16(c.expected));
        // Rows without the text are not written to the undo file either, so it holds a single
        // record although three rows were selected.
        EXPECT_EQ(records(u"temp001.dat"_s), QStringList{u"2:"_s + QString::number(c.code)});
    }
    // A text the field cannot hold whole is left as it was, and how many were is said.
    const QString full = u"品"_s + QString(39, QChar(u'長'));
    // 40 double-byte characters fill the 80 bytes of fMei exactly. Turning one character into two
    // would need 82 bytes, so this row must stay whole and not be cut, while 1002 has room.
    setField(1003, u"fMei"_s, full);
    ReplaceChange grow;
    grow.oldText = u"品"_s;
    grow.newText = u"ＡＢ"_s;
    ASSERT_TRUE(tools.Replace({1002, 1003}, grow));
    EXPECT_EQ(field(1002, u"fMei"_s), u"ＡＢ1002"_s);
    EXPECT_EQ(field(1003, u"fMei"_s), full);
    // This is the only message so far: the three replacements before it fitted and said nothing. A
    // row left alone for its length does not make Replace return false.
    EXPECT_EQ(script.texts(),
              QStringList{u"\r\n1 件の品名を置換しました\r\n1 件の品名は置換後の文字列が項目の"
                          u"長さを超えるため、その項目を変更していません"_s});
    script.clear();
    // Refusals change nothing.
    ReplaceChange none;
    // With no field chosen there is nothing to search, and the call is refused with its own
    // message.
    none.name = none.hinban = none.unit = false;
    EXPECT_FALSE(tools.Replace({1001}, none));
    ReplaceChange noNew;
    noNew.oldText = u"A"_s;
    // The optional third argument receives the number of the input that needs attention, here 2
    // for the missing new text.
    int focus = 0;
    EXPECT_FALSE(tools.Replace({1001}, noNew, &focus));
    EXPECT_EQ(focus, 2);
    EXPECT_EQ(script.texts(), (QStringList{u"\r\n置換する項目を選択してください"_s, u"\r\n置換後の文字を入力してください"_s}));
}

TEST_F(HinBulk, UndoOfAPriceChangeAfterAMoveLeavesTheSetRowsAlone) {
    MessageScript script;
    addClass(5);
    addClass(7);
    addItem(5001, u"1"_s);
    addItem(5002, u"2"_s);
    addSet(5001, {5002});
    HinMaster& m = master();
    HinRowTools tools(m);
    // The move renumbers the item from 5001 to 7001 and carries its set rows along, but the price
    // stays 5001.
    ASSERT_TRUE(tools.Move(5001, 5001, 7001, false));
    // Taken after the move, because the later undo must bring back the price only and leave the
    // set rows in their moved state.
    const QStringList sets = setDump();
    PriceChange change;
    change.percent = u"50"_s;
    // 5001 x 50% overwrites fTanka, so the 5001 found after the undo can only come from the undo
    // file.
    tools.ChangePrices({7001}, change);
    tools.Undo();
    EXPECT_EQ(field(7001, u"fTanka"_s), u"5001"_s);
    EXPECT_EQ(setDump(), sets);
}

// ---- a failure half-way ----

class HalfWay : public HinBulk {
  protected:
    void SetUp() override {
        HinBulk::SetUp();
        addClass(1);
        addClass(2);
        addClass(5);
        {
            db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
            t.Open();
            db::Transaction tx(dbm().DbHin);
            for (int i = 0; i < 1000; ++i) {
                t.Append();
                // Codes 1001 to 1600 lie in class 1 and 2001 to 2400 in class 2: i = 599 gives
                // 1600 and i = 600 gives 2001. Each tool thus has at least 500 rows to get through
                // before the injected failure.
                t.FieldByName(u"fCD"_s).SetAsInteger(i < 600 ? 1001 + i : 2001 + i - 600);
                t.FieldByName(u"fMei"_s).SetAsString(u"品"_s + QString::number(i));
                t.FieldByName(u"fTanka"_s).SetAsFloat(i);
                t.FieldByName(u"fKake1"_s).SetAsFloat(0.5);
                t.Post();
            }
            tx.Commit();
        }
        // A set with two children, so that the tools also have set rows to put back. It makes the
        // range 1001 to 1999 of the move 601 items long.
        addItem(1999, u"1"_s);
        addSet(1999, {1001, 1002});
        for (int i = 0; i < 1000; ++i) codes.push_back(i < 600 ? 1001 + i : 2001 + i - 600);
    }
    // Every post or delete of the cursor counts; the 500th fails.
    static void failAt500(db::Table::Event& slot) {
        // The counter is shared because copying the handler copies what it captured; all copies
        // must count the same posts.
        auto count = std::make_shared<int>(0);
        // The capture takes the old handler before the slot is overwritten, so the rules already
        // on the cursor still run ahead of the count.
        slot = [count, previous = slot](db::Table& t) {
            if (previous) previous(t);
            // Equality, not "at least": posts after the 500th go through, so the clean-up is not
            // hit by the injected error.
            if (++*count == 500) throw AppError(u"injected"_s);
        };
    }
    std::vector<int> codes;
};

TEST_F(HalfWay, EachToolFailingAtRow500LeavesMasterUndoFilesAndSwitchAsTheyWere) {
    MessageScript script;
    HinMaster& m = master();
    HinRowTools tools(m);
    std::vector<int> class1(codes.begin(), codes.begin() + 600);
    struct Case {
        const char* what;
        // The event of the cursor that the tool works with. Cut, paste, move and undo go through
        // TblHin2, the others through TblHin; a handler on the wrong cursor would never fire.
        db::Table::Event* slot;
        std::function<void()> run;
    };
    PriceChange price;
    price.percent = u"5"_s;
    FactorChange factor;
    factor.percent = u"5"_s;
    ReplaceChange replace;
    replace.oldText = u"品"_s;
    replace.newText = u"物"_s;
    ClearFields clear;
    clear[size_t(ClearField::Tan)] = true;
    const Case cases[] = {
        {"cut", &m.TblHin2.BeforeDelete, [&] { tools.Cut(codes); }},
        {"paste", &m.TblHin2.BeforePost, [&] { tools.Paste(5001, PasteFields().set(), false); }},
        {"move", &m.TblHin2.BeforePost, [&] { tools.Move(1001, 1999, 5001, false); }},
        {"clear", &m.TblHin.BeforePost, [&] { tools.Clear(1001, 2999, clear); }},
        {"price", &m.TblHin.BeforePost, [&] { tools.ChangePrices(codes, price); }},
        {"factor", &m.TblHin.BeforePost, [&] { tools.ChangeFactors(codes, factor); }},
        {"replace", &m.TblHin.BeforePost, [&] { tools.Replace(codes, replace); }},
        {"undo", &m.TblHin2.BeforePost, [&] { tools.Undo(); }},
    };
    // The clipboard for the paste, and an undo of 1,000 rows for the undo.
    tools.Copy(class1);
    // Runs after the copy and before the snapshots, so the state to keep is the one with changed
    // prices and an undo file of 1,000 records.
    tools.ChangePrices(codes, price);
    const QStringList before = itemDump();
    const QStringList setsBefore = setDump();
    const QByteArray undo = fileBytes(u"temp001.dat"_s);
    const QByteArray setUndo = fileBytes(u"setundo1.dat"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler is put back before the checks. Otherwise the next case on the same cursor
        // would stack a second counter on the first.
        const db::Table::Event saved = *c.slot;
        failAt500(*c.slot);
        // Set to 1 so that a tool which clears the switch at its start has to restore it when it
        // fails.
        m.UndoSw = 1;
        script.clear();
        EXPECT_FALSE(runGuarded(c.run));
        *c.slot = saved;
        EXPECT_EQ(script.texts(), QStringList{u"\r\ninjected"_s});
        EXPECT_TRUE(sameLines(itemDump(), before));
        EXPECT_EQ(setDump(), setsBefore);
        // Compared inside EXPECT_TRUE so that a mismatch does not print a file of at least 480,000
        // bytes.
        EXPECT_TRUE(fileBytes(u"temp001.dat"_s) == undo);
        EXPECT_EQ(fileBytes(u"setundo1.dat"_s), setUndo);
        EXPECT_EQ(m.UndoSw, 1);
        EXPECT_FALSE(m.FClearDate);
        EXPECT_EQ(m.ToolDate, 0);  // the user's next post reads today's date again
        // Files are written under a .tmp name first; a failed run must not leave one behind.
        EXPECT_TRUE(QDir(HinClipFolder()).entryList({u"*.tmp"_s}).isEmpty());
    }
}

TEST_F(HinBulk, ADamagedUndoFileChangesNothing) {
    MessageScript script;
    addClass(1);
    addItem(1001);
    HinMaster& m = master();
    HinRowTools tools(m);
    PriceChange change;
    change.percent = u"200"_s;
    tools.ChangePrices({1001}, change);
    QFile f(HinWorkFile(u"temp001.dat"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The file holds one record of 480 bytes without a picture, so 479 leaves it a single byte
    // short.
    f.resize(479);
    f.close();
    // Taken after the price change: the refused undo must leave the doubled price, 2002, in place.
    const QStringList before = itemDump();
    EXPECT_FALSE(runGuarded([&] { tools.Undo(); }));
    EXPECT_EQ(itemDump(), before);
    // ASSERT, because the next line reads the first message and must not run on an empty list.
    ASSERT_EQ(script.texts().size(), 1);
    EXPECT_TRUE(script.texts()[0].contains(u"壊れています"_s));
}

}  // namespace
}  // namespace qe::test
