/*
 * Converts one column of a table's current row between the stored cell kinds (null, integer, real,
 * text, blob) and the types callers ask for. A Field keeps no value itself: reads start at
 * mTable.cell(mIndex) and writes end in mTable.setCell. The setters hand a value on to each other
 * until one suits the column's type, so a currency amount for an integer column passes through
 * SetAsFloat and SetAsLargeInt. Size and range refusals are raised before setCell, so the cell
 * keeps its old value. Text, DisplayText and SetText put the screens' handlers in front of these
 * conversions.
 */
#include "db/Field.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "db/Table.h"
#include "db/Table_p.h"
#include "platform/CodePage.h"
#include "platform/DateTime.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/NumberText.h"

namespace qe::db {

using namespace Qt::Literals::StringLiterals;

namespace {

// A date is a count of days from 1899-12-30 with the time of day as its fraction. The fraction
// counts forward for negative numbers too: -1.25 is 1899-12-29 at 6:00.
QDateTime dateTimeOf(double v) {
    static const QDate base(1899, 12, 30);
    const double days = std::trunc(v);
    const double frac = std::fabs(v - days);
    const QDate d = base.addDays(qint64(days));
    // A fraction just below a full day can round up to 86400000 ms, which QTime does not accept;
    // the remainder turns it into 0:00.
    return QDateTime(
        d, QTime::fromMSecsSinceStartOfDay(int(std::llround(frac * 86400000.0)) % 86400000));
}

// The shortest text that reads back as the same double (15 significant digits at most).
// Whole numbers below 1E15 are their digits, which the integer route gives without the
// general conversion; grids show many of them.
QString floatText(double d) {
    // Negative zero is left to the general conversion, since an integer would lose its sign. So is
    // 1E15 itself, which comes out as "1e+15".
    if (d == std::trunc(d) && std::fabs(d) < 1e15 && !(d == 0 && std::signbit(d)))
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// Digits of `value` zero-padded to `width`, appended.
void putDigits(char16_t*& out, int value, int width) {
    // Digits come out lowest first and are written back in reverse. The value must not be
    // negative; one wider than width is not cut: 7 in width 2 gives "07", 123 gives "123".
    char16_t buf[12];
    int n = 0;
    do {
        buf[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i) *out++ = u'0';
    while (n > 0) *out++ = buf[--n];
}

// "yyyy/MM/dd" and "H:mm:ss" of a day number, written straight: a QDateTime in local time
// asks the time zone on every row of a grid and moves times that fall in a daylight-saving gap.
// Years outside 1-9999 go the general way.
QString dateText(FieldType type, double v) {
    static const QDate base(1899, 12, 30);
    const double days = std::trunc(v);
    const double frac = std::fabs(v - days);
    // Year 9999 ends at day 2958465, so the limit admits every date written directly here and
    // keeps far larger numbers out of addDays.
    const QDate d = std::fabs(days) < 4e6 ? base.addDays(qint64(days)) : QDate();
    const int ms = int(std::llround(frac * 86400000.0) % 86400000);
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) {
        const QDateTime dt = dateTimeOf(v);
        switch (type) {
            case FieldType::Date:
                return dt.toString(u"yyyy/MM/dd"_s);
            case FieldType::Time:
                return dt.toString(u"H:mm:ss"_s);
            default:
                return dt.time().msecsSinceStartOfDay() == 0 ? dt.toString(u"yyyy/MM/dd"_s)
                                                             : dt.toString(u"yyyy/MM/dd H:mm:ss"_s);
        }
    }
    const bool withDate = type != FieldType::Time;
    // A date-time shows its time only when it is not midnight: 45000 gives "2023/03/15", 45000.5
    // gives "2023/03/15 12:00:00".
    const bool withTime = type == FieldType::Time || (type != FieldType::Date && ms != 0);
    // The longest text, a date with a two-digit hour, takes 19 characters.
    char16_t buf[24];
    char16_t* out = buf;
    if (withDate) {
        putDigits(out, d.year(), 4);
        *out++ = u'/';
        putDigits(out, d.month(), 2);
        *out++ = u'/';
        putDigits(out, d.day(), 2);
    }
    if (withTime) {
        if (withDate) *out++ = u' ';
        // Milliseconds are dropped, not rounded, so the clock never runs ahead; a date-time half a
        // second past midnight still shows "0:00:00".
        const int secs = ms / 1000;
        putDigits(out, secs / 3600, 1);
        *out++ = u':';
        putDigits(out, secs / 60 % 60, 2);
        *out++ = u':';
        putDigits(out, secs % 60, 2);
    }
    return QString(reinterpret_cast<const QChar*>(buf), out - buf);
}

[[noreturn]] void outOfRange(const QString& label, const QString& text) {
    throw AppError(InvalidFieldValueText(text, label));
}

// The text a text field stores for a number in plain decimals: an alpha field keeps what fits
// its size (decimals rounded to the room left) and refuses whole digits that do not fit.
QString fittedText(const FieldDef& def, const QString& label, const QString& plain) {
    // What fits is kept as it is, without a copy.
    if (def.type != FieldType::Alpha || def.size <= 0 || plain.size() <= def.size) return plain;
    std::optional<QString> fitted = FitNumberText(plain, def.size);
    // No fitted text means that the whole digits alone exceed the size; cutting them would store a
    // different number.
    if (!fitted) outOfRange(label, plain);
    return *std::move(fitted);
}

QString numberTextFor(const FieldDef& def, const QString& label, double value) {
    // Memo fields and alpha fields without a size take the short text, exponent included; a sized
    // alpha field gets plain decimals instead.
    if (def.type != FieldType::Alpha || def.size <= 0) return floatText(value);
    // Infinity and NaN have no decimal digits to fit, so they are refused before the plain
    // conversion.
    if (!std::isfinite(value)) outOfRange(label, floatText(value));
    // A whole number of fewer than 15 digits, as most quantities and amounts are, is its
    // digits in the general text too, which floatText writes without the general conversion.
    if (value != 0 && std::abs(value) < 1e15 && value == std::trunc(value))
        return fittedText(def, label, floatText(value));
    return fittedText(def, label, PlainFloatText(value));
}

// The conversion errors of a value read or converted outside a field's own setting.
[[noreturn]] void notFloat(const QString& s) {
    throw AppError(u"'%1' は浮動小数点数ではありません"_s.arg(s));
}
[[noreturn]] void notInteger(const QString& s) {
    throw AppError(u"'%1' は整数ではありません"_s.arg(s));
}

}  // namespace

bool Field::IsNull() const {
    return mTable.cell(mIndex).kind == Table::Cell::Null;
}

void Field::Clear() {
    mTable.setCell(mIndex, Table::Cell{}, {});
}

QString Field::AsString() const {
    const Table::Cell& c = mTable.cell(mIndex);
    switch (c.kind) {
        case Table::Cell::Null:
            return {};
        case Table::Cell::Text:
        case Table::Cell::Blob:
            // The cell holds only an offset and a byte length into the row buffer's arena; the
            // bytes there are UTF-8 and are decoded into a string of its own.
            return QString::fromUtf8(mTable.mBuf.arena.constData() + c.off, c.len);
        case Table::Cell::Int:
            if (mDef.type == FieldType::Logical) return c.i ? u"True"_s : u"False"_s;
            // A date column may hold an integer or a real cell; both leave the switch here and are
            // written by dateText.
            if (isDateType(mDef.type)) break;
            return QString::number(c.i);
        case Table::Cell::Real:
            if (isDateType(mDef.type)) break;
            return floatText(c.d);
    }
    return dateText(mDef.type, c.kind == Table::Cell::Int ? double(c.i) : c.d);
}

// Null reads as 0, so a caller that must tell them apart asks IsNull. Reals round halves away from
// zero: 2.5 gives 3, -2.5 gives -3. Text must be a whole number after trimming; "2.5" or an empty
// text raises an error.
qint64 Field::AsLargeInt() const {
    const Table::Cell& c = mTable.cell(mIndex);
    switch (c.kind) {
        case Table::Cell::Null:
            return 0;
        case Table::Cell::Int:
            return c.i;
        case Table::Cell::Real:
            return std::llround(c.d);
        default:
            break;
    }
    const QString s = AsString().trimmed();
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    if (!ok) notInteger(s);
    return v;
}

int Field::AsInteger() const {
    const qint64 v = AsLargeInt();
    // A number that does not fit is refused, not cut down: 2147483648 raises an error instead of
    // turning negative.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        notInteger(QString::number(v));
    return int(v);
}

// Null reads as 0, while text that is not entirely a number, an empty one included, raises an
// error.
double Field::AsFloat() const {
    const Table::Cell& c = mTable.cell(mIndex);
    switch (c.kind) {
        case Table::Cell::Null:
            return 0;
        case Table::Cell::Int:
            return double(c.i);
        case Table::Cell::Real:
            return c.d;
        default:
            break;
    }
    const QString s = AsString().trimmed();
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok) notFloat(s);
    return v;
}

Currency Field::AsCurrency() const {
    const Table::Cell& c = mTable.cell(mIndex);
    // Text is parsed straight into Currency, so a decimal amount does not pass through a double
    // and pick up its rounding.
    if (c.kind != Table::Cell::Text) return Currency::fromDouble(AsFloat());
    const QString s = AsString().trimmed();
    bool ok = false;
    const Currency v = Currency::parse(s, &ok);
    if (!ok) notFloat(s);
    return v;
}

// The value is the day number itself, so a text column must hold that number: "45000" works,
// "2023/03/15" raises an error.
double Field::AsDateTime() const {
    return AsFloat();
}

// Reading is lenient: text starting with T or Y in either case, or exactly "1", is true, and other
// text is false without an error. SetAsString, by contrast, refuses what it does not recognise.
bool Field::AsBoolean() const {
    const Table::Cell& c = mTable.cell(mIndex);
    switch (c.kind) {
        case Table::Cell::Null:
            return false;
        case Table::Cell::Int:
            return c.i != 0;
        case Table::Cell::Real:
            return c.d != 0;
        default:
            break;
    }
    const QString s = AsString().trimmed();
    return s.startsWith(u'T', Qt::CaseInsensitive) || s.startsWith(u'Y', Qt::CaseInsensitive) ||
           s == u"1"_s;
}

// Text and blob cells give their stored bytes. Numbers and dates give the UTF-8 form of AsString,
// so a set logical field yields "True".
QByteArray Field::AsBytes() const {
    const Table::Cell& c = mTable.cell(mIndex);
    if (c.kind == Table::Cell::Text || c.kind == Table::Cell::Blob) return mTable.cellBytes(c);
    if (c.kind == Table::Cell::Null) return {};
    return AsString().toUtf8();
}

// The view owns no bytes, so it must be used before the row buffer changes. Null and number cells
// give a null view.
QByteArrayView Field::BytesView() const {
    const Table::Cell& c = mTable.cell(mIndex);
    if (c.kind != Table::Cell::Text && c.kind != Table::Cell::Blob) return {};
    return mTable.cellView(c);
}

// A number cell has no bytes to point at, so its text is put into holder and the view refers to
// that. The caller must keep holder alive and unchanged as long as the view is used.
QByteArrayView Field::BytesView(QByteArray& holder) const {
    const QByteArrayView held = BytesView();
    if (!held.isNull() || IsNull()) return held;
    holder = AsBytes();
    return holder;
}

// Counts stored bytes, not characters: text is measured in UTF-8. Null and number cells give 0.
int Field::BlobSize() const {
    const Table::Cell& c = mTable.cell(mIndex);
    return c.kind == Table::Cell::Text || c.kind == Table::Cell::Blob ? c.len : 0;
}

// The variant's type follows the cell, except that logical columns give a bool and date columns a
// double even from an integer cell. Null gives an invalid variant, which SetValue turns back into
// null.
QVariant Field::Value() const {
    const Table::Cell& c = mTable.cell(mIndex);
    switch (c.kind) {
        case Table::Cell::Null:
            return {};
        case Table::Cell::Int:
            if (mDef.type == FieldType::Logical) return QVariant(c.i != 0);
            if (isDateType(mDef.type)) return QVariant(double(c.i));
            return QVariant(qlonglong(c.i));
        case Table::Cell::Real:
            return QVariant(c.d);
        case Table::Cell::Text:
            return QVariant(AsString());
        case Table::Cell::Blob:
            return QVariant(mTable.cellBytes(c));
    }
    return {};
}

// The size of an alpha field counts CP932 bytes, in which a full-width character takes two. With
// size 4, "AB漢" is held whole, while "漢字1" needs 5 bytes and SetAsString would cut it.
bool Field::HoldsWhole(QStringView value) const {
    return mDef.type != FieldType::Alpha || mDef.size <= 0 || cp932Length(value) <= mDef.size;
}

// Text and blob columns take the value untrimmed, and a sized alpha field silently keeps only the
// bytes that fit. For the other types the text is parsed and handed to the setter of that type,
// which does the checks.
void Field::SetAsString(const QString& value) {
    Table::Cell c;
    if (isTextType(mDef.type)) {
        // An empty text stays an empty text (not null).
        const QString cut = mDef.type == FieldType::Alpha && mDef.size > 0
                                ? cutToCp932Bytes(value, mDef.size)
                                : value;
        c.kind = Table::Cell::Text;
        mTable.setCell(mIndex, c, cut.toUtf8());
        return;
    }
    if (mDef.type == FieldType::Blob) {
        c.kind = Table::Cell::Blob;
        mTable.setCell(mIndex, c, value.toUtf8());
        return;
    }
    // Numbers and dates typed through an input method or pasted come in full-width.
    const QString s = HalfWidthNumberText(value).trimmed();
    // A blank entry in a number, date or logical column means no value, not zero.
    if (s.isEmpty()) {
        Clear();
        return;
    }
    if (mDef.type == FieldType::Logical) {
        if (s.startsWith(u'T', Qt::CaseInsensitive) || s.startsWith(u'Y', Qt::CaseInsensitive) ||
            s == u"1"_s)
            SetAsBoolean(true);
        else if (s.startsWith(u'F', Qt::CaseInsensitive) ||
                 s.startsWith(u'N', Qt::CaseInsensitive) || s == u"0"_s)
            SetAsBoolean(false);
        else
            throw AppError(
                u"'%1' はフィールド '%2' の値として有効な論理値ではありません"_s.arg(s, mLabel));
        return;
    }
    if (isWholeNumberType(mDef.type)) {
        bool ok = false;
        // Typed decimals are refused here: "12.5" raises an error, while SetAsFloat would round
        // the number 12.5.
        const qint64 v = s.toLongLong(&ok);
        if (!ok) notFieldInteger(s);
        SetAsLargeInt(v);
        return;
    }
    if (isDateType(mDef.type)) {
        bool ok = false;
        // A plain number is tried first and taken as a day number; dates with slashes and times
        // with colons fail this test and go on to the formats.
        const double d = s.toDouble(&ok);
        if (ok) {
            SetAsDateTime(d);
            return;
        }
        for (const QString& fmt :
             {u"yyyy/M/d H:mm:ss"_s, u"yyyy/M/d H:mm"_s, u"yyyy/M/d"_s, u"H:mm:ss"_s, u"H:mm"_s}) {
            QDateTime dt = QDateTime::fromString(s, fmt);
            if (!dt.isValid()) continue;
            // Text with a time only has no date, so day 0 is filled in and the value is the
            // fraction alone: "6:00" becomes 0.25.
            if (!fmt.startsWith(u'y')) dt.setDate(QDate(1899, 12, 30));
            SetAsDateTime(toTDateTime(dt));
            return;
        }
        throw AppError(u"'%1' は有効な日付と時刻ではありません"_s.arg(s));
    }
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok) notFloat(s);
    SetAsFloat(d);
}

