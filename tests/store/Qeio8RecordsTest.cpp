// Golden records are assembled here byte by byte from the layout's offsets, independently of
// the codec, and compared whole: any shifted, missing or extra byte fails.
#include <gtest/gtest.h>

#include <QtEndian>
#include <cstring>
#include <functional>
#include <limits>

#include "platform/CodePage.h"
#include "store/Qeio8Records.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// Puts the low n bytes of v in order, least significant first: le(0x1234, 2) gives 34 12. The
// other number helpers go through it, so the expected bytes are the same whatever the host's byte
// order. n may be at most 8, since a shift by 64 would be undefined.
QByteArray le(uint64_t v, int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i) b.append(char(uint8_t(v >> (8 * i))));
    return b;
}
// The cast through uint8_t drops the sign extension, so a negative value becomes its two's
// complement byte and -1 gives FF.
QByteArray b8(int v) {
    return le(uint64_t(uint8_t(v)), 1);
}
// Keeps the low 16 bits, so signed fields can be given as plain ints: b16(-95) is FFA1 and lands
// as A1 FF.
QByteArray b16(int v) {
    return le(uint64_t(uint16_t(v)), 2);
}
// The parameter is 64 bits wide so that signed numbers and unsigned colour values both arrive
// unchanged before the cut to 32 bits: b32(-5) gives FB FF FF FF.
QByteArray b32(int64_t v) {
    return le(uint64_t(uint32_t(v)), 4);
}
// Takes the bit pattern rather than the value, which makes the comparison of doubles exact. A
// codec that rounds, or that turns -0.0 into 0.0, would differ here.
QByteArray f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return le(bits, 8);
}
// Expected text bytes come from toCp932 rather than from literals, so the golden records test
// where a text is placed. The conversion itself is pinned by the literal bytes in
// TextsAreShiftJis.
QByteArray sj(const QString& s) {
    return toCp932(s);
}

// An 859-byte record of zeros with bytes placed at offsets; placing over a byte already set
// is a fault of the table.
struct Golden {
    // What a test does not place stays zero and is still compared, so unused gaps and the padding
    // after short texts are part of the expectation.
    QByteArray bytes = QByteArray(kEstimateRecordSize, '\0');
    // One mark per byte, kept apart from the values because a placed zero looks the same as an
    // untouched byte.
    QByteArray used = QByteArray(kEstimateRecordSize, '\0');
    // Byte 0 holds the record kind and is marked as placed, so a table entry at offset 0 fails as
    // a double placement.
    explicit Golden(int kind) { at(0, b8(kind)); }
    // Copies b without adding a terminator and returns the record so that placements can be
    // chained. An empty b places and marks nothing.
    Golden& at(int off, const QByteArray& b) {
        EXPECT_LE(off + b.size(), kEstimateRecordSize) << "offset " << off;
        for (int i = 0; i < b.size(); ++i) {
            EXPECT_EQ(used[off + i], 0) << "byte " << off + i << " placed twice";
            // Set for zero bytes too: at(223, f64(0)) reserves eight bytes, and a later entry
            // overlapping them is reported although the values might agree.
            used[off + i] = 1;
            bytes[off + i] = b[i];
        }
        return *this;
    }
};

// Reports the first differing byte and stops, because one shifted field would otherwise give
// hundreds of failures. The index printed is the offset within the record, which can be looked up
// directly in the golden table.
void expectSameRecord(const QByteArray& got, const QByteArray& want) {
    // The sizes must match before the loop indexes both arrays. A fatal assertion returns from
    // this helper alone, so the calling test still goes on to its next statement.
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i)
        if (got[i] != want[i]) {
            // The casts print bytes from 0x80 upwards as 128 to 255. Without them a plain char
            // would be streamed as a character.
            ADD_FAILURE() << "first difference at byte " << i << ": got " << int(uint8_t(got[i]))
                          << ", want " << int(uint8_t(want[i]));
            return;
        }
}

template <class Rec>
QByteArray encoded(const Rec& rec) {
    // Starting from an empty array means the result holds nothing but what AppendRecord added, so
    // a wrong record length shows up in the size check of expectSameRecord.
    QByteArray out;
    AppendRecord(out, rec);
    return out;
}

// decode(golden) then encode gives the golden bytes back.
template <class Rec>
Rec decodedAndReencoded(const QByteArray& golden) {
    // Re-encoding shows that decoding lost none of the golden bytes. It cannot show that the bytes
    // reached the right members, since two matching mistakes would cancel out, so callers also
    // check fields of the returned record.
    Rec rec;
    rec.decode(golden.constData(), int(golden.size()));
    expectSameRecord(encoded(rec), golden);
    return rec;
}

}  // namespace

TEST(EstimateRecords, Header1FieldsSitAtTheirOffsets) {
    // Thirteen bytes in Shift-JIS: two double-byte characters and nine ASCII ones. They fill
    // offsets 1 to 13, and 14 to 26 must stay zero up to the next field at 27.
    Header1Rec h;
    h.fMisNo2 = u"見積-2024-001"_s;
    h.fNengo1 = u"令和"_s;
    h.fYY1 = 2024;
    h.fWa1 = 6;
    h.fMM1 = 4;
    h.fDD1 = 15;
    h.fNengo2 = u"平成"_s;
    h.fYY2 = 2019;
    h.fWa2 = 31;
    h.fMM2 = 12;
    h.fDD2 = 31;
    h.fTeiCD = 1234;
    h.fTei1 = u"株式会社　山田建設"_s;
    h.fTei2 = u"東京支店"_s;
    h.fHKu = 2;
    // A negative value shows that the field is stored as signed 16 bits, A1 FF at offset 182.
    h.fTRitsu = -95;
    h.fHasu = 3;
    h.fJyo1 = u"工事名"_s;
    // Mixes both character widths: the five half-width kana, the voicing mark counted among them,
    // take one byte each and the four kanji two, 13 bytes together.
    h.fKMei = u"ｶﾌﾞｼｷ改修工事"_s;
    h.fKBasyo = u"大阪市北区"_s;
    h.fTanCD = 321;
    h.fTMei = u"田中"_s;
    h.fPHyo = 2;
    h.fSyaCD = 7;
    h.fTAdd1 = u"住所1"_s;
    h.fTAdd2 = u"住所2"_s;
    h.fTTel1 = u"03-1234-5678"_s;
    h.fTTel2 = u"03-8765-4321"_s;
    h.fTYubin = u"100-0001"_s;
    h.fGrpCD = 12;
    h.fGrpMei = u"グループ"_s;
    h.TreeViewSW = 1;
    h.MeiPatNo = 13;
    h.fKinHa = 2;
    h.fTaniPer = 1;
    h.gMem1Str = u"メモ1"_s;
    h.gMem2Str = u"備考欄"_s;
    h.fRekiKu = u"1"_s;
    h.fPrtOp = u"ABC"_s;
    // Stored low byte first as 40 80 FF 00 at offset 653. The top byte is written as well, as
    // zero.
    h.fPrtColor2 = 0x00FF8040;
    // fYusen and fPrtColor1 are null.

    Golden g(0);
    g.at(1, sj(h.fMisNo2)).at(27, sj(h.fNengo1)).at(32, b16(2024)).at(34, b16(6));
    g.at(36, b8(4)).at(37, b8(15)).at(38, sj(h.fNengo2)).at(43, b16(2019)).at(45, b16(31));
    g.at(47, b8(12)).at(48, b8(31)).at(49, b16(1234)).at(51, sj(h.fTei1)).at(116, sj(h.fTei2));
    g.at(181, b8(2)).at(182, b16(-95)).at(184, b8(3)).at(185, sj(h.fJyo1));
    g.at(196, sj(h.fKMei)).at(261, sj(h.fKBasyo)).at(326, b16(321)).at(328, sj(h.fTMei));
    g.at(349, b8(2)).at(352, b16(7)).at(354, sj(h.fTAdd1)).at(419, sj(h.fTAdd2));
    g.at(484, sj(h.fTTel1)).at(500, sj(h.fTTel2)).at(516, sj(h.fTYubin)).at(525, b16(12));
    // The 1 at offset 595 is what a null fYusen is stored as. It is not zero, so the field reads
    // back as 1 and the null does not survive the round trip.
    g.at(527, sj(h.fGrpMei)).at(592, b8(1)).at(593, b16(13)).at(595, b8(1)).at(596, b8(2));
    g.at(597, b8(1)).at(598, sj(h.gMem1Str)).at(615, sj(h.gMem2Str)).at(632, "1");
    g.at(633, "ABC").at(649, b32(0x1FFFFFFF)).at(653, b32(0x00FF8040));
    expectSameRecord(encoded(h), g.bytes);

    const auto back = decodedAndReencoded<Header1Rec>(g.bytes);
    EXPECT_EQ(back.fMisNo2, h.fMisNo2);
    EXPECT_EQ(back.fKMei, h.fKMei);
    EXPECT_EQ(back.fTeiCD, 1234);
    EXPECT_EQ(back.fYusen, 1);
    EXPECT_EQ(back.fPrtColor1, 0x1FFFFFFF);  // a null colour reads back as "no colour"
    EXPECT_EQ(back.fRekiKu, u"1"_s);
    EXPECT_EQ(back.MeiPatNo, 13);
    EXPECT_EQ(back.gMem2Str, u"備考欄"_s);
}

