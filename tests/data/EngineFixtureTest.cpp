/*
 * Checks the ground the engine tests stand on: rows written through EstimateFixture must come back
 * the same through its own readers and through the fake window's tables, and the code classifiers
 * must draw their limits where expected. The first test builds one small estimate and reads it
 * both ways. The others use no fixture: they run plain functions over tables of codes with their
 * expected answers, and print the code so that a failing entry can be found.
 */
#include <gtest/gtest.h>

#include "data/CalcFields.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class EngineFixture : public DataModuleTest {};

TEST_F(EngineFixture, BuildsAnEstimateThatTheReadersAndTheFakeWindowSee) {
    EstimateFixture est(dbm());
    est.header({{u"fZRitsu"_s, 8}});
    est.item(1, 0);
    // The line builders return the row number they gave, counted from 1 within the item; later
    // calls use it to name ranges.
    EXPECT_EQ(est.amountLine(1, u"1000"_s, u"800"_s), 1);
    EXPECT_EQ(est.linkLine(0, 1, u"2"_s), 1);
    // Row 2 of item 0, because the link line took row 1; the range 1 to 1 is stored in the tax row
    // itself, its start in fMSu.
    EXPECT_EQ(est.tax(0, 1, 1), 2);
    EXPECT_EQ(est.lineCount(1), 1);
    EXPECT_EQ(est.lineText(1, 1, u"fKin"_s), u"1000"_s);
    EXPECT_EQ(est.lineFloat(1, 1, u"fGen"_s), 800);
    EXPECT_EQ(est.lineText(0, 2, u"fMSu"_s), u"1"_s);
    EXPECT_EQ(est.itemValue(1, u"fOKouNo"_s).toInt(), 0);
    EXPECT_EQ(est.headerFloat(u"fZRitsu"_s), 8);
    // Not passed to header() above, so this 1 is the fixture's own default.
    EXPECT_EQ(est.headerFloat(u"fKinHa"_s), 1);
    EXPECT_EQ(est.window().TblKen().FieldByName(u"fZRitsu"_s).AsInteger(), 8);
    // The window's line table is read at its current row, so the move has to succeed before the
    // check below means anything.
    ASSERT_TRUE(est.window().GoToLine(0, 1));
    EXPECT_EQ(est.window().TblMei().FieldByName(u"fHinCD"_s).AsString(), u"1"_s);
}

struct LinkCodeCase {
    const char* code;
    int link;
};
// Blanks around a number are accepted, while a fraction, a sign or a value past 999 gives 0, the
// same answer as no link.
const LinkCodeCase kLinkCodes[] = {{"", 0},      {" ", 0},     {"0", 0},    {"1", 1},
                                   {"999", 999}, {"1000", 0},  {"-5", 0},   {"5.5", 0},
                                   {"abc", 0},   {" 12 ", 12}, {"91001", 0}};

TEST(IsLinkCode, AcceptsOnlyWholeNumbersFromOneTo999) {
    for (const auto& c : kLinkCodes)
        EXPECT_EQ(LinkCode(QString::fromUtf8(c.code)), c.link) << "'" << c.code << "'";
}

// The code of a line as every item-line test reads it: a line is an item's when its code,
// read as a whole number, is above the link numbers.
TEST(LineCodeNumber, ReadsWholeNumbersAndMarksItemLinesAboveTheLinkNumbers) {
    // The last entry does not fit a 32-bit int and reads as 0, like text that is no number.
    const struct {
        const char* code;
        int number;
        bool itemLine;
    } cases[] = {{"", 0, false},          {"  ", 0, false},       {"abc", 0, false},
                 {"999", 999, false},     {" 1000 ", 1000, true}, {"1001.5", 0, false},
                 {"-1001", -1001, false}, {"91001", 91001, true}, {"99999999999", 0, false}};
    for (const auto& c : cases) {
        const int n = LineCodeNumber(QString::fromUtf8(c.code));
        EXPECT_EQ(n, c.number) << "'" << c.code << "'";
        EXPECT_EQ(IsItemLineNumber(n), c.itemLine) << "'" << c.code << "'";
    }
}

// Code entry takes 1000 for neither an item number nor an item, while a stored line of 1000
// already counts as an item line; the special rows are 91000 to 91004.
TEST(IsTypedItemCode, StartsAbove1000WhereStoredItemLinesStartAbove999) {
    const struct {
        int code;
        bool typedItem, itemLine, special;
    } cases[] = {{999, false, false, false}, {1000, false, true, false}, {1001, true, true, false},
                 {90999, true, true, false}, {91000, true, true, true},  {91004, true, true, true},
                 {91005, true, true, false}, {0, false, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsTypedItemCode(c.code), c.typedItem) << c.code;
        EXPECT_EQ(IsItemLineNumber(c.code), c.itemLine) << c.code;
        EXPECT_EQ(IsSpecialRowCode(c.code), c.special) << c.code;
    }
}

TEST(IsItemCode, TakesClassesOneTo90AndNumbersOneTo999WithinThem) {
    // The thousands are the class and the rest the number: 45678 is class 45, number 678, while
    // 2000 is class 2 with number 0 and so no item.
    const std::pair<int, bool> cases[] = {
        {1000, false}, {1001, true},   {1999, true},   {2000, false}, {2001, true},
        {90000, false}, {90999, true}, {91000, false}, {999, false},  {0, false},
        {-1001, false}, {45678, true},
    };
    for (const auto& [code, item] : cases) EXPECT_EQ(IsItemCode(code), item) << code;
}

}  // namespace
