// Delete, copy, paste and renumber of lines and the construction items they carry.
#include <gtest/gtest.h>

#include "data/CalcFields.h"
#include "db/Database.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"

using namespace qe;
using namespace qe::test;

namespace {

// The helpers look at the tables behind the line commands through table objects of their own, or
// fill the item buffer that a paste reads.
class LineCopy : public DataModuleTest {
  protected:
    // Looks under the fixed estimate number FrmMis, so it does not fit tests that give their
    // estimate another number.
    bool hasItem(int kouNo) {
        db::Table kbn(dbm().DbPrv, u"M10KBN.DB"_s);
        kbn.Open();
        return kbn.FindKey({u"FrmMis"_s, kouNo});
    }
    // A buffered construction item row (the copy buffer of items).
    void bufferItem(int kouNo, int parent, const QString& mis = u"FrmMis"_s) {
        // The amount 123 and layout 2 are markers: the paste test finds them again on the pasted
        // item, which shows that its row came from the buffer and was not created afresh.
        db::Table& w = dbm().TblWKbn;
        w.Open();
        w.Append();
        w.FieldByName(u"fMisNo"_s).SetAsString(mis);
        w.FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        w.FieldByName(u"fFLG"_s).SetAsInteger(1);
        w.FieldByName(u"fOKouNo"_s).SetAsInteger(parent);
        w.FieldByName(u"fTKin"_s).SetAsFloat(123);
        w.FieldByName(u"fLayout"_s).SetAsInteger(2);
        w.Post();
        w.Close();
    }
    // Counts the whole buffer whatever the estimate, so it is exact just when nothing else was
    // buffered before.
    int bufferedItems() {
        db::Table w(dbm().DbPrv, u"M10WKBN.DB"_s);
        w.Open();
        return w.RecordCount();
    }
    int bufferedLines() {
        db::Table w(dbm().DbPrv, u"M9WMEI.DB"_s);
        w.Open();
        return w.RecordCount();
    }
};

// Row 2 of item 0 links to item 1, which links to item 2, which links back to 1. Deleting that row
// must take both items with their lines and still come to an end despite the cycle. Item 3 is
// linked from nowhere in the subtree and stays. The note line with an empty code must not be read
// as a link to 0, or the root item would be deleted too.
TEST_F(LineCopy, DeletingALinkLineRemovesTheChildSubtreeAndLeavesGaps) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0).item(2, 1).item(3, 0);
    est.amountLine(0, u"100"_s);
    est.linkLine(0, 1);
    est.amountLine(0, u"300"_s);
    est.amountLine(1, u"10"_s);
    est.linkLine(1, 2);
    est.amountLine(2, u"5"_s);
    est.line(2, {{u"fHinCD"_s, u""_s}, {u"fGyoKu"_s, kGyoChuki}});  // never a link to item 0
    est.linkLine(2, 1);                                             // a cycle back to 1
    est.amountLine(3, u"7"_s);

    dbm().MeisaiDelete(est.misNo(), 0, 2);

    EXPECT_EQ(est.lineCount(1), 0);
    EXPECT_EQ(est.lineCount(2), 0);
    EXPECT_FALSE(hasItem(1));
    EXPECT_FALSE(hasItem(2));
    EXPECT_TRUE(hasItem(0));
    EXPECT_TRUE(hasItem(3));
    EXPECT_EQ(est.lineCount(3), 1);
    // Row 2 is now missing and the old row 3 keeps its number; a caller that needs consecutive
    // rows has to renumber afterwards.
    EXPECT_TRUE(est.hasLine(0, 1));
    EXPECT_FALSE(est.hasLine(0, 2));
    EXPECT_EQ(est.lineText(0, 3, u"fKin"_s), u"300"_s);  // renumbered only by MeiGyoReNum
}

