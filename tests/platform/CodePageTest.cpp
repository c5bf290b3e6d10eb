#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <optional>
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

namespace {

// What iconv's "CP932" writes for one code point; nothing when it cannot.
std::optional<QByteArray> iconvCp932(char32_t cp) {
    iconv_t cd = iconv_open("CP932", "UTF-32LE");
    char in[4] = {char(cp & 0xFF), char((cp >> 8) & 0xFF), char((cp >> 16) & 0xFF), 0};
    char out[8];
    char* pin = in;
    char* pout = out;
    size_t inLeft = sizeof in, outLeft = sizeof out;
    const bool ok = iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return QByteArray(out, qsizetype(sizeof out - outLeft));
}

// (Not fromUcs4, which takes U+FEFF for a byte-order mark and drops it.)
QString ofCodePoint(char32_t cp) {
    return QString(QChar(char16_t(cp)));
}

}  // namespace

TEST(CodePage, WritesEveryBmpCodePointAsIconvDoes) {
    int written = 0;
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp < 0xE000) continue;
        const QString s = ofCodePoint(cp);
        const std::optional<QByteArray> want = iconvCp932(cp);
        written += want.has_value();
        // One report, not thousands, if the table is wrong.
        ASSERT_EQ(toCp932(s), want.value_or("?")) << std::hex << uint32_t(cp);
        ASSERT_EQ(fitsCp932(s), want.has_value()) << std::hex << uint32_t(cp);
        ASSERT_EQ(cp932Length(s), want ? want->size() : 1) << std::hex << uint32_t(cp);
    }
    EXPECT_GT(written, 9000);
}

TEST(CodePage, ReadsEveryDoubleByteCodeAsIconvDoes) {
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isCp932Lead(uint8_t(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            char in[2] = {char(lead), char(trail)};
            char16_t out[4];
            char* pin = in;
            char* pout = reinterpret_cast<char*>(out);
            size_t inLeft = 2, outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const bool ok = iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1) &&
                            inLeft == 0 && outLeft == sizeof out - 2;
            ASSERT_EQ(fromCp932(QByteArray(in, 2)), QString(QChar(ok ? out[0] : u'\xFFFD')))
                << std::hex << lead << " " << trail;
        }
    }
    iconv_close(cd);
}

// The characters that CP932 writes under a code of another character, as typed on Linux (〜
// from a Japanese input method), read back as the character of that code; and characters it
// has no code for.
TEST(CodePage, WritesTheSecondCodePointsOfACharacterAndNamesWhatItCannotHold) {
    struct Case {
        const char16_t* text;
        QByteArray bytes;
        const char16_t* readBack;
        bool fits;
    } cases[] = {
        {u"〜", "\x81\x60", u"～", true},   {u"−", "\x81\x7C", u"－", true},
        {u"‖", "\x81\x61", u"∥", true},     {u"—", "\x81\x5C", u"―", true},
        {u"¢", "\x81\x91", u"￠", true},      {u"£", "\x81\x92", u"￡", true},
        {u"¬", "\x81\xCA", u"￢", true},      {u"¥", "\x5C", u"\\", true},
        {u"‾", "\x7E", u"~", true},            {u"～", "\x81\x60", u"～", true},
        {u"한", "?", u"?", false},              {u"😀", "?", u"?", false},
        {u"e\u0301", "e?", u"e?", false},       {u"4月〜6月", "4\x8C\x8E\x81\x60" "6\x8C\x8E", u"4月～6月", true},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(toCp932(text), c.bytes) << text.toStdString();
        EXPECT_EQ(fromCp932(toCp932(text)), QString::fromUtf16(c.readBack)) << text.toStdString();
        EXPECT_EQ(fitsCp932(text), c.fits) << text.toStdString();
        EXPECT_EQ(unfitCp932(text).isEmpty(), c.fits) << text.toStdString();
    }
}

TEST(CodePage, ListsEachCharacterItCannotHoldOnceInOrder) {
    EXPECT_EQ(unfitCp932(u"見積"_s), QStringList());
    EXPECT_EQ(unfitCp932(u"한국😀e\u0301한"_s), (QStringList{u"한"_s, u"국"_s, u"😀"_s, u"\u0301"_s}));
    // A lone surrogate is no character CP932 has.
    const QString lone = QString(QChar(0xD83D)) + u"a"_s;
    EXPECT_EQ(unfitCp932(lone), QStringList{QString(QChar(0xD83D))});
    EXPECT_EQ(nameCharacters({u"한"_s, u"😀"_s, u"\u0301"_s}),
              u"「한」(U+D55C)、「😀」(U+1F600)、「\u0301」(U+0301)"_s);
}

TEST(CodePage, TellsWhetherAUtf8TextComesBackFromItsFileAsItIs) {
    const std::pair<const char16_t*, Cp932Fit> cases[] = {
        {u"", Cp932Fit::Whole},          {u"abc", Cp932Fit::Whole},
        {u"見積ｱ～①", Cp932Fit::Whole},  {u"4月〜6月", Cp932Fit::Changed},
        {u"¥100", Cp932Fit::Changed},    {u"〜한", Cp932Fit::Unfit},
        {u"a😀", Cp932Fit::Unfit},       {u"e\u0301", Cp932Fit::Unfit},
    };
    for (const auto& [text, fit] : cases) {
        const QByteArray utf8 = QString::fromUtf16(text).toUtf8();
        EXPECT_EQ(cp932FitUtf8(utf8.toStdString()), fit) << utf8.constData();
    }
    EXPECT_EQ(cp932FitUtf8("\xE3\x81"), Cp932Fit::Unfit);  // a cut sequence
}

// The table store's indexes were built when the second code points had no code: they keep
// their place in its order.
TEST(CodePage, TheStoresOrderKeepsTheSecondCodePointsWhereTheyWere) {
    EXPECT_EQ(compareCp932(u"〜"_s, u"?"_s), 0);
    EXPECT_EQ(compareCp932(u"¥"_s, u"?"_s), 0);
    EXPECT_LT(compareCp932(u"a〜"_s, u"a～"_s), 0);
    EXPECT_EQ(compareCp932(u"～"_s, u"～"_s), 0);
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

// The bytes the table store orders a text by: its CP932 form, but a character written under
// the code of another (¥ as 5C) as '?', where the indexes built before it had a code put it.
QByteArray storeOrderBytes(const QString& s) {
    QByteArray out;
    for (const QChar c : s) {
        const QByteArray b = toCp932(QString(c));
        out += fromCp932(b) == QString(c) ? b : QByteArray("?");
    }
    return out;
}

// Unsigned byte order, shorter first on a shared head.
int byteOrder(const QByteArray& a, const QByteArray& b) {
    const int head = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
    return head ? sign(head) : sign(int(a.size() - b.size()));
}

}  // namespace

// Every pair of ASCII characters, after a shared head and before a tail on each side, compares
// as the bytes of the two CP932 forms do (letters upper case first in the no-case order), ¥
// as the store orders it. The tails leave ASCII at once, one character later, or never; ¥
// shares a byte with ASCII.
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
                    texts.push_back({s.toUtf8(), storeOrderBytes(upper)});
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
