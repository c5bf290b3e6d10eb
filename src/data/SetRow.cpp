/*
 * Converts a set row between TSetRowRec and the fixed little-endian record of the undo file. The
 * quantity travels twice: setBai derives the whole number in the head from the exact value,
 * EncodeSetRow writes both, and DecodeSetRow prefers the exact tail and falls back to the head.
 */
#include "data/SetRow.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace qe {

namespace {

template <typename T>
void put(char* data, int offset, T value) {
    qToLittleEndian(value, data + offset);
}

template <typename T>
T get(const char* data, int offset) {
    return qFromLittleEndian<T>(data + offset);
}

}  // namespace

std::int16_t SetRowWholeBai(double quantity) {
    // NaN fails both comparisons of the clamp below and would reach the integer cast, which is
    // undefined for it.
    if (std::isnan(quantity)) return 0;
    constexpr double lo = std::numeric_limits<std::int16_t>::min();
    constexpr double hi = std::numeric_limits<std::int16_t>::max();
    // The default rounding mode takes a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
    const double whole = std::nearbyint(quantity);
    // Clamped before the cast, so 40000 gives 32767.
    return std::int16_t(whole < lo ? lo : whole > hi ? hi : whole);
}

// Both fields must change together: 0.5 gives fBaiExact 0.5 and fBai 0.
void TSetRowRec::setBai(double quantity) {
    fBaiExact = quantity;
    fBai = SetRowWholeBai(quantity);
}

QByteArray EncodeSetRow(const TSetRowRec& rec) {
    // The zero fill supplies the padding at offsets 2, 10, 18 and 30, which no put touches.
    QByteArray bytes(kSetRowRecSize, '\0');
    char* d = bytes.data();
    put(d, 0, rec.kind);
    put(d, 4, rec.fCD);
    put(d, 8, rec.fGyo);
    put(d, 12, rec.fHinCD);
    put(d, 16, rec.fBai);
    put(d, 20, rec.foCD);
    put(d, 24, rec.foHinCD);
    put(d, 28, rec.fKu1);
    std::uint64_t bits;
    std::memcpy(&bits, &rec.fBaiExact, sizeof bits);
    put(d, 32, bits);
    return bytes;
}

std::optional<TSetRowRec> DecodeSetRow(QByteArrayView bytes) {
    if (bytes.size() != kSetRowRecSize && bytes.size() != kSetRowHeadSize) return std::nullopt;
    const char* d = bytes.data();
    TSetRowRec rec;
    rec.kind = get<std::int16_t>(d, 0);
    rec.fCD = get<std::int32_t>(d, 4);
    rec.fGyo = get<std::int16_t>(d, 8);
    rec.fHinCD = get<std::int32_t>(d, 12);
    rec.fBai = get<std::int16_t>(d, 16);
    rec.foCD = get<std::int32_t>(d, 20);
    rec.foHinCD = get<std::int32_t>(d, 24);
    rec.fKu1 = get<std::int16_t>(d, 28);
    // Stands for a record without a tail, or with a tail that is not finite.
    rec.fBaiExact = rec.fBai;
    if (bytes.size() == kSetRowRecSize) {
        const auto bits = get<std::uint64_t>(d, 32);
        double exact;
        std::memcpy(&exact, &bits, sizeof exact);
        // A damaged tail must not put NaN or infinity into the set table.
        if (std::isfinite(exact)) rec.fBaiExact = exact;
    }
    return rec;
}

}  // namespace qe
