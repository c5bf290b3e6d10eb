// Cost classes of a line's amount and the labour-factor totals.
#include <gtest/gtest.h>

#include "data/Globals.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

using EngineKeihi = DataModuleTest;

// Pairs of amount and cost field for the eight classes: even entries are amounts, and the entry
// after each is its cost. The loop below depends on this order.
const char16_t* const kClassFields[] = {
    u"fZai",   u"fZGen",  u"fRoumu", u"fRGen",  u"fKeihi", u"fKGen",  u"fEKei",  u"fEGen",
    u"fEKei1", u"fEGen1", u"fEKei2", u"fEGen2", u"fEKei3", u"fEGen3", u"fEKei4", u"fEGen4"};

struct ClassCase {
    const char* code;
    int hinsyu;                   // -1: empty
    const char16_t* amountField;  // nullptr: every class stays 0
};
// Kind 9950 is classed by the code's range, and 97000 lies in none, so nothing is filled. Kind 120
// goes to fZai without a range. With kind 0 or empty, even a code inside a range gets no class.
const ClassCase kClasses[] = {
    {"95010", 9950, u"fRoumu"}, {"95510", 9950, u"fKeihi"}, {"96500", 9950, u"fEKei3"},
    {"97000", 9950, nullptr},   {"1001", 120, u"fZai"},     {"95010", 0, nullptr},
    {"95010", -1, nullptr},     {"96010", 9950, u"fEKei1"},
};

TEST_F(EngineKeihi, SplitsTheAmountIntoTheClassOfTheItemKindAndCode) {
    // range 9 (other) overlaps range 11 (class 3): classes 3 and 4 are tested first
    SetCostClassRanges(dbm(), {{1, 95000, 95099},
               {3, 95500, 95599},
               {5, 96000, 96099},
               {9, 96000, 96999},
               {11, 96500, 96599}});
    EstimateFixture est(dbm());
    est.header();
    for (const auto& c : kClasses) {
        // Every case adds a further line to item 1. fEGen4 starts at 5 to show that a class the
        // line does not belong to is cleared, not just left unset.
        const int row =
            est.amountLine(1, u"1000"_s, u"800"_s,
                           {{u"fHinCD"_s, QString::fromUtf8(c.code)},
                            {u"fHinsyu"_s, c.hinsyu < 0 ? QVariant() : QVariant(c.hinsyu)},
                            {u"fEGen4"_s, 5.0}});
        db::Table& mei = dbm().TblMei;
        mei.Open();
        ASSERT_TRUE(mei.FindKey({est.misNo(), 1, row}));
        mei.Edit();
        // KeihiSetMod changes fields of the current record only; putting the table in edit state
        // before and posting after is the caller's part.
        dbm().KeihiSetMod(mei);
        mei.Post();
        mei.Close();
        // The full amount and cost go to one class and the other seven hold 0; nothing is shared
        // out between classes.
        for (size_t i = 0; i < std::size(kClassFields); i += 2) {
            const bool hit =
                c.amountField && QStringView(kClassFields[i]) == QStringView(c.amountField);
            const QString amount = QString::fromUtf16(kClassFields[i]);
            const QString cost = QString::fromUtf16(kClassFields[i + 1]);
            EXPECT_EQ(est.lineFloat(1, row, amount), hit ? 1000 : 0)
                << c.code << " " << c.hinsyu << " " << amount.toStdString();
            EXPECT_EQ(est.lineFloat(1, row, cost), hit ? 800 : 0) << c.code << " " << c.hinsyu;
        }
    }
}

