// Field reads shared by every routine of the calculation engine: the numeric read of any
// field, the line kinds, and the one rule of what a link line is.
#pragma once
#include <QString>
#include <cstdint>

#include "platform/Currency.h"

namespace qe {

namespace db {
class Field;
}

// The field's value as a number: 0 for a missing field, a null and an empty text (an empty
// text is what the original table engine stored as null); a text that is not a number raises
// AppError (the conversion error).
double GetFieldFloat(const db::Field* field);
inline double GetFieldFloat(const db::Field& field) {
    return GetFieldFloat(&field);
}
// The same read, exact to the ten-thousandth for a text holding a decimal number.
Currency GetFieldCurrency(const db::Field& field);

// Strict reads for quantities and range bounds: an empty or non-numeric text raises AppError
// (the conversion error), as a number that must be there.
Currency RequireCurrency(const db::Field& field);
int RequireInteger(const db::Field& field);

// a x b, exact, brought to the nearest ten-thousandth (ties to even, as the run time's
// conversion of a floating product did).
Currency MulCurrency(Currency a, Currency b);
// value x numerator / denominator, likewise (tax: base x rate / 100).
Currency MulDivCurrency(Currency value, int64_t numerator, int64_t denominator);

// The one writer of numbers into fields: a text field gets its plain decimal text ("2001",
// "333.3": '.', no grouping, no exponent), a number field the value. A text that does not fit
// the field raises the range message (AppError) and the field keeps its value; it is never cut.
void SetFieldCurrency(db::Field& field, Currency value);
// The range message of a value that does not fit the field.
[[noreturn]] void ThrowFieldRange(const db::Field& field, const QString& text);

// Line kinds (fGyoKu).
enum GyoKu : int {
    kGyoNormal = 0,
    kGyoFuku = 1,     // compound unit price
    kGyoKeisiki = 2,  // formula
    kGyoJido = 3,     // automatic formula
    kGyoZei = 4,      // tax row
    kGyoSyoukei = 5,  // subtotal row
    kGyoChuki = 6,    // comment
    kGyoTanStr = 7,   // unit-price text
    kGyoKouMei = 8,   // construction-item name
    kGyoNyukin = 11,  // payment
};
// Lines whose amounts add to the totals.
inline bool IsSummedKind(int kind) {
    return kind < kGyoSyoukei || kind == kGyoTanStr;
}

// A link line stands for the construction item of its code: a non-empty whole number from
// 1 to 999. Anything else (empty, 0, negative, a fraction, text, an item code) is not a link,
// so an empty code can never point at the estimate itself. Returns the item number or 0.
int LinkCode(const QString& hinCD);
inline bool IsLinkCode(const QString& hinCD) {
    return LinkCode(hinCD) != 0;
}
bool IsLinkLine(const db::Field& fHinCD);

}  // namespace qe
