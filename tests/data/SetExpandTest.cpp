// Set items into lines without a window: the children read from the set rows and the item
// master, the refusals, and the children written in place of a line with the rows below moved.
#include <gtest/gtest.h>

#include "data/SetExpand.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"

using namespace qe;
using namespace qe::test;

namespace {

class SetExpand : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        AppendRow(dbm().TblHin, {{u"fCD"_s, 1001}, {u"fMei"_s, u"鋼材"_s}, {u"fTani"_s, u"kg"_s}});
        AppendRow(dbm().TblHin, {{u"fCD"_s, 1002},
                                 {u"fMei"_s, u"ボルト"_s},
                                 {u"fTani"_s, u"本"_s},
                                 {u"fHinSu1"_s, 3.0}});
        setRow(5001, 1, 1001, 2.5, 0);
        setRow(5001, 2, 1999, 1.0, 0);  // not in the master: left out
        setRow(5001, 3, 1002, 9.0, 1);  // the master's standard quantity (3) counts
        setRow(5002, 1, 1999, 1.0, 0);  // no child the master holds
    }
    void setRow(int set, int gyo, int child, double per, int ku1) {
        AppendRow(dbm().TblSet, {{u"fCD"_s, set},
                                 {u"fGyo"_s, gyo},
                                 {u"fHinCD"_s, child},
                                 {u"fbai"_s, per},
                                 {u"fKu1"_s, ku1}});
    }
    const SetLabels labels{u"<fMSu>"_s, u"<fMTan>"_s, u"<fMGen>"_s};
};

TEST_F(SetExpand, ReadsTheChildrenTheMasterHoldsWithTheirQuantityPerSet) {
    const std::vector<SetChild> children = ReadSetChildren(dbm(), 5001, 2, labels);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].code, 1001);
    EXPECT_EQ(children[0].per, Currency::parse(u"2.5"_s));
    EXPECT_EQ(children[1].code, 1002);
    EXPECT_EQ(children[1].per, Currency::parse(u"3"_s));
}

struct Refusal {
    int set;
    double count;
    const char16_t* message;
};
const Refusal kRefusals[] = {
    {5002, 1, u"このｾｯﾄ品番には子品番が１件も登録されていません。"},
    {5009, 1, u"このｾｯﾄ品番には子品番が１件も登録されていません。"},
    {5001, 400000, u"項目 '<fMSu>' は6桁以内（少数点以下最大3桁）で入力してください"},
    {5001, 1e9, u"項目 '<fMSu>' は6桁以内（少数点以下最大3桁）で入力してください"},
};

TEST_F(SetExpand, ASetWithoutChildrenOrAQuantityNoLineHoldsIsRefusedWithItsMessage) {
    for (const Refusal& r : kRefusals) {
        MessageScript messages;
        EXPECT_THROW(ReadSetChildren(dbm(), r.set, r.count, labels), SilentAbort) << r.set;
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(r.message)})
            << r.set << " x " << r.count;
    }
}

TEST_F(SetExpand, TheChildrenReplaceTheLineAndTheRowsBelowMoveDown) {
    EstimateFixture est(dbm());
    est.header();
    est.amountLine(0, u"100"_s);                                // 1
    est.line(0, {{u"fHinCD"_s, u"5001"_s}, {u"fGyoKu"_s, 0}});  // 2: took the set's code
    est.amountLine(0, u"300"_s);                                // 3
    est.subtotal(0, 1, 3);                                      // 4

    db::Table& mei = est.window().TblMei();
    ASSERT_TRUE(est.window().GoToLine(0, 2));
    mei.Edit();  // the line holds the set's code
    SetRequest request;
    request.misNo = est.misNo();
    request.count = 2;
    request.labels = labels;
    const SetExpansion e = PlanSetExpansion(dbm(), mei, est.window().TblKen(), request);
    EXPECT_TRUE(e.replace);
    EXPECT_EQ(e.row, 2);
    EXPECT_EQ(e.from, 3);
    EXPECT_EQ(e.shift, 1);
    mei.Cancel();
    EXPECT_EQ(WriteSetChildren(dbm(), mei, est.window().TblKbn(), est.window().TblKen(), e).nextRow,
              4);

    EXPECT_EQ(est.lineCount(0), 5);
    EXPECT_EQ(est.lineText(0, 2, u"fHinCD"_s), u"1001"_s);
    EXPECT_EQ(est.lineText(0, 2, u"fMSu"_s), u"5"_s);
    EXPECT_EQ(est.lineText(0, 3, u"fHinCD"_s), u"1002"_s);
    EXPECT_EQ(est.lineText(0, 3, u"fMSu"_s), u"6"_s);
    EXPECT_EQ(est.lineText(0, 3, u"fMei"_s), u"ボルト"_s);  // filled from the item master
    EXPECT_EQ(est.lineValue(0, 3, u"fSHin"_s).toInt(), 1002);
    EXPECT_EQ(est.lineText(0, 4, u"fKin"_s), u"300"_s);  // the old row 3
    // The subtotal's range grew with the rows it covers.
    EXPECT_EQ(est.lineFloat(0, 5, u"fGSu"_s), 4);
}

}  // namespace
