/*
 * Copies text into fixed-width record slots and turns byte-reversed Microsoft Binary Format reals
 * into IEEE ones in place. The record overloads check the slot against the record first, then pass
 * a raw pointer to the plain overloads. The conversions work on little-endian words put together
 * byte by byte, so the host's byte order and the field's alignment don't matter.
 */
#include "platform/QEio.h"

#include <algorithm>
#include <cstring>

#include "platform/FixedSlot.h"

namespace qe {
namespace {

uint32_t loadLe32(const char* p) {
    // Through uint8_t because char may be signed: a byte 0x81 would otherwise widen with its upper
    // bits set and spoil the other bytes.
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}

void storeLe32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = char(uint8_t(v >> (8 * i)));
}

}  // namespace

// Bytes of the slot past a shorter text keep what they held. A negative width counts as 0.
void CopyToFixedField(char* slot, int slotWidth, QByteArrayView text) {
    const qsizetype n = std::min<qsizetype>(text.size(), std::max(slotWidth, 0));
    if (n > 0) std::memcpy(slot, text.data(), size_t(n));
}

void CopyToFixedFieldMax(char* slot, int slotWidth, QByteArrayView text, uint16_t max) {
    CopyToFixedField(slot, std::min<int>(slotWidth, max), text);
}

void CopyToFixedField(FixedRecord& record, int off, int slotWidth, QByteArrayView text) {
    record.bytes(off, slotWidth);  // bounds check only
    CopyToFixedField(record.data() + off, slotWidth, text);
}

void CopyToFixedFieldMax(FixedRecord& record, int off, int slotWidth, QByteArrayView text,
                         uint16_t max) {
    // Checks the full slot width, not max, so a slot that overruns the record raises even when the
    // cut text would fit.
    record.bytes(off, slotWidth);
    CopyToFixedFieldMax(record.data() + off, slotWidth, text, max);
}

int SwapFieldBytes(char* field, int size) {
    if (size < 1) return 1;
    // Comes before the conversion, which expects the exponent in the last byte. Other sizes, such
    // as 3, are reversed too, though the result is 1.
    std::reverse(field, field + size);
    switch (size) {
        case 2:
            return 0;
        case 4:
            MbfSingleToIeee(field);
            return 0;
        case 8:
            MbfDoubleToIeee(field);
            return 0;
        default:
            return 1;
    }
}

void MbfSingleToIeee(char* field) {
    const uint32_t w = loadLe32(field);
    const uint32_t e = w >> 24;
    if (e < 2) {
        storeLe32(field, 0);
        return;
    }
    const uint32_t sign = (w & 0x800000u) ? 0x80000000u : 0;
    // The MBF exponent is biased by 129 and the IEEE one by 127, hence e - 2; the sign moves from
    // bit 23 to bit 31. 1.0 is 0x81000000: e = 129 gives 127 << 23 = 0x3F800000.
    storeLe32(field, ((e - 2) << 23) | sign | (w & 0x7FFFFFu));
}

void MbfDoubleToIeee(char* field) {
    const uint32_t lo = loadLe32(field);
    const uint32_t hi = loadLe32(field + 4);
    const uint32_t e = hi >> 24;
    if (e == 0) {
        std::memset(field, 0, 8);
        return;
    }
    const uint32_t sign = (hi & 0x800000u) ? 0x80000000u : 0;
    // Rebiases from 129 to 1023 and narrows the 55-bit fraction to 52 bits: the low three bits of
    // hi move to the top of loOut, and the low three of lo are dropped without rounding.
    const uint32_t hiOut = ((e - 129 + 1023) << 20) | sign | ((hi >> 3) & 0xFFFFFu);
    const uint32_t loOut = (hi << 29) | (lo >> 3);
    storeLe32(field, loOut);
    storeLe32(field + 4, hiOut);
}

}  // namespace qe