// With nothing set, the record is zero except for nine bytes: the 1 at offset 595 and the two
// colours at 649 and 653. Four of the codes then decode to null while fHKu decodes to 0, so for
// those four a stored zero and a missing value cannot be told apart.
TEST(EstimateRecords, Header1ReadsZeroCodesAsEmpty) {
    Header1Rec h;  // every rule-bearing field null
    const QByteArray rec = encoded(h);
    Golden g(0);
    g.at(595, b8(1)).at(649, b32(0x1FFFFFFF)).at(653, b32(0x1FFFFFFF));
    expectSameRecord(rec, g.bytes);
    const auto back = decodedAndReencoded<Header1Rec>(rec);
    EXPECT_FALSE(back.fTeiCD);
    EXPECT_FALSE(back.fHasu);
    EXPECT_FALSE(back.fTanCD);
    EXPECT_FALSE(back.fPHyo);
    EXPECT_EQ(back.fHKu, 0);  // written when set, but always read
    EXPECT_TRUE(back.fRekiKu.isEmpty());
}

TEST(EstimateRecords, Header2FieldsSitAtTheirOffsets) {
    Header2Rec h;
    h.fHyodai = u"御見積書"_s;
    h.fJyuKu = 2;
    h.fZSyori = 1;
    h.fZRitsu = 10;
    h.fZHasu = 3;
    h.fJyo2 = u"場所"_s;
    h.fJyo3 = u"期間"_s;
    h.fJyo4 = u"有効期限"_s;
    h.fJyo5 = u"支払"_s;
    h.fJyo6 = u"その他"_s;
    h.fKigen = u"30日"_s;
    // The null in the second place must still occupy its eight bytes. The five values sit at 141 +
    // 8 * k, so leaving it out would move 0.5 from 157 to 149.
    h.fRoumu = {18000.0, std::nullopt, 0.5, -1.25, 1e15};
    // The ten flags take one byte each at 181 + i, so indexes 0, 2 and 9 land at 181, 183 and 190.
    // Setting the last one checks that the array ends right before the double at 191.
    h.fPPatS[0] = true;
    h.fPPatS[2] = true;
    h.fPPatS[9] = true;
    h.fSouKin = 1100000.5;
    h.fZenSei = 2.25;
    h.fNyukin = 300000;
    h.fCrDate = 45397.5;
    h.fPrDate = 45400.75;
    h.fNyuKu = 4;
    h.fBuKin2 = 12.5;
    h.fBuGen2 = 13.5;
    h.fTeiKin = 999999.99;
    h.fTanKu = 1;
    h.fTTel = u"06-0000-0000"_s;
    h.fTMail = u"a@example.jp"_s;
    h.fPrtInd = 3;

    Golden g(1);
    g.at(1, sj(h.fHyodai)).at(16, b8(2)).at(17, b8(1)).at(18, b16(10)).at(20, b8(3));
    g.at(21, sj(h.fJyo2)).at(32, sj(h.fJyo3)).at(43, sj(h.fJyo4)).at(54, sj(h.fJyo5));
    g.at(65, sj(h.fJyo6)).at(76, sj(h.fKigen));
    g.at(141, f64(18000)).at(149, f64(0)).at(157, f64(0.5)).at(165, f64(-1.25));
    g.at(173, f64(1e15));
    g.at(181, b8(1)).at(183, b8(1)).at(190, b8(1));
    g.at(191, f64(1100000.5)).at(199, f64(2.25)).at(207, f64(300000));
    // The zero at 223 belongs to fEdDate, which was left unset. Placing it changes no byte but
    // reserves the slot against overlapping entries.
    g.at(215, f64(45397.5)).at(223, f64(0)).at(231, f64(45400.75)).at(239, b8(4));
    g.at(240, f64(12.5)).at(248, f64(13.5)).at(256, f64(999999.99)).at(264, b8(1));
    g.at(265, sj(h.fTTel)).at(281, sj(h.fTMail)).at(314, b16(3));
    expectSameRecord(encoded(h), g.bytes);

    const auto back = decodedAndReencoded<Header2Rec>(g.bytes);
    EXPECT_EQ(back.fCrDate, 45397.5);
    EXPECT_FALSE(back.fEdDate);  // a stored 0 is no date, not 1899-12-30
    // A null here comes back as 0.0, unlike the null date above, because the two kinds of field
    // have different read rules for the same eight zero bytes.
    EXPECT_EQ(back.fRoumu[1], 0.0);
    EXPECT_TRUE(back.fPPatS[9]);
    EXPECT_FALSE(back.fPPatS[1]);
}

TEST(EstimateRecords, HeaderTotalsCarryTheFormatVersion) {
    HeaderTotalsRec h;
    h.fKeiCD = 2;
    h.fKeisyo = u"様"_s;
    h.fKeiKu = 1;
    h.fBikou = u"備考"_s;
    h.fMemo = u"メモ"_s;
    h.fSeiMei = u"請求名"_s;
    h.fGaiyo = u"概要"_s;
    h.fHarai = u"現金"_s;
    // The order of these pointers is the layout order: entry k is expected at 313 + 8 * k. Moving
    // an entry changes which member is checked at which offset.
    double* totals[] = {&h.fKin,    &h.fGenka,  &h.fZai,    &h.fZGen,   &h.fRKin,   &h.fRGen,
                        &h.fKKin,   &h.fKGen,   &h.fTa0Kin, &h.fTa0Gen, &h.fTa1Kin, &h.fTa1Gen,
                        &h.fTa2Kin, &h.fTa2Gen, &h.fZei,    &h.fBuKin,  &h.fBuGen};
    // Each total gets its own multiple, so two swapped members show. The last, k = 16, is 17004.25
    // at offset 441, and a quarter is exact in binary, so comparing with == is reliable.
    for (int k = 0; k < 17; ++k) *totals[k] = 1000.25 * (k + 1);
    // 900 is 0x0384 and is stored as 84 03 at offset 466. It is the same number that FormatVersion
    // gives for the tq9 extension.
    h.FormatVersion = 900;
    h.fPPatNo = u"3"_s;
    h.fGPatNo = u"ｱ"_s;  // a half-width kana is one byte
    h.fTa3Kin = -1.5;
    h.fTa3Gen = -2.5;
    h.fTa4Kin = -3.5;
    h.fTa4Gen = -4.5;

    Golden g(2);
    g.at(1, b8(2)).at(2, sj(h.fKeisyo)).at(9, b8(1)).at(10, sj(h.fBikou)).at(75, sj(h.fMemo));
    g.at(140, sj(h.fSeiMei)).at(183, sj(h.fGaiyo)).at(248, sj(h.fHarai));
    for (int k = 0; k < 17; ++k) g.at(313 + 8 * k, f64(1000.25 * (k + 1)));
    g.at(466, b16(900)).at(468, "3").at(470, b8(0xB1));
    g.at(471, f64(-1.5)).at(479, f64(-2.5)).at(487, f64(-3.5)).at(495, f64(-4.5));
    expectSameRecord(encoded(h), g.bytes);

    const auto back = decodedAndReencoded<HeaderTotalsRec>(g.bytes);
    EXPECT_EQ(back.FormatVersion, 900);
    EXPECT_EQ(back.fGPatNo, u"ｱ"_s);
    EXPECT_TRUE(back.fZPatNo.isEmpty());
    EXPECT_EQ(back.fBuGen, 1000.25 * 17);
}

