// The tools that compute one value into the current line: the miscellaneous-material rate and
// the write-back of a computed price.
#include "EditorFixture.h"
#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "editor/LineToolsCmd.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

class LineToolsCmdTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        gTanSyo = 1;
    }
    // Item 1: line 1 the current one, lines 2 and 3 with material amounts and rates.
    TFrmMis* estimate(std::unique_ptr<EstimateFixture>& est, bool others = true) {
        TFrmMis* w =
            NewEstimate({{u"fHasu"_s, u"1"_s}, {u"fZHasu"_s, u"2"_s}, {u"fZRitsu"_s, u"10"_s}});
        est = std::make_unique<EstimateFixture>(dbm(), w->Name(), false);
        est->item(1, 0);
        est->line(1, {{u"fHinCD"_s, u"1001"_s},
                      {u"fGyoKu"_s, 0},
                      {u"fMSu"_s, u"1"_s},
                      {u"fZai"_s, 9000},
                      {u"fRitsu1"_s, 50}});
        if (others) {
            est->line(
                1,
                {{u"fHinCD"_s, u"1002"_s}, {u"fGyoKu"_s, 0}, {u"fZai"_s, 1000}, {u"fRitsu1"_s, 5}});
            est->line(1, {{u"fHinCD"_s, u"1003"_s},
                          {u"fGyoKu"_s, 0},
                          {u"fZai"_s, 2000},
                          {u"fRitsu1"_s, 10}});
            est->line(1, {{u"fHinCD"_s, u"1004"_s},
                          {u"fGyoKu"_s, 5},
                          {u"fZai"_s, 7000},
                          {u"fRitsu1"_s, 10}});
        }
        w->TblKen().Refresh();
        w->BuildTree();
        w->SetMeisai(1);
        return w;
    }
    static void column(TFrmMis* w, const QString& field) {
        w->DBGrd1->SetSelectedIndex(w->DBGrd1->FindColumn(field));
    }
    static double field(TFrmMis* w, const QString& name) {
        return GetFieldFloat(w->TblMei().FieldByName(name));
    }
};

TEST_F(LineToolsCmdTest, ZatuAddsTheOtherLinesShareIntoTheUnitPrice) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    column(w, u"fMTan"_s);
    ASSERT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), 1);
    RunZatu(*w, 1);
    EXPECT_EQ(field(w, u"fMTan"_s), 250);
    EXPECT_EQ(field(w, u"fSouTan"_s), 275);
}

TEST_F(LineToolsCmdTest, ZatuWithoutOtherLinesGivesZero) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, false);
    column(w, u"fMTan"_s);
    RunZatu(*w, 1);
    EXPECT_EQ(field(w, u"fMTan"_s), 0);
}

TEST_F(LineToolsCmdTest, WriteBackSetsTheTaxInclusivePriceOnlyForTheUnitPrice) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, false);
    column(w, u"fMGen"_s);
    WriteBackRetKin(*w, 1234.5);
    EXPECT_EQ(field(w, u"fMGen"_s), 1234.5);
    EXPECT_EQ(field(w, u"fSouTan"_s), 0);
    column(w, u"fMTan"_s);
    WriteBackRetKin(*w, 1000.5);
    EXPECT_EQ(field(w, u"fMTan"_s), 1000.5);
    EXPECT_EQ(field(w, u"fSouTan"_s), 1100.5);  // rounded down at one decimal
}

}  // namespace

}  // namespace qe::test
