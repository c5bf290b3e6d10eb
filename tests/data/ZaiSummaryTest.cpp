// The material summary: link quantities, merging, groups and totals, the print copy.
#include <gtest/gtest.h>

#include "data/CalcFields.h"
#include "data/ZaiSummary.h"
#include "data/myLib50.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

// Gives each test an estimate with a header and a small kind table. Codes 100, 200 and 9900 serve
// as group headings, and 101, 201 and 9901 as the kinds below them; the expected layouts rely on
// these names and on this order.
class ZaiSummaryTest : public DataModuleTest {
  protected:
    void SetUp() override {
        // The base class comes first because the estimate and the kind rows are both made through
        // dbm().
        DataModuleTest::SetUp();
        est = std::make_unique<EstimateFixture>(dbm());
        est->header({{u"fKMei"_s, u"事務所改修"_s}});
        for (auto [cd, mei] : {std::pair{100, u"電気材料"},
                               {101, u"電線"},
                               {200, u"配管材料"},
                               {201, u"鋼管"},
                               {9900, u"経費"},
                               {9901, u"労務"}})
            AppendRow(dbm().TblHsy, {{u"fCD"_s, cd}, {u"fMei"_s, QString::fromUtf16(mei)}});
    }
    void TearDown() override {
        // The estimate was built on dbm(), so it is released before the base class takes its own
        // set-up down.
        est.reset();
        DataModuleTest::TearDown();
    }

    // A material line: code, kind, quantity, unit price (amount = the rounded product).
    int material(int kouNo, const QString& code, int kind, const QString& qty, const QString& price,
                 const FieldValues& extra = {}) {
        // The stored amount is rounded to whole units, as 2 x 10.3 = 20.6 becomes 21. A summary
        // that added stored amounts would therefore differ from one that prices the total
        // quantity.
        const Currency q = Currency::parse(qty), p = Currency::parse(price);
        const Currency kin = Currency::fromDouble(RoundAmount(1, 0, MulCurrency(q, p)));
        // Price and cost get the same unit value and the same amount, so a test that needs them to
        // differ has to pass its own values in extra.
        FieldValues v{
            {u"fHinCD"_s, code},         {u"fGyoKu"_s, kGyoNormal},  {u"fHinsyu"_s, kind},
            {u"fMei"_s, u"品"_s + code}, {u"fMSu"_s, qty},           {u"fGSu"_s, qty},
            {u"fTani"_s, u"m"_s},        {u"fMTan"_s, price},        {u"fKin"_s, kin.toString()},
            {u"fMGen"_s, price},         {u"fGen"_s, kin.toDouble()}};
        // The extra values go behind the defaults, so a field given in both stands twice in the
        // list. The tests count on the later one, for instance to replace the unit m by 式.
        v.insert(v.end(), extra.begin(), extra.end());
        return est->line(kouNo, v);
    }
    ZaiSummaryResult run(ZaiMode mode = ZaiMode::Meisai, const ZaiConditions& cond = {},
                         int hatCD = 0, int taniPer = 0) {
        // Builds a request for the whole estimate unless told otherwise: no chosen items, no
        // supplier (0), and the percent rule switched off (taniPer 0).
        ZaiRequest r;
        r.misNo = est->misNo();
        r.cond = cond;
        r.mode = mode;
        r.hatCD = hatCD;
        r.kinHa = 1;
        r.taniPer = taniPer;
        r.gSyori = 1;
        // The print copy is stored under the estimate number with a z behind it. The print copy
        // tests below build the same key to find its rows, so both must change together.
        r.printKey = est->misNo() + u'z';
        return BuildZaiSummary(dbm(), r);
    }
    // The pointers lead into s.rows, so the result must outlive them. Tests that read the rows
    // keep the result in a variable; a temporary will do only where nothing but the count is taken
    // within the same expression.
    static std::vector<const ZaiRow*> items(const ZaiSummaryResult& s) {
        std::vector<const ZaiRow*> out;
        for (const ZaiRow& r : s.rows)
            if (r.kind == ZaiRowKind::Item) out.push_back(&r);
        return out;
    }
    // "code|name|amount" of every row, for the layout tests.
    static QStringList layout(const ZaiSummaryResult& s) {
        QStringList out;
        for (const ZaiRow& r : s.rows) {
            // Cells 0, 1 and 6 are the code, the name and the amount. Elsewhere the tests read the
            // quantity from cell 2, the unit price from 5, and the supplier's code and name from
            // 19 and 20.
            const QStringList c = ZaiRowCells(r);
            out << c[0] + u'|' + c[1] + u'|' + c[6];
        }
        return out;
    }

