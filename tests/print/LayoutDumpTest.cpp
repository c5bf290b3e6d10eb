// The dump tool's output, byte for byte, for a small file of each format, and its exit status
// when the reader stops.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "support/LayoutFixture.h"
#include "support/QtPrint.h"

using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

struct DumpRun {
    int status;
    QString out, err;
};

// The file is written to the working directory, which the tool inherits, so the bare name is
// enough for both. It is closed before the start so that the tool finds all its bytes.
DumpRun dump(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QProcess p;
    p.start(QStringLiteral(QE_LAYOUTDUMP), {name});
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(LayoutDump, PrintsEachFieldOfA225ByteFile) {
    LayoutFile f(225);
    f.add(0)
        .u16(1, 800)
        .u8(3, '3')
        .u16(4, 10)
        .u16(6, 2100)
        .u16(8, 2970)
        .u16(22, 50)
        .u16(35, 0)
        .text(54, 30, u"次頁へ\\"_s)
        .u8(198, 2)
        .u8(199, '.');
    // The colour is read as a signed number: 0xFF00000F is -16777216 + 15, printed as -16777201.
    f.add(7)
        .u8(1, 2)
        .u8(4, 1)
        .u16(7, 100)
        .u16(31, 27)
        .text(40, 32, u"ＭＳ 明朝"_s)
        .i32(136, 10)
        .u8(169, 2)
        .i32(172, int32_t(0xFF00000F))
        .u16(190, 1);
    // Three columns have two lines between them, so ColLines shows 64 and 128 and leaves out the
    // 999.
    f.add(8).u8(1, 1).u8(63, 3).u8(41, 8).u16(71, 64).u16(73, 128).u16(75, 999);
    f.add(9).u8(1, 5);  // skipped in this format
    // The skipped record still counts, which makes this one record 4. Its bytes add up to 200 +
    // 100 + 1 = 301, so the sum must not be cut to one byte.
    f.add(16).u16(1, 5).i32(3, 3).u8(7, 200).u8(8, 100).u8(9, 1);
    // Two bytes are too few for another record. They are passed over without output and the status
    // stays 0.
    f.tail("\x01\x02");
    const DumpRun r = dump(u"a.rp8"_s, f.bytes());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // In this raw string a backslash stands for itself, so the two after 次頁へ mean that the tool
    // doubles the single one in the file.
    EXPECT_EQ(r.out,
              uR"(record 0 kind 0
  FormatVersion = 800
  RepKind = 3
  PaperCode = 10
  CustomWidth = 2100
  CustomLength = 2970
  LeftMargin = 0
  TopMargin = 0
  RightMargin = 0
  BottomMargin = 0
  PgHHeight[1] = 0
  PgHHeight[2] = 0
  PgCHeight[1] = 0
  PgCHeight[2] = 0
  PgDHeight[1] = 0
  PgDHeight[2] = 0
  PgFHeight[1] = 0
  PgFHeight[2] = 0
  UseCBand = 0
  PgGyo[1] = 0
  PgGyo[2] = 0
  PgSta = 0
  PgInt = 0
  PgPat = 0
  rSu1 = 0
  rSyo0 = 0
  rSyousu = 0
  rSu0 = 0
  rTan0 = 0
  rKin0 = 0
  rJiyoM1 = 次頁へ\\
  rJiyoM2 = 
  rZenM1 = 
  HeadSW = 1
  gTitle2 = 
  rRuiKu = 0
  UseHead[2] = 0
  UseGHead[2] = 0
  UseDetail[2] = 0
  UseFoot[2] = 0
  YearStyle = 2
  DateSeparator = .
  YMDFormat1 = ee.mm.dd
  YMDFormat2 = ee
  HyosiSW = 1
record 1 kind 7
  Band[0] = 2
  Page[0] = 1
  Left[0] = 100
  Top[0] = 0
  Width[0] = 0
  Height[0] = 0
  PrintItemCode[0] = 27
  Alignment[0] = 0
  FontName[0] = ＭＳ 明朝
  FontSize[0] = 10
  FontStyle[0] = 0
  Order[0] = 0
  QEAuto[0] = 0
  ShowYen[0] = 0
  ShowKanma[0] = 0
  FontSpace[0] = 0
  WordWrap[0] = 0
  FontColor[0] = -16777201
  HsyCD[0] = 0
  NameSuffix[0] = 1
record 2 kind 8
  Band[0] = 1
  Page[0] = 0
  Left[0] = 0
  Top[0] = 0
  Width[0] = 0
  Height[0] = 0
  BrushColor[0] = 0
  BrushStyle[0] = 0
  LeftPenWidth[0] = 0
  LeftPenStyle[0] = 0
  TopPenWidth[0] = 0
  TopPenStyle[0] = 0
  RightPenWidth[0] = 0
  RightPenStyle[0] = 0
  BottomPenWidth[0] = 0
  BottomPenStyle[0] = 0
  HorPenWidth[0] = 0
  HorPenStyle[0] = 0
  VerPenWidth[0] = 0
  VerPenStyle[0] = 0
  ColCount[0] = 3
  RowCount[0] = 0
  Order[0] = 0
  ColLines[0] = 64 128
record 4 kind 16
  PictureNo = 5
  ByteCount = 3
  BytesRead = 3
  ByteSum = 301
  Used = 0
)"_s);
}

TEST(LayoutDump, StopsWithStatus1AfterTheLastWholeRecord) {
    LayoutFile f(193);
    // 12.25 is printed in tenths: 122.5 is rounded up to 123. The tab and the control character
    // must come out as escapes, which keeps the caption on one line.
    f.add(6).u8(1, 1).f32(3, 12.25f).text(19, 128, u"a\tb\x01"_s);
    // The reader stops at this record. Nothing of it is printed, and the third record, of the same
    // kind as the first, is not reached.
    f.add(0).u8(138, 'x');
    f.add(6).u8(1, 1);
    const DumpRun r = dump(u"b.tqp"_s, f.bytes());
    EXPECT_EQ(r.status, 1);
    // Only the presence of an error text is checked, so its wording may change freely.
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_EQ(r.out,
              uR"(record 0 kind 6
  Band = 1
  Page = 0
  Left = 123
  Top = 0
  Width = 0
  Height = 0
  Caption = a\tb\x01
  Alignment = 0
  FontName = 
  FontSize = 0
  FontStyle = 0
  Order = 0
)"_s);
}
