// The layout-table codec on single fields: read rules, write rules and text cuts.
#include <gtest/gtest.h>

#include <QtEndian>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/Msg.h"

#include "formats/LayoutCodec.h"
#include "platform/CodePage.h"
#include "support/QtPrint.h"

using namespace qe;
using namespace qe::formats;
using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps the kind visible in the printed form: a text is quoted, so the text "1" and the integer 1
// cannot pass for each other, and null has a mark of its own.
QString shown(const Value& v) {
    switch (v.kind) {
        case Value::Null:
            return u"<null>"_s;
        case Value::Int:
            return QString::number(v.i);
        case Value::Real:
            return QString::number(v.d, 'g', 15);
        case Value::Text:
            return u'"' + v.s + u'"';
        case Value::Raw:
            return QString::fromLatin1(v.b.toHex());
    }
    return {};
}

// Each stored value is laid at offset 1 of a zeroed record, decoded as entry 0 and compared in its
// printed form.
TEST(LayoutCodec, ReadRulesTurnStoredValuesIntoFieldValues) {
    struct Case {
        LayoutField field;
        QByteArray stored;  // at offset 1
        QString read;
    };
    auto dbl = [](double d) {
        QByteArray b(8, '\0');
        std::memcpy(b.data(), &d, 8);
        return b;
    };
    // The same bytes FF FF give -1 as I16 and 65535 as U16. In the MBF rows the exponent byte
    // comes last: 0x81 stands for 2^0, so the single is 1; 0x84 stands for 2^3 and the 0x20 before
    // it adds a quarter, so the double is 1.25 * 8 = 10.
    const Case cases[] = {
        {{"fJyuKu", 1, 1, Enc::U8, kCode | kZeroReadsOne}, QByteArray(1, 0), u"\"1\""_s},
        {{"fJyuKu", 1, 1, Enc::U8, kCode | kZeroReadsOne}, QByteArray(1, 3), u"\"3\""_s},
        {{"fHasu", 1, 1, Enc::U8, kEmptyWhenZero}, QByteArray(1, 0), u"<null>"_s},
        {{"fHKu", 1, 1, Enc::U8, kCode}, QByteArray(1, 0), u"\"0\""_s},
        {{"fPPatNo", 1, 1, Enc::U8, kCharByte}, "A", u"\"A\""_s},
        {{"fPPatNo", 1, 1, Enc::U8, kCharByte}, QByteArray(1, 0), u"<null>"_s},
        {{"fMSu", 1, 8, Enc::F64, kNumText}, dbl(1200), u"\"1200\""_s},
        {{"fMSu", 1, 8, Enc::F64, kNumText}, dbl(2.5), u"\"2.5\""_s},
        {{"fDate", 1, 8, Enc::F64, kEmptyWhenZero}, dbl(0), u"<null>"_s},
        {{"fYY1", 1, 2, Enc::I16}, QByteArray("\xff\xff", 2), u"-1"_s},
        {{"fYY1", 1, 2, Enc::I16BE}, QByteArray("\x01\x02", 2), u"258"_s},
        {{"MeiPatNo", 1, 2, Enc::U16}, QByteArray("\xff\xff", 2), u"65535"_s},
        // MBF 1.0 and 10.0
        {{"r", 1, 4, Enc::MbfSingle}, QByteArray("\x00\x00\x00\x81", 4), u"1"_s},
        {{"r", 1, 8, Enc::MbfDouble}, QByteArray("\x00\x00\x00\x00\x00\x00\x20\x84", 8), u"10"_s},
        {{"fTani", 1, 4, Enc::Text}, "m3", u"\"m3\""_s},
        // A slot filled to its end with a lead byte: the stray byte goes.
        {{"fTani", 1, 3, Enc::Text}, toCp932(u"mあ"_s).left(3) + "\x82", u"\"mあ\""_s},
        {{"fTani", 1, 4, Enc::Text}, toCp932(u"mあ"_s) + "\x82", u"\"mあ\""_s},
    };
    for (const Case& c : cases) {
        // The zero fill ends a text that is shorter than its slot, as "m3" is in four bytes.
        QByteArray rec(32, '\0');
        rec.replace(1, c.stored.size(), c.stored);
        EXPECT_EQ(shown(DecodeField(c.field, rec.constData(), 0)), c.read)
            << c.field.name << " " << c.stored.toHex().constData();
    }
}

// A double of 1e16 is finite, yet it is refused in either sign just like NaN and infinity.
TEST(LayoutCodec, NonFiniteAndOutOfRangeDoublesRefuse) {
    const LayoutField f{"fKin", 1, 8, Enc::F64};
    for (double d : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), 1e16, -1e16}) {
        QByteArray rec(16, '\0');
        std::memcpy(rec.data() + 1, &d, 8);
        EXPECT_THROW(DecodeField(f, rec.constData(), 0), Refusal) << d;
    }
}

// The first text takes 1 + 2 + 2 = 5 bytes in a slot of 4, so the last character goes whole and a
// zero byte fills the gap. In the last case entry 2 of an 8-byte field at offset 1 would start at
// 1 + 2 * 8 = 17, beyond the 16-byte record.
TEST(LayoutCodec, WritesCutTextsAtCharacterBoundariesAndRefuseNonNumbers) {
    QByteArray rec(16, '\0');
    EncodeField({"fTani", 1, 4, Enc::Text}, Value::text(u"mあい"_s), rec.data(), 16, 0);
    EXPECT_EQ(rec.mid(1, 5), toCp932(u"mあ"_s) + QByteArray(2, '\0'));
    // Cleared so that nothing of the text remains in the bytes the double is read from.
    rec.fill('\0');
    EncodeField({"fMSu", 1, 8, Enc::F64, kNumText}, Value::text(u"12.5"_s), rec.data(), 16, 0);
    double d = 0;
    std::memcpy(&d, rec.constData() + 1, 8);
    EXPECT_EQ(d, 12.5);
    EXPECT_THROW(
        EncodeField({"fMSu", 1, 8, Enc::F64, kNumText}, Value::text(u"abc"_s), rec.data(), 16, 0),
        AppError);
    // 70000 does not fit a signed 16-bit field, which ends at 32767; it must throw and not wrap to
    // 4464.
    EXPECT_THROW(EncodeField({"fKouNo", 1, 2, Enc::I16}, Value::integer(70000), rec.data(), 16, 0),
                 AppError);
    // An entry past the record is never written.
    EXPECT_THROW(EncodeField({"fKouNo", 1, 8, Enc::F64}, Value::real(1), rec.data(), 16, 2),
                 std::out_of_range);
}

}  // namespace