TEST(EstimateRecords, LineCarriesEveryFieldAtItsOffset) {
    LineRec l;
    l.fKouNo = 3;
    l.fGyoNo = 12;
    // Too large for 16 bits, so it proves the four-byte field: 91001 is 0x00016379, stored as 79
    // 63 01 00 at offset 5.
    l.fHinCD = 91001;
    l.fGyoKu = 4;
    l.fHinsyu = 5;
    l.fHinban = u"VVF2.0-3C"_s;
    l.fMei = u"ケーブル配線工事"_s;
    l.fMSu = 12.5;
    l.fGSu = 13;
    l.fTani = u"ｍ"_s;
    l.fKake = 0.08;
    l.fMTan = 350;
    l.fMGen = 210;
    l.fKin = 4375;
    l.fGen = 2730;
    l.fTanStr = u"一式"_s;
    l.fKinStr = u"別途"_s;
    l.fBikou = u"備考"_s;
    l.fRitsu1 = -999;
    l.fRitsu2 = 999;
    l.fKake1 = 2;
    l.fHikCD = 8;
    l.fHatCD = 9;
    l.fDate = 45397.25;
    l.fTiiki = u"関東"_s;
    l.fBikou2 = u"備考２"_s;
    // Six slots of 33 bytes follow one another from offset 521. The last starts at 686 and ends
    // where fExpCD1 begins, at 719.
    for (int i = 0; i < 6; ++i) l.fKaMei[size_t(i)] = u"歩掛%1"_s.arg(i);
    l.fExpCD1 = u"EXP-1"_s;
    l.fExpCD2 = u"EXP-2"_s;
    // The remaining doubles in layout order, each a distinct value.
    struct D {
        int off;
        double LineRec::*field;
    };
    // A row ties an offset to a member, and the table serves both to fill the record and to build
    // the golden bytes. A new double field therefore needs one row here, with its offset taken
    // from the layout and not from the codec.
    const D doubles[] = {
        {195, &LineRec::fMasTan}, {211, &LineRec::fMasGen}, {219, &LineRec::fMKake1},
        {227, &LineRec::fMKake2}, {251, &LineRec::fZai},    {259, &LineRec::fZGen},
        {267, &LineRec::fRoumu},  {275, &LineRec::fRGen},   {283, &LineRec::fKeihi},
        {291, &LineRec::fKGen},   {299, &LineRec::fEKei},   {307, &LineRec::fEGen},
        {315, &LineRec::fEKei1},  {323, &LineRec::fEGen1},  {331, &LineRec::fEKei2},
        {339, &LineRec::fEGen2},  {413, &LineRec::fSouTan}, {421, &LineRec::fSouKin},
        {437, &LineRec::fMKake3}, {445, &LineRec::fMKake4}, {453, &LineRec::fMKake5},
        {482, &LineRec::fHokyu},  {771, &LineRec::fTeiTan}, {779, &LineRec::fTeiKin},
        {787, &LineRec::fRouTan}, {795, &LineRec::fRouGen}, {803, &LineRec::fBuKin},
        {811, &LineRec::fBuGen},  {819, &LineRec::fEKei3},  {827, &LineRec::fEGen3},
        {835, &LineRec::fEKei4},  {843, &LineRec::fEGen4},  {851, &LineRec::fHinSu},
    };
    // The value repeats the offset it belongs at, so a misplaced double tells where it should have
    // been. 0.125 is exact in binary: fHinSu becomes 851.125 and occupies the last eight bytes of
    // the record, 851 to 858.
    for (const D& d : doubles) l.*d.field = d.off + 0.125;

    Golden g(3);
    g.at(1, b16(3)).at(3, b16(12)).at(5, b32(91001)).at(9, b8(4)).at(10, b16(5));
    g.at(12, sj(l.fHinban)).at(77, sj(l.fMei)).at(158, f64(12.5)).at(166, f64(13));
    g.at(174, sj(l.fTani)).at(179, f64(0.08)).at(187, f64(350)).at(203, f64(210));
    g.at(235, f64(4375)).at(243, f64(2730)).at(347, sj(l.fBikou)).at(378, b16(-999));
    g.at(380, b16(999)).at(382, b8(2)).at(383, sj(l.fTanStr)).at(396, sj(l.fKinStr));
    g.at(409, b16(8)).at(411, b16(9)).at(429, f64(45397.25)).at(461, sj(l.fTiiki));
    g.at(490, sj(l.fBikou2));
    for (int i = 0; i < 6; ++i) g.at(521 + 33 * i, sj(l.fKaMei[size_t(i)]));
    g.at(719, "EXP-1").at(752, "EXP-2");
    for (const D& d : doubles) g.at(d.off, f64(d.off + 0.125));
    expectSameRecord(encoded(l), g.bytes);

    const auto back = decodedAndReencoded<LineRec>(g.bytes);
    EXPECT_EQ(back.fHinCD, 91001);
    EXPECT_EQ(back.fMei, l.fMei);
    EXPECT_EQ(back.fDate, 45397.25);
    EXPECT_EQ(back.fHinSu, 851.125);
    EXPECT_EQ(back.fKaMei[5], u"歩掛5"_s);
}

// Null amounts and a null date give the same zero bytes on disk, and the difference appears on
// reading: the date turns null again while the amount becomes 0.0. The golden record places just
// the three numbers, so the rest of the record must be zero.
TEST(EstimateRecords, LineWithNullAmountsAndDateStoresZeros) {
    LineRec l;
    l.fKouNo = 1;
    l.fGyoNo = 1;
    l.fHinCD = 5;
    Golden g(3);
    g.at(1, b16(1)).at(3, b16(1)).at(5, b32(5));
    expectSameRecord(encoded(l), g.bytes);
    const auto back = decodedAndReencoded<LineRec>(g.bytes);
    EXPECT_FALSE(back.fDate);   // read when non-zero
    EXPECT_EQ(back.fMSu, 0.0);  // written when set, always read
}

