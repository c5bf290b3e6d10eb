// The construction-item tree, the in-use and printed flags, the print order, report names and
// the removal of an estimate's rows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/CalcFields.h"
#include "data/TreeNode.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

// Records what the tree code does to it. A parent owns its children through unique_ptr, so the raw
// pointer from AddChild stays valid while the vector grows and dies with DeleteChildren or the
// parent. An image or selected of -1 means that the setter was not called.
struct Node : ITreeNode {
    QString text;
    int image = -1;
    int selected = -1;
    std::vector<std::unique_ptr<Node>> children;

    ITreeNode* AddChild(const QString& t) override {
        children.push_back(std::make_unique<Node>());
        children.back()->text = t;
        return children.back().get();
    }
    void DeleteChildren() override { children.clear(); }
    void SetImageIndex(int i) override { image = i; }
    void SetSelectedIndex(int i) override { selected = i; }
};

// The window with a tree: its top node.
class TreeWindow : public FakeEstimate {
  public:
    using FakeEstimate::FakeEstimate;
    ITreeNode* TreeTopNode() override { return &top; }
    Node top;
};

class ItemTree : public DataModuleTest {};

TEST_F(ItemTree, NodesFollowTheLinkLinesInRowOrderWithTheirNamesAndPrintedMarks) {
    EstimateFixture est(dbm(), u"FrmMis"_s, false);
    est.header();
    est.item(5, 0).item(2, 0).item(7, 5, {{u"fPrtFlg"_s, 1}});
    est.amountLine(0, u"1"_s);
    // Item 0 links to 5 before 2, so row order and number order differ. Its amount and comment
    // lines get no node.
    est.linkLine(0, 5, u"1"_s, {}, {{u"fMei"_s, u"基礎工事"_s}});
    est.comment(0, u"注"_s);
    est.linkLine(0, 2);
    est.linkLine(5, 7);
    est.linkLine(7, 5);  // a cycle: shown once, not followed
    TreeWindow window(dbm());

    Node root;
    // An old child has to be removed before the tree is built, or root would end with three
    // children.
    root.AddChild(u"stale"_s);
    dbm().SetChildViewMod(root, 0, window.misNo());

    ASSERT_EQ(root.children.size(), 2u);
    const Node& five = *root.children[0];
    // The text is the item number, blanks and the fMei of the link line. Without a name, as for
    // item 2, two blanks remain after the number.
    EXPECT_EQ(five.text, u"5   基礎工事"_s);
    EXPECT_EQ(five.selected, 1);
    // An item not marked as printed gets the selected index 1 but no image index, so image keeps
    // its initial -1. A printed one gets 52 for both.
    EXPECT_EQ(five.image, -1);
    EXPECT_EQ(root.children[1]->text, u"2  "_s);
    EXPECT_TRUE(root.children[1]->children.empty());
    ASSERT_EQ(five.children.size(), 1u);
    const Node& seven = *five.children[0];
    EXPECT_EQ(seven.text, u"7  "_s);
    EXPECT_EQ(seven.image, 52);
    EXPECT_EQ(seven.selected, 52);
    ASSERT_EQ(seven.children.size(), 1u);  // the link back to 5 gets its node only
    EXPECT_TRUE(seven.children[0]->children.empty());
    EXPECT_FALSE(dbm().TblMei.Active());

    // On the window's top node: the estimate is the one TblKen stands on.
    dbm().TblKen.Open();
    ASSERT_TRUE(dbm().TblKen.FindKey({est.misNo()}));
    // SetViewMod2 is called with the tables already open, while SetChildViewMod takes the estimate
    // number and leaves TblMei closed.
    dbm().TblMei.Open();
    dbm().TblKbn.Open();
    dbm().SetViewMod2(window.TreeTopNode(), 0);
    ASSERT_EQ(window.top.children.size(), 2u);
    EXPECT_EQ(window.top.children[1]->text, u"2  "_s);
}