// Kind 120 would put the amount 10 into fZai, but without a code KeihiSetMod leaves the line as it
// is and the 3 stays.
TEST_F(EngineKeihi, ALineWithoutCodeKeepsItsClasses) {
    EstimateFixture est(dbm());
    est.header();
    est.line(1,
             {{u"fHinCD"_s, u""_s}, {u"fHinsyu"_s, 120}, {u"fKin"_s, u"10"_s}, {u"fZai"_s, 3.0}});
    db::Table& mei = dbm().TblMei;
    mei.Open();
    ASSERT_TRUE(mei.FindKey({est.misNo(), 1, 1}));
    mei.Edit();
    dbm().KeihiSetMod(mei);
    mei.Post();
    mei.Close();
    EXPECT_EQ(est.lineFloat(1, 1, u"fZai"_s), 3);
}

TEST_F(EngineKeihi, SetKingakuHasuTakesTheHeaderOrTheProcessDefaults) {
    EstimateFixture est(dbm());
    est.header({{u"fKinHa"_s, 3}, {u"fTaniPer"_s, 1}});
    dbm().SetKingakuHasu(est.misNo());
    EXPECT_EQ(dbm().KinHa(), 3);
    EXPECT_EQ(dbm().TaniPer(), 1);
    // The header table is left open by the call, and callers may find it active afterwards.
    EXPECT_TRUE(dbm().TblKen.Active());
    // These defaults are process-wide, so they are put back at the end; the checks in between are
    // EXPECTs, which do not leave the test early.
    const auto saved = std::pair(gKinHa, gTaniPer);
    gKinHa = 2;
    gTaniPer = 0;
    // An estimate that does not exist takes the process defaults instead of keeping the 3 and 1
    // read before.
    dbm().SetKingakuHasu(u"nothing"_s);
    EXPECT_EQ(dbm().KinHa(), 2);
    EXPECT_EQ(dbm().TaniPer(), 0);
    std::tie(gKinHa, gTaniPer) = saved;
}

TEST_F(EngineKeihi, LabourFactorTotalsGoThroughLinkQuantitiesUpToTheHeader) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0).item(2, 1);
    // Item 2 totals 0.75 x 2 = 1.5 by quantity and 0.75 x 4 = 3 by cost quantity. The link line in
    // item 1 multiplies these by its own 2 and 3, giving 3 and 9.
    est.amountLine(2, u"10"_s, {}, {{u"fKake"_s, 0.75}, {u"fMSu"_s, u"2"_s}, {u"fGSu"_s, u"4"_s}});
    est.linkLine(1, 2, u"2"_s, u"3"_s);
    est.amountLine(1, u"5"_s, {}, {{u"fKake"_s, 1.0}});
    est.comment(1, {}, {{u"fKake"_s, 9.0}, {u"fMSu"_s, u"1"_s}});
    est.linkLine(0, 1, u"2"_s);
    dbm().SetKingakuHasu(est.misNo());
    // The walk starts at item 0 and is given no estimate number; SetKingakuHasu is called with the
    // estimate first. A child's totals must be known before its link line can be filled.
    dbm().BuKakeKeiSet(0);
    EXPECT_EQ(est.itemFloat(2, u"fTKakeF1"_s), 1.5);
    EXPECT_EQ(est.itemFloat(2, u"fTKakeF2"_s), 3);
    EXPECT_EQ(est.lineFloat(1, 1, u"fMKake4"_s), 3);
    EXPECT_EQ(est.lineFloat(1, 1, u"fBuKin"_s), 3);
    EXPECT_EQ(est.lineFloat(1, 1, u"fMKake5"_s), 9);
    EXPECT_EQ(est.itemFloat(1, u"fTKakeF1"_s), 4);  // 3 + 1 x 1; the comment adds nothing
    // Item 1's total 4 times the link quantity 2, which also becomes the header's fBuKin2.
    EXPECT_EQ(est.lineFloat(0, 1, u"fMKake4"_s), 8);
    EXPECT_EQ(est.headerFloat(u"fBuKin2"_s), 8);

    // Gives each link line the child's total per unit as its factor, before the link quantity: 1.5
    // from item 2 and 4 from item 1.
    dbm().SetBukakeTanka(est.misNo());
    EXPECT_EQ(est.lineFloat(1, 1, u"fKake"_s), 1.5);
    EXPECT_EQ(est.lineFloat(0, 1, u"fKake"_s), 4);
}

