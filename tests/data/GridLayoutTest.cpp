/*
 * Tests the grid's column layouts in both places they live: pattern files of fixed 220-byte
 * records and the rows of M7Grid.DB. The catalogue of column kinds ties the two together, since
 * names are checked against it and default widths come from it. The file tests encode, write and
 * read patterns in a temporary folder. The row tests load such files into the table, or plant rows
 * directly, and then compare what is stored.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/GridLayout.h"
#include "platform/FixedSlot.h"
#include "platform/Msg.h"
#include "support/DataModuleFixture.h"
#include "support/MessageScript.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

// Builds a pattern from the first n kinds with widths 10, 11, 12 and so on. The widths are all
// above 0, so reading never swaps in a default, and each differs, so a mixed-up slot shows. n must
// not exceed the number of kinds.
std::vector<PatternColumn> firstKinds(int n) {
    std::vector<PatternColumn> out;
    for (int i = 0; i < n; ++i)
        out.push_back({QString::fromUtf16(GridKinds()[size_t(i)].field), 10 + i});
    return out;
}

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray readAll(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class GridRowsTest : public DataModuleTest {
  protected:
    QString file(const QString& name) const { return mDir.filePath(name); }
    // Goes through the reader under test; stored() below looks at the table itself, so rows the
    // reader would pass over still show up.
    std::vector<GridColumnState> rows(int pattern) {
        return grid::ReadRows(dbm().DbPrv, u"FrmMis"_s, pattern);
    }
    // Rows as stored, unknown names included: (pattern, number, field).
    std::vector<std::tuple<int, int, QString>> stored() {
        db::Table t(dbm().DbPrv, u"M7Grid.DB"_s);
        t.Open();
        std::vector<std::tuple<int, int, QString>> out;
        for (t.First(); !t.Eof(); t.Next())
            out.emplace_back(t.FieldByName(u"fPHyo"_s).AsInteger(),
                             t.FieldByName(u"fNo"_s).AsInteger(),
                             t.FieldByName(u"fFldName"_s).AsString());
        return out;
    }
    // Appends a row past WriteRows, which lets a test leave gaps in the numbering.
    void putRow(int pattern, int no, const QString& field) {
        db::Table t(dbm().DbPrv, u"M7Grid.DB"_s);
        t.Open();
        t.Append();
        t.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
        t.FieldByName(u"fPHyo"_s).SetAsInteger(pattern);
        t.FieldByName(u"fNo"_s).SetAsInteger(no);
        t.FieldByName(u"fFldName"_s).SetAsString(field);
        t.FieldByName(u"fWidth"_s).SetAsInteger(50);
        t.Post();
    }
    QTemporaryDir mDir;
};

}  // namespace

// Looking up each kind by field and by name must lead back to its own index. A duplicate would
// fail here, because one lookup cannot return two different indexes.
TEST(GridKinds, SixtySixKindsWithUniqueFieldsAndNames) {
    ASSERT_EQ(GridKinds().size(), 66u);
    for (size_t i = 0; i < GridKinds().size(); ++i) {
        EXPECT_EQ(GridKindIndex(QString::fromUtf16(GridKinds()[i].field)), int(i));
        EXPECT_EQ(GridKindIndexByName(QString::fromUtf16(GridKinds()[i].displayName)), int(i));
    }
    EXPECT_EQ(GridKindName(u"fSouKin"_s), u"税込金額"_s);
    EXPECT_EQ(GridKinds()[65].width, 70);
    EXPECT_EQ(GridKindIndex(u"fNoSuch"_s), -1);
}

// A record has 20 names of 9 bytes and then 20 widths of 2 bytes: 180 + 40 = 220. Column 21 opens
// a second record, whose first width is 10 + 20 = 30 and whose other 19 slots must be blank.
TEST(GridPattern, TwentyColumnsAreOneRecordAndTwentyOneAreTwo) {
    EXPECT_TRUE(EncodeGridPattern({}).isEmpty());
    EXPECT_EQ(EncodeGridPattern(firstKinds(20)).size(), 220);
    QByteArray two = EncodeGridPattern(firstKinds(21));
    ASSERT_EQ(two.size(), 440);
    const FixedRecord second(two.data() + 220, 220);
    EXPECT_EQ(second.text(0, 9), QString::fromUtf16(GridKinds()[20].field));
    EXPECT_EQ(second.i16(180), 30);
    for (int slot = 1; slot < 20; ++slot) {
        EXPECT_TRUE(second.text(slot * 9, 9).isEmpty()) << slot;
        EXPECT_EQ(second.i16(180 + 2 * slot), 0) << slot;
    }
}

TEST(GridPattern, ReadingAndWritingAgainGivesTheSameBytes) {
    QTemporaryDir dir;
    const QString name = dir.filePath(u"M8DRV2B.DAT"_s);
    const std::vector<PatternColumn> columns = firstKinds(23);
    WriteGridPattern(name, columns);
    const QByteArray first = readAll(name);
    std::vector<PatternColumn> back;
    ASSERT_TRUE(ReadGridPattern(name, back));
    EXPECT_EQ(back, columns);
    WriteGridPattern(name, back);
    EXPECT_EQ(readAll(name), first);
}

// Slots are written by hand at name offsets 0, 9, 18, 27 and width offsets 180, 182, 184, 186.
// Widths of 0 and -5 count as missing and give the kind's defaults, 244 and 70, while 33 is kept.
// The unknown name drops out without leaving a hole.
TEST(GridPattern, UnknownNamesAreSkippedAndMissingWidthsTakeTheDefault) {
    QTemporaryDir dir;
    const QString name = dir.filePath(u"p.dat"_s);
    QByteArray rec(220, '\0');
    FixedRecord r(rec);
    r.putText(0, 8, u"fMei"_s);
    r.putI16(180, 0);
    r.putText(9, 8, u"fNewFld"_s);  // a column of a newer version
    r.putI16(182, 40);
    r.putText(18, 8, u"fKin"_s);
    r.putI16(184, -5);
    r.putText(27, 8, u"fTani"_s);
    r.putI16(186, 33);
    writeAll(name, rec);
    std::vector<PatternColumn> cols;
    ASSERT_TRUE(ReadGridPattern(name, cols));
    const std::vector<PatternColumn> expected = {
        {u"fMei"_s, 244}, {u"fKin"_s, 70}, {u"fTani"_s, 33}};
    EXPECT_EQ(cols, expected);
    // The vector still holds three columns here; a failed read must empty it, so old columns
    // cannot pass for the file's.
    EXPECT_FALSE(ReadGridPattern(dir.filePath(u"none.dat"_s), cols));
    EXPECT_TRUE(cols.empty());
}

TEST(GridPattern, AFailedWriteLeavesTheOldFileWhole) {
    QTemporaryDir dir;
    const QString name = dir.filePath(u"M8DRV2B.DAT"_s);
    WriteGridPattern(name, firstKinds(5));
    const QByteArray before = readAll(name);
    // Without write permission on the folder no new file can be created in it, which makes the
    // write fail while the old pattern is in place.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    // Some users, such as root, are not bound by the permission bits. The write would then
    // succeed, so the test is skipped.
    if (QFile probe(dir.filePath(u"probe"_s)); probe.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "the folder stays writable for this user";
    test::MessageScript messages;
    EXPECT_FALSE(WriteGridPattern(name, firstKinds(2)));
    EXPECT_EQ(messages.shown().size(), 1u);
    // Write permission is given back so that QTemporaryDir can remove the folder at the end.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readAll(name), before);
}

// Loading must replace the pattern as a whole: the 15 rows and the stray row 17 go, and the 12
// from the file remain. The last one has index 11 and so width 10 + 11 = 21.
TEST_F(GridRowsTest, ATwelveColumnFileOverFifteenRowsLeavesTwelve) {
    grid::WriteRows(dbm().DbPrv, u"FrmMis"_s, 1, [] {
        std::vector<GridColumnState> c(15);
        for (int i = 0; i < 15; ++i)
            c[size_t(i)].fieldName = QString::fromUtf16(GridKinds()[size_t(i)].field);
        return c;
    }());
    putRow(1, 17, u"fMei"_s);  // behind a gap: a walk that stops at the gap would keep it
    WriteGridPattern(file(u"p.dat"_s), firstKinds(12));
    grid::LoadIniFile(dbm().DbPrv, u"FrmMis"_s, file(u"p.dat"_s), 1);
    const auto r = rows(1);
    ASSERT_EQ(r.size(), 12u);
    EXPECT_EQ(stored().size(), 12u);
    EXPECT_EQ(r[11].fieldName, u"fKake1"_s);
    EXPECT_EQ(r[11].width, 21);
    EXPECT_TRUE(r[11].readOnly);    // fKake1 is computed
    EXPECT_EQ(r[2].titleAlign, 0);  // fMei
    EXPECT_EQ(r[3].titleAlign, 2);
}

// A record of zero bytes holds no column names. Like a missing file, it must not wipe the four
// rows loaded before.
TEST_F(GridRowsTest, AnEmptyOrMissingFileLeavesTheRowsUntouched) {
    WriteGridPattern(file(u"p.dat"_s), firstKinds(4));
    grid::LoadIniFile(dbm().DbPrv, u"FrmMis"_s, file(u"p.dat"_s), 2);
    writeAll(file(u"empty.dat"_s), QByteArray(220, '\0'));
    grid::LoadIniFile(dbm().DbPrv, u"FrmMis"_s, file(u"empty.dat"_s), 2);
    grid::LoadIniFile(dbm().DbPrv, u"FrmMis"_s, file(u"none.dat"_s), 2);
    EXPECT_EQ(rows(2).size(), 4u);
}

TEST_F(GridRowsTest, TheLayoutWriterStoresAllSevenFields) {
    GridColumnState c;
    c.fieldName = u"fMTan"_s;
    c.width = 81;
    c.readOnly = true;
    c.color = 0x00FF00;
    c.fontColor = 0x0000FF;
    c.titleAlign = 1;
    grid::WriteRows(dbm().DbPrv, u"FrmMis"_s, 11, {c});
    const auto r = rows(11);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].fieldName, c.fieldName);
    EXPECT_EQ(r[0].width, 81);
    EXPECT_TRUE(r[0].readOnly);
    EXPECT_EQ(r[0].color, 0x00FF00);
    EXPECT_EQ(r[0].fontColor, 0x0000FF);
    EXPECT_EQ(r[0].titleAlign, 1);
}

// Pattern 1 is cleared completely, including row 4 behind the gap, before pattern 3 takes its
// number. Nothing is left under 3, and pattern 2 is not touched.
TEST_F(GridRowsTest, FixGridData500MovesPatternThreeOverPatternOne) {
    for (int no : {1, 2, 4}) putRow(1, no, u"fMei"_s);
    putRow(3, 1, u"fHinCD"_s);
    putRow(3, 2, u"fKin"_s);
    putRow(2, 1, u"fTani"_s);
    grid::FixData500(dbm().DbPrv, u"FrmMis"_s);
    using Row = std::tuple<int, int, QString>;
    const std::vector<Row> expected = {Row{1, 1, u"fHinCD"_s}, Row{1, 2, u"fKin"_s},
                                       Row{2, 1, u"fTani"_s}};
    EXPECT_EQ(stored(), expected);
}

// Column 1 decides whether pattern 3 counts as present. With only column 2 stored, pattern 1 must
// not be cleared, and both rows stay.
TEST_F(GridRowsTest, FixGridData500WithoutPatternThreeChangesNothing) {
    putRow(1, 1, u"fMei"_s);
    putRow(3, 2, u"fKin"_s);  // no column 1 of pattern 3
    grid::FixData500(dbm().DbPrv, u"FrmMis"_s);
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(std::get<0>(stored()[0]), 1);
}

}  // namespace qe::test