// The copy follows links downwards and keeps the source item and row numbers in the buffer, which
// is how a paste can match a link line with the lines below it. Item 2 has no lines, but its item
// row is still buffered, so the link to it can be restored.
TEST_F(LineCopy, CopyingALinkLineBuffersTheSubtreeAndItsItemRows) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0).item(2, 1);
    est.amountLine(0, u"100"_s);
    est.linkLine(0, 1);
    est.amountLine(1, u"10"_s);
    est.linkLine(1, 2);  // item 2 has no lines

    dbm().MeisaiCopy(est.misNo(), 0, 2);

    EXPECT_EQ(bufferedLines(), 3);  // the link line, and item 1's two lines
    EXPECT_EQ(est.bufferText(0, 2, u"fHinCD"_s), u"1"_s);
    EXPECT_EQ(est.bufferText(1, 2, u"fHinCD"_s), u"2"_s);
    EXPECT_EQ(bufferedItems(), 2);  // items 1 and 2; never the source item 0
}

// The item starts with 100 to 500 in rows 1 to 5 and a subtotal over them in row 6. Three rows of
// 10 pasted at row 2 push the old rows 2 to 5 to 5 to 8 and the subtotal to 9. On a subtotal row
// fMSu and fGSu hold the first and last row of its range, so 1-5 must become 1-8. The sum is then
// 1,500 + 30 = 1,530, and the item's fTKin has to follow.
TEST_F(LineCopy, PastingInFrontOfASubtotalMovesTheRowsAndWidensItsRange) {
    EstimateFixture est(dbm());
    est.header();
    est.item(5, 0);
    est.linkLine(0, 5);
    for (int i = 1; i <= 5; ++i) est.amountLine(5, QString::number(i * 100));
    est.subtotal(5, 1, 5);
    for (int i = 1; i <= 3; ++i)
        est.bufferLine(9, i,
                       {{u"fHinCD"_s, u"1001"_s},
                        {u"fGyoKu"_s, kGyoNormal},
                        {u"fMSu"_s, u"1"_s},
                        {u"fGSu"_s, u"1"_s},
                        {u"fMTan"_s, u"10"_s},
                        {u"fKin"_s, u"10"_s},
                        {u"fMei"_s, u"P"_s + QString::number(i)}});

    dbm().MeisaiPaste(est.misNo(), 5, 2);

    EXPECT_EQ(est.lineCount(5), 9);
    EXPECT_EQ(est.lineText(5, 1, u"fKin"_s), u"100"_s);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(est.lineText(5, 1 + i, u"fMei"_s), u"P"_s + QString::number(i));
    EXPECT_EQ(est.lineText(5, 5, u"fKin"_s), u"200"_s);
    EXPECT_EQ(est.lineText(5, 8, u"fKin"_s), u"500"_s);
    EXPECT_EQ(est.lineValue(5, 9, u"fGyoKu"_s).toInt(), int(kGyoSyoukei));
    EXPECT_EQ(est.lineText(5, 9, u"fMSu"_s), u"1"_s);
    EXPECT_EQ(est.lineText(5, 9, u"fGSu"_s), u"8"_s);
    EXPECT_EQ(est.lineFloat(5, 9, u"fKin"_s), 1530);  // recomputed after the paste
    EXPECT_EQ(est.itemFloat(5, u"fTKin"_s), 1530);
}

// A buffered range is given in positions within the buffer, so pasting at row 4 turns 1-2 into
// 4-5. The subtotal's own row number is 6 before and after; a shift worked out from that
// difference would be 0 and leave the range at 1-2. The sum 10 + 20 = 30 confirms that the right
// rows are covered.
TEST_F(LineCopy, APastedRangeRowCountsFromTheFirstPastedRow) {
    EstimateFixture est(dbm());
    est.header();
    est.item(5, 0);
    est.amountLine(5, u"1"_s);
    // Buffered as the copy command leaves it: the subtotal at position 3 covers positions 1-2,
    // and happens to carry the row number it will get.
    est.bufferLine(9, 4,
                   {{u"fHinCD"_s, u"1001"_s},
                    {u"fGyoKu"_s, 0},
                    {u"fKin"_s, u"10"_s},
                    {u"fMSu"_s, u"1"_s},
                    {u"fGSu"_s, u"1"_s}});
    est.bufferLine(9, 5,
                   {{u"fHinCD"_s, u"1001"_s},
                    {u"fGyoKu"_s, 0},
                    {u"fKin"_s, u"20"_s},
                    {u"fMSu"_s, u"1"_s},
                    {u"fGSu"_s, u"1"_s}});
    est.bufferLine(9, 6,
                   {{u"fHinCD"_s, u"91001"_s},
                    {u"fGyoKu"_s, kGyoSyoukei},
                    {u"fMSu"_s, u"1"_s},
                    {u"fGSu"_s, u"2"_s}});
    // The editor's copy numbers buffered rows by their source rows; paste at row 4 puts the
    // subtotal at 6 again.
    dbm().MeisaiPaste(est.misNo(), 5, 4);
    EXPECT_EQ(est.lineText(5, 4, u"fKin"_s), u"10"_s);
    EXPECT_EQ(est.lineText(5, 6, u"fMSu"_s), u"4"_s);
    EXPECT_EQ(est.lineText(5, 6, u"fGSu"_s), u"5"_s);
    EXPECT_EQ(est.lineFloat(5, 6, u"fKin"_s), 30);
}