// The record is laid out by field, not by item: three values of one field stand side by side, then
// three of the next. Slot s of a field is at base + s * size, so fTKin of the third item is at 16
// + 8 * 2 = 32.
TEST(EstimateRecords, ThreeItemsShareOneRecordSlotBySlot) {
    std::vector<ItemSlot> items(3);
    for (int s = 0; s < 3; ++s) {
        ItemSlot& it = items[size_t(s)];
        it.fKouNo = int16_t(s);
        it.fFLG = 1;
        it.fOKouNo = int16_t(s == 0 ? 0 : 0);
        it.fPNo = int16_t(10 + s);
        it.fLayout = int16_t(20 + s);
        it.fPrtFlg = int8_t(s + 1);
    }
    // Every double field, in layout order with its base offset.
    struct D {
        int base;
        double ItemSlot::*field;
    };
    const D doubles[] = {
        {16, &ItemSlot::fTKin},     {40, &ItemSlot::fTGen},     {64, &ItemSlot::fTZai},
        {88, &ItemSlot::fTZGen},    {112, &ItemSlot::fTRou},    {136, &ItemSlot::fTRGen},
        {160, &ItemSlot::fTKei},    {184, &ItemSlot::fTKGen},   {208, &ItemSlot::fTEKei},
        {232, &ItemSlot::fTEGen},   {256, &ItemSlot::fTEKei1},  {280, &ItemSlot::fTEGen1},
        {304, &ItemSlot::fTEKei2},  {328, &ItemSlot::fTEGen2},  {352, &ItemSlot::fTKake1},
        {376, &ItemSlot::fTKake2},  {400, &ItemSlot::fTZei},    {430, &ItemSlot::fRouTan},
        {454, &ItemSlot::fRouGen},  {484, &ItemSlot::fTSouKin}, {508, &ItemSlot::fTNyukin},
        {532, &ItemSlot::fTKakeF1}, {556, &ItemSlot::fTKakeF2}, {580, &ItemSlot::fTTeiKin},
        {607, &ItemSlot::fTEKei3},  {631, &ItemSlot::fTEGen3},  {655, &ItemSlot::fTEKei4},
        {679, &ItemSlot::fTEGen4},
    };
    for (int s = 0; s < 3; ++s)
        for (const D& d : doubles) items[size_t(s)].*d.field = d.base * 10 + s + 0.5;

    Golden g(4);
    for (int s = 0; s < 3; ++s) {
        // The step follows the field's size, 2 for the 16-bit numbers and 1 for the flags. The
        // zero placed for fOKouNo changes no byte but reserves its slots at 10, 12 and 14.
        g.at(1 + 2 * s, b16(s)).at(7 + s, b8(1)).at(10 + 2 * s, b16(0));
        g.at(424 + 2 * s, b16(10 + s)).at(478 + 2 * s, b16(20 + s)).at(604 + s, b8(s + 1));
        for (const D& d : doubles) g.at(d.base + 8 * s, f64(d.base * 10 + s + 0.5));
    }
    QByteArray out;
    AppendItemRecords(out, items);
    expectSameRecord(out, g.bytes);

    const auto back = decodedAndReencoded<ItemRec>(g.bytes);
    ASSERT_EQ(back.items.size(), 3u);
    // The fill formula gives 679 * 10 + 2 + 0.5 for the last field in the last slot, which checks
    // base and slot number together.
    EXPECT_EQ(back.items[2].fTEGen4, 6792.5);
    EXPECT_EQ(back.items[1].fPrtFlg, 2);
}

// Three items fill a record, so the fourth goes to slot 0 of the next one: its number is at offset
// 1 and its amount at 16. The two slots after it stay zero and must not come back as items.
TEST(EstimateRecords, AFourthItemStartsASecondRecordWithEmptySlots) {
    std::vector<ItemSlot> items(4);
    for (int i = 0; i < 4; ++i) {
        items[size_t(i)].fKouNo = int16_t(i);
        items[size_t(i)].fTKin = 100.0 * i;
    }
    QByteArray out;
    AppendItemRecords(out, items);
    ASSERT_EQ(out.size(), 2 * kEstimateRecordSize);
    Golden second(4);
    second.at(1, b16(3)).at(16, f64(300));
    expectSameRecord(out.mid(kEstimateRecordSize), second.bytes);
    ItemRec rec;
    rec.decode(out.constData() + kEstimateRecordSize, kEstimateRecordSize);
    ASSERT_EQ(rec.items.size(), 1u);
    EXPECT_EQ(rec.items[0].fKouNo, 3);
    // Item 0 encodes as zeros throughout, yet it must be returned because it stands in slot 0. The
    // count of 3, not 4, also shows that decode drops the item left in rec by the call before.
    rec.decode(out.constData(), kEstimateRecordSize);  // item 0 in slot 0 still counts
    EXPECT_EQ(rec.items.size(), 3u);
}

// A record has room for 17 columns, again laid out field by field. The names, for example, start
// at 18 and are 9 bytes apart, ending at 171 where the widths begin. Column 17 opens the second
// record, where the unused entries are zero and are not returned.
TEST(EstimateRecords, EighteenGridColumnsGiveSeventeenAndOne) {
    std::vector<GridEntry> cols(18);
    for (int i = 0; i < 18; ++i) {
        GridEntry& c = cols[size_t(i)];
        // The value changes at column 10, in the middle of the first record. The golden table
        // expects columns 10 to 16 to stay in that record, so the count of 17 starts a new record
        // and a change of fPHyo does not.
        c.fPHyo = int8_t(i < 10 ? 1 : 2);
        c.fFldName = u"fF%1"_s.arg(i);
        c.fWidth = int16_t(40 + i);
        c.fRead = i % 2;
        // The two colour ranges do not meet, so exchanging fCColor and fFColor, or being off by
        // one entry, changes the bytes.
        c.fCColor = 0x00100000 + i;
        c.fFColor = 0x00200000 + i;
        c.fTAlign = uint8_t(i % 3);
    }
    cols[16].fFldName = u"fKaMei0X"_s;  // 8 bytes: the longest name still leaves a zero
    QByteArray out;
    AppendGridLayoutRecords(out, cols);
    ASSERT_EQ(out.size(), 2 * kEstimateRecordSize);

    Golden first(5);
    for (int e = 0; e < 17; ++e) {
        const GridEntry& c = cols[size_t(e)];
        first.at(1 + e, b8(c.fPHyo)).at(18 + 9 * e, sj(c.fFldName)).at(171 + 2 * e, b16(c.fWidth));
        first.at(205 + e, b8(c.fRead)).at(222 + 4 * e, b32(c.fCColor));
        first.at(290 + 4 * e, b32(c.fFColor)).at(358 + e, b8(c.fTAlign));
    }
    expectSameRecord(out.left(kEstimateRecordSize), first.bytes);
    const auto back = decodedAndReencoded<GridLayoutRec>(first.bytes);
    EXPECT_EQ(back.entries.size(), 17u);
    EXPECT_EQ(back.entries[16].fFldName, u"fKaMei0X"_s);

    GridLayoutRec last;
    last.decode(out.constData() + kEstimateRecordSize, kEstimateRecordSize);
    ASSERT_EQ(last.entries.size(), 1u);
    EXPECT_EQ(last.entries[0].fFldName, u"fF17"_s);
    EXPECT_EQ(last.entries[0].fPHyo, 2);
}

// Text starts at offset 2 behind the page number and takes up to 800 bytes per record. The lengths
// lie on both sides of that limit: 800 still fits in one record, 801 leaves a single byte for the
// second, and an empty memo gives no record.
TEST(EstimateRecords, MemoIsCutIntoPiecesOf800Bytes) {
    struct Case {
        int length;
        int records;
        int lastPiece;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {800, 1, 800}, {801, 2, 1}, {1600, 2, 800}};
    for (const Case& c : cases) {
        QByteArray memo(c.length, '\0');
        // The letters repeat every 26 bytes, and 800 is no multiple of 26, so the second piece
        // starts with 'u' instead of 'a'. Repeating the first piece or joining in the wrong order
        // would be seen.
        for (int i = 0; i < c.length; ++i) memo[i] = char('a' + i % 26);
        QByteArray out;
        AppendMemoRecords(out, 1, memo);
        ASSERT_EQ(out.size(), c.records * kEstimateRecordSize) << c.length;
        // Without records there is no last record to compare or decode.
        if (c.records == 0) continue;
        const QByteArray last = out.right(kEstimateRecordSize);
        Golden g(6);
        g.at(1, b8(1)).at(2, memo.right(c.lastPiece));
        expectSameRecord(last, g.bytes);
        QByteArray joined;
        for (int r = 0; r < c.records; ++r) {
            MemoRec m;
            m.decode(out.constData() + r * kEstimateRecordSize, kEstimateRecordSize);
            EXPECT_EQ(m.fPage, 1);
            // The pieces are joined as raw bytes. A short last piece has to decode without its
            // zero padding, or the joined memo would be longer than the original.
            joined += m.fMemo;
        }
        EXPECT_EQ(joined, memo) << c.length;
    }
}

