// The half-width forms the price-book imports store: ASCII, blanks, katakana with their marks
// split off, the Japanese punctuation that has a half-width form, nothing else.
#include <gtest/gtest.h>

#include "platform/TextMatch.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

struct HalfCase {
    const char16_t* in;
    const char16_t* out;
};
const HalfCase kHalfCases[] = {
    {u"ＡＢＣ１２３", u"ABC123"},
    {u"ａｚ！～＼", u"az!~\\"},
    {u"ガ", u"ｶﾞ"},
    {u"ポ", u"ﾎﾟ"},
    {u"ヴ", u"ｳﾞ"},
    {u"バパハ", u"ﾊﾞﾊﾟﾊ"},
    {u"ヅデドッ", u"ﾂﾞﾃﾞﾄﾞｯ"},
    {u"ァヲン", u"ｧｦﾝ"},
    {u"　", u" "},
    {u"。「」、・ー", u"｡｢｣､･ｰ"},
    {u"漢字", u"漢字"},
    {u"ひらがなヰヱヶ", u"ひらがなヰヱヶ"},  // no half-width form: unchanged
    {u"異形棒鋼　ＳＤ３４５", u"異形棒鋼 SD345"},
    {u"ｶﾞ abc", u"ｶﾞ abc"},
};

TEST(HalfWidth, ConvertsWhatHasAHalfWidthFormAndKeepsTheRest) {
    for (const HalfCase& c : kHalfCases)
        EXPECT_EQ(ToHalfWidth(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(HalfWidth, TheWidthFoldOfSearchesUsesTheSameAsciiTable) {
    EXPECT_EQ(FoldForMatch(u"ａｂｃ　１"_s, MatchRule::AsciiAndWidthFold), u"ABC 1"_s);
    EXPECT_EQ(HalfWidthAscii(u'ｚ'), u'z');
    EXPECT_EQ(HalfWidthAscii(u'ア'), u'ア');
}

}  // namespace
