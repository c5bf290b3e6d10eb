// A line posted and a set item entered by the data module alone, as the estimate window drives
// them but with no window linked: the automatic master's rows, the set's children in place of
// the line, and the item a set replaces when it was linked.
#include <gtest/gtest.h>

#include <optional>

#include "data/LineFill.h"
#include "data/MeisaiCalc.h"
#include "data/QETbl.h"
#include "data/SetExpand.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class PostWithoutWindow : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        mSettings.emplace(1, 1, 0, 1);  // one quantity decimal, whole unit prices, factor 1
        AppendRow(dbm().TblHme, {{u"fCD"_s, 1}, {u"fHinsyu"_s, 0}});
        AppendRow(dbm().TblHme, {{u"fCD"_s, 5}, {u"fHinsyu"_s, 0}});
        // The master's unit price has a fraction the line's prices round away.
        item(1001, u"鉄筋"_s, u"本"_s, 1234.5);
        item(1002, u"運搬費"_s, u"式"_s, 300);
        item(5001, u"配筋セット"_s, u"組"_s, 0, true);
        AppendRow(dbm().TblSet, {{u"fCD"_s, 5001},
                                 {u"fGyo"_s, 1},
                                 {u"fHinCD"_s, 1001},
                                 {u"fbai"_s, 4.0},
                                 {u"fKu1"_s, 0}});
        AppendRow(dbm().TblSet, {{u"fCD"_s, 5001},
                                 {u"fGyo"_s, 2},
                                 {u"fHinCD"_s, 1002},
                                 {u"fbai"_s, 1.0},
                                 {u"fKu1"_s, 0}});
        est = std::make_unique<EstimateFixture>(dbm());
        est->header({{u"fTanKu"_s, 1}});
        est->window().Sync();
        // The line cursor keeps its amounts as the window's does.
        AttachLineCalc(
            mei(), est->window().TblKbn(),
            [mis = est->misNo()] {
                return LineCalcRules{mis, 1, 0, 1};
            },
            dbm());
    }
    void TearDown() override {
        est.reset();
        mSettings.reset();
        DataModuleTest::TearDown();
    }
    void item(int code, const QString& name, const QString& unit, double price, bool set = false) {
        AppendRow(dbm().TblHin, {{u"fCD"_s, code},
                                 {u"fMei"_s, name},
                                 {u"fTani"_s, unit},
                                 {u"fTanka"_s, price},
                                 {u"fSetFlg"_s, set ? u"1"_s : u"0"_s}});
    }
    QVariant master(int code, const QString& field) {
        db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        hin.Open();
        return hin.FindKey({code}) ? hin.FieldByName(field).Value() : QVariant();
    }
    db::Table& mei() { return est->window().TblMei(); }
    // The set's code entered on the line mei stands on, then expanded as the window does it:
    // the line filled from its code, the number of sets passed in, the line given up and the
    // children written.
    SetOutcome enterSet(double count, bool autoMaster) {
        mei().FieldByName(u"fHinCD"_s).SetAsString(u"5001"_s);
        LineFillContext fill;
        fill.misNo = est->misNo();
        fill.mode = 2;
        fill.editState = mei().State() == db::DataSetState::Edit;
        FillLineFromCode(mei(), est->window().TblKbn(), est->window().TblKen(), fill, dbm());
        EXPECT_TRUE(fill.setItem);
        RequireSetRows(dbm(), 5001);
        SetRequest request;
        request.misNo = est->misNo();
        request.count = count;
        request.fill = fill;
        request.autoMaster = autoMaster;
        const SetExpansion e = PlanSetExpansion(dbm(), mei(), est->window().TblKen(), request);
        mei().Cancel();
        const SetOutcome done =
            WriteSetChildren(dbm(), mei(), est->window().TblKbn(), est->window().TblKen(), e);
        TFrmDbm::RecomputeOptions options;
        options.header = &est->window().TblKen();
        dbm().RecomputeItem(est->misNo(), 0, options);
        return done;
    }

    std::unique_ptr<EstimateFixture> est;

  private:
    std::optional<LineSettingsScope> mSettings;
};

