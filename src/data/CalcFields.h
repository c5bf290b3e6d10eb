// Field reads shared by every routine of the calculation engine: the numeric read of any
// field, the line kinds, and the one rule of what a link line is.
#pragma once
#include <QString>
#include <QVariant>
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
// "333.3": '.', no grouping, no exponent), a number field the value. Decimals that do not fit
// a text field are rounded half away from zero to the ones that do; whole digits that do not
// fit raise the range message (AppError) and the field keeps its value: a number is never cut.
void SetFieldCurrency(db::Field& field, Currency value);
// The value that writer would store, refused the same way, for a write bound without a row
// buffer (db::BulkUpdate).
QVariant FieldCurrencyValue(const db::Field& field, Currency value);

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
// The line-kind sets of the amount model, each named once. A kind outside these (negative or
// unknown, only a damaged file has one) belongs to no set, so that every total, subtotal,
// tax and labour-factor sum leaves such a line out alike.
//
// Priced lines (quantity x unit price): kinds 0 to 3. The tax base and the amount sums of a
// formula line's range.
inline bool IsPricedKind(int kind) {
    return kind >= kGyoNormal && kind <= kGyoJido;
}
// Lines that carry a labour factor of their own: priced lines and unit-price texts.
inline bool IsFactorKind(int kind) {
    return IsPricedKind(kind) || kind == kGyoTanStr;
}
// Lines whose amounts a subtotal and the load repair add: priced lines and tax rows.
inline bool IsAmountKind(int kind) {
    return IsPricedKind(kind) || kind == kGyoZei;
}
// Lines whose amounts add to the item totals and whose labour factors add to every
// labour-factor total: kinds 0 to 4 and the unit-price texts.
inline bool IsSummedKind(int kind) {
    return IsAmountKind(kind) || kind == kGyoTanStr;
}

// The code of a line (fHinCD) as a number: 0 when it is empty or no whole number.
int LineCodeNumber(const QString& hinCD);
int LineCodeNumber(const db::Field& fHinCD);

// A line of an item of the item master, priced and filled from it: a code above the link
// numbers.
constexpr bool IsItemLineNumber(qint64 code) {
    return code > 999;
}

// A code typed or chosen in code entry that names an item (or a special row) rather than an
// item number or a class: above 1000. It puts code entry in item mode and ends a pending
// take-over; 1000 itself is neither, and is refused as an item number or as a class.
constexpr bool IsTypedItemCode(qint64 code) {
    return code > 1000;
}

// The codes of the special rows.
inline constexpr int kHeadingCode = 91000;
inline constexpr int kSubtotalCode = 91001;
inline constexpr int kTaxRowCode = 91002;
inline constexpr int kCommentCode = 91003;
inline constexpr int kPaymentCode = 91004;
constexpr bool IsSpecialRowCode(qint64 code) {
    return code >= kHeadingCode && code <= kPaymentCode;
}

// A link line stands for the construction item of its code: a non-empty whole number from
// 1 to 999. Anything else (empty, 0, negative, a fraction, text, an item code) is not a link,
// so an empty code can never point at the estimate itself. Returns the item number or 0.
int LinkCode(const QString& hinCD);
constexpr bool IsLinkNumber(qint64 code) {
    return code >= 1 && code <= 999;
}

// An item code of the item master: class (code div 1000) 1 to 90 and a number within the
// class (code mod 1000) of 1 to 999, so 1001 to 90999 without the codes ending in 000.
constexpr bool IsItemCode(qint64 code) {
    return code >= 1001 && code <= 90999 && code % 1000 != 0;
}
inline bool IsLinkCode(const QString& hinCD) {
    return LinkCode(hinCD) != 0;
}
bool IsLinkLine(const db::Field& fHinCD);

}  // namespace qe
