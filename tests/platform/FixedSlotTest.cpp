/*
 * Pins the byte layout that FixedRecord reads and writes at given offsets in a QByteArray. The
 * record works on the caller's buffer itself, so the tests write through the record and compare
 * the buffer, or change the buffer and read it back through the record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/CodePage.h"
#include "platform/FixedSlot.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

TEST(FixedSlot, IntegersAreLittleEndianWhateverTheHost) {
    QByteArray buf(16, '\0');
    FixedRecord r(buf);
    r.putI16(0, -2);
    r.putU16(2, 0x1234);
    r.putI32(4, -123456789);
    r.putU32(8, 0xA1B2C3D4u);
    r.putI8(12, -1);
    r.putBool(13, true);
    // The lowest byte comes first: -2 is 0xFFFE and is stored as FE FF.
    EXPECT_EQ(buf.left(12), QByteArray("\xFE\xFF\x34\x12\xEB\x32\xA4\xF8\xD4\xC3\xB2\xA1", 12));
    EXPECT_EQ(r.i16(0), -2);
    EXPECT_EQ(r.u16(2), 0x1234);
    EXPECT_EQ(r.i32(4), -123456789);
    EXPECT_EQ(r.u32(8), 0xA1B2C3D4u);
    EXPECT_EQ(r.i8(12), -1);
    EXPECT_EQ(r.u8(12), 0xFF);
    EXPECT_TRUE(r.boolean(13));
    // A nonzero byte other than 1 also reads as true.
    buf[13] = char(7);
    EXPECT_TRUE(r.boolean(13));
    EXPECT_FALSE(r.boolean(14));
}

TEST(FixedSlot, BigEndianForTheDosFiles) {
    QByteArray buf(6, '\0');
    FixedRecord r(buf);
    r.putI16be(0, 0x0102);
    r.putI32be(2, -2);
    EXPECT_EQ(buf, QByteArray("\x01\x02\xFF\xFF\xFF\xFE", 6));
    EXPECT_EQ(r.i16be(0), 0x0102);
    EXPECT_EQ(r.i32be(2), -2);
}

TEST(FixedSlot, FloatsAreStoredAsTheirIeeeBytes) {
    QByteArray buf(12, '\0');
    FixedRecord r(buf);
    r.putF64(0, 1.0);
    r.putF32(8, -2.5f);
    // The length is passed because the literal holds zero bytes, at which a plain C string would
    // end. 1.0 is 0x3FF0000000000000, stored lowest byte first.
    EXPECT_EQ(buf, QByteArray("\0\0\0\0\0\0\xF0\x3F\0\0\x20\xC0", 12));
    EXPECT_EQ(r.f64(0), 1.0);
    EXPECT_EQ(r.f32(8), -2.5f);
    const double values[] = {0.1, -1e300, 5e-324, std::numeric_limits<double>::infinity()};
    for (double v : values) {
        // Offset 2 is not a multiple of eight, so values must work unaligned too.
        r.putF64(2, v);
        EXPECT_EQ(r.f64(2), v);
    }
    // NaN never equals itself, so isnan has to check it.
    r.putF64(0, std::nan(""));
    EXPECT_TRUE(std::isnan(r.f64(0)));
}

TEST(FixedSlot, EveryAccessOutsideTheRecordThrows) {
    QByteArray buf(8, 'x');
    FixedRecord r(buf);
    // Eight bytes from offset 1 would end at 9, one past the record.
    EXPECT_THROW(r.f64(1), std::out_of_range);
    EXPECT_THROW(r.i32(5), std::out_of_range);
    EXPECT_THROW(r.u8(8), std::out_of_range);
    EXPECT_THROW(r.i16(-1), std::out_of_range);
    EXPECT_THROW(r.putI32be(6, 1), std::out_of_range);
    EXPECT_THROW(r.putF32(5, 1), std::out_of_range);
    EXPECT_THROW(r.bytes(4, 5), std::out_of_range);
    EXPECT_THROW(r.bytes(0, -1), std::out_of_range);
    EXPECT_THROW(r.putText(2, 7, u"a"_s), std::out_of_range);
    // Offset plus length exceeds the int range here, so a bounds check that adds them as ints
    // could wrap and let the write through.
    EXPECT_THROW(r.putBytes(std::numeric_limits<int>::max(), 2, "ab"), std::out_of_range);
    EXPECT_THROW(r.putBytes(1, std::numeric_limits<int>::max(), "ab"), std::out_of_range);
    EXPECT_EQ(buf, QByteArray(8, 'x'));  // nothing written by a refused access
    EXPECT_NO_THROW(r.f64(0));
    // An empty range exactly at the end is still inside.
    EXPECT_NO_THROW(r.bytes(8, 0));
}

TEST(FixedSlot, TextSlotsAreCp932CutAtACharacterAndZeroFilled) {
    struct Case {
        const char16_t* text;
        int width;
        QByteArray slot;
    };
    // In a slot of three, the second kanji would need bytes three and four, so it is dropped whole
    // and the third byte becomes zero. Half-width katakana take one byte each.
    const Case cases[] = {
        {u"ab", 5, QByteArray("ab\0\0\0", 5)},     {u"見積", 4, QByteArray("\x8C\xA9\x90\xCF", 4)},
        {u"見積", 3, QByteArray("\x8C\xA9\0", 3)},  // no half character
        {u"aｱ見", 3, QByteArray("a\xB1\0", 3)},    {u"", 2, QByteArray("\0\0", 2)},
    };
    for (const auto& c : cases) {
        // One guard byte on each side shows a write that leaves the slot.
        QByteArray buf(c.width + 2, '#');
        FixedRecord r(buf);
        r.putText(1, c.width, QString::fromUtf16(c.text));
        EXPECT_EQ(buf.mid(1, c.width), c.slot) << c.width;
        EXPECT_EQ(buf.front(), '#');
        EXPECT_EQ(buf.back(), '#');
    }
}

TEST(FixedSlot, TextReadsUpToTheFirstZeroOrTheWholeSlot) {
    // The literal is split because a and b are hex digits and would otherwise be read as part of
    // the \xCF escape.
    QByteArray buf(
        "\x8C\xA9\x90\xCF"
        "ab\0zz",
        9);
    FixedRecord r(buf);
    EXPECT_EQ(r.text(0, 9), u"見積ab"_s);
    EXPECT_EQ(r.text(0, 5), u"見積a"_s);  // full slot has no terminator
    // Raw bytes also stop at the first zero, here at once.
    EXPECT_EQ(r.bytes(6, 3), QByteArray());
    EXPECT_EQ(r.bytes(7, 2), QByteArray("zz"));
}

TEST(FixedSlot, PutBytesCutsInBytesAndClears) {
    QByteArray buf(6, '#');
    FixedRecord r(buf);
    r.putBytes(0, 3, "\x8C\xA9\x90\xCF");  // byte cut, even inside a character
    EXPECT_EQ(buf, QByteArray("\x8C\xA9\x90###", 6));
    // A source shorter than the slot clears the rest of it, as the two zeros after z show.
    r.putBytes(3, 3, "z");
    EXPECT_EQ(buf, QByteArray("\x8C\xA9\x90z\0\0", 6));
    r.clear();
    EXPECT_EQ(buf, QByteArray(6, '\0'));
}
