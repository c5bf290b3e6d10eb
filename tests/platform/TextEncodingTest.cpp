/*
 * Checks how a text file's encoding is guessed from its bytes and how those bytes then become
 * text. Byte samples go straight to DetectTextCodePage; whole files are written to a temporary
 * folder and read by LoadTextFileAutoEncoding, which returns the text and leaves its verdict in
 * the shared DetectedCodePage. Two verdicts are not encodings: 0 stands for empty or binary input,
 * 2 for bytes that do not settle the question. Because DetectedCodePage outlives a load, tests
 * that read it after several loads set it to -1 before each one.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "platform/TextEncoding.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

int detect(const QByteArray& b) {
    return DetectTextCodePage(b.constData(), int(b.size()));
}

// The file is closed, and so flushed, when f goes out of scope on return, before the caller's
// reader opens the path. WriteOnly truncates, so one name can be used again in the same folder.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

}  // namespace

TEST(DetectTextCodePage, FollowsTheByteRules) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int expected;
    };
    const QByteArray ascii = "plain text,1,2\r\n";
    // Samples with a zero byte pass their length, since the constructor would otherwise stop at
    // the zero. A mark that makes up the whole sample does not count as one: FF FE alone gives
    // 1252, with two more bytes 1200. The trailing zzzz matters as well, because a lead byte
    // within the last two bytes decides nothing.
    const Case cases[] = {
        {"nothing", QByteArray(), 0},
        {"UTF-16 LE mark", QByteArray("\xFF\xFE\x41\x00", 4), 1200},
        {"UTF-16 BE mark", QByteArray("\xFE\xFF\x00\x41", 4), 1201},
        {"UTF-8 mark",
         QByteArray("\xEF\xBB\xBF"
                    "a"),
         65001},
        {"two bytes FF FE", QByteArray("\xFF\xFE"), 1252},
        {"three bytes EF BB BF", QByteArray("\xEF\xBB\xBF"), 2},
        {"ASCII", ascii, 1252},
        {"UTF-8 Japanese", QByteArray("ab") + u"見積"_s.toUtf8() + "xyz", 65002},
        {"UTF-8 two-byte sequence", QByteArray("caf\xC3\xA9 menu"), 2},
        {"Shift-JIS hiragana", "ab" + toCp932(u"あいう"_s) + "xyz", 932},
        {"Shift-JIS lead E0..EF", QByteArray("\xE8\x40zzzz"), 932},
        {"EUC-JP kana only", "ab" + encodeWith("EUC-JP", u"あいう"_s) + "xyz", 2},
        {"EUC-JP deciding byte", QByteArray("\xA4\xA2\xF0\xA1zzzz"), 20932},
        {"EUC-JP second byte E0..FE", QByteArray("\xB0\xE5zzzz"), 20932},
        {"EUC-JP second byte FD after E0..EF", QByteArray("\xE5\xFDzzzz"), 20932},
        {"half-width kana pair 8E", QByteArray("\x8E\xB1zzzz"), 2},
        {"8E then 40", QByteArray("\x8E\x40zzzz"), 932},
        {"ISO-2022-JP ESC $ B", QByteArray("ab\x1B$B$\"\x1B(Bcd"), 50220},
        {"ISO-2022-JP ESC $ @", QByteArray("\x1B$@$\"xx"), 50220},
        {"other escape", QByteArray("\x1B(Bxyz"), 1252},
        {"binary zero", QByteArray("ab\0cdef", 7), 0},
        {"binary FF",
         QByteArray("ab\xFF"
                    "cdef"),
         0},
        {"binary after undecided", QByteArray("\xA4\xA2\x01zzzz", 7), 0},
        {"lead in the last two bytes", QByteArray("abcd\x82\xA0"), 1252},
    };
    for (const auto& c : cases) EXPECT_EQ(detect(c.bytes), c.expected) << c.what;
}

TEST(DetectTextCodePage, LooksOnlyAtTheBytesItIsGiven) {
    // The pair sits at offsets 520 and 521: a length of 512 ends before it and leaves plain ASCII,
    // the full 600 takes it in.
    QByteArray b(600, 'a');
    b.replace(520, 2, "\x82\xA0");
    EXPECT_EQ(DetectTextCodePage(b.constData(), 512), 1252);
    EXPECT_EQ(DetectTextCodePage(b.constData(), int(b.size())), 932);
}

TEST(LoadTextFileAutoEncoding, DetectsAndDecodesEachEncoding) {
    const QString text = u"品名,数量\r\n見積書,12\r\n"_s;
    struct Case {
        const char* what;
        QByteArray bytes;
        int codePage;
    };
    const Case cases[] = {
        {"Shift-JIS", toCp932(text), 932},
        {"UTF-8 without mark", text.toUtf8(), 65002},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8(), 65001},
        {"UTF-16 LE", "\xFF\xFE" + encodeWith("UTF-16LE", text), 1200},
        {"UTF-16 BE", "\xFE\xFF" + encodeWith("UTF-16BE", text), 1201},
        {"ISO-2022-JP", encodeWith("ISO-2022-JP", text), 50220},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        DetectedCodePage = -1;
        const QString got = LoadTextFileAutoEncoding(writeFile(dir, u"t.txt"_s, c.bytes));
        EXPECT_EQ(DetectedCodePage, c.codePage) << c.what;
        // One expected text serves all six encodings, so a mark left in the result would fail
        // here.
        EXPECT_EQ(got, text) << c.what;
    }
}

TEST(LoadTextFileAutoEncoding, ReadsEucJpOnceDecided) {
    // In EUC-JP 書 is BD F1, and a second byte in E0..FE is what settles the choice.
    const QString text = u"あいう見積書,1\r\n"_s;  // 書 is the first pair that decides
    QTemporaryDir dir;
    EXPECT_EQ(LoadTextFileAutoEncoding(writeFile(dir, u"e.txt"_s, encodeWith("EUC-JP", text))),
              text);
    EXPECT_EQ(DetectedCodePage, 20932);
}

TEST(LoadTextFileAutoEncoding, GivesNothingForEmptyOrBinaryFiles) {
    QTemporaryDir dir;
    DetectedCodePage = -1;
    // An empty file and a binary one look the same to the caller: no text and code page 0.
    EXPECT_TRUE(LoadTextFileAutoEncoding(writeFile(dir, u"empty.txt"_s, {})).isEmpty());
    EXPECT_EQ(DetectedCodePage, 0);
    DetectedCodePage = -1;
    EXPECT_TRUE(
        LoadTextFileAutoEncoding(writeFile(dir, u"bin.dat"_s, QByteArray("PK\x03\x04xxxx", 8)))
            .isEmpty());
    EXPECT_EQ(DetectedCodePage, 0);
}

TEST(LoadTextFileAutoEncoding, OnlyTheFirst512BytesDecide) {
    QTemporaryDir dir;
    // The two kanji take four bytes in Shift-JIS, the first of them at offset 512, just past what
    // detection looks at.
    const QByteArray bytes = QByteArray(512, 'x') + toCp932(u"見積"_s);
    const QString got = LoadTextFileAutoEncoding(writeFile(dir, u"late.txt"_s, bytes));
    EXPECT_EQ(DetectedCodePage, 1252);
    EXPECT_EQ(got.size(), 512 + 4);  // read whole, as single bytes
}

TEST(LoadTextFileAutoEncoding, AFileThatCannotBeOpenedRaisesAnError) {
    QTemporaryDir dir;
    try {
        LoadTextFileAutoEncoding(dir.filePath(u"missing.csv"_s));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(u"missing.csv"_s)) << e.message().toStdString();
    }
}

TEST(CodePageName, NamesEachCodePage) {
    struct Case {
        int codePage;
        QString name;
    };
    // The undecided 2 has no name, although DecodeWithCodePage reads it as Shift-JIS.
    const Case cases[] = {
        {0, u"Unknown"_s},           {2, u"Unknown"_s},      {932, u"Shift-JIS"_s},
        {1200, u"UTF-16 LE"_s},      {1201, u"UTF-16 BE"_s}, {1252, u"ANSI"_s},
        {20932, u"EUC-JP"_s},        {50220, u"JIS"_s},      {65000, u"UTF-7"_s},
        {65001, u"UTF-8 BOM付き"_s}, {65002, u"UTF-8N"_s},   {437, u"Unknown"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePageName(c.codePage), c.name) << c.codePage;
}

TEST(DecodeWithCodePage, DropsOnlyALeadingMarkAndReadsUndecidedAsShiftJis) {
    // The first mark goes, the second stays as U+FEFF. The literal is split because the a would
    // otherwise be read as another hex digit of the escape before it.
    EXPECT_EQ(DecodeWithCodePage(65001,
                                 "\xEF\xBB\xBF"
                                 "a\xEF\xBB\xBF"),
              u"a\uFEFF"_s);
    EXPECT_EQ(DecodeWithCodePage(65002, "abc"), u"abc"_s);
    EXPECT_EQ(DecodeWithCodePage(1200, QByteArray("\xFF\xFE\x41\x00", 4)), u"A"_s);
    EXPECT_EQ(DecodeWithCodePage(1201, QByteArray("\x00\x41", 2)), u"A"_s);
    EXPECT_EQ(DecodeWithCodePage(2, toCp932(u"ｱ見"_s)), u"ｱ見"_s);
    // 0x80 is the euro sign in code page 1252 but a control character in Latin-1, so this tells
    // the two apart.
    EXPECT_EQ(DecodeWithCodePage(1252, "caf\xE9 \x80"), u"café €"_s);
    EXPECT_TRUE(DecodeWithCodePage(0, "abc").isEmpty());
}