    std::unique_ptr<EstimateFixture> est;
};

TEST_F(ZaiSummaryTest, MultipliesByTheLinkQuantityAndPricesTheTotalQuantity) {
    est->item(1, 0);
    material(0, u"1001"_s, 101, u"2"_s, u"10.3"_s);
    // Item 0 uses item 1 three times, so the 5 in item 1 counts as 15 and joins the 2 of item 0:
    // 17 in one row made of two lines.
    est->linkLine(0, 1, u"3"_s);
    material(1, u"1001"_s, 101, u"5"_s, u"10.3"_s);
    const ZaiSummaryResult s = run();
    const auto rows = items(s);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->msu, 17);
    EXPECT_EQ(rows[0]->lineCount, 2);
    // 17 x 10.3 = 175.1, where the line amounts would give 21 + 155
    EXPECT_EQ(rows[0]->sums.kin.toString(), u"175"_s);
    EXPECT_EQ(ZaiRowCells(*rows[0])[2], u"17"_s);
    EXPECT_EQ(s.totalKin.toString(), u"175"_s);
    EXPECT_EQ(s.lines, 2);
}

struct MergeCase {
    const char* what;
    std::vector<std::tuple<const char*, const char*, const char*, const char*>>
        lines;                       // code,
                                     // qty, price, unit
    std::vector<const char*> names;  // per line, empty: the same name
    // The third value of the conditions keeps lines with different names apart, and the fourth is
    // the one code whose lines are never merged. The last two cases differ only in that code: 1001
    // stays in two rows, while naming 1002 leaves 1001 merged.
    ZaiConditions cond;
    int rows;
};

TEST_F(ZaiSummaryTest, MergesLinesOfOneCodeAndPriceAsTheConditionsSay) {
    const std::vector<MergeCase> cases = {
        {"two prices", {{"1001", "2", "100", "m"}, {"1001", "3", "120", "m"}}, {}, {}, 2},
        {"one price", {{"1001", "2", "100", "m"}, {"1001", "3", "100", "m"}}, {}, {}, 1},
        {"two names merged",
         {{"1001", "2", "100", "m"}, {"1001", "3", "100", "m"}},
         {"甲", "乙"},
         {},
         1},
        {"two names kept apart",
         {{"1001", "2", "100", "m"}, {"1001", "3", "100", "m"}},
         {"甲", "乙"},
         {0, 0, 1, 0, {}},
         2},
        {"lump sums of other prices",
         {{"1001", "1", "5000", "式"}, {"1001", "1", "7000", "式"}},
         {},
         {},
         1},
        {"a code never merged",
         {{"1001", "2", "100", "m"}, {"1001", "3", "100", "m"}},
         {},
         {0, 0, 0, 1001, {}},
         2},
        {"another code never merged",
         {{"1001", "2", "100", "m"}, {"1001", "3", "100", "m"}},
         {},
         {0, 0, 0, 1002, {}},
         1},
    };
    for (const MergeCase& c : cases) {
        // Each case starts from an emptied estimate, or the lines of the case before would be
        // merged into its rows. The header was deleted with the lines and has to be written again
        // before new ones are added.
        dbm().DeleteMitsumoriFile(est->misNo());
        est->header();
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const auto& [code, qty, price, unit] = c.lines[i];
            FieldValues extra{{u"fTani"_s, QString::fromUtf8(unit)}};
            // Without names both lines keep the default name, which material() derives from the
            // code, so they cannot differ by name.
            if (!c.names.empty()) extra.emplace_back(u"fMei"_s, QString::fromUtf8(c.names[i]));
            material(0, QString::fromUtf8(code), 101, QString::fromUtf8(qty),
                     QString::fromUtf8(price), extra);
        }
        // The result is a temporary, which is enough here because only the number of rows is taken
        // before it goes.
        EXPECT_EQ(int(items(run(ZaiMode::Meisai, c.cond)).size()), c.rows) << c.what;
    }
}

