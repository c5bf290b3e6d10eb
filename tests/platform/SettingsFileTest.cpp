/*
 * Covers reading, writing and parsing small settings files. ReadSettingsFile and ReadSettingsLines
 * return an empty optional for what they do not accept. The two ways of saving differ in how they
 * fail: WriteSettingsFile returns false and shows a message, while SaveSettingsLines throws an
 * AppError. Both must leave the old content in place. Tests of WriteSettingsFile create a
 * MessageScript before the first write, so that shown messages can be counted.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

#include "platform/Msg.h"
#include "platform/SettingsFile.h"
#include "support/MessageScript.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// A file that cannot be opened and an empty one both give empty bytes, so comparisons here use
// contents that are not empty.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because the ASSERT macros leave by a plain return. That ends this helper only: the
// calling test goes on after a failure.
void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

TEST(SettingsFile, ReadsOnlyWhatCanBeASettingsFile) {
    struct Case {
        const char* name;
        std::optional<QByteArray> content;  // nullopt: no file
        bool read;
    };
    // The cap is inclusive: a file of exactly kSettingsFileCap bytes is read, one byte more is
    // refused. An empty file counts as no settings, just like a missing one.
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"empty", QByteArray(), false},
        {"small", QByteArray("1,2\r\n"), true},
        {"at the cap", QByteArray(kSettingsFileCap, 'x'), true},
        {"oversized", QByteArray(kSettingsFileCap + 1, 'x'), false},
        {"binary garbage", QByteArray("\0\xff\x01", 3), true},  // the decoder decides
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (c.content) writeRaw(path, *c.content);
        const auto got = ReadSettingsFile(path);
        EXPECT_EQ(got.has_value(), c.read) << c.name;
        if (got && c.content) {
            EXPECT_EQ(*got, *c.content) << c.name;
        }
    }
    // A folder where a file is expected reads as nothing as well.
    EXPECT_FALSE(ReadSettingsFile(dir.path()));
}

TEST(SettingsFile, NumbersFallBackWhenUnreadableAndAreClampedToTheirRange) {
    struct Case {
        const char16_t* text;
        int expected;
    };
    // The fallback is 7 and the range 0 to 100. A readable number is clamped, so -5 gives 0 and
    // 101 gives 100. 99999999999 does not fit an int, so it counts as unreadable and gives 7, not
    // 100.
    const Case cases[] = {
        {u"42", 42}, {u" 42 ", 42}, {u"", 7},      {u"abc", 7},   {u"4x", 7},
        {u"-5", 0},  {u"0", 0},     {u"100", 100}, {u"101", 100}, {u"99999999999", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingNumber(QStringView(c.text), 7, 0, 100), c.expected)
            << QString::fromUtf16(c.text).toStdString();
    // A fallback outside the range is clamped too.
    EXPECT_EQ(SettingNumber(u"x", -1, 0, 100), 0);
}

TEST(SettingsFile, AWriteReplacesTheFileWholeAndCreatesItsFolder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sub/folder/settings.dat"_s);
    test::MessageScript messages;
    ASSERT_TRUE(WriteSettingsFile(path, "first\r\n"));
    // The second write meets an existing file and folder, so it tests replacement where the first
    // tested creation.
    ASSERT_TRUE(WriteSettingsFile(path, "second\r\n"));
    EXPECT_EQ(fileBytes(path), "second\r\n");
    EXPECT_EQ(QDir(dir.filePath(u"sub/folder"_s)).entryList(QDir::Files),
              QStringList{u"settings.dat"_s});  // no temporary file left behind
    EXPECT_TRUE(messages.shown().empty());
}

TEST(SettingsFile, AFailedWriteSaysSoOnceUntilAWriteSucceeds) {
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(u"plain"_s);
    writeRaw(notAFolder, "a file, not a folder");
    // A path below a plain file cannot be created whatever rights the user has, so the failure is
    // dependable.
    const QString path = notAFolder + u"/settings.dat"_s;
    test::MessageScript messages;
    EXPECT_FALSE(WriteSettingsFile(path, "x"));
    EXPECT_FALSE(WriteSettingsFile(path, "y"));
    // Two failures in a row, one message: the second stays silent.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Error);
    EXPECT_TRUE(messages.shown()[0].text.startsWith(u"\r\nファイル \""_s));
    EXPECT_TRUE(messages.shown()[0].text.contains(u"settings.dat"_s));
    EXPECT_EQ(fileBytes(notAFolder), "a file, not a folder");

    // Once the folder can be written again, a later failure is news and is reported.
    ASSERT_TRUE(QFile::remove(notAFolder));
    // With the plain file gone, this write creates a folder of that name and succeeds, which
    // rearms the message. The folder is then swapped for a file again to force the next failure.
    EXPECT_TRUE(WriteSettingsFile(path, "z"));
    ASSERT_TRUE(QDir(notAFolder).removeRecursively());
    writeRaw(notAFolder, "again");
    EXPECT_FALSE(WriteSettingsFile(path, "w"));
    EXPECT_EQ(messages.shown().size(), 2u);
}

TEST(SettingsFile, AFailedWriteKeepsTheOldFile) {
    // A name at the system's length limit can be written over only through a temporary file
    // whose longer name the system refuses: the replacement fails whoever runs the test.
    QTemporaryDir dir;
    // 250 letters and the four of .dat make 254 bytes, one below the usual limit of 255 for a
    // name.
    const QString path = dir.filePath(QString(250, u'a') + u".dat"_s);
    writeRaw(path, "old\r\n");
    // Confirms the setup here, since a failed assertion inside writeRaw would not stop the test.
    ASSERT_EQ(fileBytes(path), "old\r\n");
    test::MessageScript messages;
    EXPECT_FALSE(WriteSettingsFile(path, "new\r\n"));
    EXPECT_EQ(fileBytes(path), "old\r\n");
    EXPECT_EQ(messages.shown().size(), 1u);
    // The old file alone remains, with no partly written one beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(SettingsFile, LinesEndAtLineFeedsWithOrWithoutCarriageReturns) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // A line feed ends a line rather than separating two, so a final one adds no empty line. A
    // carriage return is dropped only directly before a line feed.
    const Case cases[] = {
        {"nothing", QByteArray(), {}},
        {"one ended line", QByteArray("a\r\n"), {u"a"_s}},
        {"last line without end", QByteArray("a\r\nb"), {u"a"_s, u"b"_s}},
        {"bare line feeds", QByteArray("a\nb\n"), {u"a"_s, u"b"_s}},
        {"mixed ends", QByteArray("a\nb\r\nc"), {u"a"_s, u"b"_s, u"c"_s}},
        {"empty lines kept", QByteArray("\r\na\r\n\r\n"), {QString(), u"a"_s, QString()}},
        {"lone carriage return stays", QByteArray("a\rb\r\n"), {u"a\rb"_s}},
        {"CP932 text", QByteArray("\x8c\xa9\x90\xcf\r\n\xb6\xc5\r\n"), {u"見積"_s, u"ｶﾅ"_s}},
    };
    for (const Case& c : cases) EXPECT_EQ(Cp932Lines(c.bytes), c.lines) << c.name;
}

TEST(SettingsFile, SavedLinesReadBackAndEndInCarriageReturnLineFeed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"lines.dat"_s);
    const QStringList lines{u"1,2"_s, QString(), u"見積"_s};
    SaveSettingsLines(path, lines);
    // Each line gets its own ending, the last and the empty one included, and the text is stored
    // as CP932: two bytes for each of the two characters.
    EXPECT_EQ(fileBytes(path), QByteArray("1,2\r\n\r\n\x8c\xa9\x90\xcf\r\n"));
    EXPECT_EQ(ReadSettingsLines(path), std::optional<QStringList>(lines));
    // Made of line feeds alone, it would parse into lines, so its size is the reason for refusal.
    writeRaw(dir.filePath(u"big.dat"_s), QByteArray(kSettingsFileCap + 1, '\n'));
    EXPECT_FALSE(ReadSettingsLines(dir.filePath(u"big.dat"_s)));
    EXPECT_FALSE(ReadSettingsLines(dir.filePath(u"none.dat"_s)));
}

// A save that a command depends on stops it: the reason is raised and the old file stays.
TEST(SettingsFile, ASaveThatFailsRaisesAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString blocked = dir.filePath(u"blocked.dat"_s);
    QDir().mkdir(blocked);  // a folder where the file should be
    // Throws rather than returning false, so a caller cannot carry on unaware that nothing was
    // saved.
    EXPECT_THROW(SaveSettingsLines(blocked, {u"1"_s}), AppError);
    EXPECT_TRUE(QFileInfo(blocked).isDir());

    // As above: the temporary file of a name at the length limit is refused.
    const QString kept = dir.filePath(QString(250, u'a') + u".dat"_s);
    writeRaw(kept, "old\r\n");
    EXPECT_THROW(SaveSettingsLines(kept, {u"new"_s}), AppError);
    EXPECT_EQ(fileBytes(kept), "old\r\n");
}
