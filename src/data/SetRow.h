// One set row of the item master as a fixed record, as the item-master screen writes it to its
// set undo file. The 32-byte head keeps the historical layout (quantity as a 16-bit whole
// number); the 8-byte tail carries the exact quantity so that 0.5 survives copy and undo.
//
//   offset  bytes  field
//    0      2      kind     int16, the caller's (undo file: 0 row before removal, 1 added row)
//    2      2      zero
//    4      4      fCD      int32
//    8      2      fGyo     int16
//   10      2      zero
//   12      4      fHinCD   int32
//   16      2      fBai     int16, quantity rounded half to even, clamped to the int16 range
//   18      2      zero
//   20      4      foCD     int32
//   24      4      foHinCD  int32
//   28      2      fKu1     int16
//   30      2      zero
//   32      8      fBaiExact  IEEE double, the quantity as stored in fbai
// All little-endian.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace qe {

struct TSetRowRec {
    std::int16_t kind = 0;
    std::int32_t fCD = 0;
    std::int16_t fGyo = 0;
    std::int32_t fHinCD = 0;
    std::int16_t fBai = 0;
    std::int32_t foCD = 0;
    std::int32_t foHinCD = 0;
    std::int16_t fKu1 = 0;
    double fBaiExact = 0;

    // Sets the quantity: the exact tail and the whole-number head field.
    void setBai(double quantity);

    bool operator==(const TSetRowRec&) const = default;
};

inline constexpr int kSetRowHeadSize = 32;
inline constexpr int kSetRowRecSize = 40;

// The whole-number form of a quantity for the 16-bit head field.
std::int16_t SetRowWholeBai(double quantity);

QByteArray EncodeSetRow(const TSetRowRec& rec);
// Reads a 40-byte record, or a 32-byte one of the head alone (its quantity is then fBai).
// nullopt for any other size.
std::optional<TSetRowRec> DecodeSetRow(QByteArrayView bytes);

}  // namespace qe
