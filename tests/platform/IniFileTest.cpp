/*
 * Pins how IniFile looks up values and how it edits a settings file in place. Most tests put known
 * bytes on disk, work through IniFile and compare the whole file afterwards, so comments, spacing,
 * line breaks and the byte order mark count as much as the values. Each write must reach the disk
 * at once, since the bytes are read back while the object is still alive.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/IniFile.h"
#include "platform/Msg.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// A file that cannot be opened gives empty bytes, so a missing file fails the comparison with the
// expected text.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed when f goes out of scope, so the bytes are on disk before an IniFile reads
// them.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The sample mixes a comment, a value ending in a backslash, blanks around an equals sign and
// after a value, and an empty line between sections, all of which an edit elsewhere must leave
// alone.
const QByteArray kSample =
    "; settings\n"
    "[Path]\n"
    "AliasIni=C:\\QEVO\\INI\\\n"
    "DatDir = /home/u/見積 \n"
    "\n"
    "[ReportFiles]\n"
    "1=a.rp8\n"
    "2=b.rp8\n";

}  // namespace

TEST(IniFile, FindsSectionsAndKeysWithoutRegardToCaseAndKeepsValuesAsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"QE130.ini"_s);
    writeAll(path, kSample);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString(u"path"_s, u"aliasini"_s, u"-"_s), u"C:\\QEVO\\INI\\"_s);
    // Blanks around the value are not part of it, though they stay in the file.
    EXPECT_EQ(ini.ReadString(u"PATH"_s, u"DATDIR"_s, u"-"_s), u"/home/u/見積"_s);
    EXPECT_EQ(ini.ReadString(u"Path"_s, u"RepDir"_s, u"def"_s), u"def"_s);
    EXPECT_EQ(ini.ReadString(u"None"_s, u"1"_s, u"def"_s), u"def"_s);
    EXPECT_TRUE(ini.SectionExists(u"reportfiles"_s));
    EXPECT_FALSE(ini.SectionExists(u"HinmeiExcel"_s));
    EXPECT_TRUE(ini.ValueExists(u"Path"_s, u"AliasIni"_s));
    EXPECT_EQ(ini.ReadSection(u"ReportFiles"_s), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_TRUE(ini.ReadSection(u"None"_s).isEmpty());
}

TEST(IniFile, WritesInPlaceAndLeavesTheRestOfTheFileAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"QE130.ini"_s);
    writeAll(path, kSample);
    IniFile ini(path);
    ini.WriteString(u"path"_s, u"aliasini"_s, u""_s);        // existing key, other case
    // A new key goes after the last key of its section, before the empty line that follows. An
    // existing key keeps its line and its own spelling, as AliasIni does above.
    ini.WriteString(u"Path"_s, u"RepDir"_s, u"/r/rep\\"_s);  // new key in a section
    ini.WriteInteger(u"HinmeiExcel"_s, u"HinDir"_s, 7);      // new section
    ini.DeleteKey(u"REPORTFILES"_s, u"1"_s);
    ini.DeleteKey(u"ReportFiles"_s, u"9"_s);  // missing: nothing happens
    EXPECT_EQ(readAll(path),
              "; settings\n"
              "[Path]\n"
              "AliasIni=\n"
              "DatDir = /home/u/見積 \n"
              "RepDir=/r/rep\\\n"
              "\n"
              "[ReportFiles]\n"
              "2=b.rp8\n"
              "[HinmeiExcel]\n"
              "HinDir=7\n");
    // No work file may stay beside the settings.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"QE130.ini"_s});
}

TEST(IniFile, CreatesTheFileAndItsFolderOnFirstWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sub/new.ini"_s);
    IniFile ini(path);
    // Reading a missing file finds nothing and raises no error; the write below makes the folder
    // as well.
    EXPECT_FALSE(ini.SectionExists(u"A"_s));
    ini.WriteString(u"A"_s, u"k"_s, u"v"_s);
    EXPECT_EQ(readAll(path), "[A]\nk=v\n");
}

TEST(IniFile, KeepsLineBreaksAndByteOrderMarkOfTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"w.ini"_s);
    writeAll(path, "\xEF\xBB\xBF[A]\r\nk=1\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(u"A"_s, u"k"_s, 0), 1);
    ini.WriteString(u"A"_s, u"j"_s, u"2"_s);
    // The added line takes the CRLF of the lines already there, and the mark stays in front
    // without hiding the first section.
    EXPECT_EQ(readAll(path), "\xEF\xBB\xBF[A]\r\nk=1\r\nj=2\r\n");
}

TEST(IniFile, ReadsIntegersOrGivesTheDefault) {
    struct Case {
        const char* text;
        int expected;
    };
    // Hex is accepted with 0x or $, so $10 is 16. Text that is not wholly an integer gives the
    // default: 1.5 is not cut to 1.
    const Case cases[] = {
        {"12", 12}, {" -5 ", -5}, {"0x1F", 31}, {"$10", 16}, {"abc", 99}, {"", 99}, {"1.5", 99},
    };
    QTemporaryDir dir;
    IniFile ini(dir.filePath(u"i.ini"_s));
    for (const auto& c : cases) {
        ini.WriteString(u"N"_s, u"v"_s, QString::fromUtf8(c.text));
        EXPECT_EQ(ini.ReadInteger(u"N"_s, u"v"_s, 99), c.expected) << c.text;
    }
    EXPECT_EQ(ini.ReadInteger(u"N"_s, u"missing"_s, 99), 99);
}

TEST(IniFile, ObjectsOnTheSameFileSeeEachOthersWrites) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"s.ini"_s);
    // Both objects exist before the file does, so neither may go on answering from what it saw at
    // the start.
    IniFile a(path), b(path);
    a.WriteString(u"S"_s, u"k"_s, u"1"_s);
    EXPECT_EQ(b.ReadString(u"S"_s, u"k"_s, u""_s), u"1"_s);
    b.WriteString(u"S"_s, u"k"_s, u"2"_s);
    EXPECT_EQ(a.ReadString(u"S"_s, u"k"_s, u""_s), u"2"_s);
}

TEST(IniFile, AValueCannotBreakIntoANewLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"n.ini"_s);
    IniFile ini(path);
    ini.WriteString(u"S"_s, u"k"_s, u"x\r\n[Evil]\nkey=1"_s);
    EXPECT_FALSE(ini.SectionExists(u"Evil"_s));
    // Two line ends mean one section header and one key line: the breaks inside the value are
    // gone, and the bracketed text cannot start a section.
    EXPECT_EQ(readAll(path).count('\n'), 2);
}

TEST(IniFile, RefusesToWriteOverAFileItCouldNotRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"d.ini"_s);
    // A folder of that name makes opening fail in a way that differs from a missing file. Reads
    // still give the default, but a write must throw, because it would otherwise replace content
    // that was never read.
    ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString(u"S"_s, u"k"_s, u"def"_s), u"def"_s);
    EXPECT_THROW(ini.WriteString(u"S"_s, u"k"_s, u"v"_s), AppError);
    EXPECT_TRUE(QFileInfo(path).isDir());
}
