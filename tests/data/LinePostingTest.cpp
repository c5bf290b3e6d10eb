// A line posted through the data module without a window: the link rows, the heading of a
// linked item, the take-over, the totals up to the header, and a failure undoing all of it;
// and the automatic master's write into the item master.
#include <gtest/gtest.h>

#include "data/AutoMaster.h"
#include "data/QETbl.h"
#include "platform/Msg.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

// Both helpers follow the order of a window: the row is filled in edit or append state, a
// LinePosting is constructed over the unposted row, mei.Post() writes it, and Finish() completes
// the work and returns the outcome. Without Finish() the whole post is undone, which the failure
// test below relies on.
class LinePosting : public DataModuleTest {
  protected:
    // Appends a line to item kouNo through the fake window's cursor and posts it as a window
    // does: the posting before the row is written, Finish after.
    TFrmDbm::LinePostOutcome post(EstimateFixture& est, int kouNo, const FieldValues& values,
                                  TFrmDbm::LinePostInput in = {}) {
        db::Table& mei = est.window().TblMei();
        mei.Append();
        SetFields(mei, {{u"fGyoNo"_s, 0}, {u"fGyoKu"_s, 0}, {u"fHikCD"_s, 0}});
        SetFields(mei, values);
        in.misNo = est.misNo();
        in.kouNo = kouNo;
        TFrmDbm::LinePosting posting(dbm(), mei, est.window().TblKen(), std::move(in));
        mei.Post();
        return posting.Finish();
    }
    // Changes the code of line (kouNo, gyoNo) the same way.
    TFrmDbm::LinePostOutcome recode(EstimateFixture& est, int kouNo, int gyoNo, const QString& code,
                                    TFrmDbm::LinePostInput in) {
        db::Table& mei = est.window().TblMei();
        mei.Refresh();
        EXPECT_TRUE(est.window().GoToLine(kouNo, gyoNo));
        mei.Edit();
        mei.FieldByName(u"fHinCD"_s).SetAsString(code);
        in.misNo = est.misNo();
        in.kouNo = kouNo;
        TFrmDbm::LinePosting posting(dbm(), mei, est.window().TblKen(), std::move(in));
        mei.Post();
        return posting.Finish();
    }
    bool hasItem(EstimateFixture& est, int kouNo) {
        db::Table kbn(dbm().DbPrv, u"M10KBN.DB"_s);
        kbn.Open();
        return kbn.FindKey({est.misNo(), kouNo});
    }
};

TEST_F(LinePosting, ANewLineTakesItsRowAndMovesItsItemAndTheHeaderAsAFullCalculationWould) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    est.amountLine(1, u"1000"_s);
    est.linkLine(0, 1);
    dbm().KouKinCalc(est.misNo(), 1);

    const TFrmDbm::LinePostOutcome done = post(est, 1,
                                               {{u"fHinCD"_s, u"1002"_s},
                                                {u"fMSu"_s, u"1"_s},
                                                {u"fGSu"_s, u"1"_s},
                                                {u"fMTan"_s, u"500"_s},
                                                {u"fKin"_s, u"500"_s}});
    EXPECT_EQ(done.row, 2);
    EXPECT_TRUE(done.headerChanged);
    EXPECT_FALSE(done.linkPosted);
    EXPECT_EQ(est.lineText(1, 2, u"fHinCD"_s), u"1002"_s);
    EXPECT_EQ(est.lineText(1, 2, u"fMisNo"_s), est.misNo());
    EXPECT_EQ(est.itemFloat(1, u"fTKin"_s), 1500);
    EXPECT_EQ(est.lineText(0, 1, u"fKin"_s), u"1500"_s);

    // The header amounts left by the posting are kept before KouKinCalc recalculates them from the
    // same rows. The doubles are compared exactly, so even a rounding difference between the two
    // ways fails.
    const std::vector<double> incremental = est.headerAmounts();
    dbm().KouKinCalc(est.misNo(), 1);
    EXPECT_EQ(est.headerAmounts(), incremental);
}

// No item 2 exists beforehand. Posting a line with code 2 in item 0 creates it, marks it as linked
// (fFLG 1) under item 0 (fOKouNo 0), and gives it a first line with code 91000 that carries the
// link line's name.
TEST_F(LinePosting, ALinkLineAttachesItsItemAndGivesItAHeadingNamedLikeTheLine) {
    EstimateFixture est(dbm());
    est.header();
    const TFrmDbm::LinePostOutcome done =
        post(est, 0, {{u"fHinCD"_s, u"2"_s}, {u"fMei"_s, u"基礎工事"_s}, {u"fMSu"_s, u"1"_s}});
    EXPECT_TRUE(done.linkPosted);
    EXPECT_TRUE(done.headingRow);
    EXPECT_FALSE(done.treeChanged);  // a new link adds its node; the tree stands
    EXPECT_EQ(done.row, 1);
    ASSERT_TRUE(hasItem(est, 2));
    EXPECT_EQ(est.itemValue(2, u"fFLG"_s).toInt(), 1);
    EXPECT_EQ(est.itemValue(2, u"fOKouNo"_s).toInt(), 0);
    EXPECT_EQ(est.lineText(2, 1, u"fHinCD"_s), u"91000"_s);
    EXPECT_EQ(est.lineText(2, 1, u"fMei"_s), u"基礎工事"_s);
}

