// Layout files built byte by byte through the walker and the loaders: slot runs, column
// records, picture records and names, format and version rules, and files cut short.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>
#include <limits>

#include "data/QETbl.h"
#include "print/QEQrFnc.h"
#include "print/ReportFile.h"
#include "print/ReportLayout.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/LayoutFixture.h"
#include "support/QtPrint.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Gathers records until next() returns false. An exception from next() passes straight through and
// the records gathered so far are lost with it, so tests that care about the part before an error
// drive the walker themselves.
std::vector<ReportRecord> walk(const QByteArray& bytes, ReportFormat f,
                               const QString& folder = {}) {
    std::vector<ReportRecord> out;
    ReportFileWalker w(bytes, f, folder);
    ReportRecord r;
    while (w.next(r)) out.push_back(r);
    return out;
}

// A record with another body type is reported as a failure, and the caller gets a static empty
// value, so the test goes on instead of dereferencing null. For a vector body that value has no
// elements: assert the size before indexing. The reference points into the record, so the result
// of walk() has to stay in a local while it is used.
template <class T>
const T& body(const ReportRecord& r) {
    const T* p = std::get_if<T>(&r.body);
    if (!p) ADD_FAILURE() << "record " << r.index << " kind " << r.kind << " has another body";
    static const T empty{};
    return p ? *p : empty;
}

// Writes the smallest header the tests build on and returns the record, so a test can overwrite
// single bytes afterwards. The version matters most for pictures: at 800 a picture slot's text is
// a picture number, at 700 it is a file name.
LayoutRecord& proHeader(LayoutFile& f, int version = 800) {
    return f.add(0).u16(1, version).u8(3, '1').u16(35, 10).u16(37, 20);
}

// The name is relative to the current directory, and folders in it must already exist. The file is
// closed when f goes out of scope, so its contents are complete by the time the caller opens the
// returned path.
QString writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(QDir::current().filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

}  // namespace

TEST(ReportFormat, FiveExtensionsInAnyCaseReadAs225ByteRecords) {
    struct Case {
        const char* name;
        ReportFormat format;
    };
    // The extension needs its dot and must match as a whole, so "rp8" and "a.rp8x" fall to the
    // other format. So does "a.rp7", although its neighbours rp6 and rp8 are Pro.
    const Case cases[] = {
        {"a.rp8", ReportFormat::Pro}, {"a.RP6", ReportFormat::Pro}, {"b.c.rp5", ReportFormat::Pro},
        {"a.rp4", ReportFormat::Pro}, {"a.Rp2", ReportFormat::Pro}, {"a.rp7", ReportFormat::Tqp},
        {"a.tqp", ReportFormat::Tqp}, {"rp8", ReportFormat::Tqp},   {"a.rp8x", ReportFormat::Tqp},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportFormatOf(QString::fromUtf8(c.name)), c.format) << c.name;
}

TEST(ReportFileWalker, ASlotRunStopsAtTheFirstZeroBandByte) {
    LayoutFile f(kProRecordSize);
    auto& shapes = f.add(4);
    shapes.u8(1, 1).u8(2, 2).u8(3, 0).u8(4, 3);  // slot 3 has data but comes after the stop
    // Each field is an array over the slots: slot i has its Left at 15 + 2*i, so slot 1 reads 200
    // from byte 17.
    shapes.u16(15, 100).u16(17, 200).u16(19, 300);
    // Field width sets the step between slots: the one-byte Shape of slot 1 is at 148 + 1, its
    // two-byte Order at 155 + 2. Slot 0 has the colour at 71.
    shapes.i32(71, 0x00FF00).u8(148 + 1, 1).u16(155 + 2, 7);
    const auto recs = walk(f.bytes(), ReportFormat::Pro);
    ASSERT_EQ(recs.size(), 1u);
    const auto& v = body<std::vector<RfShape>>(recs[0]);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].Left, 100);
    EXPECT_EQ(v[0].BrushColor, 0x00FF00);
    EXPECT_EQ(v[1].Band, 2);
    EXPECT_EQ(v[1].Left, 200);
    EXPECT_EQ(v[1].Shape, 1);
    EXPECT_EQ(v[1].Order, 7);
}