TEST(EstimateRecords, AMemoCharacterCutBetweenPiecesJoinsWhole) {
    // 799 ASCII bytes then a double-byte character: its bytes fall into two records.
    const QByteArray memo = QByteArray(799, 'x') + sj(u"漢字"_s);
    QByteArray out;
    AppendMemoRecords(out, 0, memo);
    ASSERT_EQ(out.size(), 2 * kEstimateRecordSize);
    QByteArray joined;
    for (int r = 0; r < 2; ++r) {
        MemoRec m;
        m.decode(out.constData() + r * kEstimateRecordSize, kEstimateRecordSize);
        joined += m.fMemo;
    }
    // The conversion must come after the join. The first record ends with the lead byte of the
    // first kanji and the second begins with its trail byte, so converting piece by piece would
    // spoil that character.
    EXPECT_EQ(fromCp932(joined), QString(799, u'x') + u"漢字"_s);
}

// Two entries share a record with their fields side by side: first numbers at 1 and 3, second
// numbers at 5 and 7, field names at 9 and 22, texts at 35 and 164. Writing one entry after the
// other would put the 2 at offset 3.
TEST(EstimateRecords, LineTextsPairUpAndEndAtAnEmptyText) {
    LineTextRec rec;
    rec.entries = {{1, 2, u"fURL"_s, u"https://example.jp/a"_s},
                   {3, 4, u"fURL"_s, u"https://example.jp/図面"_s}};
    Golden g(7);
    g.at(1, b16(1)).at(3, b16(3)).at(5, b16(2)).at(7, b16(4)).at(9, "fURL").at(22, "fURL");
    g.at(35, "https://example.jp/a").at(164, sj(rec.entries[1].text));
    expectSameRecord(encoded(rec), g.bytes);
    const auto back = decodedAndReencoded<LineTextRec>(g.bytes);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[1].text, rec.entries[1].text);

    // With one entry left, the second slot is zero. Its empty text ends the list, so decoding must
    // give one entry and not a blank second one.
    rec.entries.pop_back();
    const auto single = decodedAndReencoded<LineTextRec>(encoded(rec));
    ASSERT_EQ(single.entries.size(), 1u);
    EXPECT_EQ(single.entries[0].fGyoNo, 2);
}

TEST(EstimateRecords, SaveHistoryFieldsSitAtTheirOffsets) {
    SaveHistoryRec h;
    h.fSaveDate = 45397.123;
    h.fPCName = u"OFFICE-PC"_s;
    h.fOldFName = u"/home/u/見積/a.tq9"_s;
    h.fKenEdit = true;
    h.fNewMisKu = u"2"_s;
    // Seventy letters exceed the 65 bytes that several other text slots have, so a slot taken to
    // be that narrow would cut the text.
    h.fPrtMis = QString(70, u'M');
    h.fPrtTa = u"提出先"_s;
    h.fSaveKin = 1234567.5;
    Golden g(9);
    g.at(1, f64(45397.123)).at(9, "OFFICE-PC").at(91, sj(h.fOldFName)).at(220, b8(1));
    g.at(223, "2").at(224, QByteArray(70, 'M')).at(354, sj(h.fPrtTa)).at(419, f64(1234567.5));
    expectSameRecord(encoded(h), g.bytes);
    auto back = decodedAndReencoded<SaveHistoryRec>(g.bytes);
    EXPECT_FALSE(back.fDateTime);
    EXPECT_EQ(back.fPrtMis.size(), 70);

    h.fDateTime = 45397.5;
    // The golden record can be extended because nothing was placed at 581 before: the null date of
    // the first half is the untouched zeros there.
    g.at(581, f64(45397.5));
    expectSameRecord(encoded(h), g.bytes);
}

TEST(EstimateRecords, ATextFillingItsSlotHasNoTerminator) {
    struct Case {
        int width;
        QString Header1Rec::*field;
        int off;
    };
    const Case cases[] = {{26, &Header1Rec::fMisNo2, 1},
                          {21, &Header1Rec::fTMei, 328},
                          {9, &Header1Rec::fTYubin, 516},
                          {5, &Header1Rec::fNengo1, 27}};
    // A text may use its whole slot, so readers must stop at the slot's width and not wait for a
    // zero byte.
    for (const Case& c : cases) {
        // At full width the byte checked after the text is the first of the next field, for
        // example 1 + 26 = 27. One letter shorter, it is the zero inside the slot. Both must be
        // zero, since the following field is unset.
        for (int n : {c.width, c.width - 1}) {
            Header1Rec h;
            h.*c.field = QString(n, u'K');
            const QByteArray rec = encoded(h);
            EXPECT_EQ(rec.mid(c.off, n), QByteArray(n, 'K')) << c.off << " " << n;
            EXPECT_EQ(rec[c.off + n], '\0') << "next byte after " << n;  // never written past
            Header1Rec back;
            back.decode(rec.constData(), int(rec.size()));
            EXPECT_EQ(back.*c.field, QString(n, u'K')) << c.off << " " << n;
        }
        // A longer text is cut at the slot; a double-byte character that would straddle its
        // end is left out whole.
        Header1Rec h;
        // For the 26-byte slot this is 25 letters and a two-byte character, 27 bytes. Half a
        // character would not be readable, so the last byte stays unused. Memo pieces differ:
        // there a character may be split, because the pieces are joined again.
        h.*c.field = QString(c.width - 1, u'K') + u"漢"_s;
        const QByteArray rec = encoded(h);
        Header1Rec back;
        back.decode(rec.constData(), int(rec.size()));
        EXPECT_EQ(back.*c.field, QString(c.width - 1, u'K')) << c.off;
    }
}

TEST(EstimateRecords, TextsAreShiftJis) {
    Header1Rec h;
    h.fKMei = u"見積ｱ"_s;
    const QByteArray rec = encoded(h);
    // The expected bytes are written out here instead of going through sj, which would test the
    // conversion against itself. The explicit length 6 keeps the closing zero in the comparison,
    // as the array would otherwise end at it.
    EXPECT_EQ(rec.mid(196, 6), QByteArray("\x8C\xA9\x90\xCF\xB1\0", 6));
}

// Encoding one record does not split its input: the limits of 3 items, 17 columns and 800 memo
// bytes raise invalid_argument. The splitting is done by the Append functions. A buffer one byte
// short raises out_of_range in both directions.
TEST(EstimateRecords, EncodersRefuseWhatDoesNotFit) {
    char buf[kEstimateRecordSize];
    ItemRec items;
    items.items.resize(4);
    EXPECT_THROW(items.encode(buf, kEstimateRecordSize), std::invalid_argument);
    GridLayoutRec grid;
    grid.entries.resize(18);
    EXPECT_THROW(grid.encode(buf, kEstimateRecordSize), std::invalid_argument);
    MemoRec memo;
    memo.fMemo = QByteArray(801, 'x');
    EXPECT_THROW(memo.encode(buf, kEstimateRecordSize), std::invalid_argument);
    LineRec line;
    EXPECT_THROW(line.encode(buf, kEstimateRecordSize - 1), std::out_of_range);
    EXPECT_THROW(line.decode(buf, kEstimateRecordSize - 1), std::out_of_range);
}

