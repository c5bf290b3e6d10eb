// Typed reads and writes at fixed offsets of a record buffer, as the estimate files and other
// fixed-record files lay out their fields. No access ever reaches past the record: an offset
// and width that do not fit raise std::out_of_range.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <bit>
#include <cstdint>
#include <cstring>

namespace qe {

class FixedRecord {
  public:
    FixedRecord(char* data, int size) : mData(data), mSize(size) {}
    explicit FixedRecord(QByteArray& buffer) : mData(buffer.data()), mSize(int(buffer.size())) {}

    int size() const { return mSize; }
    char* data() { return mData; }
    const char* data() const { return mData; }
    void clear();  // every byte 0

    // Little-endian. The reads are inline: a record decode makes tens of thousands of them.
    int8_t i8(int off) const { return int8_t(u8(off)); }
    uint8_t u8(int off) const {
        check(off, 1);
        return uint8_t(mData[off]);
    }
    int16_t i16(int off) const { return int16_t(u16(off)); }
    uint16_t u16(int off) const { return load<uint16_t>(off); }
    int32_t i32(int off) const { return int32_t(u32(off)); }
    uint32_t u32(int off) const { return load<uint32_t>(off); }
    double f64(int off) const { return std::bit_cast<double>(load<uint64_t>(off)); }
    float f32(int off) const { return std::bit_cast<float>(load<uint32_t>(off)); }
    bool boolean(int off) const { return u8(off) != 0; }  // one byte, non-zero is true
    void putI8(int off, int8_t v);
    void putU8(int off, uint8_t v);
    void putI16(int off, int16_t v);
    void putU16(int off, uint16_t v);
    void putI32(int off, int32_t v);
    void putU32(int off, uint32_t v);
    void putF64(int off, double v);
    void putF32(int off, float v);
    void putBool(int off, bool v);

    // Big-endian (the DOS edition's files).
    int16_t i16be(int off) const;
    int32_t i32be(int off) const;
    void putI16be(int off, int16_t v);
    void putI32be(int off, int32_t v);

    // A text slot of `width` bytes: the bytes up to the first zero, or all `width` bytes when
    // the text fills the slot.
    QByteArray bytes(int off, int width) const;
    QString text(int off, int width) const;  // decoded from CP932
    // Writes the CP932 form of the text, cut at a character boundary to fit `width`, and
    // zero-fills the rest of the slot.
    void putText(int off, int width, const QString& text);
    // Writes raw bytes cut to `width` (a byte cut, as the copy routines of the file writers
    // do) and zero-fills the rest of the slot.
    void putBytes(int off, int width, QByteArrayView bytes);

  private:
    // Every read and write passes here: the test stays inline, the throw out of line.
    void check(int off, int width) const {
        // 64-bit sum: off + width must not overflow before it is compared.
        if (off < 0 || width < 0 || int64_t(off) + width > mSize) outOfRange(off, width);
    }
    [[noreturn]] void outOfRange(int off, int width) const;
    template <typename U>
    U load(int off) const {
        check(off, int(sizeof(U)));
        U v = 0;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&v, mData + off, sizeof v);
        else
            for (size_t i = 0; i < sizeof(U); ++i) v |= U(uint8_t(mData[off + int(i)])) << (8 * i);
        return v;
    }
    char* mData;
    int mSize;
};

}  // namespace qe