TEST(ReportFileWalker, AColumnRecordStopsAtGuard1000AndKeepsTheRunningIndex) {
    LayoutFile f(kProRecordSize);
    // Byte 1 tells the two forms of a kind 10 record apart: 0 describes the grid, 1 carries up to
    // three columns, with guards at 2, 4 and 6 and widths at 8, 10 and 12.
    f.add(10).u8(1, 0).u8(2, 2).u8(3, 1).u8(33, 6).u8(34, 3);
    f.add(10).u8(1, 1).u16(2, 0).u16(4, 0).u16(6, 0).u16(8, 150).u16(10, 250).u16(12, 350);
    // The guard is checked before the width beside it: entry 0 has guard 0 and gives 400, entry 1
    // has guard 1000 and ends the record, so 500 and 600 are never taken even though the third
    // guard is 0.
    f.add(10).u8(1, 1).u16(2, 0).u16(4, 1000).u16(6, 0).u16(8, 400).u16(10, 500).u16(12, 600);
    f.add(10).u8(1, 1).u16(2, 0).u16(4, 2000).u16(8, 700);
    const auto recs = walk(f.bytes(), ReportFormat::Pro);
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(body<RfGridLook>(recs[0]).ColCount, 6);
    const auto& second = body<RfMeisaiColumns>(recs[2]);
    ASSERT_EQ(second.entries.size(), 1u);  // one width, then the guard ends the record
    EXPECT_EQ(second.entries[0].ColWidth, 400);
    // The first column record used indexes 0 to 2, so this one starts at 3. Only entries that were
    // kept advance the index, which is why the next record starts at 4 and not at 6.
    EXPECT_EQ(second.entries[0].ColIndex, 3);
    const auto& third = body<RfMeisaiColumns>(recs[3]);
    ASSERT_EQ(third.entries.size(), 1u);
    EXPECT_EQ(third.entries[0].ColIndex, 4);  // the index moved one further on
}

TEST(ReportLayout, ColumnWidthsPastTheCountOrBeforeAnyHeadAreIgnored) {
    LayoutFile f(kProRecordSize);
    f.add(10).u8(1, 1).u16(8, 999);  // no grid yet
    f.add(10).u8(1, 0).u8(2, 2).u8(33, 2);
    // The count starts at column 0 for the new grid although a column record came before it: 110
    // and 120 fill the two columns, and 130 would be index 2 of a grid with ColCount 2.
    f.add(10).u8(1, 1).u16(8, 110).u16(10, 120).u16(12, 130);  // the third has no column
    ReportLayout layout;
    FileLoadPro(layout, writeFile(u"cols.rp8"_s, f.bytes()), 96);
    ASSERT_EQ(layout.meisaiGrids.size(), 1u);
    EXPECT_EQ(layout.meisaiGrids[0].colWidths, (std::vector<double>{110, 120}));
}

TEST(ReportFileWalker, YearStyleAndSeparatorGiveTheDateFormats) {
    struct Case {
        int style;
        char sep;
        const char16_t* ymd1;
        const char16_t* ymd2;
    };
    // A zero separator becomes a slash. Style 3 has no year, and its second format keeps the slash
    // even when the separator is a dot. Style 9 is outside the known range and gives a fixed
    // format that ignores the separator.
    const Case cases[] = {
        {0, 0, u"yyyy/mm/dd", u"yyyy"},  {1, '-', u"yy-mm-dd", u"yy"},
        {2, '.', u"ee.mm.dd", u"ee"},    {3, '.', u"mm.dd", u"mm/dd"},
        {9, '.', u"yy/mm/dd", u"mm/dd"},
    };
    for (const Case& c : cases) {
        LayoutFile f(kProRecordSize);
        proHeader(f).u8(198, c.style).u8(199, c.sep);
        const auto recs = walk(f.bytes(), ReportFormat::Pro);
        const auto& h = body<RfHeader>(recs.at(0));
        EXPECT_EQ(h.YMDFormat1, QString::fromUtf16(c.ymd1)) << c.style;
        EXPECT_EQ(h.YMDFormat2, QString::fromUtf16(c.ymd2)) << c.style;
    }
}

