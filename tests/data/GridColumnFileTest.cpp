// The column files of the grids, read onto a grid's own fields and screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/GridColumnFile.h"
#include "support/QtPrint.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

// The grid's own columns, which serve both as the list of accepted fields and as the defaults when
// a file gives nothing usable.
const std::vector<GridColumnLayout> kCustomerColumns = {
    {u"fTeiCD"_s, true, 50}, {u"fTei1"_s, true, 200}, {u"fTel1"_s, true, 100}};

// Puts order, visibility and width into one string, such as "fTeiCD:1:50", so that a single
// comparison covers the whole layout and a failure prints it readably.
QString layoutText(const std::vector<GridColumnLayout>& cols) {
    QStringList out;
    for (const auto& c : cols) out << u"%1:%2:%3"_s.arg(c.field).arg(c.visible).arg(c.width);
    return out.join(u' ');
}

class GridColumnFiles : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return QDir(mDir.path()).filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir mDir;
};

}  // namespace

TEST_F(GridColumnFiles, AGridsLayoutRoundTripsAtItsOwnDpi) {
    // Screen widths at ratio 1.5 are divided on writing: 75, 300 and 150 become 50, 200 and 100,
    // and reading multiplies them back. The last number in a line is the place among the visible
    // columns, -1 for the hidden one.
    std::vector<GridColumnLayout> cols = {
        {u"fTeiCD"_s, true, 75}, {u"fTel1"_s, true, 300}, {u"fTei1"_s, false, 150}};
    const QString file = path(u"h1tiscol.dat"_s);
    ASSERT_TRUE(WriteZaiColFile(file, LinesFromGrid(cols, u"fTeiCD"_s), 1.5));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file keeps 96-dpi widths.
    EXPECT_EQ(f.readAll(), "fTeiCD,1,50,0\r\nfTel1,1,200,1\r\nfTei1,0,100,-1\r\n");
    EXPECT_EQ(layoutText(ReadGridColumns(file, kCustomerColumns, u"fTeiCD"_s, 1.5)),
              layoutText(cols));
}

// The ratio is 1.5, so 40 becomes 60 and 200 becomes 300.
TEST_F(GridColumnFiles, WidthsAreScaledByTheCallersRatio) {
    write(u"w.dat"_s, "fTeiCD,1,40,0\r\nfTei1,1,200,1\r\n");
    const auto lines = ReadZaiColFile(path(u"w.dat"_s), {u"fTeiCD"_s, u"fTei1"_s}, 144.0 / 96.0);
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[0].width, 60);
    EXPECT_EQ((*lines)[1].width, 300);
}

TEST_F(GridColumnFiles, UnknownFieldsAreDroppedAndGarbageReadsAsTheDefaults) {
    write(u"u.dat"_s, "fTel1,1,90,0\r\nfPassword,1,90,1\r\n../x,1,1,1\r\nfTeiCD,0,60,5\r\n");
    const auto lines = ReadZaiColFile(path(u"u.dat"_s), {u"fTeiCD"_s, u"fTei1"_s, u"fTel1"_s});
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    // fTeiCD is the column named in the call: it comes first and visible although its line says 0
    // and 5. fTei1 has no line in the file, so it goes to the end, hidden, with its default width
    // of 200.
    EXPECT_EQ(layoutText(ReadGridColumns(path(u"u.dat"_s), kCustomerColumns, u"fTeiCD"_s)),
              u"fTeiCD:1:60 fTel1:1:90 fTei1:0:200"_s);

    const QString defaults = layoutText(kCustomerColumns);
    // Counted from the literal: it begins with a NUL, so its length cannot be read from it.
    static constexpr char kGarbage[] = "\x00\xff\xfe,,,\r\nrubbish";
    // One byte is taken off for the NUL that ends the literal.
    write(u"g.dat"_s, QByteArray(kGarbage, sizeof kGarbage - 1));
    EXPECT_EQ(layoutText(ReadGridColumns(path(u"g.dat"_s), kCustomerColumns, u"fTeiCD"_s)),
              defaults);
    EXPECT_EQ(layoutText(ReadGridColumns(path(u"none.dat"_s), kCustomerColumns, u"fTeiCD"_s)),
              defaults);
    // Widths out of all reason are clamped.
    write(u"c.dat"_s, "fTei1,1,99999,1\r\nfTel1,1,-5,2\r\n");
    // Without a named column nothing is forced to the front: fTeiCD is missing from the file and
    // ends up last and hidden. The limits are 10 and 4000, so -5 becomes 10 and 99999 becomes
    // 4000.
    EXPECT_EQ(layoutText(ReadGridColumns(path(u"c.dat"_s), kCustomerColumns, {})),
              u"fTei1:1:4000 fTel1:1:10 fTeiCD:0:50"_s);
}

}  // namespace qe::test