// Lines with the unit 式 are merged in spite of different prices, so no single unit price fits the
// row. The quantity stays 1 and not 2, and 5000 + 7000 = 12,000 stands as both unit price and
// amount, so quantity times price still gives the amount.
TEST_F(ZaiSummaryTest, ALumpSumRowShowsItsAmountAsItsUnitPrice) {
    material(0, u"1001"_s, 101, u"1"_s, u"5000"_s, {{u"fTani"_s, u"式"_s}});
    material(0, u"1001"_s, 101, u"1"_s, u"7000"_s, {{u"fTani"_s, u"式"_s}});
    const ZaiSummaryResult s = run();
    const auto rows = items(s);
    ASSERT_EQ(rows.size(), 1u);
    const QStringList c = ZaiRowCells(*rows[0]);
    EXPECT_EQ(c[2], u"1"_s);
    EXPECT_EQ(c[5], u"12,000"_s);
    EXPECT_EQ(c[6], u"12,000"_s);
}

// The line's amounts are given by hand because material() would store 3 x 500 = 1500 for it, not
// the 15 that 3 % of 500 makes.
TEST_F(ZaiSummaryTest, APercentRowIsDividedByOneHundred) {
    est->item(1, 0);
    est->linkLine(0, 1, u"2"_s);
    // 3 % of 500 under a link of 2: 6 x 500 / 100
    material(1, u"1001"_s, 101, u"3"_s, u"500"_s,
             {{u"fTani"_s, u"%"_s}, {u"fKin"_s, u"15"_s}, {u"fGen"_s, 15.0}});
    // The last argument is taniPer: 1 turns the percent rule on, and the run with 0 at the end of
    // the test gives 6 x 500 = 3000 for the same line.
    const ZaiSummaryResult s = run(ZaiMode::Meisai, {}, 0, 1);
    const auto rows = items(s);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->sums.kin.toString(), u"30"_s);
    EXPECT_EQ(rows[0]->sums.gen.toString(), u"30"_s);
    // without the percent rule the unit is an ordinary one
    EXPECT_EQ(run(ZaiMode::Meisai, {}, 0, 0).totalKin.toString(), u"3000"_s);
}

