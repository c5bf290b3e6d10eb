// The item record of the clipboard and undo files: its byte layout, the round trip through a
// row, the picture bytes that follow it, and files that end too soon.
#include <gtest/gtest.h>

#include <QFile>

#include "hin/HinClip.h"
#include "platform/CodePage.h"
#include "platform/DateTime.h"
#include "platform/FixedSlot.h"
#include "platform/Msg.h"
#include "support/MessageScript.h"
#include "support/HinMasterFixture.h"

using namespace qe::masters;

namespace qe::test {

namespace {

// Bytes run 3, 10, 17 and so on, and repeat only after 256, so a picture shifted by a few bytes no
// longer compares equal. Longer ones contain zero bytes too, which a reader must not take for an
// end. Size 0 gives an empty array.
QByteArray pictureOf(int size) {
    QByteArray p(size, '\0');
    for (int i = 0; i < size; ++i) p[i] = char(i * 7 + 3);
    return p;
}

class HinClipCodec : public HinMasterTest {
  protected:
    void SetUp() override {
        HinMasterTest::SetUp();
        emptyHinMaster();
        pricedItems = true;
    }
    // Reads the stored row through a cursor of its own.
    HinClipRec recordOf(int code) {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(t.FindKey({code}));
        HinClipRec rec;
        GetHinRec(t, rec);
        return rec;
    }
};

TEST_F(HinClipCodec, FieldsLieAtTheirOffsetsWithZeroTerminatedTexts) {
    const QString name80 = QString(40, QChar(u'あ'));  // 80 bytes in CP932
    struct Case {
        const char* what;
        QByteArray picture;
        bool dated;
    };
    // The two cases cover both ends of the optional parts: null date and no picture, then a date
    // and a picture whose length has to appear in the record.
    const Case cases[] = {{"no picture, no date", {}, false}, {"10,000-byte picture, dated", pictureOf(10000), true}};
    int code = 1001;
    addClass(1);
    for (const Case& c : cases) {
        addItem(code, u"2"_s, {{u"fImage", c.picture}});
        setField(code, u"fMei"_s, name80);
        setField(code, u"fKake3"_s, u"0.125"_s);
        setField(code, u"fRi2"_s, u"-7"_s);
        setField(code, u"fURL"_s, u"http://x"_s);
        setField(code, u"fExpCD2"_s, u"EX2"_s);
        setField(code, u"fTeika"_s, u"640"_s);
        // A null colour has no mark of its own at this offset; it is stored as 0, as a null date
        // is stored as 0.0.
        setField(code, u"fColor"_s, QVariant());
        if (c.dated) setDate(code, QDate(2024, 5, 6));
        else setField(code, u"fDate1"_s, QVariant());
        const HinClipRec rec = recordOf(code);
        const FixedRecord r = rec.rec();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.u16(0), 0);
        EXPECT_EQ(r.i32(2), code);
        // The slot is 81 bytes, 6 to 86: the longest name takes 80, and the zero at 86 ends it. A
        // slot of 80 would run into the next text at 87.
        EXPECT_EQ(r.bytes(6, 81), toCp932(name80));
        EXPECT_EQ(r.bytes(6, 81).size(), 80);
        EXPECT_EQ(r.u8(86), 0);
        EXPECT_EQ(r.text(87, 5), u"個"_s);
        EXPECT_EQ(r.f64(92), double(code));
        EXPECT_EQ(r.f64(124), 0.125);
        EXPECT_EQ(r.text(150, 65), u"P"_s + QString::number(code));
        EXPECT_EQ(r.i32(236), 0);  // no colour
        EXPECT_EQ(r.text(258, 1), u"2"_s);
        EXPECT_EQ(r.text(259, 129), u"http://x"_s);
        // Only the length of the picture is in the record; the bytes follow it in the file.
        EXPECT_EQ(r.i32(388), c.picture.size());
        EXPECT_EQ(r.text(425, 19), u"EX2"_s);
        EXPECT_EQ(r.i16(446), -7);
        EXPECT_EQ(r.f64(456), 640.0);
        // The last field: 472 plus 8 bytes is the full record size of 480.
        EXPECT_EQ(r.f64(472), c.dated ? toTDateTime(QDate(2024, 5, 6)) : 0.0);
        ++code;
    }
}

TEST_F(HinClipCodec, ARecordWrittenBackAndTakenAgainGivesTheSameBytes) {
    addClass(1);
    addItem(1001, u"1"_s);
    setField(1001, u"fMei"_s, QString(40, QChar(u'あ')));
    setField(1001, u"fColor"_s, QVariant());
    setField(1001, u"fDate1"_s, QVariant());
    setField(1001, u"fSymbol"_s, u"SYM"_s);
    setField(1001, u"fType1"_s, u"A"_s);
    const HinClipRec first = recordOf(1001);
    {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        t.Append();
        // A copy, so that first stays as it was for the comparison. The new code is needed because
        // 1001 is still in the table.
        HinClipRec moved = first;
        moved.setCode(1002);
        // PutHinRec only fills the appended row; nothing is stored until the Post below.
        EXPECT_EQ(PutHinRec(t, moved, true), 0);
        t.Post();
    }
    HinClipRec second = recordOf(1002);
    // The code is the one intended difference, so it is set back before all 480 bytes are
    // compared.
    second.setCode(1001);
    EXPECT_EQ(QByteArray(second.data(), kHinClipRecSize), QByteArray(first.data(), kHinClipRecSize));
    // A null date comes back empty, not as the day count 0.
    EXPECT_EQ(field(1002, u"fDate1"_s), u"<null>"_s);
    EXPECT_EQ(field(1002, u"fColor"_s), u"<null>"_s);
}

TEST_F(HinClipCodec, PicturesFollowTheirRecordsAndAReaderSkipsThem) {
    addClass(1);
    addItem(1001, {}, {{u"fImage", pictureOf(10000)}});
    addItem(1002);
    addItem(1003, {}, {{u"fImage", pictureOf(3)}});
    const QString path = HinWorkFile(u"check.dat"_s);
    {
        // The braces end the writer and the table before the file is opened for reading.
        HinClipWriter w(path);
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) w.writeRow(t, u'0');
        w.Commit();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    f.close();
    // 1440 bytes of records and 10003 of pictures, 11443 in all. The records start at 0, 10480 and
    // 10960: the second follows the first picture, and the third follows at once because 1002 has
    // no picture.
    ASSERT_EQ(all.size(), 3 * 480 + 10000 + 3);
    EXPECT_EQ(all.mid(480, 10000), pictureOf(10000));
    // FixedRecord takes a writable pointer, hence the cast; it is only read here.
    EXPECT_EQ(FixedRecord(const_cast<char*>(all.constData()) + 10480, 480).i32(2), 1002);
    EXPECT_EQ(FixedRecord(const_cast<char*>(all.constData()) + 10960, 480).i32(2), 1003);

    HinClipReader r(path);
    ASSERT_EQ(r.count(), 3);
    // The last record is asked for first and the pictures backwards, so the reader must know each
    // position and not depend on reading in order.
    EXPECT_EQ(r.record(2).code(), 1003);
    EXPECT_EQ(r.picture(1), QByteArray());
    EXPECT_EQ(r.picture(0), pictureOf(10000));
    EXPECT_FALSE(QFile::exists(path + u".tmp"_s));
}

TEST_F(HinClipCodec, LargePicturesAndManyRecordsLeaveTheBytesInTheirOrder) {
    // Pictures around and above a megabyte between small records, so that the writer's
    // gathering is crossed, filled exactly and bypassed.
    const int sizes[] = {0, 700000, 3, 1 << 20, 1500000, 400000, (1 << 20) - 480, 0, 5};
    const QString path = HinWorkFile(u"check.dat"_s);
    QByteArray expected;
    {
        HinClipWriter w(path);
        int code = 1001;
        for (const int size : sizes) {
            HinClipRec rec;
            rec.setKind(u'2');
            rec.setCode(code);
            // No row fills this record, so the length is set by hand. The reader needs it to find
            // where the next record starts.
            rec.rec().putI32(388, size);
            QByteArray picture = pictureOf(size);
            // All pictures share one pattern; the first byte, taken from the code, tells them
            // apart if two change places. An empty picture has no byte to set.
            if (size > 0) picture[0] = char(code);
            w.write(rec, picture);
            expected += QByteArray(rec.data(), kHinClipRecSize) + picture;
            ++code;
        }
        EXPECT_EQ(w.count(), int(std::size(sizes)));
        // Until Commit nothing stands under the final name, so a run that breaks off cannot leave
        // half a file there.
        EXPECT_FALSE(QFile::exists(path));
        w.Commit();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // EXPECT_TRUE keeps a mismatch from printing several megabytes.
    EXPECT_TRUE(f.readAll() == expected);
    f.close();
    HinClipReader r(path);
    ASSERT_EQ(r.count(), int(std::size(sizes)));
    // Index 4 is the fifth size, 1500000, and so code 1005.
    EXPECT_EQ(r.record(4).code(), 1005);
    EXPECT_EQ(r.picture(4).size(), 1500000);
    EXPECT_FALSE(QFile::exists(path + u".tmp"_s));
}

TEST_F(HinClipCodec, AFileThatEndsTooSoonOrClaimsTooMuchIsRefusedWhole) {
    addClass(1);
    addItem(1001, {}, {{u"fImage", pictureOf(100)}});
    const QString path = HinWorkFile(u"check.dat"_s);
    {
        HinClipWriter w(path);
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        t.First();
        // The same row twice gives two blocks of 580 bytes, 1160 in all, with the second record at
        // 580.
        w.writeRow(t, u'0');
        w.writeRow(t, u'0');
        w.Commit();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    QByteArray negative = good;
    // Writing through data() detaches the copy, so good keeps its own bytes.
    FixedRecord(negative.data() + 580, 480).putI32(388, -1);
    QByteArray huge = good;
    FixedRecord(huge.data() + 580, 480).putI32(388, 0x7fffffff);
    // In turn: the last picture is one byte short, the second record breaks off after 120 of its
    // 480 bytes, its picture length is -1, and its length is so large that adding it to a 32-bit
    // position would overflow. The first record is intact in all four.
    const QByteArray damaged[] = {good.left(good.size() - 1), good.left(700), negative, huge};
    for (const QByteArray& bytes : damaged) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        // The constructor itself throws, so no caller gets to see the good first record. The
        // braces matter: with round brackets the statement would declare a variable named path.
        EXPECT_THROW(HinClipReader{path}, AppError) << bytes.size();
    }
}

TEST_F(HinClipCodec, ClipboardFilesLieApartFromTheEstimateUndo) {
    EXPECT_TRUE(HinWorkFile(u"temp001.dat"_s).startsWith(PrivateWorkFolder() + u"/hin/"_s));
    // Both places use the name temp001.dat, so only the folder keeps one undo from overwriting the
    // other.
    EXPECT_NE(HinWorkFile(u"temp001.dat"_s), GetAliasPath(u"QEVOINI8"_s) + u"temp001.dat"_s);
}

}  // namespace
}  // namespace qe::test