// The items in use before the paste and the number that buffered item 7 must get.
struct NumberCase {
    std::vector<int> used;  // items already in the estimate besides 0
    int expected;
};
// 7 is kept while it is free. Once taken, the search starts at 1 and fills the first hole: with 1,
// 2, 3 and 7 in use it gives 4, not 8.
const NumberCase kPastedNumbers[] = {{{}, 7}, {{7}, 1}, {{1, 7}, 2}, {{1, 2, 3, 7}, 4}};

// The new number has to reach each place that refers to the item: the link line's code and fSHin,
// the item row, and the lines stored under the item. If one kept 7, the link would lead to the
// item already there.
TEST_F(LineCopy, APastedLinkKeepsItsItemNumberWhenFreeElseTakesTheSmallestFree) {
    for (const auto& c : kPastedNumbers) {
        // Each case gets its own estimate number, since items left by an earlier case would
        // otherwise count as used.
        const QString mis =
            u"FrmMis_"_s + QString::number(c.expected) + u'_' + QString::number(c.used.size());
        EstimateFixture est(dbm(), mis);
        est.header();
        for (int u : c.used) est.item(u, 0);
        // The buffers are shared by the cases; rows left from the previous one would be pasted
        // along.
        dbm().TblWMei.Open();
        dbm().TblWMei.EmptyTable();
        dbm().TblWKbn.EmptyTable();
        est.bufferLine(0, 3,
                       {{u"fHinCD"_s, u"7"_s},
                        {u"fGyoKu"_s, 0},
                        {u"fMSu"_s, u"2"_s},
                        {u"fGSu"_s, u"2"_s},
                        {u"fMei"_s, u"子"_s}});
        // The line below buffered item 7. Its amount of 50 is looked for under the new number.
        est.bufferLine(7, 1,
                       {{u"fHinCD"_s, u"1001"_s},
                        {u"fGyoKu"_s, 0},
                        {u"fMSu"_s, u"1"_s},
                        {u"fGSu"_s, u"1"_s},
                        {u"fKin"_s, u"50"_s},
                        {u"fMTan"_s, u"50"_s}});
        bufferItem(7, 0, mis);

        dbm().MeisaiPaste(mis, 0, 1);

        const int n = c.expected;
        EXPECT_EQ(est.lineText(0, 1, u"fHinCD"_s), QString::number(n)) << mis.toStdString();
        EXPECT_EQ(est.lineValue(0, 1, u"fSHin"_s).toInt(), n) << mis.toStdString();
        // The parent is the item pasted into, here 0.
        EXPECT_EQ(est.itemValue(n, u"fOKouNo"_s).toInt(), 0) << mis.toStdString();
        EXPECT_EQ(est.itemValue(n, u"fFLG"_s).toInt(), 1) << mis.toStdString();
        EXPECT_EQ(est.itemValue(n, u"fLayout"_s).toInt(), 2) << mis.toStdString();
        EXPECT_EQ(est.lineText(n, 1, u"fKin"_s), u"50"_s) << mis.toStdString();
        EXPECT_EQ(est.itemFloat(n, u"fTKin"_s), 123) << mis.toStdString();  // from the buffered row
    }
}

