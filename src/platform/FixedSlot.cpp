// Byte-wise little-/big-endian access so that the file layouts come out the same on any host.
#include "platform/FixedSlot.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/CodePage.h"

namespace qe {
namespace {

// Moves numbers and text between host variables and fixed offsets of a record's buffer. An
// accessor first checks its offset and width against the record, so a bad one throws before a byte
// is touched. Numbers then pass as unsigned bit patterns through the shift helpers here, which
// makes the host's byte order irrelevant. Text passes through CP932 and ends at the first zero or
// at the slot's width.
template <typename U>
void storeLe(char* p, U v) {
    for (size_t i = 0; i < sizeof(U); ++i) p[i] = char(uint8_t(v >> (8 * i)));
}

template <typename U>
U loadBe(const char* p) {
    U v = 0;
    // The first byte ends up highest: 12 34 (hex) gives 0x12, then 0x1234.
    for (size_t i = 0; i < sizeof(U); ++i) v = U(v << 8) | U(uint8_t(p[i]));
    return v;
}

template <typename U>
void storeBe(char* p, U v) {
    for (size_t i = 0; i < sizeof(U); ++i) p[sizeof(U) - 1 - i] = char(uint8_t(v >> (8 * i)));
}

}  // namespace

void FixedRecord::outOfRange(int off, int width) const {
    throw std::out_of_range("fixed record access at " + std::to_string(off) + "+" +
                            std::to_string(width) + " outside " + std::to_string(mSize));
}

void FixedRecord::clear() {
    // An empty record may have no buffer, and memset must not get a null pointer even for zero
    // bytes.
    if (mSize > 0) std::memset(mData, 0, size_t(mSize));
}

void FixedRecord::putI8(int off, int8_t v) {
    putU8(off, uint8_t(v));
}
void FixedRecord::putU8(int off, uint8_t v) {
    check(off, 1);
    mData[off] = char(v);
}
void FixedRecord::putI16(int off, int16_t v) {
    putU16(off, uint16_t(v));
}
void FixedRecord::putU16(int off, uint16_t v) {
    check(off, 2);
    storeLe(mData + off, v);
}
void FixedRecord::putI32(int off, int32_t v) {
    putU32(off, uint32_t(v));
}
void FixedRecord::putU32(int off, uint32_t v) {
    check(off, 4);
    storeLe(mData + off, v);
}
void FixedRecord::putF64(int off, double v) {
    check(off, 8);
    uint64_t bits;
    // Copies the representation without converting: 1.0 is stored as 0x3FF0000000000000, not as
    // the integer 1.
    std::memcpy(&bits, &v, sizeof bits);
    storeLe(mData + off, bits);
}
void FixedRecord::putF32(int off, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(off, bits);
}
void FixedRecord::putBool(int off, bool v) {
    putU8(off, v ? 1 : 0);
}

int16_t FixedRecord::i16be(int off) const {
    check(off, 2);
    return int16_t(loadBe<uint16_t>(mData + off));
}
int32_t FixedRecord::i32be(int off) const {
    check(off, 4);
    return int32_t(loadBe<uint32_t>(mData + off));
}
void FixedRecord::putI16be(int off, int16_t v) {
    check(off, 2);
    storeBe(mData + off, uint16_t(v));
}
void FixedRecord::putI32be(int off, int32_t v) {
    check(off, 4);
    storeBe(mData + off, uint32_t(v));
}

QByteArray FixedRecord::bytes(int off, int width) const {
    check(off, width);
    const char* p = mData + off;
    const void* zero = std::memchr(p, 0, size_t(width));
    // With width 4, "AB", a zero and "x" give 2 bytes; "ABCD" has no zero and gives all 4.
    const int n = zero ? int(static_cast<const char*>(zero) - p) : width;
    return QByteArray(p, n);
}

QString FixedRecord::text(int off, int width) const {
    // Decoded from the record itself: a copy of the bytes first cost as much as the decoding.
    check(off, width);
    const char* p = mData + off;
    const void* zero = std::memchr(p, 0, size_t(width));
    return fromCp932(QByteArrayView(p, zero ? static_cast<const char*>(zero) - p : width));
}

void FixedRecord::putText(int off, int width, const QString& text) {
    check(off, width);
    // Cut before putBytes, whose own cut could split a two-byte character: two such characters in
    // width 3 leave one and a zero.
    putBytes(off, width, cutCp932(toCp932(text), width));
}

void FixedRecord::putBytes(int off, int width, QByteArrayView bytes) {
    check(off, width);
    const int n = int(std::min<qsizetype>(bytes.size(), width));
    if (n > 0) std::memcpy(mData + off, bytes.data(), size_t(n));
    // Clears what a longer earlier value left behind; a value that fills the slot gets no
    // terminating zero.
    if (width > n) std::memset(mData + off + n, 0, size_t(width - n));
}

}  // namespace qe