TEST(ReportFileWalker, HeaderRulesOfThe225ByteFormat) {
    LayoutFile f(kProRecordSize);
    // These calls overwrite bytes proHeader has already set, such as the 10 at offset 35. The
    // title has seven full-width characters of two bytes each, 14 bytes for a slot of 12, so the
    // closing bracket is lost.
    proHeader(f).u16(22, 300).u16(24, 400).u8(34, 0).u16(35, 0).u8(180, 0).text(
        181, 12, u"御見積書（続）"_s);
    const auto recs = walk(f.bytes(), ReportFormat::Pro);
    const auto& h = body<RfHeader>(recs.at(0));
    EXPECT_EQ(h.PgCHeight[0], 0);  // the C band is not used
    EXPECT_EQ(h.PgCHeight[1], 0);
    EXPECT_TRUE(h.HyosiSW);
    EXPECT_EQ(h.HeadSW, 1);
    EXPECT_EQ(h.gTitle2, u"御見積書（続"_s);  // 12 bytes: the slot ends inside the text
}

TEST(ReportFileWalker, A193ByteFileConvertsMillimetresAndFollowsTheVersion) {
    LayoutFile f(kTqpRecordSize);
    // Lengths are float millimetres here and become tenths of a millimetre: 12.25 gives 122.5 and
    // rounds to 123, 5.04 gives 50.4 and rounds to 50. The version 150 is what puts the label
    // options under the older rule checked below.
    f.add(0).u16(139, 150).u8(138, '2').f32(11, 12.25f).f32(36, 5.04f).u16(32, 30);
    auto& d = f.add(7);
    d.u8(1, 2).u8(2, 2).f32(7, 10.0f).u8(55, 53).u8(56, 27).u8(178, 1).u8(181 + 1, 0);
    auto& g = f.add(8);
    g.u8(1, 1).u8(79, 3).u16(87, 100).u16(89, 200).u8(57, 9);
    const auto recs = walk(f.bytes(), ReportFormat::Tqp);
    ASSERT_EQ(recs.size(), 3u);
    const auto& h = body<RfHeader>(recs[0]);
    EXPECT_EQ(h.RepKind, 2);
    EXPECT_EQ(h.LeftMargin, 123);  // 12.25 mm, half away from zero
    EXPECT_EQ(h.PgDHeight[0], 50);
    // The file stores one detail height, and it serves both the first page and the following ones.
    EXPECT_EQ(h.PgDHeight[1], 50);
    const auto& labels = body<std::vector<RfDataLabel>>(recs[1]);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].Left, 100);
    // Below version 200 the options follow the code, whatever the bytes say.
    EXPECT_TRUE(labels[0].ShowYen);
    EXPECT_TRUE(labels[0].ShowKanma);
    EXPECT_FALSE(labels[0].QEAuto);
    EXPECT_FALSE(labels[1].ShowYen);
    EXPECT_TRUE(labels[1].ShowKanma);
    const auto& grids = body<std::vector<RfLineGrid>>(recs[2]);
    ASSERT_EQ(grids.size(), 1u);
    // Three columns have two inner lines, so two positions are read.
    EXPECT_EQ(grids[0].ColLines, (std::vector<uint16_t>{100, 200}));
    EXPECT_EQ(grids[0].pens[rpLeft].style, 0);  // a grid pen style above 7 is solid
}

TEST(ReportFileWalker, NanAndHugeLengthsDoNotWrap) {
    LayoutFile f(kTqpRecordSize);
    // Casting a NaN or an out-of-range float to an integer is undefined in C++, so the conversion
    // has to sort these out before the cast: NaN becomes 0 and 1e30 stops at the largest int32_t.
    f.add(6).u8(1, 1).f32(3, std::numeric_limits<float>::quiet_NaN()).f32(7, 1e30f);
    const auto recs = walk(f.bytes(), ReportFormat::Tqp);
    const auto& l = body<RfLabel>(recs.at(0));
    EXPECT_EQ(l.Left, 0);
    EXPECT_EQ(l.Top, INT32_MAX);
}