// How many items exist besides item 0, and whether two more may be added.
struct LimitCase {
    int existing;
    bool accepted;
};
// The two buffered links need two new items: 997 + 2 is just 999, while 998 + 2 would be 1,000.
const LimitCase kLimits[] = {{998, false}, {997, true}};

// The count has to be made for the whole buffer before the first write. Checking link by link
// would, at 998, paste the first and then stop with half of the buffer inserted.
TEST_F(LineCopy, APasteThatWouldPass999ItemsIsRefusedBeforeAnythingChanges) {
    for (const auto& c : kLimits) {
        const QString mis = u"Est"_s + QString::number(c.existing);
        EstimateFixture est(dbm(), mis);
        est.header();
        {
            // Puts nearly a thousand inserts into one transaction, so they are committed once and
            // not row by row.
            db::Transaction tx(dbm().DbPrv);
            for (int i = 1; i <= c.existing; ++i) est.item(i, 0);
            tx.Commit();
        }
        dbm().TblWMei.Open();
        dbm().TblWMei.EmptyTable();
        dbm().TblWKbn.EmptyTable();
        est.bufferLine(
            0, 1,
            {{u"fHinCD"_s, u"500"_s}, {u"fGyoKu"_s, 0}, {u"fMSu"_s, u"1"_s}, {u"fGSu"_s, u"1"_s}});
        est.bufferLine(
            0, 2,
            {{u"fHinCD"_s, u"600"_s}, {u"fGyoKu"_s, 0}, {u"fMSu"_s, u"1"_s}, {u"fGSu"_s, u"1"_s}});
        bufferItem(500, 0, mis);
        bufferItem(600, 0, mis);
        // A line already in the target item, so the refusal can be seen to leave both the count
        // and the content alone.
        est.amountLine(1, u"1"_s);

        MessageScript msgs;
        dbm().MeisaiPaste(mis, 1, 1);
        if (c.accepted) {
            EXPECT_TRUE(msgs.shown().empty()) << c.existing;
            EXPECT_EQ(est.lineCount(1), 3) << c.existing;
            // 500 and 600 are both in use, so the links take the two remaining numbers in buffer
            // order.
            EXPECT_EQ(est.lineText(1, 1, u"fHinCD"_s), u"998"_s);
            EXPECT_EQ(est.lineText(1, 2, u"fHinCD"_s), u"999"_s);
            // The paste went into item 1, which becomes the parent.
            EXPECT_EQ(est.itemValue(999, u"fOKouNo"_s).toInt(), 1);
        } else {
            ASSERT_EQ(msgs.shown().size(), 1u) << c.existing;
            EXPECT_EQ(msgs.shown()[0].text, u"工事項目が９９９を超えています。"_s);
            EXPECT_EQ(msgs.shown()[0].kind, MsgKind::Warning);
            EXPECT_EQ(msgs.shown()[0].buttons, MsgButtons::YesOnly);
            EXPECT_EQ(est.lineCount(1), 1) << c.existing;
            EXPECT_EQ(est.lineText(1, 1, u"fKin"_s), u"1"_s);
        }
    }
}

// The rows are written with explicit numbers to leave gaps. Renumbering turns 1, 3, 4, 9 into 1 to
// 4.
TEST_F(LineCopy, RenumberingClosesTheGapsInRowOrder) {
    EstimateFixture est(dbm());
    est.header();
    for (int row : {1, 3, 4, 9}) {
        db::Table& mei = dbm().TblMei;
        mei.Open();
        mei.Append();
        mei.FieldByName(u"fMisNo"_s).SetAsString(est.misNo());
        mei.FieldByName(u"fKouNo"_s).SetAsInteger(2);
        mei.FieldByName(u"fGyoNo"_s).SetAsInteger(row);
        mei.FieldByName(u"fMei"_s).SetAsString(u"r"_s + QString::number(row));
        mei.Post();
    }
    dbm().TblMei.Close();
    dbm().MeiGyoReNum(est.misNo(), 2);
    const char* names[] = {"r1", "r3", "r4", "r9"};
    // The names tell that the rows kept their order and that none was overwritten on the way to
    // its new number.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(est.lineText(2, i + 1, u"fMei"_s), QString::fromUtf8(names[i]));
    EXPECT_EQ(est.lineCount(2), 4);
}

}  // namespace
