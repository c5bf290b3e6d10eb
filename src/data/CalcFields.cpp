/*
 * Reads numbers out of table fields, multiplies them exactly, writes them back and classifies line
 * codes. The lenient reads turn null and blank text into 0, while the Require reads throw AppError
 * instead. Products go through divRound in 128 bits, so an intermediate value cannot overflow
 * before it is scaled back.
 */
#include "data/CalcFields.h"

#include "db/Field.h"
#include "platform/Msg.h"
#include "platform/NumberText.h"

namespace qe {

namespace {
bool isBlankText(const db::Field& field) {
    const auto t = field.DataType();
    return (t == db::FieldType::Alpha || t == db::FieldType::Memo) &&
           field.AsString().trimmed().isEmpty();
}
}  // namespace

double GetFieldFloat(const db::Field* field) {
    if (!field || field->IsNull()) return 0;
    if (isBlankText(*field)) return 0;
    return field->AsFloat();
}

Currency GetFieldCurrency(const db::Field& field) {
    if (field.IsNull()) return {};
    if (isBlankText(field)) return {};
    return field.AsCurrency();
}

Currency RequireCurrency(const db::Field& field) {
    const QString text = field.IsNull() ? QString() : field.AsString().trimmed();
    // A null of any field type skips this direct read and reaches the parser as empty text, which
    // is refused.
    if (field.DataType() != db::FieldType::Alpha && !field.IsNull())
        return Currency::fromDouble(field.AsFloat());
    bool ok = false;
    const Currency v = Currency::parse(text, &ok);
    if (!ok) throw AppError(InvalidFloatText(text));
    return v;
}

int RequireInteger(const db::Field& field) {
    if (field.DataType() != db::FieldType::Alpha && !field.IsNull()) return field.AsInteger();
    const QString text = field.IsNull() ? QString() : field.AsString().trimmed();
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok) throw AppError(InvalidIntegerText(text));
    return v;
}

namespace {
// n / d rounded to the nearest integer, ties to even.
int64_t divRound(__int128 n, __int128 d) {
    // Moves the sign to n, so that the comparisons below can take d as positive.
    if (d < 0) n = -n, d = -d;
    __int128 q = n / d, r = n % d;
    if (r < 0) r = -r;
    const __int128 twice = 2 * r;
    // Ties go to the even neighbour: 5 / 2 stays 2, 7 / 2 becomes 4. The direction comes from n
    // because q may be 0: -3 / 4 must step to -1.
    if (twice > d || (twice == d && (q & 1))) q += n < 0 ? -1 : 1;
    if (q > INT64_MAX || q < INT64_MIN) throw AppError(InvalidFloatOperationText());
    return int64_t(q);
}
}  // namespace

// Both raw values carry the scale, so one is divided out: 1.5 x 0.25 is 15000 x 2500 / 10000 =
// 3750, or 0.375.
Currency MulCurrency(Currency a, Currency b) {
    return Currency::fromRaw(divRound(__int128(a.raw()) * b.raw(), Currency::kScale));
}

// The raw scale passes through unchanged; a zero denominator yields 0 rather than an error.
Currency MulDivCurrency(Currency value, int64_t numerator, int64_t denominator) {
    if (denominator == 0) return {};
    return Currency::fromRaw(divRound(__int128(value.raw()) * numerator, denominator));
}

void SetFieldCurrency(db::Field& field, Currency value) {
    if (field.DataType() == db::FieldType::Alpha)
        field.SetAsCurrency(value);
    else
        field.SetAsFloat(value.toDouble());
}

// Must split by field type exactly as SetFieldCurrency does, or bulk writes and row writes would
// store different values.
QVariant FieldCurrencyValue(const db::Field& field, Currency value) {
    if (field.DataType() != db::FieldType::Alpha) return value.toDouble();
    return field.NumberText(value);
}

// Empty and non-numeric codes both become 0, which is neither a link nor an item code.
int LineCodeNumber(const QString& hinCD) {
    return WholeNumber(hinCD).value_or(0);
}

int LineCodeNumber(const db::Field& fHinCD) {
    return fHinCD.IsNull() ? 0 : LineCodeNumber(fHinCD.AsString());
}

int LinkCode(const QString& hinCD) {
    const int code = LineCodeNumber(hinCD);
    return IsLinkNumber(code) ? code : 0;
}

bool IsLinkLine(const db::Field& fHinCD) {
    return !fHinCD.IsNull() && IsLinkCode(fHinCD.AsString());
}

}  // namespace qe