// The last extension decides and letter case does not matter. A name without a dot, or with
// another extension after tq9, gives 0, as does tq7.
TEST(EstimateFile, FormatVersionFollowsTheExtension) {
    struct Case {
        const char* name;
        int version;
    };
    const Case cases[] = {{"/a/b.tq9", 900}, {"B.TQ9", 900}, {"c.Tq8", 801},
                          {"d.tq7", 0},      {"tq9", 0},     {"e.tq9.bak", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatVersion(QString::fromUtf8(c.name)), c.version) << c.name;
}

// One stray byte makes the whole file unreadable: at 860 bytes the walker yields no block,
// although a complete record comes first. An empty file is valid and has no blocks.
TEST(EstimateFile, OnlyWholeRecordsMakeAReadableFile) {
    struct Case {
        int size;
        bool valid;
    };
    const Case cases[] = {{0, true},    {858, false}, {859, true},
                          {860, false}, {1718, true}, {1000, false}};
    for (const Case& c : cases) {
        QByteArray file(c.size, '\0');
        EstimateFileWalker w(file);
        EXPECT_EQ(w.sizeValid(), c.valid) << c.size;
        EstimateBlock b;
        int blocks = 0;
        while (w.next(b)) ++blocks;
        EXPECT_EQ(blocks, c.valid ? c.size / kEstimateRecordSize : 0) << c.size;
    }
}

// Picture data lies at offsets 10 to 460 of a tagged record, and the rest of the record stays
// zero. The sizes step over the limit of 451, so 903 bytes leave one byte for the third record.
TEST(EstimateFile, APictureTakesOneRecordPer451Bytes) {
    struct Case {
        int size;
        int records;
    };
    const Case cases[] = {{1, 1}, {451, 1}, {452, 2}, {902, 2}, {903, 3}};
    for (const Case& c : cases) {
        QByteArray picture(c.size, '\0');
        // The pattern contains zero bytes, the first at i = 73 where 7 * 73 + 1 is 512. The reader
        // therefore has to take the length from the size field and cannot find the end by trimming
        // zeros.
        for (int i = 0; i < c.size; ++i) picture[i] = char(i * 7 + 1);
        QByteArray out;
        AppendJpgBlock(out, picture);
        ASSERT_EQ(out.size(), c.records * kEstimateRecordSize) << c.size;
        const int lastPiece = c.size - 451 * (c.records - 1);
        Golden last(8);
        // The size field of the last record holds the size of the whole picture, not of its own
        // piece.
        last.at(1, QByteArray("jpg\0", 4)).at(5, b8(0)).at(6, b32(c.size));
        last.at(10, picture.right(lastPiece));
        expectSameRecord(out.right(kEstimateRecordSize), last.bytes);

        // A line before and a record after: the walker joins exactly the picture's records.
        LineRec line;
        line.fHinCD = 1;
        QByteArray file = encoded(line) + out + encoded(line);
        EstimateFileWalker w(file);
        EstimateBlock b;
        ASSERT_TRUE(w.next(b));
        EXPECT_EQ(b.kind, rkLine);
        ASSERT_TRUE(w.next(b));
        EXPECT_EQ(b.tag, BlockTag::Jpg);
        EXPECT_EQ(b.records, c.records);
        EXPECT_EQ(b.data, picture);
        EXPECT_FALSE(b.truncated);
        ASSERT_TRUE(w.next(b));
        // The index counts records, not blocks. A picture of three records covers 1 to 3, so the
        // line behind it has index 4.
        EXPECT_EQ(b.index, 1 + c.records);
        EXPECT_EQ(b.kind, rkLine);
        EXPECT_FALSE(w.next(b));
    }
}

TEST(EstimateFile, APictureCutShortByTheEndOfTheFileKeepsThePiecesPresent) {
    QByteArray out;
    AppendJpgBlock(out, QByteArray(1000, 'p'));
    // 1000 bytes are stored as 451, 451 and 98. Dropping the last record leaves 902 bytes, while
    // the size field still promises 1000, and that gap is what truncated reports.
    out.chop(kEstimateRecordSize);  // three records written, two left
    EstimateFileWalker w(out);
    EstimateBlock b;
    ASSERT_TRUE(w.next(b));
    EXPECT_EQ(b.records, 2);
    EXPECT_EQ(b.data, QByteArray(902, 'p'));
    EXPECT_TRUE(b.truncated);
    EXPECT_FALSE(w.next(b));
}

// Damaged sizes must neither read beyond the file nor lose records. A huge jpg size takes in the
// two lines behind it, 3 * 451 bytes, whereas a rep block stops before them. Sizes of zero or
// less, and unknown tags, cover one record without data.
TEST(EstimateFile, ASizeFieldNeverReachesPastTheFile) {
    struct Case {
        const char* tag;
        int32_t size;
        int records;  // in the file, the tagged one first, the others lines
        int covered;
        int bytes;
    };
    // The 450 bytes of the rep case come from its first record: the data area ends at 461, offset
    // 10 holds the name length, here zero, and content begins right after it at 11.
    const Case cases[] = {
        {"jpg", INT32_MAX, 3, 3, 3 * 451}, {"jpg", -5, 2, 1, 0}, {"jpg", 0, 2, 1, 0},
        {"rep", INT32_MAX, 3, 1, 450},     {"rep", -1, 1, 1, 0}, {"xyz", 99999, 2, 1, 0},
    };
    for (const Case& c : cases) {
        QByteArray file;
        LineRec line;
        for (int i = 0; i < c.records; ++i) AppendRecord(file, line);
        file[0] = char(rkTagged);
        std::memcpy(file.data() + 1, c.tag, 3);
        std::memcpy(file.data() + 6, b32(c.size).constData(), 4);
        EstimateFileWalker w(file);
        EstimateBlock b;
        ASSERT_TRUE(w.next(b)) << c.tag << c.size;
        EXPECT_EQ(b.records, c.covered) << c.tag << c.size;
        EXPECT_EQ(b.data.size(), c.bytes) << c.tag << c.size;
        int rest = 0;
        while (w.next(b)) ++rest;
        // Records not covered by the first block must still come out one by one, so a bad size
        // does not hide what follows it.
        EXPECT_EQ(rest, c.records - c.covered) << c.tag << c.size;
    }
}

TEST(EstimateFile, AnEmbeddedLayoutFileCarriesItsNameFirst) {
    // The data area of 451 bytes also has to hold the length byte and the name: 451 - 1 - 12 =
    // 438. Later records carry no name and take the full 451, so 438 + 451 = 889 bytes fit in two
    // records and 890 need a third.
    const QByteArray name = "estimate.rp8";  // 12 bytes: 438 file bytes in the first record
    struct Case {
        int size;
        int records;
    };
    const Case cases[] = {{1, 1}, {438, 1}, {439, 2}, {889, 2}, {890, 3}};
    for (const Case& c : cases) {
        QByteArray content(c.size, '\0');
        for (int i = 0; i < c.size; ++i) content[i] = char(i % 251 + 1);
        QByteArray out;
        AppendRepBlock(out, name, content);
        ASSERT_EQ(out.size(), c.records * kEstimateRecordSize) << c.size;
        Golden first(8);
        first.at(1, QByteArray("rep\0", 4)).at(5, b8(0)).at(6, b32(c.size)).at(10, b8(12));
        first.at(11, name).at(23, content.left(438));
        expectSameRecord(out.left(kEstimateRecordSize), first.bytes);

        // Two files in a row come apart again.
        AppendRepBlock(out, "b.tqp", "second");
        EstimateFileWalker w(out);
        EstimateBlock b;
        ASSERT_TRUE(w.next(b));
        EXPECT_EQ(b.tag, BlockTag::Rep);
        EXPECT_EQ(b.name, name);
        EXPECT_EQ(b.data, content) << c.size;
        EXPECT_EQ(b.records, c.records);
        ASSERT_TRUE(w.next(b));
        EXPECT_EQ(b.name, "b.tqp");
        EXPECT_EQ(b.data, "second");
        EXPECT_FALSE(w.next(b));
    }
    QByteArray out;
    AppendRepBlock(out, name, {});
    EXPECT_TRUE(out.isEmpty());  // an empty file has no record
    // The name is a precondition of the writer: without one it throws, whereas empty content is
    // accepted and writes nothing.
    EXPECT_THROW(AppendRepBlock(out, {}, "x"), std::invalid_argument);
}

TEST(EstimateFile, ReportNamesPackUpTo800BytesARecord) {
    std::vector<ReportNameEntry> names;
    for (int i = 1; i <= 10; ++i) names.push_back({int16_t(i), QString(95, QChar(u'a' + i))});
    // Each entry is 3 + 95 + 2 = 100 bytes: eight fit in 800, two go to the next record.
    QByteArray out;
    AppendRenBlocks(out, names);
    ASSERT_EQ(out.size(), 2 * kEstimateRecordSize);
    QByteArray text;
    // Slot numbers are padded to three digits and a line ends with CR LF. Eight lines of 100 bytes
    // fill the 800 exactly, and the golden record shows the size field of a ren record as zero.
    for (int i = 1; i <= 8; ++i)
        text +=
            QByteArray::number(i).rightJustified(3, '0') + QByteArray(95, char('a' + i)) + "\r\n";
    Golden first(8);
    first.at(1, QByteArray("ren\0", 4)).at(5, b8(0)).at(6, b32(0)).at(10, text);
    expectSameRecord(out.left(kEstimateRecordSize), first.bytes);

    EstimateFileWalker w(out);
    EstimateBlock b;
    std::vector<ReportNameEntry> back;
    // The two ren records come as separate blocks, and each is split on its own. That works
    // because the writer does not let a line run across two records.
    while (w.next(b)) {
        ASSERT_EQ(b.tag, BlockTag::Ren);
        for (const QByteArray& line : SplitReportNameText(b.data)) {
            auto e = ParseReportNameLine(line);
            ASSERT_TRUE(e);
            back.push_back(*e);
        }
    }
    ASSERT_EQ(back.size(), names.size());
    EXPECT_EQ(back[9].fGyoNo, 10);
    EXPECT_EQ(back[9].fName, names[9].fName);
}

// The first three characters must be digits and the rest is the name, which may be empty. A sign
// is refused, so "-01x" does not become slot -1, and "12" is too short.
TEST(EstimateFile, ReportNameLinesParseTheirSlotNumber) {
    struct Case {
        const char* line;
        bool ok;
        int slot;
        const char* name;
    };
    const Case cases[] = {{"003abc", true, 3, "abc"}, {"011x", true, 11, "x"},
                          {"000", true, 0, ""},       {"12", false, 0, ""},
                          {"a01x", false, 0, ""},     {"-01x", false, 0, ""}};
    for (const Case& c : cases) {
        const auto e = ParseReportNameLine(QByteArray(c.line));
        ASSERT_EQ(bool(e), c.ok) << c.line;
        if (!e) continue;
        EXPECT_EQ(e->fGyoNo, c.slot) << c.line;
        EXPECT_EQ(e->fName, QString::fromUtf8(c.name)) << c.line;
    }
    // CR LF, LF and CR alone all end a line, and the empty line between two breaks is dropped, so
    // four texts remain.
    const auto lines = SplitReportNameText("001a\r\n\r\n002b\n003c\r004d");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "004d");
}