TEST(ReportFileWalker, ARuledGridCountIsClampedBeforeItsLinesAreRead) {
    struct Case {
        int stored;
        size_t lines;
    };
    // A count of n columns gives n - 1 lines, with n held to 20: 250 gives 19. Zero must give 0
    // lines and not wrap round to a huge size when one is subtracted.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{20, 19}, Case{250, 19}}) {
        LayoutFile f(kProRecordSize);
        f.add(8).u8(1, 1).u8(2, 1).u8(63, c.stored).u8(64, c.stored);
        const auto recs = walk(f.bytes(), ReportFormat::Pro);
        const auto& g = body<std::vector<RfLineGrid>>(recs.at(0));
        ASSERT_EQ(g.size(), 2u);
        EXPECT_EQ(g[0].ColLines.size(), c.lines) << c.stored;
        EXPECT_EQ(g[1].ColLines.size(), c.lines) << c.stored;
        // ColCount keeps the stored number, 250 included, so it can be larger than the lines that
        // were read. Code that loops over the lines must use the size of ColLines.
        EXPECT_EQ(g[0].ColCount, c.stored);
    }
}

TEST(ReportFileWalker, AShortTailIsIgnoredAnd193ByteKindsAreSkipped) {
    LayoutFile f(kTqpRecordSize);
    f.add(10).u8(1, 0);
    // The count of 5000 would call for continuation records in the 225-byte format. Here the kind
    // is skipped as a single record, so the kind 9 record after it is still read.
    f.add(16).u16(1, 1).i32(3, 5000);
    f.add(9).u8(1, 4);
    // One byte short of a record. The filler is 6, a label's kind, so a tail that was read by
    // mistake would show up as a fourth record.
    f.tail(QByteArray(192, '\x06'));
    const auto recs = walk(f.bytes(), ReportFormat::Tqp);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<RfSkipped>(recs[0].body));
    EXPECT_TRUE(std::holds_alternative<RfSkipped>(recs[1].body));
    EXPECT_EQ(body<RfRuiKu>(recs[2]).value, 4);
}

TEST(ReportFileWalker, APictureTakesItsContinuationRecordsAndNothingMore) {
    struct Case {
        int32_t count;
        int records;  // continuation records in the file
        int bytesRead;
        int consumed;  // continuation records taken
    };
    // The first record holds 216 bytes and so does each continuation. A count of 217 needs one
    // more record, 500 needs two (216 + 216 + 68), and 700 is cut to the 3 * 216 = 648 bytes the
    // file has. Zero and negative counts read nothing and take no records.
    const Case cases[] = {
        {100, 2, 100, 0}, {216, 2, 216, 0}, {217, 2, 217, 1}, {500, 2, 500, 2},
        {700, 2, 648, 2}, {0, 1, 0, 0},     {-5, 1, 0, 0},    {INT32_MAX, 2, 648, 2},
    };
    for (const Case& c : cases) {
        LayoutFile f(kProRecordSize);
        proHeader(f);
        f.add(5).u8(1, 1).u8(5, 1).text(41, 32, u"0007"_s);
        f.add(16).u16(1, 7).i32(3, c.count).bytes(7, QByteArray(216, '\x01'));
        // The continuation records are also valid labels, so those the picture leaves behind can
        // be counted in the walk.
        for (int i = 0; i < c.records; ++i) f.add(6).u8(1, 1).bytes(7, QByteArray(216, '\x02'));
        const auto recs = walk(f.bytes(), ReportFormat::Pro);
        const auto& p = body<RfPicture>(recs.at(2));
        EXPECT_EQ(p.bytes.size(), c.bytesRead) << c.count;
        EXPECT_EQ(p.continuationRecords, c.consumed) << c.count;
        EXPECT_TRUE(p.Used);
        // What the picture did not take is read as labels: a small picture swallows nothing.
        EXPECT_EQ(recs.size(), size_t(3 + c.records - c.consumed)) << c.count;
        // The buffer must grow with the bytes present in the file and not with the stored count,
        // or INT32_MAX would reserve two gigabytes for a tiny file.
        EXPECT_LE(p.bytes.capacity(), 1024) << c.count;
    }
}