void Field::SetAsLargeInt(qint64 value) {
    if (isTextType(mDef.type)) {
        // Fitting comes before SetAsString, which would cut the digits: 12345 for an alpha field
        // of size 4 is refused, not stored as 1234.
        SetAsString(fittedText(mDef, mLabel, QString::number(value)));
        return;
    }
    Table::Cell c;
    if (isWholeNumberType(mDef.type) || mDef.type == FieldType::Logical) {
        checkRange(value);
        c.kind = Table::Cell::Int;
        // Any number other than 0 is stored as 1 in a logical column.
        c.i = mDef.type == FieldType::Logical ? (value != 0) : value;
    } else if (mDef.type == FieldType::Blob) {
        SetAsString(QString::number(value));
        return;
    } else {
        checkRange(double(value));
        c.kind = Table::Cell::Real;
        c.d = double(value);
    }
    mTable.setCell(mIndex, c, {});
}

void Field::SetAsFloat(double value) {
    if (isTextType(mDef.type) || mDef.type == FieldType::Blob) {
        SetAsString(numberTextFor(mDef, mLabel, value));
        return;
    }
    if (isWholeNumberType(mDef.type) || mDef.type == FieldType::Logical) {
        // llround has no meaningful result for infinity or NaN, so they are refused first.
        if (!std::isfinite(value)) notFieldInteger(floatText(value));
        // Rounds halves away from zero, so 2.5 is stored as 3; the range is then checked on the
        // rounded number.
        SetAsLargeInt(std::llround(value));
        return;
    }
    if (!isDateType(mDef.type)) checkRange(value);
    Table::Cell c;
    c.kind = Table::Cell::Real;
    c.d = value;
    mTable.setCell(mIndex, c, {});
}

