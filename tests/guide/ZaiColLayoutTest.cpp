// The shared item-column file and the panel-width file of the material guide.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "guide/ZaiColLayout.h"
#include "platform/CodePage.h"
#include "support/QtPrint.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

// Follows the item-column file from bytes to grid layout and back, and the panel-width file beside
// it. ReadZaiColFile parses lines, ApplyZaiColLines turns them into an ordered layout of the
// allowed fields, and LinesFromGrid and WriteZaiColFile lead back to the file. Parsing keeps
// column widths as they stand; limits and order come with the apply step. Panel widths are limited
// both when read and when written.
QStringList allFields() {
    QStringList f;
    for (const auto& c : ItemColumns()) f << c.field;
    return f;
}

// Puts order, visibility and width into one text, such as "fCD:50 fMei:10", so a single comparison
// covers all three.
QString shownOrder(const std::vector<GridColumnLayout>& cols) {
    QStringList out;
    for (const auto& c : cols)
        if (c.visible) out << u"%1:%2"_s.arg(c.field).arg(c.width);
    return out.join(u' ');
}

class ZaiColFiles : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return QDir(mDir.path()).filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty bytes.
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir mDir;
};

}  // namespace

TEST_F(ZaiColFiles, DefaultsWriteThirteenColumnsCodeFirstInCrlfLines) {
    // The folder sub does not exist yet, so writing has to create it.
    ASSERT_TRUE(WriteZaiColFile(path(u"sub/M8zaicol2.dat"_s), DefaultZaiColLines()));
    const QByteArray bytes = read(u"sub/M8zaicol2.dat"_s);
    const QList<QByteArray> lines = bytes.split('\n');
    EXPECT_EQ(bytes.count("\r\n"), 13);
    EXPECT_EQ(lines.first(), "fCD,1,50,0\r");
    EXPECT_EQ(lines[1], "fMei,1,300,1\r");
    // Positions count from 0, so the thirteenth column has 12.
    EXPECT_EQ(lines[12], "fHinsyu,1,40,12\r");
}

TEST_F(ZaiColFiles, LinesAreReadLeniently) {
    // Covers blanks around values, an empty line, values that are no numbers, a line one value
    // short and a width past the limit.
    write(u"c.dat"_s, " fMei , 1 , 5 , 2 \r\n\r\nfTani,x,y,z\r\nfCD,1,60\r\nfKake1,1,4500,1\r\n");
    const auto lines = ReadZaiColFile(path(u"c.dat"_s));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 3u);  // the three-value line is skipped
    EXPECT_EQ((*lines)[0].field, u"fMei"_s);
    EXPECT_EQ((*lines)[0].width, 5);
    // For fTani, x does not count as shown, y gives way to a width of 50 and z to position -1.
    EXPECT_FALSE((*lines)[1].visible);
    EXPECT_EQ((*lines)[1].width, 50);
    // The fCD line was dropped for having three values, yet the code column still comes first
    // below, with its width of 50. fKake1 at position 1 precedes fMei at 2.
    EXPECT_EQ((*lines)[1].position, -1);
    // Applied: widths clamped to 10..4000, shown in position order after the code column.
    EXPECT_EQ(shownOrder(ApplyZaiColLines(*lines, allFields())), u"fCD:50 fKake1:4000 fMei:10"_s);
}

TEST_F(ZaiColFiles, EqualPositionsAreOrderedByNameAndCodeStaysFirst) {
    // FHINBAN is matched without regard to case and comes out as fHinban, ahead of fTani with the
    // same position. fNoSuch is no known field and disappears. fCD is shown first although its
    // line hides it at position 5, and it keeps the width of 70.
    const std::vector<ZaiColLine> lines = {{u"fTani"_s, true, 40, 1},
                                           {u"FHINBAN"_s, true, 90, 1},
                                           {u"fCD"_s, false, 70, 5},
                                           {u"fNoSuch"_s, true, 90, 0},
                                           {u"fGenka"_s, true, 70, 0}};
    EXPECT_EQ(shownOrder(ApplyZaiColLines(lines, allFields())),
              u"fCD:70 fGenka:70 fHinban:90 fTani:40"_s);
}

TEST_F(ZaiColFiles, AFileNamingNoColumnReadsAsMissing) {
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    write(u"bad.dat"_s, QByteArray("\x00\x01\xff garbage,,,\r\n", 16));
    EXPECT_FALSE(ReadZaiColFile(path(u"bad.dat"_s)));
    EXPECT_FALSE(ReadZaiColFile(path(u"none.dat"_s)));
}

TEST_F(ZaiColFiles, GridLinesRoundTripThroughTheFile) {
    auto cols = ApplyZaiColLines(DefaultZaiColLines(), allFields());
    std::swap(cols[1], cols[2]);  // the user moved the part number before the name
    cols[3].visible = false;
    // After the swap, index 1 is the part number, so it takes the 123.
    cols[1].width = 123;
    const auto lines = LinesFromGrid(cols);
    ASSERT_TRUE(WriteZaiColFile(path(u"r.dat"_s), lines));
    const auto back = ReadZaiColFile(path(u"r.dat"_s));
    ASSERT_TRUE(back);
    const auto reloaded = ApplyZaiColLines(*back, allFields());
    EXPECT_EQ(shownOrder(reloaded), shownOrder(cols));
    EXPECT_EQ((*back)[3].field, u"fTani"_s);
    // The hidden column keeps its line in fourth place; only the -1 takes it out of the order.
    EXPECT_EQ((*back)[3].position, -1);
    // The hidden column keeps its width and goes behind the shown ones.
    EXPECT_EQ(reloaded.back().field, u"fTani"_s);
    EXPECT_EQ(reloaded.back().width, 40);
}

struct PanelCase {
    QByteArray bytes;
    // nullopt means the file is refused as a whole: one bad value discards the good one next to
    // it.
    std::optional<std::pair<int, int>> widths;
};

TEST_F(ZaiColFiles, PanelWidthsReadOnlyFromOneLineOfTwoNumbers) {
    // The second case has blanks and no line end and is still read, with 5 raised to 10 and 9000
    // lowered to 4000. A third number makes the line invalid.
    const PanelCase cases[] = {
        {"120,180\r\n", std::pair{120, 180}},
        {" 5 , 9000 ", std::pair{10, 4000}},
        {"120,abc\r\n", std::nullopt},
        {"1,2,3\r\n", std::nullopt},
        {"", std::nullopt},
        {"\x81\x40\xff", std::nullopt},
    };
    for (const auto& c : cases) {
        // Opening for writing empties the file, so no case sees bytes of the one before.
        write(u"M8zaicol1.dat"_s, c.bytes);
        EXPECT_EQ(ReadPanelWidths(path(u"M8zaicol1.dat"_s)), c.widths) << c.bytes.toStdString();
    }
    // The lower limit applies on writing too: 3 is stored as 10.
    ASSERT_TRUE(WritePanelWidths(path(u"M8zaicol1.dat"_s), 150, 3));
    EXPECT_EQ(read(u"M8zaicol1.dat"_s), "150,10\r\n");
}

}  // namespace qe::test