// A file is read a few records at a time: what it gives is what the same bytes give, a picture
// whose records run past a refill included, and a file cut short while it is read ends there.
TEST(ReportFileWalker, AFileReadInPiecesGivesWhatItsBytesGive) {
    LayoutFile f(kProRecordSize);
    proHeader(f);
    f.add(5).u8(1, 1).u8(5, 1).text(41, 32, u"0007"_s);
    // With the header and the image record in front, 253 labels put the picture at index 255 and
    // its continuations at 256 and 257.
    for (int i = 0; i < 253; ++i) f.add(6).u8(1, 1).text(11, 128, u"見出し"_s + QString::number(i));
    QByteArray picture;
    // A period of 251 does not line up with the 216 bytes of a record, so a record that is
    // repeated, dropped or read out of order changes the result.
    for (int i = 0; i < 600; ++i) picture.append(char(i % 251));
    f.add(16).u16(1, 7).i32(3, int32_t(picture.size())).bytes(7, picture.first(216));
    f.add(6).bytes(7, picture.sliced(216, 216));
    // The last record carries 168 picture bytes and is padded with zeros. The padding must not
    // reach the picture, whose length comes from its count of 600.
    f.add(6).bytes(7, picture.sliced(432).leftJustified(216, '\0'));
    for (int i = 0; i < 300; ++i) f.add(6).u8(1, 2).text(11, 128, u"後"_s + QString::number(i));
    const QByteArray bytes = f.bytes();
    // Turns a record into one line of text, so two walks can be compared as string lists and a
    // mismatch is readable.
    auto described = [](const ReportRecord& r) {
        QString d = QString::number(r.index) + u':' + QString::number(r.kind);
        if (const auto* l = std::get_if<RfLabel>(&r.body)) d += u':' + l->Caption;
        if (const auto* p = std::get_if<RfPicture>(&r.body))
            d += u':' + QString::fromLatin1(p->bytes.toHex()) + u':' +
                 QString::number(p->continuationRecords);
        return d;
    };
    // With cutTo of zero or more the buffer is shortened after the walker is built, so a size
    // taken at the start no longer holds. A negative value leaves the data whole. The buffer
    // detaches from bytes when it is cut, so later calls start from the full data again.
    auto fromFile = [&](qsizetype cutTo) {
        QBuffer file;
        file.setData(bytes);
        file.open(QIODevice::ReadOnly);
        ReportFileWalker w(file, ReportFormat::Pro);
        if (cutTo >= 0) file.buffer().truncate(cutTo);
        QStringList out;
        ReportRecord r;
        while (w.next(r)) out << described(r);
        return out;
    };
    QStringList expected;
    for (const ReportRecord& r : walk(bytes, ReportFormat::Pro)) expected << described(r);
    ASSERT_EQ(expected.size(), 2 + 253 + 1 + 300);
    EXPECT_TRUE(expected[255].endsWith(QString::fromLatin1(picture.toHex()) + u":2"_s));
    EXPECT_EQ(fromFile(-1), expected);
    // 300 whole records and 17 bytes of the next. The two continuations belong to the picture and
    // are not returned on their own, so 298 records come out and the 17 bytes are dropped.
    const qsizetype kept = 300 * kProRecordSize + 17;
    EXPECT_EQ(fromFile(kept), expected.first(300 - 2));
}

TEST(ReportFileWalker, AnUnmatchedPictureIsSkippedWithItsRecords) {
    LayoutFile f(kProRecordSize);
    proHeader(f);
    // No image record asks for picture 3. Its 300 bytes still span two records, 216 + 84, so the
    // one after it has to be passed over too.
    f.add(16).u16(1, 3).i32(3, 300);
    f.add(0);  // continuation, whatever its first byte says
    f.add(6).u8(1, 1).text(11, 128, u"後"_s);
    const auto recs = walk(f.bytes(), ReportFormat::Pro);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_FALSE(body<RfPicture>(recs[1]).Used);
    // The index is the position in the file, so it jumps from 1 to 3 over the continuation record.
    EXPECT_EQ(recs[2].index, 3);
    EXPECT_EQ(body<RfLabel>(recs[2]).Caption, u"後"_s);
}