// Gives the text SetAsCurrency stores in a text column without storing it; it raises the same
// error when the digits do not fit.
QString Field::NumberText(Currency value) const {
    return fittedText(mDef, mLabel, value.toString());
}

// Numbers become the text this field would store for them. Other variants, strings and bools
// included, give no result, so the caller has to handle them itself.
std::optional<QString> Field::NumberTextOf(const QVariant& value) const {
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return fittedText(mDef, mLabel, QString::number(value.toLongLong()));
        // Unsigned 64-bit values have a case of their own: above 9223372036854775807 they would
        // turn negative as signed ones.
        case QMetaType::ULongLong:
            return fittedText(mDef, mLabel, QString::number(value.toULongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return numberTextFor(mDef, mLabel, value.toDouble());
        default:
            return std::nullopt;
    }
}

// A text column gets the amount's own decimal text; only the other types go through a double.
void Field::SetAsCurrency(Currency value) {
    if (isTextType(mDef.type)) {
        SetAsString(NumberText(value));
        return;
    }
    SetAsFloat(value.toDouble());
}

void Field::SetAsDateTime(double value) {
    SetAsFloat(value);
}

void Field::SetAsBoolean(bool value) {
    if (isTextType(mDef.type)) {
        SetAsString(value ? u"True"_s : u"False"_s);
        return;
    }
    SetAsLargeInt(value ? 1 : 0);
}

void Field::SetAsBytes(const QByteArray& value) {
    // Blob and memo columns take the bytes as they are, with no decoding or size limit. Memo bytes
    // should be UTF-8, because AsString decodes them as such. Other columns go through SetAsString
    // and its checks.
    if (mDef.type != FieldType::Blob && mDef.type != FieldType::Memo) {
        SetAsString(QString::fromUtf8(value));
        return;
    }
    Table::Cell c;
    c.kind = mDef.type == FieldType::Blob ? Table::Cell::Blob : Table::Cell::Text;
    mTable.setCell(mIndex, c, value);
}

void Field::SetValue(const QVariant& value) {
    // Tested before the type, since a typed but null variant would otherwise be stored as 0 or as
    // an empty text.
    if (!value.isValid() || value.isNull()) {
        Clear();
        return;
    }
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            SetAsBoolean(value.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            SetAsLargeInt(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            SetAsFloat(value.toDouble());
            break;
        case QMetaType::QByteArray:
            SetAsBytes(value.toByteArray());
            break;
        case QMetaType::QDate:
            // A date without a time is taken at midnight, so it becomes a whole day number.
            SetAsDateTime(toTDateTime(QDateTime(value.toDate(), QTime(0, 0))));
            break;
        case QMetaType::QDateTime:
            SetAsDateTime(toTDateTime(value.toDateTime()));
            break;
        default:
            SetAsString(value.toString());
            break;
    }
}

// ---- rules set by the screens ----

void Field::CheckRequired() {
    const bool isNull = mTable.cell(mIndex).holdsNoValue();
    // The control is told first, because checkRequired raises the error and nothing after it would
    // run.
    if (mRequired && isNull) FocusControl();
    checkRequired(isNull);
}

void Field::FocusControl() {
    mTable.notify(FocusField, this);
}

void Field::checkRequired(bool isNull) const {
    if (mRequired && isNull) throw AppError(u"フィールド '%1' の値が必要です"_s.arg(mLabel));
}

[[noreturn]] void Field::notFieldInteger(const QString& text) const {
    throw AppError(
        u"'%1' はフィールド '%2' の値として有効な整数値ではありません"_s.arg(text, mLabel));
}

// An integer field without a range of its own keeps to what its type can hold.
void Field::checkRange(qint64 value) const {
    qint64 lo = 0, hi = 0;
    // Both limits at 0 mean that no range was set, so a range of exactly 0 to 0 cannot be
    // expressed.
    if (mMin != 0 || mMax != 0) {
        // Fractional limits are drawn inward to whole numbers: 0.5 to 9.5 admits 1 to 9.
        lo = qint64(std::ceil(mMin));
        hi = qint64(std::floor(mMax));
    } else if (mDef.type == FieldType::Short) {
        lo = -32768;
        hi = 32767;
    } else if (mDef.type == FieldType::LongInt) {
        lo = std::numeric_limits<int>::min();
        hi = std::numeric_limits<int>::max();
    } else {
        return;
    }
    if (value >= lo && value <= hi) return;
    throw AppError(
        u"%1 はフィールド '%2' の値として有効ではありません。有効な範囲は %3 から %4 までです"_s
            .arg(QString::number(value), mLabel, QString::number(lo), QString::number(hi)));
}

void Field::checkRange(double value) const {
    if (mMin == 0 && mMax == 0) return;
    // Both limits are included. NaN fails either comparison, so a field with a range refuses it.
    if (value >= mMin && value <= mMax) return;
    throw AppError(
        u"%1 はフィールド '%2' の値として有効ではありません。有効な範囲は %3 から %4 までです"_s
            .arg(floatText(value), mLabel, floatText(mMin), floatText(mMax)));
}

// Writes the digits SetAsLargeInt would store in a sized alpha field, without building a QString.
// It returns false instead of raising an error when the field is of another kind or the digits do
// not fit: -120 fits size 4 but not size 3. Digits are ASCII, so bytes and characters count the
// same.
bool Field::plainNumberBytes(qint64 value, QByteArray& out) const {
    if (mDef.type != FieldType::Alpha || mDef.size <= 0) return false;
    // Room for the longest 64-bit number, 20 characters with its sign; to_chars adds no
    // terminator, so the length comes from the pointer it returns.
    char buf[24];
    const qsizetype n = std::to_chars(buf, buf + sizeof buf, value).ptr - buf;
    if (n > mDef.size) return false;
    out.resize(n);
    std::memcpy(out.data(), buf, size_t(n));
    return true;
}

bool Field::plainNumberBytes(double value, QByteArray& out) const {
    // Below 1E15 a whole double converts to an integer exactly, so the integer overload gives the
    // same digits.
    if (mDef.type != FieldType::Alpha || mDef.size <= 0 || !std::isfinite(value)) return false;
    // Either zero is "0", as the plain text writes it.
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return plainNumberBytes(qint64(value), out);
    return PlainFloatBytes(value, mDef.size, out);
}

QString Field::textFor(bool display) const {
    // A handler replaces the plain text altogether: if it leaves text untouched, the result is
    // empty and not AsString().
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<Field&>(*this), text, display);
        return text;
    }
    return AsString();
}

// The text for editing; DisplayText asks for the one to show, and a handler tells them apart by
// the flag.
QString Field::Text() const {
    return textFor(false);
}
QString Field::DisplayText() const {
    return textFor(true);
}

// With a handler set nothing is stored here: the handler has to call a setter itself for the value
// to reach the row.
void Field::SetText(const QString& text) {
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

}  // namespace qe::db