// Both expense lines have the kind 9901, so only their item codes can separate them: 95010 falls
// into the range set for labour and 95510 into the one for overheads. The kind heading is
// therefore printed once, above both subtotals.
TEST_F(ZaiSummaryTest, ItemModeGroupsKindsWithTheirTotals) {
    SetCostClassRanges(dbm(), {{1, 95000, 95099}, {3, 95500, 95599}});
    material(0, u"1001"_s, 101, u"2"_s, u"100"_s);
    material(0, u"2001"_s, 201, u"1"_s, u"50"_s);
    material(0, u"95010"_s, 9901, u"1"_s, u"300"_s);
    material(0, u"95510"_s, 9901, u"1"_s, u"40"_s);
    const ZaiSummaryResult s = run();
    // Materials close with a kind and a group subtotal, while expenses have subtotals by cost
    // class only. The last rows add up: 300 + 40 = 340 for the expenses, and 250 + 340 = 590 for
    // everything.
    const QStringList want = {
        u"100|電気材料|"_s,
        u"101|電線|"_s,
        u"1001|品1001|200"_s,
        u"|小　分　類  計|200"_s,
        u"|品  種  小  計|200"_s,
        u"200|配管材料|"_s,
        u"201|鋼管|"_s,
        u"2001|品2001|50"_s,
        u"|小　分　類  計|50"_s,
        u"|品  種  小  計|50"_s,
        u"|材　料　費　小　計|250"_s,
        u"9900|経費|"_s,
        u"9901|労務|"_s,
        u"95010|品95010|300"_s,
        u"|労　務　費　小　計|300"_s,
        u"95510|品95510|40"_s,
        u"|諸　経　費　小　計|40"_s,
        u"|経　費　合　計|340"_s,
        u"|合　  　    計|590"_s,
    };
    EXPECT_EQ(layout(s), want);
    // Three texts for each material group, 100 and then 200; the expense group 9900 adds none. The
    // first two of each three are equal because material() stores the same amount as price and as
    // cost.
    EXPECT_EQ(s.groupTotals, (QStringList{u"200"_s, u"200"_s, u"0"_s, u"50"_s, u"50"_s, u"0"_s}));
    // The list has a fixed length of 24, three places to a class, with materials first, then
    // labour and overheads. Classes without lines keep empty texts rather than "0", so a reader
    // can go by position.
    QStringList classes(24);
    classes[0] = u"250"_s, classes[1] = u"250"_s, classes[2] = u"0"_s;
    classes[3] = u"300"_s, classes[4] = u"300"_s, classes[5] = u"0"_s;
    classes[6] = u"40"_s, classes[7] = u"40"_s, classes[8] = u"0"_s;
    EXPECT_EQ(s.classTotals, classes);
    EXPECT_EQ(s.kouNoLabel, u"0"_s);
    EXPECT_EQ(s.kouNameLabel, u"事務所改修"_s);
}

// The two coarser modes leave out the item rows and put the sum, 2 x 100 + 30 = 230, into the
// heading rows. With Hinsyu both the group and the kind row carry it; with HinDai only the group
// row is left, and the empty expense heading 9900 goes too.
TEST_F(ZaiSummaryTest, KindAndGroupModesPutTheTotalsIntoTheirRows) {
    SetCostClassRanges(dbm(), {{1, 95000, 95099}});
    material(0, u"1001"_s, 101, u"2"_s, u"100"_s);
    material(0, u"1002"_s, 101, u"1"_s, u"30"_s);
    material(0, u"95010"_s, 9901, u"1"_s, u"300"_s);
    EXPECT_EQ(layout(run(ZaiMode::Hinsyu)),
              (QStringList{u"100|電気材料|230"_s, u"101|電線|230"_s, u"|材　料　費　小　計|230"_s,
                           u"9900|経費|"_s, u"|労　務　費　小　計|300"_s, u"|経　費　合　計|300"_s,
                           u"|合　  　    計|530"_s}));
    EXPECT_EQ(layout(run(ZaiMode::HinDai)),
              (QStringList{u"100|電気材料|230"_s, u"|材　料　費　小　計|230"_s,
                           u"|労　務　費　小　計|300"_s, u"|経　費　合　計|300"_s,
                           u"|合　  　    計|530"_s}));
}

TEST_F(ZaiSummaryTest, OnlyMaterialsEndWithTheMaterialSubtotalAndTheGrandTotal) {
    // The line's kind is the group code 100 itself, so there is neither a kind row nor a kind
    // subtotal. Without expense lines the expense total is left out as well.
    material(0, u"1001"_s, 100, u"2"_s, u"100"_s);
    const QStringList rows = layout(run());
    EXPECT_EQ(rows, (QStringList{u"100|電気材料|"_s, u"1001|品1001|200"_s, u"|品  種  小  計|200"_s,
                                 u"|材　料　費　小　計|200"_s, u"|合　  　    計|200"_s}));
}