TEST(ReportFileWalker, ConversionErrorsStopTheReading) {
    struct Case {
        const char* what;
        std::function<void(LayoutFile&)> build;
    };
    // Each case puts text where a number is expected. The walker throws instead of falling back to
    // a default.
    const Case cases[] = {
        {"report kind", [](LayoutFile& f) { proHeader(f).u8(3, 'A'); }},
        {"title source", [](LayoutFile& f) { proHeader(f).u8(180, '#'); }},
        {"picture number",
         [](LayoutFile& f) {
             proHeader(f);
             f.add(5).u8(1, 1).u8(5, 1).text(41, 32, u"ab12"_s);
         }},
    };
    for (const Case& c : cases) {
        LayoutFile f(kProRecordSize);
        c.build(f);
        EXPECT_THROW(walk(f.bytes(), ReportFormat::Pro), ReportFileError) << c.what;
    }
    // Below version 800 the same text is a file name.
    LayoutFile old(kProRecordSize);
    proHeader(old, 700);
    old.add(5).u8(1, 1).u8(5, 1).text(41, 32, u"ab12"_s);
    const auto recs = walk(old.bytes(), ReportFormat::Pro);
    // A name without an extension gets ".jpg" added.
    EXPECT_EQ(body<std::vector<RfImage>>(recs.at(1)).at(0).PictureFile, u"ab12.jpg"_s);
}

TEST(PictureNames, OnlyPlainBaseNamesAreFiles) {
    // Separators of both kinds, a colon and two dots in a row are refused anywhere in the name,
    // even in "x..y.bmp", which would not leave the folder. Single dots and a name that is only an
    // extension pass.
    for (const char16_t* bad :
         {u"", u"../secret.bmp", u"a/b.bmp", u"a\\b.bmp", u"C:x.bmp", u"..", u"x..y.bmp"})
        EXPECT_FALSE(IsPlainPictureName(QString::fromUtf16(bad)))
            << QString::fromUtf16(bad).toStdString();
    for (const char16_t* good : {u"logo.bmp", u"社印.jpg", u".bmp", u"a.b.jpg"})
        EXPECT_TRUE(IsPlainPictureName(QString::fromUtf16(good)));
}

TEST(ReportLayout, PictureFilesComeOnlyFromTheLayoutsFolder) {
    QDir().mkpath(u"layouts"_s);
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(u"layouts/logo.bmp"_s));
    // The file really exists, so the empty picture checked below comes from the name being refused
    // and not from a failed open.
    ASSERT_TRUE(img.save(u"secret.bmp"_s));  // one folder up from the layout
    LayoutFile f(kProRecordSize);
    // Version 700 makes the slot texts file names. "KPr21293" is the exception: it marks the slot
    // as taking its picture from the item, and no file is looked for.
    proHeader(f, 700);
    f.add(5)
        .u8(1, 1)
        .u8(2, 1)
        .u8(3, 2)
        .u8(5, 1)
        .u8(6, 1)
        .u8(7, 1)
        .text(41, 32, u"logo.bmp"_s)
        .text(73, 32, u"../secret.bmp"_s)
        .text(105, 32, u"KPr21293"_s);
    ReportLayout layout;
    FileLoadPro(layout, writeFile(u"layouts/a.rp8"_s, f.bytes()), 96);
    ASSERT_EQ(layout.images.size(), 3u);
    EXPECT_EQ(layout.images[0].picture.size(), QSize(4, 3));
    EXPECT_TRUE(layout.images[1].picture.isNull());
    EXPECT_FALSE(layout.images[1].slot.fileRead);
    EXPECT_EQ(layout.images[2].slot.source, RfImage::ItemPicture);
}