struct RecodeCase {
    const char* what;
    std::optional<bool> answer;  // the take-over answer for 2 -> 3
    bool linesMoved;             // item 2's lines are item 3's now
    int flagOf2;                 // fFLG of item 2 afterwards (-1: no row)
};
const RecodeCase kRecodes[] = {
    {"taken over", true, true, -1},
    {"declined", false, false, 0},
    {"not asked", std::nullopt, false, 0},
};

// The link line changes its code from 2 to 3 while item 2 holds one line of 700. Item 3 ends up
// linked in all three cases; the answer decides whether item 2's lines go there, which removes
// item 2, or stay behind in an item with fFLG 0.
TEST_F(LinePosting, ARecodedLinkLineTakesOverOrDetachesTheOldItemAsAnswered) {
    for (const RecodeCase& c : kRecodes) {
        EstimateFixture est(dbm(), QString::fromLatin1(c.what));
        est.header();
        est.item(2, 0);
        est.amountLine(2, u"700"_s);
        est.linkLine(0, 2);
        dbm().KouKinCalc(est.misNo(), 2);

        TFrmDbm::LinePostInput in;
        in.takeOver = c.answer;
        in.takeOverFrom = 2;
        in.takeOverTo = 3;
        const TFrmDbm::LinePostOutcome done = recode(est, 0, 1, u"3"_s, in);
        EXPECT_TRUE(done.treeChanged) << c.what;
        // A declined take-over counts as used too: the flag tells that an answer was there, not
        // that it was yes.
        EXPECT_EQ(done.takeOverUsed, c.answer.has_value()) << c.what;
        // The amount 700 identifies the moved line, since a row at (3, 1) alone could be another
        // one. hasLine comes first so that a missing row is simply false.
        EXPECT_EQ(est.hasLine(3, 1) && est.lineText(3, 1, u"fKin"_s) == u"700"_s, c.linesMoved)
            << c.what;
        if (c.flagOf2 < 0)
            EXPECT_FALSE(hasItem(est, 2)) << c.what;
        else
            EXPECT_EQ(est.itemValue(2, u"fFLG"_s).toInt(), c.flagOf2) << c.what;
        ASSERT_TRUE(hasItem(est, 3)) << c.what;
        EXPECT_EQ(est.itemValue(3, u"fFLG"_s).toInt(), 1) << c.what;
    }
}

TEST_F(LinePosting, AFailedMasterWriteOrAnUnfinishedPostLeavesNoRowBehind) {
    EstimateFixture est(dbm());
    est.header();
    est.item(4, 0);
    est.linkLine(0, 4);
    // Gives code 1001 a known class. Without it the line would not go into the master, and the
    // failing hook below would not be reached.
    AppendRow(dbm().TblHme, {{u"fCD"_s, 1}, {u"fHinsyu"_s, 0}});
    db::Table& mei = est.window().TblMei();

    // The link line becomes an item line of the automatic master: its item is detached, then
    // the master's write fails.
    mei.Refresh();
    ASSERT_TRUE(est.window().GoToLine(0, 1));
    mei.Edit();
    SetFields(mei, {{u"fHinCD"_s, u"1001"_s},
                    {u"fHikCD"_s, dbm().SettingsField(u"fHikCD"_s).toInt()},
                    {u"fMei"_s, u"鉄筋"_s}});
    TFrmDbm::LinePostInput in;
    in.misNo = est.misNo();
    in.autoMaster = true;
    dbm().TblHin.BeforePost = [](db::Table&) { throw AppError(u"master locked"_s); };
    // The exception comes out of the constructor, before mei.Post() is reached, so the undoing has
    // to work for a posting that was not fully built. The input is not moved because the second
    // half uses it again.
    EXPECT_THROW({ TFrmDbm::LinePosting posting(dbm(), mei, est.window().TblKen(), in); },
                 AppError);
    dbm().TblHin.BeforePost = nullptr;
    mei.Cancel();
    // A detached item has fFLG 0, as the declined take-over above shows; 1 means the detaching was
    // undone with the rest.
    EXPECT_EQ(est.itemValue(4, u"fFLG"_s).toInt(), 1);
    EXPECT_EQ(est.itemValue(4, u"fOKouNo"_s).toInt(), 0);
    EXPECT_EQ(est.lineText(0, 1, u"fHinCD"_s), u"4"_s);

    mei.Append();
    SetFields(mei, {{u"fGyoNo"_s, 0}, {u"fHinCD"_s, u"5"_s}, {u"fMSu"_s, u"1"_s}});
    in.autoMaster = false;
    {
        // Here mei.Post() succeeds. The block then ends the posting's life without Finish, and
        // both the written line and the item 5 it links to have to disappear again.
        TFrmDbm::LinePosting posting(dbm(), mei, est.window().TblKen(), in);
        mei.Post();
    }  // dropped before Finish
    mei.Refresh();
    EXPECT_FALSE(hasItem(est, 5));
    EXPECT_EQ(est.lineCount(0), 1);  // the link line alone
}

