// Helpers shared by the fixed-record estimate-file formats: the text copies into record slots,
// and the byte reversal and Microsoft Binary Format real conversions of the DOS edition's files.
#pragma once
#include <QByteArrayView>
#include <cstdint>

namespace qe {

class FixedRecord;

// Copies the text bytes into the slot without a terminator. The copy stops at slotWidth so
// that a text longer than its slot (an estimate number in a 12-byte slot) is cut in bytes and
// nothing is written past the slot.
void CopyToFixedField(char* slot, int slotWidth, QByteArrayView text);
// As above, with at most max bytes (a byte cut: a double-byte character may lose its trail).
void CopyToFixedFieldMax(char* slot, int slotWidth, QByteArrayView text, uint16_t max);
// The same on a slot of a record; an offset and width outside it raise std::out_of_range.
void CopyToFixedField(FixedRecord& record, int off, int slotWidth, QByteArrayView text);
void CopyToFixedFieldMax(FixedRecord& record, int off, int slotWidth, QByteArrayView text,
                         uint16_t max);

// Reverses size bytes; a 4- or 8-byte field is then converted from MBF to IEEE. Returns 0 for
// sizes 2, 4 and 8, 1 otherwise (a size below 1 leaves the field alone).
int SwapFieldBytes(char* field, int size);
void MbfSingleToIeee(char* field);
void MbfDoubleToIeee(char* field);

}  // namespace qe