// A picture name is opened only as a regular file inside the layout's folder: a pipe, a device
// or a link out of the folder is passed over (the reader returns), a link within it is read.
TEST(ReportLayout, PicturesThatAreNotRegularFilesInTheFolderAreNotRead) {
    QDir().mkpath(u"hostile"_s);
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(u"hostile/logo.bmp"_s));
    ASSERT_TRUE(img.save(u"outside.bmp"_s));
    // Opening a pipe for reading blocks until something writes to it, so a loader that opens
    // before it checks would hang here and not just fail. This call and the links below also fail
    // if the names are left over from an earlier run.
    ASSERT_EQ(::mkfifo("hostile/fifo.bmp", 0600), 0);
    // A device with no end: reading it to the end would never finish.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, u"hostile/zero.bmp"_s));
    // The name passes as a plain base name, so only looking at where the link leads can refuse it.
    ASSERT_TRUE(QFile::link(QDir::current().absoluteFilePath(u"outside.bmp"_s),
                            u"hostile/out.bmp"_s));
    // A relative link target is resolved from the link's own folder, so this leads to
    // hostile/logo.bmp and may be read.
    ASSERT_TRUE(QFile::link(u"logo.bmp"_s, u"hostile/inside.bmp"_s));
    struct Case {
        const char16_t* name;
        bool read;
    };
    const Case cases[] = {{u"fifo.bmp", false},
                          {u"zero.bmp", false},
                          {u"out.bmp", false},
                          {u"inside.bmp", true}};
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        LayoutFile f(kProRecordSize);
        proHeader(f, 700);
        f.add(5).u8(1, 1).u8(5, 1).text(41, 32, name);
        ReportLayout layout;
        FileLoadPro(layout, writeFile(u"hostile/a.rp8"_s, f.bytes()), 96);
        ASSERT_EQ(layout.images.size(), 1u) << name.toStdString();
        EXPECT_EQ(layout.images[0].slot.fileRead, c.read) << name.toStdString();
        EXPECT_EQ(layout.images[0].picture.isNull(), !c.read) << name.toStdString();
    }
}

TEST(ReportLayout, AnEmbeddedPictureReachesItsSlot) {
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
    }
    LayoutFile f(kProRecordSize);
    proHeader(f);
    f.add(5).u8(1, 1).u8(5, 1).text(41, 32, u"12"_s);
    // The number 12 ties this record to the slot text "12", and the count is the exact PNG size,
    // so zero padding in the last record stays out of the image data.
    auto& first = f.add(16).u16(1, 12).i32(3, int32_t(png.size()));
    first.bytes(7, png.left(216));
    // Cuts the rest into pieces of 216 bytes, one per continuation record. A PNG that fits the
    // first record adds none.
    for (qsizetype off = 216; off < png.size(); off += 216) f.add(0).bytes(7, png.mid(off, 216));
    ReportLayout layout;
    FileLoadPro(layout, writeFile(u"pic.rp8"_s, f.bytes()), 96);
    ASSERT_EQ(layout.images.size(), 1u);
    EXPECT_EQ(layout.images[0].picture.size(), QSize(2, 2));
}

TEST(ReportLayout, AnEmptyFileTakesNothingAndAMissingFileIsAnError) {
    ReportLayout layout;
    // An empty file is a layout without records and not an error: the header stays unset and
    // nothing is thrown.
    FileLoad(layout, writeFile(u"empty.tqp"_s, {}), 96);
    EXPECT_FALSE(layout.header);
    EXPECT_TRUE(layout.labels.empty());
    EXPECT_THROW(FileLoadPro(layout, u"nowhere.rp8"_s, 96), AppError);
}

TEST(ReportLayout, AnRp7FileIsReadWith193ByteRecords) {
    LayoutFile f(kTqpRecordSize);
    // The extension alone selects the 193-byte format, where positions are float millimetres: 10.0
    // is stored as 100 and 20.0 as 200.
    f.add(6).u8(1, 1).f32(3, 10.0f).text(19, 128, u"旧形式"_s);
    f.add(6).u8(1, 3).f32(3, 20.0f);
    ReportLayout layout;
    LoadReportFile(layout, writeFile(u"old.rp7"_s, f.bytes()), 96);
    EXPECT_EQ(layout.format, ReportFormat::Tqp);
    ASSERT_EQ(layout.labels.size(), 2u);
    EXPECT_EQ(layout.labels[0].Caption, u"旧形式"_s);
    EXPECT_EQ(layout.labels[1].Left, 200);
}