// Both kinds of slash and the colon are refused on any platform, as are the empty name, "." and
// "..". Two dots within a longer name are allowed, so the test is on the whole name and not on a
// search for "..".
TEST(EstimateFile, NamesFromFilesArePlainBaseNames) {
    struct Case {
        const char* name;
        bool plain;
    };
    const Case cases[] = {{"見積書.rp8", true}, {"a.b.tqp", true}, {"", false},
                          {"../x.rp8", false},  {"a/b", false},    {"a\\b", false},
                          {"C:x.rp8", false},   {"..", false},     {".", false},
                          {"x..rp8", true},     {"見積..改", true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainFileBaseName(QString::fromUtf8(c.name)), c.plain) << c.name;
}

TEST(EstimateFile, TheDumpNamesEveryFieldAndPrintsStoredValues) {
    QByteArray file;
    Header1Rec h1;
    h1.fMisNo2 = u"No.1\r\n"_s;
    AppendRecord(file, h1);
    ItemRec items;
    items.items.resize(2);
    items.items[1].fKouNo = 1;
    // The sum is 0.30000000000000004 as a double, and the dump is expected to print 0.3, without
    // the digits of the rounding error.
    items.items[1].fTKin = 0.1 + 0.2;
    AppendRecord(file, items);
    AppendJpgBlock(file, QByteArray(452, 'j'));
    file += QByteArray(kEstimateRecordSize, char(42));  // a kind no reader knows

    EstimateFileWalker w(file);
    EstimateBlock b;
    std::vector<std::vector<DumpField>> dumps;
    std::vector<int> indexes;
    while (w.next(b)) {
        dumps.push_back(DumpRecord(b));
        indexes.push_back(b.index);
    }
    ASSERT_EQ(dumps.size(), 4u);
    // The picture of 452 bytes covers records 2 and 3, so the unknown kind behind it has index 4.
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 4}));
    // A field that is absent gives a marker instead of an empty string, so it cannot be mistaken
    // for a field whose stored text is empty.
    auto value = [&](int record, const QString& name) {
        for (const DumpField& f : dumps[size_t(record)])
            if (f.name == name) return f.value;
        return u"<missing>"_s;
    };
    EXPECT_EQ(dumps[0].size(), 42u);
    EXPECT_EQ(value(0, u"fMisNo2"_s), u"No.1\\r\\n"_s);
    EXPECT_EQ(value(0, u"fPrtColor1"_s), QString::number(0x1FFFFFFF));
    EXPECT_EQ(value(0, u"fYusen"_s), u"1"_s);
    EXPECT_EQ(value(1, u"fTKin[1]"_s), u"0.3"_s);
    EXPECT_EQ(value(1, u"fKouNo[1]"_s), u"1"_s);
    EXPECT_EQ(value(1, u"fKouNo[2]"_s), u"<missing>"_s);
    EXPECT_EQ(value(2, u"tag"_s), u"jpg"_s);
    EXPECT_EQ(value(2, u"size"_s), u"452"_s);
    EXPECT_EQ(value(2, u"records"_s), u"2"_s);
    // An unknown kind still comes out of the walker as a block, just without fields, so its place
    // in the file stays visible.
    EXPECT_TRUE(dumps[3].empty());
}

