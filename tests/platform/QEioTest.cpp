/*
 * Pins the byte-level behaviour of fixed-width record fields and of the conversion from Microsoft
 * Binary Format (MBF) reals to IEEE ones. Most tests run a table of inputs through a function that
 * changes a buffer in place, then compare the whole buffer. The expected bytes are in
 * little-endian order, so the exponent comes last.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "platform/FixedSlot.h"
#include "platform/QEio.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

}  // namespace

TEST(QEio, CopiesStopAtTheLimitAndWriteNoTerminator) {
    struct Case {
        QByteArray text;
        int width;
        int max;  // -1: CopyToFixedField
        QByteArray slot;
    };
    // Each expected slot is longer than the width, so a write past the field would replace one of
    // the trailing # bytes. The lower of width and max wins: width 4 with max 12 copies four
    // bytes. Bytes after a short text keep their old content.
    const Case cases[] = {
        {"ABCDEFGHIJKLM", 16, 12, "ABCDEFGHIJKL####"},  // 13 bytes, max 12: slot[12] untouched
        {"", 16, 12, "################"},
        {"ABC", 16, 0, "################"},
        {"a\x8C\xA9", 16, 2, "a\x8C##############"},              // lead byte kept as the last byte
        {"ABCD", 4, -1, "ABCD##"},                                // fills the slot: no zero inside
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", 12, -1, "ABCDEFGHIJKL##"},  // cut at the slot's width
        {"ABCDEFGH", 4, 12, "ABCD##"},
        {"", 4, -1, "######"},
    };
    for (const auto& c : cases) {
        QByteArray buf(c.slot.size(), '#');
        if (c.max < 0)
            CopyToFixedField(buf.data(), c.width, c.text);
        else
            CopyToFixedFieldMax(buf.data(), c.width, c.text, uint16_t(c.max));
        EXPECT_EQ(buf, c.slot) << c.text.constData() << " " << c.width << " " << c.max;
    }
}

TEST(QEio, RecordCopiesRefuseASlotOutsideTheRecord) {
    QByteArray buf(8, '\0');
    FixedRecord r(buf);
    // Offset 2 and width 4 cover bytes 2 to 5, so the fifth letter is cut and the neighbours stay
    // zero.
    CopyToFixedField(r, 2, 4, "xyzzy");
    EXPECT_EQ(buf, QByteArray("\0\0xyzz\0\0", 8));
    CopyToFixedFieldMax(r, 0, 2, "ab", 1);
    EXPECT_EQ(buf, QByteArray("a\0xyzz\0\0", 8));
    // The slot's full width counts, not the text's length: 6 + 4 = 10 lies beyond the 8 bytes,
    // although one letter would fit.
    EXPECT_THROW(CopyToFixedField(r, 6, 4, "x"), std::out_of_range);
    EXPECT_THROW(CopyToFixedFieldMax(r, -1, 2, "x", 2), std::out_of_range);
}

TEST(QEio, SwapFieldBytesReversesAndConvertsRealsBySize) {
    struct Case {
        const char* in;
        int size;
        int result;
        const char* out;
    };
    // Sizes 4 and 8 are taken as reals: 81000000 is reversed to 00000081, then converted to
    // 0000803f. The result is 0 for sizes 2, 4 and 8 and 1 for the other sizes listed.
    const Case cases[] = {
        {"0102", 2, 0, "0201"},
        {"010203", 3, 1, "030201"},
        {"0a", 1, 1, "0a"},
        {"8100000000", 5, 1, "0000000081"},
        {"81000000", 4, 0, "0000803f"},                  // MBF 1.0, most significant byte first
        {"8420000000000000", 8, 0, "0000000000002440"},  // MBF 10.0
        {"0102", 0, 1, "0102"},
    };
    for (const auto& c : cases) {
        QByteArray b = hex(c.in);
        EXPECT_EQ(SwapFieldBytes(b.data(), c.size), c.result) << c.in;
        EXPECT_EQ(b.toHex(), QByteArray(c.out)) << c.in;
    }
}

TEST(QEio, MbfSingleBecomesIeee) {
    struct Case {
        const char* mbf;
        const char* ieee;
    };
    // The MBF exponent byte is 2 higher than the IEEE exponent: 0x81 is 129 and becomes 127, the
    // IEEE exponent of 1.0. Bytes 0 and 1 would fall below the IEEE range and give zero, while
    // byte 2 lands on exponent 0, the subnormals.
    const Case cases[] = {
        {"00000081", "0000803f"},  // 1.0
        {"00008081", "000080bf"},  // -1.0
        {"00002084", "00002041"},  // 10.0
        {"12345600", "00000000"},  // exponent byte 0
        {"ffffff01", "00000000"},  // exponent byte 1
        {"01000002", "01000000"},  // exponent byte 2: subnormal, fraction kept
    };
    for (const auto& c : cases) {
        QByteArray b = hex(c.mbf);
        MbfSingleToIeee(b.data());
        EXPECT_EQ(b.toHex(), QByteArray(c.ieee)) << c.mbf;
    }
}

TEST(QEio, MbfDoubleBecomesIeee) {
    struct Case {
        const char* mbf;
        const char* ieee;
    };
    const Case cases[] = {
        {"0000000000000081", "000000000000f03f"},  // 1.0
        {"0000000000002084", "0000000000002440"},  // 10.0
        {"0000000000008081", "000000000000f0bf"},  // -1.0
        {"ffffffffffffff00", "0000000000000000"},  // exponent byte 0
        {"0700000000000081", "000000000000f03f"},  // lowest three fraction bits dropped
    };
    for (const auto& c : cases) {
        QByteArray b = hex(c.mbf);
        MbfDoubleToIeee(b.data());
        EXPECT_EQ(b.toHex(), QByteArray(c.ieee)) << c.mbf;
    }
    // MBF has 55 fraction bits and IEEE 52. The low byte c7 is c0 plus the three extra bits; they
    // must be cut off, as rounding up would give the next double and fail the exact comparison.
    QByteArray pi = hex("c76821a2da0f4982");  // MBF pi, three extra fraction bits set
    MbfDoubleToIeee(pi.data());
    double v;
    std::memcpy(&v, pi.constData(), 8);
    EXPECT_EQ(v, 3.141592653589793);
}
