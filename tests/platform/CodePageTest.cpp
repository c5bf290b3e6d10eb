#include <gtest/gtest.h>

#include "platform/CodePage.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

TEST(CodePage, RoundTripsJapaneseTextThroughCp932) {
    const QString s = u"見積書ｱｲｳ ABC～①"_s;
    const QByteArray b = toCp932(s);
    EXPECT_EQ(b.size(), 2 * 3 + 3 + 4 + 2 + 2);
    EXPECT_EQ(fromCp932(b), s);
    EXPECT_EQ(cp932Length(s), b.size());
    EXPECT_EQ(toCp932(u"見"_s), QByteArray("\x8C\xA9"));
}

TEST(CodePage, CharactersCp932CannotHoldBecomeQuestionMarks) {
    EXPECT_EQ(toCp932(u"a\u00E9b😀"_s), QByteArray("a?b?"));
    EXPECT_EQ(cp932Length(u"a😀"_s), 2);
}

TEST(CodePage, CutsAtACharacterBoundary) {
    const QByteArray b = toCp932(u"ab見積"_s);  // 6 bytes
    struct Case {
        int max;
        int kept;
    } cases[] = {{0, 0}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {9, 6}};
    for (const auto& c : cases) EXPECT_EQ(cutCp932(b, c.max).size(), c.kept) << c.max;
    EXPECT_EQ(cutToCp932Bytes(u"ab見積"_s, 5), u"ab見"_s);
    EXPECT_EQ(cutToCp932Bytes(u"ab見積"_s, 3), u"ab"_s);
}

TEST(CodePage, ComparesInCp932ByteOrder) {
    // Byte order of the CP932 forms, not code-point order: ｱ (B1) sorts after 亜 (88 9F)
    // although U+FF71 is above U+4E9C, and ー (81 5B) before あ (82 A0).
    EXPECT_LT(compareCp932(u"Z"_s, u"ｱ"_s), 0);
    EXPECT_LT(compareCp932(u"Ａ"_s, u"亜"_s), 0);
    EXPECT_LT(compareCp932(u"亜"_s, u"ｱ"_s), 0);
    EXPECT_LT(compareCp932(u"ー"_s, u"あ"_s), 0);
    EXPECT_LT(compareCp932(u"ab"_s, u"abc"_s), 0);
    EXPECT_EQ(compareCp932(u"abc"_s, u"ABC"_s, true), 0);
    EXPECT_GT(compareCp932(u"abc"_s, u"ABC"_s, false), 0);
    // The same after a shared prefix, as keys of one estimate compare.
    EXPECT_LT(compareCp932(u"M0001亜"_s, u"M0001ｱ"_s), 0);
    EXPECT_GT(compareCp932(u"M0001ー1"_s, u"M0001ー"_s), 0);
    EXPECT_LT(compareCp932(u"M0001"_s, u"M00010"_s), 0);
    EXPECT_EQ(compareCp932(u"M0001"_s, u"M0001"_s), 0);
    EXPECT_LT(compareCp932(u"M0001a"_s, u"M0001B"_s, true), 0);
    EXPECT_GT(compareCp932(u"M0001a"_s, u"M0001B"_s, false), 0);
}

TEST(CodePage, DecodesOtherJapaneseEncodings) {
    const QString s = u"見積ABC"_s;
    for (const char* enc : {"EUC-JP", "ISO-2022-JP", "UTF-16LE", "UTF-16BE", "UTF-8"})
        EXPECT_EQ(decodeWith(enc, encodeWith(enc, s)), s) << enc;
}