TEST(ReportLayout, WhatWasReadBeforeAStoppingRecordStays) {
    LayoutFile f(kProRecordSize);
    proHeader(f);
    f.add(6).u8(1, 1).text(11, 128, u"前"_s);
    f.add(5).u8(1, 1).u8(2, 1).text(41, 32, u"0003"_s).text(73, 32, u"x"_s);  // slot 1: no number
    f.add(6).u8(1, 1).text(11, 128, u"後"_s);
    ReportLayout layout;
    // The loader adds to the layout as it reads and does not undo anything on failure, so a caller
    // that catches this error holds a partly filled layout.
    EXPECT_THROW(FileLoadPro(layout, writeFile(u"stop.rp8"_s, f.bytes()), 96), ReportFileError);
    ASSERT_EQ(layout.labels.size(), 1u);
    EXPECT_EQ(layout.labels[0].Caption, u"前"_s);
    ASSERT_EQ(layout.images.size(), 1u);  // the slot before the one that stopped the reading
    EXPECT_EQ(layout.images[0].slot.PictureNo, 3);
    const QByteArray bytes = f.bytes();
    ReportFileWalker w(bytes, ReportFormat::Pro);
    ReportRecord r;
    EXPECT_TRUE(w.next(r));
    EXPECT_TRUE(w.next(r));
    // The third record is the image record with the bad slot. After the throw the walker does not
    // resume at the label behind it.
    EXPECT_THROW(w.next(r), ReportFileError);
    EXPECT_FALSE(w.next(r));  // the walk ended at the error
}

class ReportLayoutTexts : public DataModuleTest {};

TEST_F(ReportLayoutTexts, TheRecordOfTheEstimatesPrintTitleIsTaken) {
    LayoutFile f(kProRecordSize);
    proHeader(f);
    // This record is not the one chosen for title 2, yet its text at 193 still sets rRepStr. Only
    // TextA and TextB depend on the print title.
    f.add(1).text(1, 64, u"見積A"_s).text(193, 32, u"報告"_s);
    f.add(2).text(1, 64, u"請求A"_s).text(65, 64, u"請求B"_s);
    f.add(3).text(1, 64, u"他A"_s);
    ReportLayout layout;
    // Must be set before the load, because the choice between the kind 1, 2 and 3 records is made
    // while the file is read.
    layout.printTitle = 2;  // the estimate's fPHyo: an invoice
    FileLoadPro(layout, writeFile(u"t.rp8"_s, f.bytes()), 96);
    ASSERT_TRUE(layout.texts);
    EXPECT_EQ(layout.texts->TextA, u"請求A"_s);
    EXPECT_EQ(layout.texts->TextB, u"請求B"_s);
    EXPECT_EQ(layout.rRepStr, u"報告"_s);
}

TEST(ReportFileHeader, ListsKindPaperAndCustomSize) {
    LayoutFile pro(kProRecordSize);
    // Paper code 10 is the custom size, with its sides in tenths of a millimetre: 2100 by 2970 is
    // shown as 210×297.
    pro.add(0).u8(3, '5').u16(4, 10).u16(6, 2100).u16(8, 2970);
    const auto a = ReadReportFileHeader(writeFile(u"list.rp8"_s, pro.bytes()));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->repKind, u'5');
    EXPECT_EQ(PaperCodeName(a->paperCode, a->customWidthMm, a->customLengthMm), u"ｶｽﾀﾑ 210×297"_s);
    EXPECT_FALSE(IsLandscapePaperCode(a->paperCode));  // custom paper prints in portrait
    LayoutFile tqp(kTqpRecordSize);
    // No report kind is written, and the result is kind '1'. Code 5 is a named landscape size, so
    // no custom measurements are needed for its name.
    tqp.add(0).u16(1, 5).f32(3, 182.0f);
    const auto b = ReadReportFileHeader(writeFile(u"list.tqp"_s, tqp.bytes()));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->repKind, u'1');
    EXPECT_EQ(PaperCodeName(b->paperCode, 0, 0), u"A4横"_s);
    EXPECT_TRUE(IsLandscapePaperCode(b->paperCode));
    EXPECT_EQ(PaperCodeName(11, 0, 0), QString());
    // One byte less than a 225-byte record gives no header at all.
    EXPECT_FALSE(ReadReportFileHeader(writeFile(u"short.rp8"_s, QByteArray(224, '\0'))));
}
