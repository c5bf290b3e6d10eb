/*
 * Checks that deleting sets and children keeps the set table and the item marks in step, and that
 * a set row survives being copied through its byte record. The tests fill the tables with addRow
 * and AddHinItem, call the data module or the record functions, then compare the rows as text and
 * the marks as strings. The helpers open the tables they need, so a test can call them with the
 * tables closed.
 */
#include <gtest/gtest.h>

#include "data/QETbl.h"
#include "data/SetRow.h"
#include "support/DataModuleFixture.h"
#include "support/HinMasterFixture.h"

using namespace qe;

namespace {

class SetRows : public test::DataModuleTest {
  protected:
    // A null bai leaves fbai unset instead of storing 0; ReadSetRow gives such a row the quantity
    // 1.
    void addRow(int set, int gyo, int child, QVariant bai = 1) {
        db::Table& t = dbm().TblSet;
        t.Open();
        t.Append();
        t.FieldByName(u"fCD"_s).SetAsInteger(set);
        t.FieldByName(u"fGyo"_s).SetAsInteger(gyo);
        t.FieldByName(u"fHinCD"_s).SetAsInteger(child);
        t.FieldByName(u"foCD"_s).SetAsInteger(0);
        t.FieldByName(u"foHinCD"_s).SetAsInteger(0);
        if (!bai.isNull()) t.FieldByName(u"fbai"_s).SetAsFloat(bai.toDouble());
        t.Post();
        t.Close();
    }
    // "set:row=child" for every set row in key order.
    QStringList rows() {
        db::Table& t = dbm().TblSet;
        t.Open();
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << u"%1:%2=%3"_s.arg(t.FieldByName(u"fCD"_s).AsInteger())
                       .arg(t.FieldByName(u"fGyo"_s).AsInteger())
                       .arg(t.FieldByName(u"fHinCD"_s).AsInteger());
        t.Close();
        return out;
    }
    // Returns ? for a code the item table lacks, so a missing item can't pass for one whose mark
    // was cleared, which reads as empty. A table the caller had open stays open, but on the
    // default index.
    QString setFlg(int code) {
        db::Table& t = dbm().TblHin;
        const bool was = t.Active();
        t.Open();
        t.SetIndexName({});
        const QString flg = t.FindKey({code}) ? t.FieldByName(u"fSetFlg"_s).AsString() : u"?"_s;
        if (!was) t.Close();
        return flg;
    }
};

}  // namespace

TEST_F(SetRows, DeletingASetClearsTheMarkOfChildrenInNoOtherSet) {
    for (int c : {5, 6, 7}) test::AddHinItem(dbm().DbHin, c, u"2"_s);
    test::AddHinItem(dbm().DbHin, 100, u"1"_s);
    test::AddHinItem(dbm().DbHin, 200, u"1"_s);
    addRow(100, 1, 5);
    addRow(100, 2, 6);
    addRow(100, 3, 7);
    // Child 6 is in set 200 as well, so its mark has to outlive set 100.
    addRow(200, 1, 6);
    dbm().SetHinDel(100);
    EXPECT_EQ(rows(), QStringList{u"200:1=6"_s});
    EXPECT_EQ(setFlg(5), QString());
    EXPECT_EQ(setFlg(6), u"2"_s);
    EXPECT_EQ(setFlg(7), QString());
    EXPECT_FALSE(dbm().TblSet.Active());
    EXPECT_FALSE(dbm().TblHin.Active());
}

TEST_F(SetRows, DeletingASetKeepsTheCallersItemRange) {
    for (int c : {5, 6, 1000, 1001}) test::AddHinItem(dbm().DbHin, c, u"2"_s);
    addRow(100, 1, 5);
    addRow(100, 2, 5);  // twice in the same set and nowhere else
    db::Table& hin = dbm().TblHin;
    hin.Open();
    // Child 5 lies outside this range, yet its mark has to be cleared while the range stays in
    // place.
    hin.SetRange({1000}, {1001});
    dbm().SetHinDel(100);
    EXPECT_TRUE(hin.Active());
    EXPECT_TRUE(hin.HasRange());
    EXPECT_EQ(hin.RecordCount(), 2);
    // Closed first so that setFlg opens the table afresh to look for item 5, which the range
    // leaves out.
    hin.Close();
    EXPECT_EQ(setFlg(5), QString());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(SetRows, RemovingAChildClosesTheGapsOfItsSets) {
    addRow(100, 1, 5);
    addRow(100, 2, 6);
    addRow(100, 3, 5);
    addRow(100, 4, 7);
    addRow(101, 1, 8);
    addRow(101, 2, 9);
    // Rows 1 and 3 of set 100 go, so child 6 moves from row 2 to 1 and child 7 from row 4 to 2.
    dbm().KoHinDel(5);
    EXPECT_EQ(rows(), (QStringList{u"100:1=6"_s, u"100:2=7"_s, u"101:1=8"_s, u"101:2=9"_s}));
    dbm().KoHinDel(7);  // the last row of its set: the next set's rows stay as they are
    EXPECT_EQ(rows(), (QStringList{u"100:1=6"_s, u"101:1=8"_s, u"101:2=9"_s}));
    EXPECT_FALSE(dbm().TblSet.Active());
}

TEST_F(SetRows, TheRecordCarriesTheExactQuantity) {
    struct Case {
        QVariant bai;
        int whole;
        double exact;
    } cases[] = {{2.5, 2, 2.5}, {3.5, 4, 3.5}, {0.5, 0, 0.5}, {QVariant(), 1, 1.0}};
    int gyo = 0;
    // Row numbers 1 to 4 follow the order of the cases, so the second loop can walk table and
    // cases in step.
    for (const auto& c : cases) addRow(100, ++gyo, 5, c.bai);
    db::Table& t = dbm().TblSet;
    t.Open();
    t.First();
    for (const auto& c : cases) {
        TSetRowRec rec;
        // Takes no table: the values come from the row TblSet stands on.
        ReadSetRow(rec);
        EXPECT_EQ(rec.fBai, c.whole) << c.exact;
        EXPECT_EQ(rec.fBaiExact, c.exact);
        // Pasted into another set: the caller sets fCD itself.
        const TSetRowRec copy = *DecodeSetRow(EncodeSetRow(rec));
        t.Next();
        // The append moves the table off the rows being read, so the next row is marked beforehand
        // and returned to after the post.
        const auto here = t.GetBookmark();
        t.Append();
        t.FieldByName(u"fCD"_s).SetAsInteger(300);
        WriteSetRow(copy, false);
        t.Post();
        EXPECT_EQ(t.FieldByName(u"fCD"_s).AsInteger(), 300);
        EXPECT_EQ(t.FieldByName(u"fbai"_s).AsFloat(), c.exact);
        if (here.isValid()) t.GotoBookmark(here);
    }
}