class AutoMaster : public DataModuleTest {
  protected:
    // The base SetUp comes first because it provides the data module used here. Class 1 is then
    // registered, and the first row of TblDrv gets item master number 1, which a line's fHikCD has
    // to match to be written.
    void SetUp() override {
        DataModuleTest::SetUp();
        AppendRow(dbm().TblHme, {{u"fCD"_s, 1}, {u"fHinsyu"_s, 0}, {u"fMei"_s, u"分類"_s}});
        db::Table& drv = dbm().TblDrv;
        drv.Open();
        drv.First();
        drv.Edit();
        drv.FieldByName(u"fHikCD"_s).SetValue(1);
        drv.Post();
    }
    // An invalid QVariant means that the code has no row, so callers test for the row's existence
    // through isValid.
    QVariant master(int code, const QString& field) {
        db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        hin.Open();
        return hin.FindKey({code}) ? hin.FieldByName(field).Value() : QVariant();
    }
};

struct MasterCase {
    const char* what;
    const char16_t* code;
    int hikCD;
    int tRitsu;
    const char16_t* unit;
    bool written;
    bool priced;  // the master takes the line's unit price
};
// The first row is the plain case and the others each vary one condition. Code 2001 belongs to
// class 2, which is not registered. The codes differ because a row written to the master is still
// there for the later cases.
const MasterCase kMasterCases[] = {
    {"item of a known class", u"1001", 1, 100, u"m", true, true},
    {"reduced rate keeps the prices", u"1002", 1, 80, u"m", true, false},
    {"one lump sum keeps the prices", u"1003", 1, 100, u"式", true, false},
    {"class unknown", u"2001", 1, 100, u"m", false, false},
    {"another item master", u"1004", 2, 100, u"m", false, false},
    {"link line", u"7", 1, 100, u"m", false, false},
    {"beyond the item codes", u"90001", 1, 100, u"m", false, false},
};

TEST_F(AutoMaster, WritesItemLinesOfItsOwnMasterAndKeepsPricesWhereTheLineIsNoUnitPrice) {
    EstimateFixture est(dbm());
    for (const MasterCase& c : kMasterCases) {
        est.header({{u"fTRitsu"_s, c.tRitsu}});
        est.window().Sync();
        db::Table& mei = est.window().TblMei();
        // The line stays an unposted append: RegisterLineInMaster works from the buffer, and
        // Cancel discards it at the end of the case.
        mei.Append();
        SetFields(mei, {{u"fHinCD"_s, QString::fromUtf16(c.code)},
                        {u"fHikCD"_s, c.hikCD},
                        {u"fGyoKu"_s, 0},
                        {u"fMei"_s, u"鉄筋"_s},
                        {u"fMSu"_s, u"1"_s},
                        {u"fTani"_s, QString::fromUtf16(c.unit)},
                        {u"fMTan"_s, u"800"_s},
                        {u"fMGen"_s, u"600"_s}});
        const int code = QString::fromUtf16(c.code).toInt();
        EXPECT_EQ(RegisterLineInMaster(dbm(), mei, est.window().TblKen()), c.written) << c.what;
        EXPECT_EQ(master(code, u"fMei"_s).isValid(), c.written) << c.what;
        if (c.written) {
            EXPECT_EQ(master(code, u"fMei"_s).toString(), u"鉄筋"_s) << c.what;
            EXPECT_EQ(master(code, u"fTanka"_s).toDouble(), c.priced ? 800 : 0) << c.what;
            // Written once: the same line again changes nothing.
            EXPECT_FALSE(RegisterLineInMaster(dbm(), mei, est.window().TblKen())) << c.what;
        }
        mei.Cancel();
    }
}

}  // namespace