// Only the 100 in item 0 and the 10 in item 1 count, which makes 110 from two lines. The comment,
// the subtotal, the line of kind 0 and the unlinked item 2 add nothing.
TEST_F(ZaiSummaryTest, TakesOnlyMaterialLinesOfItemsInUse) {
    est->item(1, 0);
    est->item(2, 0, {{u"fFLG"_s, 0}});  // not reachable
    est->linkLine(0, 1, u"1"_s);
    material(0, u"1001"_s, 101, u"1"_s, u"100"_s);
    est->comment(0, u"注記"_s);
    est->subtotal(0, 1, 2);
    material(0, u"1009"_s, 0, u"1"_s, u"999"_s);  // no item kind
    material(1, u"1002"_s, 101, u"1"_s, u"10"_s);
    material(2, u"1003"_s, 101, u"1"_s, u"1"_s);
    const ZaiSummaryResult all = run();
    EXPECT_EQ(all.totalKin.toString(), u"110"_s);
    EXPECT_EQ(all.lines, 2);

    // Choosing an item by number takes it even though no link reaches it: item 2 alone gives 1,
    // and the label names the chosen item instead of 0.
    ZaiConditions chosen;
    chosen.ZaiKNos = {u"2"_s};
    const ZaiSummaryResult two = run(ZaiMode::Meisai, chosen);
    EXPECT_EQ(two.totalKin.toString(), u"1"_s);
    EXPECT_EQ(two.kouNoLabel, u"2"_s);
}

TEST_F(ZaiSummaryTest, ASupplierLimitsTheLines) {
    material(0, u"1001"_s, 101, u"1"_s, u"100"_s, {{u"fHatCD"_s, 3}});
    material(0, u"1002"_s, 101, u"1"_s, u"10"_s, {{u"fHatCD"_s, 4}});
    AppendRow(dbm().TblHat, {{u"fCD"_s, 3}, {u"fMei"_s, u"山田電材"_s}});
    const ZaiSummaryResult s = run(ZaiMode::Meisai, {}, 3);
    const auto rows = items(s);
    ASSERT_EQ(rows.size(), 1u);
    const QStringList c = ZaiRowCells(*rows[0]);
    EXPECT_EQ(c[19], u"3"_s);
    EXPECT_EQ(c[20], u"山田電材"_s);
    // With supplier 0, the default of run, lines of both suppliers count: 100 + 10 = 110.
    EXPECT_EQ(run().totalKin.toString(), u"110"_s);
}

// Items 1 and 2 are each other's parent and link to each other, so following the parents from
// either one never arrives at item 0. A walk up the tree has to stop by itself.
TEST_F(ZaiSummaryTest, ACyclicItemTreeEnds) {
    est->item(1, 2);
    est->item(2, 1);
    est->linkLine(1, 2, u"2"_s);
    est->linkLine(2, 1, u"3"_s);
    material(1, u"1001"_s, 101, u"1"_s, u"100"_s);
    material(2, u"1001"_s, 101, u"1"_s, u"100"_s);
    run();  // all items: neither is reachable, nothing hangs
    // Chosen by number, both items are summed without having to be reachable. Only the count of
    // lines is checked, as a quantity along a cycle has no natural value.
    ZaiConditions chosen;
    chosen.ZaiKNos = {u"1"_s, u"2"_s};
    const ZaiSummaryResult s = run(ZaiMode::Meisai, chosen);
    EXPECT_EQ(s.lines, 2);
}

