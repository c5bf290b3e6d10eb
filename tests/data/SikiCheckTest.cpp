// The formula check of the two formula masters, over both letter sets.
#include <gtest/gtest.h>

#include <QString>

#include "data/SikiCheck.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

struct FormulaCase {
    // SikiCheck returns true for a text it refuses, so true in this table marks a refused formula
    // and false an accepted one.
    const char16_t* formula;
    bool kisRefused;  // auto-calculation letters: A-T and V
    bool fukRefused;  // composite unit-price letters: A-V
};

// U separates the two letter sets: U*2 is refused with the auto-calculation letters and accepted
// with the composite ones. The division check is narrow: A/0 and A/0+B are refused, while A/0+2,
// A/05 and A/0.5 pass. A leading minus is refused in -A but accepted inside parentheses, as in
// (-A)*2.
const FormulaCase kFormulas[] = {
    {u"2A", true, true},      {u"A2", true, true},        {u"AB", true, true},
    {u"(+A)", true, true},    {u"A(", true, true},        {u")A", true, true},
    {u"-A", true, true},      {u"A..5", true, true},      {u"W", true, true},
    {u"A/0", true, true},     {u"A/0+B", true, true},     {u"2V", true, true},
    {u"U*2", true, false},    {u"U*A", true, false},      {u"(-A)*2", false, false},
    {u"A*-B", false, false},  {u"A/0.5", false, false},   {u"A+", false, false},
    {u"A/0+2", false, false}, {u"A/05", false, false},    {u"(A+B)*L", false, false},
    {u"A*1.05", false, false}, {u"M/2", false, false},    {u"A+N", false, false},
    {u")(", true, true},      {u"A)+(B", false, false},   {u"a", true, true},
    {u"A B", true, true},     {u"1.5*(K-L)", false, false},
};

}  // namespace

TEST(SikiCheck, RefusesAndAcceptsFormulasByTheMastersLetters) {
    for (const FormulaCase& c : kFormulas) {
        const QString f = QString::fromUtf16(c.formula);
        EXPECT_EQ(SikiCheck(f, kKisFormulaLetters), c.kisRefused) << "kis " << f.toStdString();
        EXPECT_EQ(SikiCheck(f, kFukFormulaLetters), c.fukRefused) << "fuk " << f.toStdString();
    }
}

TEST(SikiCheck, KeyFiltersAdmitTheTypedLettersOnly) {
    // Lower-case letters pass the key filters although SikiCheck refuses the formula "a", so a key
    // that is let through is not yet a letter the check accepts.
    for (QChar c : u"()*+-./0123456789abtvABTV"_s) {
        EXPECT_TRUE(FormulaKeyAllowed(c, kKisFormulaKeys)) << QString(c).toStdString();
        EXPECT_TRUE(FormulaKeyAllowed(c, kFukFormulaKeys)) << QString(c).toStdString();
    }
    for (QChar c : u" ,=uUwW"_s) EXPECT_FALSE(FormulaKeyAllowed(c, kKisFormulaKeys));
    // N is left out here but belongs to the auto-calculation keys, and U is the other way round;
    // the two single checks below hold those opposite sides.
    for (QChar c : u"nNoOpP ,"_s) EXPECT_FALSE(FormulaKeyAllowed(c, kFukFormulaKeys));
    EXPECT_TRUE(FormulaKeyAllowed(u'u', kFukFormulaKeys));
    EXPECT_TRUE(FormulaKeyAllowed(u'N', kKisFormulaKeys));
}

}  // namespace qe::test
