// Replacing a text under the matching rules: every occurrence, left to right, never overlapping.
#include <gtest/gtest.h>

#include "platform/TextMatch.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Case {
    const char16_t* text;
    const char16_t* needle;
    const char16_t* replacement;
    MatchRule rule;
    const char16_t* out;
    int count;
};
const Case kCases[] = {
    {u"abcABCabc", u"abc", u"x", MatchRule::Exact, u"xABCx", 2},
    {u"abcABCabc", u"abc", u"x", MatchRule::CaseFold, u"xxx", 3},
    {u"ａｂｃＡＢＣ", u"ａｂｃ", u"x", MatchRule::CaseFold, u"xx", 2},  // full-width fold alike
    {u"ａｂｃ", u"abc", u"x", MatchRule::CaseFold, u"ａｂｃ", 0},       // width is not folded
    {u"aaaa", u"aa", u"a", MatchRule::Exact, u"aa", 2},                 // no overlap
    {u"配管工事", u"配管", u"電気", MatchRule::CaseFold, u"電気工事", 1},
    {u"abc", u"", u"x", MatchRule::Exact, u"abc", 0},
};

TEST(TextReplace, ReplacesEveryOccurrenceUnderTheRule) {
    for (const Case& c : kCases) {
        int count = -1;
        EXPECT_EQ(ReplaceText(c.text, c.needle, c.replacement, c.rule, &count),
                  QString::fromUtf16(c.out))
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(count, c.count) << QString::fromUtf16(c.text).toStdString();
    }
}

}  // namespace
