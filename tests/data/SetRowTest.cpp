/*
 * Checks the byte form of a set row record without any table. A sample record is encoded and then
 * either decoded again or read byte by byte. The quantity travels twice, as a rounded 16-bit
 * number in the head and as an exact double in the tail, and the tests pin down which of the two
 * counts when they differ or the tail is missing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "data/SetRow.h"

namespace {

// The fields hold differing values, one of them negative, so that swapped fields or a lost sign
// show up; setBai fills both forms of the quantity.
qe::TSetRowRec sampleRow(double quantity) {
    qe::TSetRowRec rec;
    rec.kind = 1;
    rec.fCD = 12001;
    rec.fGyo = 3;
    rec.fHinCD = 45002;
    rec.foCD = -7;
    rec.foHinCD = 90999;
    rec.fKu1 = 1;
    rec.setBai(quantity);
    return rec;
}

TEST(SetRowRec, HalfAQuantitySurvivesTheRoundTrip) {
    const auto rec = sampleRow(0.5);
    const QByteArray bytes = qe::EncodeSetRow(rec);
    ASSERT_EQ(bytes.size(), qe::kSetRowRecSize);
    const auto back = qe::DecodeSetRow(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, rec);
    EXPECT_EQ(back->fBaiExact, 0.5);
    EXPECT_EQ(back->fBai, 0);  // the head keeps its whole number, half to even
}

TEST(SetRowRec, HeadKeepsTheHistoricalByteLayout) {
    const QByteArray b = qe::EncodeSetRow(sampleRow(2.5));
    const auto i16 = [&](int at) { return qint16(quint8(b[at]) | quint8(b[at + 1]) << 8); };
    // Low byte first: 12001 is 0x2EE1 and is stored as E1 2E 00 00. Without the quint8 casts a
    // byte such as E1 would be sign-extended where char is signed.
    const auto i32 = [&](int at) {
        return qint32(quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
                      quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24);
    };
    EXPECT_EQ(i16(0), 1);
    EXPECT_EQ(i32(4), 12001);
    EXPECT_EQ(i16(8), 3);
    EXPECT_EQ(i32(12), 45002);
    EXPECT_EQ(i16(16), 2);
    EXPECT_EQ(i32(20), -7);
    EXPECT_EQ(i32(24), 90999);
    EXPECT_EQ(i16(28), 1);
    // The gaps after the 16-bit fields must be zero, so that equal records give equal bytes.
    for (int pad : {2, 3, 10, 11, 18, 19, 30, 31}) EXPECT_EQ(b[pad], '\0') << pad;
    double tail;
    std::memcpy(&tail, b.constData() + 32, 8);  // the build hosts are little-endian
    EXPECT_EQ(tail, 2.5);
}

TEST(SetRowRec, WholeNumberRoundsHalfToEvenAndSaturates) {
    struct Case {
        double in;
        int whole;
    };
    // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Values beyond 16 bits stop at
    // the nearest limit, and NaN becomes 0.
    const Case cases[] = {{2.5, 2},         {3.5, 4},       {0.5, 0},         {1.4, 1},
                          {-2.5, -2},       {-3.5, -4},     {32767.4, 32767}, {40000, 32767},
                          {-40000, -32768}, {1e300, 32767}, {std::nan(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(qe::SetRowWholeBai(c.in), c.whole) << c.in;
}

TEST(SetRowRec, LargeQuantityKeepsItsExactValue) {
    const auto back = qe::DecodeSetRow(qe::EncodeSetRow(sampleRow(123456.25)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fBaiExact, 123456.25);
    EXPECT_EQ(back->fBai, 32767);
}

TEST(SetRowRec, HeadAloneGivesTheWholeQuantity) {
    // Without the tail the exact quantity comes from the head, so 3.5 returns as 4.
    const QByteArray head = qe::EncodeSetRow(sampleRow(3.5)).left(qe::kSetRowHeadSize);
    const auto back = qe::DecodeSetRow(head);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fBaiExact, 4.0);
    EXPECT_EQ(back->fCD, 12001);
}

TEST(SetRowRec, RefusesOtherSizesAndIgnoresANonFiniteTail) {
    const QByteArray bytes = qe::EncodeSetRow(sampleRow(7));
    EXPECT_FALSE(qe::DecodeSetRow(bytes.left(31)));
    EXPECT_FALSE(qe::DecodeSetRow(bytes + '\0'));
    EXPECT_FALSE(qe::DecodeSetRow(QByteArray()));

    QByteArray damaged = bytes;
    const double inf = std::numeric_limits<double>::infinity();
    // Only the tail is overwritten, so the decoder can still fall back on the 7 in the head.
    std::memcpy(damaged.data() + 32, &inf, 8);
    const auto back = qe::DecodeSetRow(damaged);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fBaiExact, 7.0);
}

}  // namespace
