#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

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

TEST(CodePage, EveryAsciiCharacterIsItsOwnByte) {
    for (char16_t c = 0; c < 0x80; ++c) {
        const QByteArray b = toCp932(QStringView(&c, 1));
        ASSERT_EQ(b.size(), 1) << int(c);
        EXPECT_EQ(uint8_t(b[0]), c) << int(c);
        EXPECT_EQ(fromCp932(b), QString(QChar(c))) << int(c);
    }
}

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

// Unsigned byte order, shorter first on a shared head.
int byteOrder(const QByteArray& a, const QByteArray& b) {
    const int head = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
    return head ? sign(head) : sign(int(a.size() - b.size()));
}

}  // namespace

// Every pair of ASCII characters, after a shared head and before a tail on each side, compares
// as the bytes of the two CP932 forms do (letters upper case first in the no-case order). The
// tails leave ASCII at once, one character later, or never; ¥ may share a byte with ASCII.
TEST(CodePage, AsciiTextsCompareAsTheirCp932Bytes) {
    const QString heads[] = {u""_s, u"M0"_s};
    const QString tails[] = {u""_s, u"亜"_s, u"ｱ"_s, u"¥"_s, u"9ｱ"_s, u"z"_s};
    struct Text {
        QByteArray utf8, cp932;
    };
    for (const bool fold : {false, true})
        for (const QString& head : heads) {
            std::vector<Text> texts;
            for (char16_t c = 0; c < 0x80; ++c)
                for (const QString& tail : tails) {
                    const QString s = head + QChar(c) + tail;
                    QString upper = s;
                    for (QChar& ch : upper)
                        if (fold && ch >= u'a' && ch <= u'z') ch = QChar(ch.unicode() - 32);
                    texts.push_back({s.toUtf8(), toCp932(upper)});
                }
            for (const Text& a : texts)
                for (const Text& b : texts) {
                    const int got = compareCp932Utf8(a.utf8.data(), int(a.utf8.size()),
                                                     b.utf8.data(), int(b.utf8.size()), fold);
                    // One report, not thousands, if the order is wrong.
                    ASSERT_EQ(sign(got), byteOrder(a.cp932, b.cp932))
                        << "fold " << fold << ": " << a.utf8.toHex(' ').constData() << " / "
                        << b.utf8.toHex(' ').constData();
                }
        }
}

// Texts of every length up to a few words: the same text is equal, and a text that differs in
// one byte anywhere (or in its last character, non-ASCII) orders as its CP932 bytes.
TEST(CodePage, TextsOfAnyLengthCompareEqualOnlyWhenTheSame) {
    for (const bool fold : {false, true})
        for (int n = 0; n <= 20; ++n) {
            QString base;
            for (int i = 0; i < n; ++i) base += QChar(u'0' + i % 10);
            std::vector<QString> others;
            for (int p = 0; p < n; ++p) {
                QString s = base;
                s[p] = QChar(s[p].unicode() + 1);
                others.push_back(s);
            }
            others.push_back(base + u"亜"_s);
            if (n > 0) others.push_back(base.left(n - 1) + u"ｱ"_s);
            const QByteArray b = base.toUtf8();
            EXPECT_EQ(compareCp932Utf8(b.data(), int(b.size()), b.data(), int(b.size()), fold), 0)
                << n;
            const QByteArray copy = QByteArray(b.data(), b.size());
            EXPECT_EQ(
                compareCp932Utf8(b.data(), int(b.size()), copy.data(), int(copy.size()), fold), 0)
                << n;
            for (const QString& other : others) {
                const QByteArray o = other.toUtf8();
                EXPECT_EQ(
                    sign(compareCp932Utf8(b.data(), int(b.size()), o.data(), int(o.size()), fold)),
                    byteOrder(toCp932(base), toCp932(other)))
                    << n << " " << o.constData();
                EXPECT_EQ(
                    sign(compareCp932Utf8(o.data(), int(o.size()), b.data(), int(b.size()), fold)),
                    byteOrder(toCp932(other), toCp932(base)))
                    << n << " " << o.constData();
            }
        }
}

TEST(CodePage, DecodesOtherJapaneseEncodings) {
    const QString s = u"見積ABC"_s;
    for (const char* enc : {"EUC-JP", "ISO-2022-JP", "UTF-16LE", "UTF-16BE", "UTF-8"})
        EXPECT_EQ(decodeWith(enc, encodeWith(enc, s)), s) << enc;
}