TEST_F(ZaiSummaryTest, WritesThePrintCopyWithTheGridRowOfEachLine) {
    est->item(1, 0);
    est->linkLine(0, 1, u"2"_s);
    material(0, u"1001"_s, 101, u"1"_s, u"100"_s, {{u"fMasTan"_s, 90.0}});
    material(1, u"1001"_s, 101, u"1"_s, u"100"_s);
    run();
    db::Table& p = dbm().TblPMei;
    p.Open();
    // The same key at both ends narrows the table to the print copy of this estimate; without the
    // range RecordCount would take in other rows.
    p.SetRange({est->misNo() + u'z'}, {est->misNo() + u'z'});
    ASSERT_EQ(p.RecordCount(), 2);
    p.First();
    EXPECT_EQ(p.FieldByName(u"fHinCD"_s).AsString(), u"1001"_s);
    // The number counts the rows of the grid from 1: group 100, kind 101, then the item row. Both
    // lines are merged into that row, though each keeps a record of its own in the print copy.
    EXPECT_EQ(p.FieldByName(u"fOverP1"_s).AsInteger(), 3);  // after the group and kind rows
    EXPECT_EQ(p.FieldByName(u"fSouTan"_s).AsFloat(), 90.0);
    p.Close();
    // a summary without lines leaves no print copy behind
    dbm().DeleteMitsumoriFile(est->misNo());
    est->header();
    // The run uses the same print key as the one before, so the two records written earlier must
    // be gone and not merely left unextended.
    const ZaiSummaryResult empty = run();
    EXPECT_EQ(empty.lines, 0);
    EXPECT_TRUE(empty.rows.empty());
    // The class totals keep their 24 places without any rows, so positions can be read without
    // checking for an empty summary first.
    EXPECT_EQ(empty.classTotals.size(), 24);
    p.Open();
    p.SetRange({est->misNo() + u'z'}, {est->misNo() + u'z'});
    EXPECT_EQ(p.RecordCount(), 0);
}

// The three lines bring values that a copy could easily change: decimals, a negative price, null
// fields, an empty text and a lone full-width space.
TEST_F(ZaiSummaryTest, ThePrintCopyTakesEveryCopiedFieldAsTheLineStoresIt) {
    est->item(1, 0);
    est->linkLine(0, 1, u"3"_s);
    material(0, u"1001"_s, 101, u"2.5"_s, u"100.25"_s,
             {{u"fMasTan"_s, 90.5}, {u"fBikou"_s, u"備考"_s}, {u"fKake"_s, 0.25},
              {u"fKake1"_s, 1.5}, {u"fHatCD"_s, 7}, {u"fHinban"_s, u"A-1"_s}});
    material(1, u"1002"_s, 201, u"1"_s, u"100"_s,
             {{u"fGSu"_s, QVariant()}, {u"fTani"_s, QVariant()}, {u"fBikou2"_s, u"　"_s}});
    material(1, u"1003"_s, 101, u"4"_s, u"-3"_s, {{u"fMGen"_s, u""_s}});
    run();
    const QStringList copied = {u"fKouNo"_s, u"fGyoNo"_s, u"fHinCD"_s, u"fGyoKu"_s,
                                u"fHinsyu"_s, u"fHinban"_s, u"fMei"_s,   u"fMSu"_s,
                                u"fGSu"_s,   u"fTani"_s,   u"fMTan"_s,  u"fMGen"_s,
                                u"fKin"_s,   u"fGen"_s,    u"fKake1"_s, u"fKake"_s,
                                u"fHatCD"_s, u"fBikou"_s,  u"fBikou2"_s};
    // A null and an empty text would both read as empty, so null gets a mark of its own and a copy
    // that turns one into the other is noticed.
    const auto cell = [](const db::Field& f) {
        return f.IsNull() ? u"<null>"_s : f.AsString();
    };
    db::Table p(dbm().DbPrv, dbm().TblPMei.TableName());
    p.Open();
    p.SetRange({est->misNo() + u'z'}, {est->misNo() + u'z'});
    db::Table line(dbm().DbPrv, dbm().TblMei.TableName());
    line.Open();
    int rows = 0;
    for (p.First(); !p.Eof(); p.Next(), ++rows) {
        // The print record has the z behind its estimate number, so the source line is looked up
        // by the plain number with the item and line numbers from the copy.
        ASSERT_TRUE(line.FindKey({est->misNo(), p.FieldByName(u"fKouNo"_s).AsInteger(),
                                  p.FieldByName(u"fGyoNo"_s).AsInteger()}));
        for (const QString& name : copied)
            EXPECT_EQ(cell(p.FieldByName(name)), cell(line.FieldByName(name)))
                << qPrintable(name) << " of row " << rows;
        // The master price is stored under another field name in the copy, which is why it is
        // compared outside the loop over equal names.
        EXPECT_EQ(cell(p.FieldByName(u"fSouTan"_s)), cell(line.FieldByName(u"fMasTan"_s)));
    }
    // Without this count an empty print copy would pass, since the loop would never run.
    EXPECT_EQ(rows, 3);
}