// The dump tool prints the lines, which are built without a string per field: each record's
// lines are its fields as the field list gives them.
TEST(EstimateFile, TheDumpLinesAreTheFieldsOneByOne) {
    QByteArray file;
    Header1Rec h1;
    h1.fMisNo2 = u"No.1\r\n\t\\見積"_s;
    h1.fYY1 = -32768;
    AppendRecord(file, h1);
    AppendRecord(file, Header2Rec{});
    AppendRecord(file, HeaderTotalsRec{});
    LineRec line;
    // Written as a difference because 2147483648 does not fit an int, and the minus sign would be
    // applied only after the literal is read.
    line.fHinCD = -2147483647 - 1;
    AppendRecord(file, line);
    // Every kind of double the file can hold, whole or not, at the line's amount slots.
    const double values[] = {0.0, -0.0, 1e15, -999999999999999.0, 0.1 + 0.2, -12.5, 1.5e-300,
                             2.5e15, 0.125, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    const int offsets[] = {158, 166, 179, 187, 195, 203, 211, 219, 227, 235, 243, 251};
    // Points at the line just appended, the last record so far. The pointer is used up before the
    // next append, which may move the array's memory.
    char* rec = file.data() + file.size() - kEstimateRecordSize;
    for (size_t i = 0; i < std::size(values); ++i) {
        const double v = qToLittleEndian(values[i]);
        // The values are patched into the encoded bytes directly, so NaN, the infinities and -0.0
        // reach the dump whatever the encoder would make of them.
        std::memcpy(rec + offsets[i], &v, sizeof v);
    }
    std::vector<ItemSlot> items(4);
    items[3].fKouNo = 3;
    items[3].fTKin = 1234.5;
    AppendItemRecords(file, items);
    std::vector<GridEntry> cols(2);
    cols[1].fFldName = u"fKin"_s;
    AppendGridLayoutRecords(file, cols);
    AppendMemoRecords(file, 1, "memo\x01");
    LineTextRec texts;
    texts.entries = {{1, 2, u"fURL"_s, u"https://example.jp/a"_s}};
    AppendRecord(file, texts);
    AppendRecord(file, SaveHistoryRec{});
    AppendJpgBlock(file, QByteArray(452, 'j'));
    AppendRepBlock(file, "a.tqp", "layout");
    AppendRenBlocks(file, {{1, u"見積書"_s}, {2, u"内訳"_s}});
    file += QByteArray(kEstimateRecordSize, char(42));  // a kind no reader knows

    EstimateFileWalker w(file);
    EstimateBlock b;
    int blocks = 0;
    while (w.next(b)) {
        QString fields = u"record\n"_s;
        for (const DumpField& f : DumpRecord(b)) fields += u"  "_s + f.name + u" = "_s + f.value + u'\n';
        QString lines = u"record\n"_s;
        DumpRecordLines(b, lines);
        EXPECT_EQ(lines, fields) << "record " << b.index;
        ++blocks;
    }
    // Guards against a walk that ends early. The four single records give 4 blocks, four items 2,
    // columns, memo, texts and history 4, and picture, layout file, report names and unknown kind
    // 4.
    EXPECT_EQ(blocks, 14);
}

// An amount fits when the currency conversion can hold it, ten-thousandths included.
TEST(EstimateFile, AnAmountBeyondTheCurrencyRangeIsFoundUnfit) {
    struct Case {
        double value;
        bool fits;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Currency is a 64-bit count of ten-thousandths, so its upper limit is 922337203685477.5807.
    // Doubles of this size are 0.125 apart: .5 is the last one below the limit and .625 the first
    // above it. A comparison with a rounded limit would get one of them wrong.
    const Case cases[] = {{0.0, true},
                          {-12.5, true},
                          {9e14, true},
                          {922337203685477.5, true},
                          {-922337203685477.5, true},
                          {922337203685477.625, false},
                          {-922337203685477.625, false},
                          {1e15, false},
                          {nan, false},
                          {inf, false},
                          {-inf, false}};
    for (const Case& c : cases) {
        QByteArray file;
        AppendRecord(file, LineRec{});
        const double v = qToLittleEndian(c.value);
        // Offset 235 is the slot of fKin, and the other amounts of the line are zero, so a
        // reported field can only be this one.
        std::memcpy(file.data() + 235, &v, sizeof v);  // fKin
        EstimateFileWalker w(file);
        EstimateBlock b;
        ASSERT_TRUE(w.next(b));
        const std::optional<DumpField> bad = UnfitNumber(b);
        EXPECT_EQ(!bad, c.fits) << c.value;
        if (bad) {
            EXPECT_EQ(bad->name, u"fKin"_s);
        }
    }
}

namespace {

template <class Rec>
struct TextSlot {
    // A function rather than a pointer to member, because some slots are elements of an array,
    // such as fKaMei[0], which a pointer to member cannot name.
    std::function<QString&(Rec&)> field;
    int off;
    int width;
};

// Every slot filled to its width with a letter of its own: a wrong offset or width shows up
// as a foreign letter in the bytes or in a decoded text.
template <class Rec>
void expectTextSlots(const std::vector<TextSlot<Rec>>& table) {
    Rec rec;
    auto letter = [](size_t i) { return char('A' + i % 26); };
    // The slots are filled together, so adjacent ones leave no zero between them. The largest
    // table has 18 rows, fewer than the 26 letters, so no letter repeats within a record.
    for (size_t i = 0; i < table.size(); ++i)
        table[i].field(rec) = QString(table[i].width, QChar(letter(i)));
    const QByteArray bytes = encoded(rec);
    Rec back;
    back.decode(bytes.constData(), int(bytes.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        const TextSlot<Rec>& s = table[i];
        // Checks the writing side: offset and width of the slot in the bytes. The next check
        // covers reading, where a width that is too large would pick up the neighbour's letter.
        EXPECT_EQ(bytes.mid(s.off, s.width), QByteArray(s.width, letter(i))) << "slot at " << s.off;
        EXPECT_EQ(s.field(back), QString(s.width, QChar(letter(i)))) << "slot at " << s.off;
    }
}

}  // namespace

// The generic lambda lets one macro serve the different record types, and f is pasted as text, so
// an indexed member works as well. The explicit QString& is needed because a deduced return type
// would give a copy, and filling the slot would not reach the record.
#define TEXT_SLOT(f, off, width)                            \
    {                                                       \
        [](auto& r) -> QString& { return r.f; }, off, width \
    }

TEST(EstimateRecords, EveryTextSlotHasItsWidth) {
    expectTextSlots<Header1Rec>({
        TEXT_SLOT(fMisNo2, 1, 26),
        TEXT_SLOT(fNengo1, 27, 5),
        TEXT_SLOT(fNengo2, 38, 5),
        TEXT_SLOT(fTei1, 51, 65),
        TEXT_SLOT(fTei2, 116, 65),
        TEXT_SLOT(fJyo1, 185, 11),
        TEXT_SLOT(fKMei, 196, 65),
        TEXT_SLOT(fKBasyo, 261, 65),
        TEXT_SLOT(fTMei, 328, 21),
        TEXT_SLOT(fTAdd1, 354, 65),
        TEXT_SLOT(fTAdd2, 419, 65),
        TEXT_SLOT(fTTel1, 484, 16),
        TEXT_SLOT(fTTel2, 500, 16),
        TEXT_SLOT(fTYubin, 516, 9),
        TEXT_SLOT(fGrpMei, 527, 65),
        TEXT_SLOT(gMem1Str, 598, 17),
        TEXT_SLOT(gMem2Str, 615, 17),
        TEXT_SLOT(fPrtOp, 633, 16),
    });
    // The short texts stand 11 bytes apart without gaps: fJyo6 at 65 ends at 76, where fKigen
    // starts.
    expectTextSlots<Header2Rec>({
        TEXT_SLOT(fHyodai, 1, 15),
        TEXT_SLOT(fJyo2, 21, 11),
        TEXT_SLOT(fJyo3, 32, 11),
        TEXT_SLOT(fJyo4, 43, 11),
        TEXT_SLOT(fJyo5, 54, 11),
        TEXT_SLOT(fJyo6, 65, 11),
        TEXT_SLOT(fKigen, 76, 65),
        TEXT_SLOT(fTTel, 265, 16),
        TEXT_SLOT(fTMail, 281, 33),
    });
    expectTextSlots<HeaderTotalsRec>({
        TEXT_SLOT(fKeisyo, 2, 7),
        TEXT_SLOT(fBikou, 10, 65),
        TEXT_SLOT(fMemo, 75, 65),
        TEXT_SLOT(fSeiMei, 140, 43),
        TEXT_SLOT(fGaiyo, 183, 65),
        TEXT_SLOT(fHarai, 248, 65),
    });
    // fExpCD2 is narrower than fExpCD1, 19 bytes against 33, because the doubles resume at 752 +
    // 19 = 771. Giving both the same width would let a long text run into fTeiTan.
    expectTextSlots<LineRec>({
        TEXT_SLOT(fHinban, 12, 65),
        TEXT_SLOT(fMei, 77, 81),
        TEXT_SLOT(fTani, 174, 5),
        TEXT_SLOT(fBikou, 347, 31),
        TEXT_SLOT(fTanStr, 383, 13),
        TEXT_SLOT(fKinStr, 396, 13),
        TEXT_SLOT(fTiiki, 461, 21),
        TEXT_SLOT(fBikou2, 490, 31),
        TEXT_SLOT(fKaMei[0], 521, 33),
        TEXT_SLOT(fKaMei[1], 554, 33),
        TEXT_SLOT(fKaMei[2], 587, 33),
        TEXT_SLOT(fKaMei[3], 620, 33),
        TEXT_SLOT(fKaMei[4], 653, 33),
        TEXT_SLOT(fKaMei[5], 686, 33),
        TEXT_SLOT(fExpCD1, 719, 33),
        TEXT_SLOT(fExpCD2, 752, 19),
    });
    expectTextSlots<SaveHistoryRec>({
        TEXT_SLOT(fPCName, 9, 65),
        TEXT_SLOT(fOldFName, 91, 129),
        TEXT_SLOT(fPrtMis, 224, 130),
        TEXT_SLOT(fPrtTa, 354, 65),
    });
}
#undef TEXT_SLOT