// The printed mark of an item is what the item cursor finds for it, as it stands: through its
// filter and range, after its pending edit is posted.
TEST_F(ItemTree, PrintedMarksAreThoseTheItemCursorFinds) {
    struct Case {
        const char* what;
        std::function<void(db::Table&)> set;
        int image;  // of item 7
    };
    // Item 7 is stored with fPrtFlg 1 each time, and the case then changes what TblKbn finds for
    // it. Without a mark to find, the node gets no image 52. The node itself stays, because the
    // tree follows the link lines in TblMei.
    const Case cases[] = {
        {"an open cursor", [](db::Table&) {}, 52},
        {"a filter that hides the item",
         [](db::Table& kbn) {
             kbn.SetFilter(u"fFLG = 1"_s);
             kbn.SetFiltered(true);
         },
         -1},
        {"a range over another estimate",
         [](db::Table& kbn) { kbn.SetRange({u"OTHER"_s}, {u"OTHER"_s}); }, -1},
        {"a pending edit that clears the mark",
         [](db::Table& kbn) {
             ASSERT_TRUE(kbn.FindKey({u"FrmMis"_s, 7}));
             kbn.Edit();
             kbn.FieldByName(u"fPrtFlg"_s).SetAsInteger(0);
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EstimateFixture est(dbm(), u"FrmMis"_s, false);
        est.header();
        est.item(5, 0, {{u"fFLG"_s, 1}}).item(7, 5, {{u"fPrtFlg"_s, 1}, {u"fFLG"_s, 0}});
        est.linkLine(0, 5);
        est.linkLine(5, 7);
        dbm().TblKen.Open();
        ASSERT_TRUE(dbm().TblKen.FindKey({est.misNo()}));
        dbm().TblMei.Open();
        dbm().TblKbn.Open();
        c.set(dbm().TblKbn);
        TreeWindow window(dbm());
        dbm().SetViewMod2(window.TreeTopNode(), 0);
        ASSERT_EQ(window.top.children.size(), 1u);
        ASSERT_EQ(window.top.children[0]->children.size(), 1u);
        EXPECT_EQ(window.top.children[0]->children[0]->image, c.image);
        // The next case builds the same estimate number again, so the rows and the filter of this
        // one must be gone.
        dbm().TblKbn.Close();
        dbm().TblKbn.SetFiltered(false);
        dbm().DbPrv.EmptyTable(u"M10KBN.DB"_s);
        dbm().DbPrv.EmptyTable(u"M9MEISAI.DB"_s);
        dbm().DbPrv.EmptyTable(u"M10KENMEI.DB"_s);
    }
}

struct FlagCase {
    int kouNo, parent, flg, expected;
};
// 0 > 1 > 2 > 3 with 1 out of use; a top-level 4 out of use with child 5; a cycle 6 <> 7.
const FlagCase kFlags[] = {{1, 0, 0, 0}, {2, 1, 1, 0}, {3, 2, 1, 0}, {4, 0, 0, 0}, {5, 4, 0, 0},
                           {8, 0, 1, 1}, {9, 8, 1, 1}, {6, 7, 1, 1}, {7, 6, 1, 1}};

TEST_F(ItemTree, SetKouFlgAllClearsItemsBelowAnItemOutOfUse) {
    EstimateFixture est(dbm());
    est.header();
    // The rows are written in full before the call, as 6 names 7 as its parent before 7 exists.
    for (const auto& c : kFlags) est.item(c.kouNo, c.parent, {{u"fFLG"_s, c.flg}});
    // An item loses its flag when one above it is out of use: 1 clears 2 and also 3 further down,
    // while 9 stays at 1 under 8. From 6 and 7 the way up runs in a circle, which has to end and
    // leaves both at 1.
    dbm().SetKouFlgAll(est.misNo());
    for (const auto& c : kFlags)
        EXPECT_EQ(est.itemValue(c.kouNo, u"fFLG"_s).toInt(), c.expected) << c.kouNo;
    EXPECT_EQ(est.itemValue(0, u"fFLG"_s).toInt(), 1);
    EXPECT_FALSE(dbm().TblKbn.Active());
}

TEST_F(ItemTree, SetKouFlgAndSetKouPrtFlgMarkEveryItemBelowTheParent) {
    EstimateFixture est(dbm(), u"FrmMis"_s, false);
    est.header();
    est.item(1, 0).item(2, 1).item(3, 2).item(4, 0).item(6, 6);
    dbm().TblKbn.Open();
    dbm().TblKbn.SetIndexName(u"KbnIX2"_s);
    // Sets fFLG to 0 below item 1. This reaches 2 and its child 3 but leaves item 1 itself at 1.
    dbm().SetKouFlg(est.misNo(), 1, 0);
    // The items marked, whose printed image the window shows.
    const std::vector<int> marked = dbm().SetKouPrtFlg(est.misNo(), 0, 1);
    dbm().TblKbn.Close();
    EXPECT_EQ(est.itemValue(1, u"fFLG"_s).toInt(), 1);
    EXPECT_EQ(est.itemValue(2, u"fFLG"_s).toInt(), 0);
    EXPECT_EQ(est.itemValue(3, u"fFLG"_s).toInt(), 0);
    EXPECT_EQ(est.itemValue(4, u"fFLG"_s).toInt(), 1);
    for (int k : {1, 2, 3, 4}) EXPECT_EQ(est.itemValue(k, u"fPrtFlg"_s).toInt(), 1) << k;
    EXPECT_EQ(est.itemValue(0, u"fPrtFlg"_s).toInt(), 0);  // never the estimate's own item
    EXPECT_EQ(est.itemValue(6, u"fPrtFlg"_s).toInt(), 0);  // its own parent: not below 0
    EXPECT_EQ(marked, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ItemTree, SetKbnIndexNumbersItemsDepthFirstAlongTheLinkLines) {
    EstimateFixture est(dbm());
    est.header();
    est.item(5, 0).item(2, 0).item(7, 5).item(9, 0);  // 9 is linked from nowhere
    est.linkLine(0, 5);
    est.amountLine(0, u"1"_s);
    est.linkLine(0, 2);
    est.linkLine(5, 7);
    est.linkLine(7, 5);  // a cycle
    dbm().TblKen.Open();
    ASSERT_TRUE(dbm().TblKen.FindKey({est.misNo()}));
    dbm().TblKbn.Open();
    dbm().TblMei.Open();
    // The counter is passed by reference and runs on through the whole walk: 10 for item 0, 11 for
    // 5, 12 for 7 below it and 13 for 2. It ends at 14, the next free number. The link from 7 back
    // to 5 uses no number, and item 9 is not reached.
    int16_t n = 10;
    dbm().SetKbnIndex(0, n);
    EXPECT_EQ(n, 14);
    const std::pair<int, int> order[] = {{0, 10}, {5, 11}, {7, 12}, {2, 13}, {9, 9}};
    for (const auto& [kouNo, prtCD] : order)
        EXPECT_EQ(est.itemValue(kouNo, u"fPrtCD"_s).toInt(), prtCD) << kouNo;
}

TEST_F(ItemTree, ReportNamesAreStoredPerPatternAndAnEmptyNameRemovesThem) {
    dbm().TblRep.Open();
    // An empty name with nothing stored adds no row.
    dbm().LoadRepName(u"FrmMis"_s, 3, {});
    EXPECT_EQ(dbm().TblRep.RecordCount(), 0);
    EXPECT_EQ(dbm().GetRepName(u"FrmMis"_s, 3), QString());
    dbm().LoadRepName(u"FrmMis"_s, 3, u"見積書A.rp8"_s);
    dbm().LoadRepName(u"FrmMis_1"_s, 3, u"other.rp8"_s);
    EXPECT_EQ(dbm().GetRepName(u"FrmMis"_s, 3), u"見積書A.rp8"_s);
    // Replaces the name stored for this key, so together with the row of FrmMis_1 the count is 2
    // and not 3.
    dbm().LoadRepName(u"FrmMis"_s, 3, u"見積書B.rp8"_s);
    EXPECT_EQ(dbm().GetRepName(u"FrmMis"_s, 3), u"見積書B.rp8"_s);
    EXPECT_EQ(dbm().TblRep.RecordCount(), 2);
    dbm().LoadRepName(u"FrmMis"_s, 3, {});
    EXPECT_EQ(dbm().GetRepName(u"FrmMis"_s, 3), QString());
    EXPECT_EQ(dbm().GetRepName(u"FrmMis_1"_s, 3), u"other.rp8"_s);
}

TEST_F(ItemTree, DeleteMitsumoriFileRemovesEveryRowOfTheEstimateOnly) {
    for (const QString& mis : {u"FrmMis"_s, u"FrmMis_1"_s}) {
        EstimateFixture est(dbm(), mis, false);
        est.header();
        est.item(1, 0);
        est.amountLine(1, u"5"_s);
    }
    // The table stays open after Post, so the deletion below runs against open tables.
    auto add = [](db::Table& t, const QString& mis, const QString& field, const QVariant& v) {
        t.Open();
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(mis);
        t.FieldByName(field).SetValue(v);
        t.Post();
    };
    add(dbm().TblMem, u"FrmMis"_s, u"fPage"_s, 2);  // a memo with only page 2
    add(dbm().TblMem, u"FrmMis_1"_s, u"fPage"_s, 1);
    add(dbm().TblRep, u"FrmMis"_s, u"fGyoNo"_s, 1);
    add(dbm().TblMLog, u"FrmMis"_s, u"fSaveDate"_s, 45000.5);
    add(dbm().TblGrd, u"FrmMis"_s, u"fPHyo"_s, 1);
    // The deletion takes FrmMis and FrmMisz from TblPMei but leaves FrmMis_1, so keys there are
    // not matched by plain equality.
    for (const QString& key : {u"FrmMis"_s, u"FrmMisz"_s, u"FrmMis_1"_s})
        add(dbm().TblPMei, key, u"fGyoNo"_s, 1);
    // Hides the three rows just added, as their fGyoNo is 1. The deletion has to reach them in
    // spite of the filter.
    dbm().TblPMei.SetFilter(u"fGyoNo = 2"_s);
    dbm().TblPMei.SetFiltered(true);

    dbm().DeleteMitsumoriFile(u"FrmMis"_s);

    for (db::Table* t : {&dbm().TblKen, &dbm().TblKbn, &dbm().TblMei, &dbm().TblMem, &dbm().TblRep,
                         &dbm().TblMLog, &dbm().TblGrd, &dbm().TblPMei}) {
        // A separate table object does not carry the filter set on TblPMei, so rows left behind
        // would show here.
        db::Table check(dbm().DbPrv, t->TableName());
        check.Open();
        QStringList keys;
        for (check.First(); !check.Eof(); check.Next())
            keys << check.FieldByName(u"fMisNo"_s).AsString();
        keys.removeDuplicates();
        // TblRep, TblMLog and TblGrd were given rows of FrmMis alone and must end empty. The other
        // tables keep their FrmMis_1 rows.
        const QStringList expected =
            (t == &dbm().TblRep || t == &dbm().TblMLog || t == &dbm().TblGrd)
                ? QStringList{}
                : QStringList{u"FrmMis_1"_s};
        EXPECT_EQ(keys, expected) << t->TableName().toStdString();
    }
}

}  // namespace