TEST_F(PostWithoutWindow, ALineAndASetAreWrittenIntoTheItemMasterAndTheSetBecomesItsChildren) {
    // A posted line of a new item, the automatic master on: the master has its row.
    mei().Append();
    SetFields(mei(), {{u"fGyoNo"_s, 0},
                      {u"fGyoKu"_s, 0},
                      {u"fHinCD"_s, u"1005"_s},
                      {u"fHikCD"_s, dbm().SettingsField(u"fHikCD"_s).toInt()},
                      {u"fMei"_s, u"型枠"_s},
                      {u"fMSu"_s, u"2"_s},
                      {u"fMTan"_s, u"800"_s},
                      {u"fKin"_s, u"1600"_s}});
    TFrmDbm::LinePostInput in;
    in.misNo = est->misNo();
    in.autoMaster = true;
    TFrmDbm::LinePosting posting(dbm(), mei(), est->window().TblKen(), in);
    mei().Post();
    EXPECT_TRUE(posting.Finish().masterChanged);
    EXPECT_EQ(master(1005, u"fMei"_s).toString(), u"型枠"_s);
    EXPECT_EQ(master(1005, u"fTanka"_s).toDouble(), 800);

    // The set entered on a new line after it: two sets of four bars and one lump sum.
    mei().Append();
    const SetOutcome done = enterSet(2, true);
    EXPECT_EQ(done.nextRow, 4);
    EXPECT_TRUE(done.masterChanged);
    EXPECT_FALSE(done.treeChanged);
    EXPECT_EQ(est->lineCount(0), 3);
    EXPECT_EQ(est->lineText(0, 2, u"fHinCD"_s), u"1001"_s);
    EXPECT_EQ(est->lineText(0, 2, u"fMei"_s), u"鉄筋"_s);
    EXPECT_EQ(est->lineText(0, 2, u"fMSu"_s), u"8"_s);
    EXPECT_EQ(est->lineText(0, 2, u"fMTan"_s), u"1235"_s);
    EXPECT_EQ(est->lineText(0, 3, u"fHinCD"_s), u"1002"_s);
    EXPECT_EQ(est->lineText(0, 3, u"fMSu"_s), u"1"_s);
    EXPECT_EQ(est->lineText(0, 3, u"fMTan"_s), u"600"_s);  // the lump sum's price, twice
    EXPECT_EQ(est->headerFloat(u"fKin"_s), 1600 + 8 * 1235 + 600);
    // The children went through the automatic master as posted lines do: the bar's master
    // price is the line's now; the lump sum never changes a master price.
    EXPECT_EQ(master(1001, u"fTanka"_s).toDouble(), 1235);
    EXPECT_EQ(master(1002, u"fTanka"_s).toDouble(), 300);
}

TEST_F(PostWithoutWindow, ASetWithTheAutomaticMasterOffLeavesTheMasterAsItWas) {
    mei().Append();
    EXPECT_FALSE(enterSet(1, false).masterChanged);
    EXPECT_EQ(est->lineText(0, 1, u"fMSu"_s), u"4"_s);
    EXPECT_EQ(master(1001, u"fTanka"_s).toDouble(), 1234.5);
}

TEST_F(PostWithoutWindow, ASetEnteredOverALinkLineDetachesTheItemItLinked) {
    est->item(4, 0);
    est->linkLine(0, 4);
    est->window().Sync();
    ASSERT_TRUE(est->window().GoToLine(0, 1));
    mei().Edit();
    const SetOutcome done = enterSet(1, false);
    EXPECT_TRUE(done.treeChanged);
    EXPECT_EQ(est->lineText(0, 1, u"fHinCD"_s), u"1001"_s);
    EXPECT_EQ(est->itemValue(4, u"fFLG"_s).toInt(), 0);
    EXPECT_EQ(est->itemValue(4, u"fOKouNo"_s).toInt(), 1000);
}

}  // namespace