// Items 1 and 2 link to each other. The walk must stop when it meets an item it is already inside;
// item 2 then counts just its own line, 2 x 1 = 2.
TEST_F(EngineKeihi, LabourFactorWalkEndsOnACycle) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 2).item(2, 1);
    est.linkLine(1, 2);
    est.linkLine(2, 1);
    est.amountLine(2, u"1"_s, {}, {{u"fKake"_s, 2.0}});
    est.linkLine(0, 1);
    dbm().SetKingakuHasu(est.misNo());
    dbm().BuKakeKeiSet(0);
    EXPECT_EQ(est.itemFloat(2, u"fTKakeF1"_s), 2);
}

TEST_F(EngineKeihi, SetBukakeGoukeiRecomputesEveryLineAndZeroesRangeAndTextRows) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    est.amountLine(1, u"1"_s, {}, {{u"fKake"_s, 1.5}, {u"fMSu"_s, u"2"_s}, {u"fGSu"_s, u"3"_s}});
    est.linkLine(1, 2, u"1"_s, {}, {{u"fMKake4"_s, 7.0}, {u"fMKake5"_s, 8.0}});
    est.tax(1, 1, 2, {{u"fBuKin"_s, 5.0}, {u"fKake"_s, 1.0}});
    est.subtotal(1, 1, 2, {{u"fBuKin"_s, 5.0}});
    est.comment(1, {}, {{u"fBuKin"_s, 5.0}});
    est.payment(1, u"10"_s, {{u"fBuKin"_s, 5.0}});
    est.line(1, {{u"fGyoKu"_s, 7}, {u"fKake"_s, 2.0}, {u"fMSu"_s, u"3"_s}});
    dbm().SetBukakeGoukei(est.misNo());
    EXPECT_EQ(est.lineFloat(1, 1, u"fBuKin"_s), 3);
    EXPECT_EQ(est.lineFloat(1, 1, u"fBuGen"_s), 4.5);
    EXPECT_EQ(est.lineFloat(1, 2, u"fBuKin"_s), 7);
    EXPECT_EQ(est.lineFloat(1, 2, u"fBuGen"_s), 8);
    // Rows 3 to 6 are the tax, subtotal, comment and payment; their preset 5 must not survive.
    for (int row = 3; row <= 6; ++row) EXPECT_EQ(est.lineFloat(1, row, u"fBuKin"_s), 0) << row;
    EXPECT_EQ(est.lineFloat(1, 7, u"fBuKin"_s), 6);

    // Runs after SetBukakeGoukei, which has just zeroed the subtotal. Row 4 covers rows 1 and 2: 3
    // + 7 = 10 and 4.5 + 8 = 12.5.
    dbm().BukakeSyoukeiPageCalc(est.misNo());
    EXPECT_EQ(est.lineFloat(1, 4, u"fBuKin"_s), 10);
    EXPECT_EQ(est.lineFloat(1, 4, u"fBuGen"_s), 12.5);
}

// Without the row of item 0 the call writes no subtotal, even in item 1, whose own row exists.
// Once header() has added it, the same call gives 4.
TEST_F(EngineKeihi, BukakeSyoukeiNeedsTheItemZeroRow) {
    EstimateFixture est(dbm());
    est.amountLine(1, u"1"_s, {}, {{u"fBuKin"_s, 4.0}});
    est.subtotal(1, 1, 1);
    est.item(1, 0);
    dbm().BukakeSyoukeiPageCalc(est.misNo());
    EXPECT_EQ(est.lineFloat(1, 2, u"fBuKin"_s), 0);
    est.header();  // adds the item-0 row
    dbm().BukakeSyoukeiPageCalc(est.misNo());
    EXPECT_EQ(est.lineFloat(1, 2, u"fBuKin"_s), 4);
}

}  // namespace