struct ClassCase {
    double code;
    int bunrui;
};

// The ranges are tried in turn and the first usable one decides; a code in no range, such as 98000
// or 0, gets class 5. The index of a range is not its class number: range 4 gives class 2, range 9
// class 7 and range 13 class 6.
TEST(GetBunruiNo, TriesTheRangesInClassOrder) {
    ZaiClassRanges r;
    auto set = [&r](int n, double s, double e) { r.ranges[size_t(n)] = {true, s, e}; };
    set(1, 95000, 95099);
    set(4, 95500, 95599);
    set(5, 96000, 96099);  // class 3, only with a name
    set(9, 96000, 96999);  // other
    set(13, 97000, 97099);
    r.bunMei[4] = u"運搬費"_s;
    const ClassCase cases[] = {{95010, 1}, {95510, 2}, {96010, 7}, {96500, 7},
                               {97010, 6}, {98000, 5}, {0, 5}};
    // 96010 lies in ranges 5 and 9. Range 5 is passed over while its class has no name, so the
    // code falls to range 9 and class 7.
    for (const ClassCase& c : cases) EXPECT_EQ(GetBunruiNo(r, c.code), c.bunrui) << c.code;
    // With a name in place, range 5 applies before range 9 and the same code moves from class 7 to
    // 3. The name also forms the subtotal label, and class 4, still unnamed, has an empty one.
    r.bunMei[1] = u"仮設費"_s;
    EXPECT_EQ(GetBunruiNo(r, 96010), 3);
    EXPECT_EQ(ZaiClassLabel(r, 3), u"仮設費　小　計"_s);
    EXPECT_EQ(ZaiClassLabel(r, 4), QString());
}

// The rate is the share of the amount left after the cost: (200 - 150) / 200 = 25.0 %. An amount
// of zero would be a division by zero, so it gives 0.0 whatever the cost.
TEST(ZaiProfitRate, IsZeroWithoutAnAmount) {
    EXPECT_EQ(ZaiProfitRate(Currency(), Currency::parse(u"5")), u"0.0"_s);
    EXPECT_EQ(ZaiProfitRate(Currency::parse(u"200"), Currency::parse(u"150")), u"25.0"_s);
}

}  // namespace

namespace {

TEST_F(ZaiSummaryTest, TheLinkLineInTheParentItemCountsWhereThereAreTwo) {
    est->item(1, 0);
    est->item(2, 1);
    est->linkLine(2, 1, u"5"_s);  // a damaged file: item 2 links back to item 1
    est->linkLine(0, 1, u"2"_s);
    est->linkLine(1, 2, u"3"_s);
    // Both factors start at 1 and come back as the product of the links on the way up: 3 into item
    // 2, then 2 into item 1, makes 6. Taking the stray link line of 5 would give 15.
    double msu = 1, gsu = 1;
    dbm().ZairyoSuCalc(est->misNo(), 2, QStringList(), msu, gsu);
    EXPECT_EQ(msu, 6);
    material(2, u"1001"_s, 101, u"1"_s, u"10"_s);
    EXPECT_EQ(run().totalKin.toString(), u"60"_s);
}

}  // namespace
