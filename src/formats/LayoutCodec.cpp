// The layout-table codec: one decoder, one encoder and one dump over the field tables, and the
// binding of a table's fields to them.
#include "formats/LayoutCodec.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "db/Field.h"
#include "db/Table.h"
#include "platform/CodePage.h"
#include "platform/DumpText.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/QEio.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

namespace {

// The largest amount a currency field holds: 922,337,203,685,477.5807.
constexpr double kCurrencyMax = 922337203685477.5807;

// Widens to 64 bits so that signed and unsigned encodings share one type: the byte FF gives 255 as
// U8 and -1 as I8. The pointer may have any alignment, as record fields do.
qint64 loadInt(Enc enc, const char* p) {
    switch (enc) {
        case Enc::U8:
        case Enc::Flag:
            return uint8_t(p[0]);
        case Enc::I8:
            return int8_t(p[0]);
        case Enc::I16:
            return qFromLittleEndian<qint16>(p);
        case Enc::U16:
            return qFromLittleEndian<quint16>(p);
        case Enc::I32:
            return qFromLittleEndian<qint32>(p);
        case Enc::I16BE:
            return qFromBigEndian<qint16>(p);
        case Enc::I32BE:
            return qFromBigEndian<qint32>(p);
        default:
            throw std::logic_error("not an integer encoding");
    }
}

// The MBF conversions change their buffer in place, so the bytes are copied to b first and the
// record stays as it was. The copies by memcpy also avoid reading a real through an unaligned
// pointer.
double loadReal(Enc enc, const char* p) {
    char b[8];
    switch (enc) {
        case Enc::F64: {
            double d;
            std::memcpy(&d, p, 8);
            return d;
        }
        case Enc::MbfSingle: {
            std::memcpy(b, p, 4);
            MbfSingleToIeee(b);
            float f;
            std::memcpy(&f, b, 4);
            return f;
        }
        case Enc::MbfDouble:
        case Enc::MbfDoubleBE: {
            std::memcpy(b, p, 8);
            // The bytes must be turned round before the conversion, which takes the same order as
            // for MbfDouble.
            if (enc == Enc::MbfDoubleBE) std::reverse(b, b + 8);
            MbfDoubleToIeee(b);
            double d;
            std::memcpy(&d, b, 8);
            return d;
        }
        default:
            throw std::logic_error("not a real encoding");
    }
}

bool isReal(Enc enc) {
    return enc == Enc::F64 || enc == Enc::MbfSingle || enc == Enc::MbfDouble ||
           enc == Enc::MbfDoubleBE;
}

// A text that fills its slot has no terminating zero; then the whole width is taken. Bytes after
// the first zero are ignored.
QByteArray slotBytes(const char* p, int width) {
    const char* end = static_cast<const char*>(std::memchr(p, 0, size_t(width)));
    return QByteArray(p, end ? end - p : width);
}

QString slotText(const char* p, int width) {
    QByteArray b = slotBytes(p, width);
    // A text cut inside a double-byte character loses the stray lead byte.
    qsizetype i = 0;
    // The walk has to start at the front, since a trail byte can have the value of a lead byte and
    // the last byte alone tells nothing. With the four bytes 41 82 A0 82, i goes to 1 and 3, the
    // lead byte at 3 lacks its partner, and the text is cut to three bytes.
    while (i < b.size()) {
        const qsizetype w = isCp932Lead(uchar(b[i])) ? 2 : 1;
        if (i + w > b.size()) break;
        i += w;
    }
    b.truncate(i);
    return fromCp932(b);
}

QString charText(uint8_t c) {
    return c ? fromCp932(QByteArrayView(reinterpret_cast<const char*>(&c), 1)) : QString();
}

// Must run before storeInt, which narrows without a test. The text is what the message shows, so
// the caller passes the value as it was entered.
void checkRange(const LayoutField& f, qint64 v, const QString& text) {
    qint64 lo = 0, hi = 0;
    switch (f.enc) {
        case Enc::U8:
        case Enc::Flag:
            lo = -128, hi = 255;  // a signed byte is written as its two's complement
            break;
        case Enc::I8:
            lo = -128, hi = 127;
            break;
        case Enc::I16:
        case Enc::I16BE:
            lo = -32768, hi = 32767;
            break;
        case Enc::U16:
            // Negative values are let through as for a byte: -1 is stored as FFFF and loadInt
            // reads it back as 65535.
            lo = -32768, hi = 65535;
            break;
        default:
            lo = INT32_MIN, hi = INT32_MAX;
    }
    if (v < lo || v > hi) throw AppError(InvalidIntegerText(text));
}

void storeInt(Enc enc, char* p, qint64 v) {
    switch (enc) {
        case Enc::U8:
        case Enc::I8:
        case Enc::Flag:
            p[0] = char(v);
            break;
        case Enc::I16:
            qToLittleEndian<qint16>(qint16(v), p);
            break;
        case Enc::U16:
            qToLittleEndian<quint16>(quint16(v), p);
            break;
        case Enc::I32:
            qToLittleEndian<qint32>(qint32(v), p);
            break;
        case Enc::I16BE:
            qToBigEndian<qint16>(qint16(v), p);
            break;
        case Enc::I32BE:
            qToBigEndian<qint32>(qint32(v), p);
            break;
        default:
            throw std::logic_error("not an integer encoding");
    }
}

// A real loses its fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. Null and raw values
// give 0.
qint64 integerOf(const LayoutField& f, const Value& v) {
    switch (v.kind) {
        case Value::Int:
            return v.i;
        case Value::Real:
            return qint64(v.d);
        case Value::Text: {
            // Comes before the number parsing because the character itself is stored: "7" gives
            // 0x37 here, not 7. Only the first character counts, and of its code page bytes only
            // the first.
            if (f.has(kCharByte)) {
                const QByteArray b = toCp932(QStringView(v.s).left(1));
                return b.isEmpty() ? 0 : uint8_t(b[0]);
            }
            const QString t = v.s.trimmed();
            // Blank text counts as zero; other text that is no whole number is an error, shown
            // untrimmed.
            if (t.isEmpty()) return 0;
            bool ok = false;
            const qint64 n = t.toLongLong(&ok);
            if (!ok) throw AppError(InvalidIntegerText(v.s));
            return n;
        }
        default:
            return 0;
    }
}

double realOf(const Value& v) {
    switch (v.kind) {
        case Value::Int:
            return double(v.i);
        case Value::Real:
            return v.d;
        case Value::Text: {
            const QString t = v.s.trimmed();
            if (t.isEmpty()) return 0;
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (!ok) throw AppError(InvalidFloatText(v.s));
            return d;
        }
        default:
            return 0;
    }
}

QString tooLarge(const db::Field& field, const QString& value) {
    return u"'%1' はフィールド '%2' に収まりません"_s.arg(value, field.FieldName());
}

}  // namespace

// The comparison is exact and the first match wins; -1 means that the layout has no such field.
int RecordLayout::indexOf(const char* name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (std::strcmp(fields[i].name, name) == 0) return int(i);
    return -1;
}

Value DecodeField(const LayoutField& f, const char* rec, int entry) {
    // The entries of a repeated field lie side by side, each one field width long: offset 10,
    // width 4 and entry 2 give byte 18. No record size is passed, so the caller must supply a
    // whole record and an entry within the layout.
    const char* p = rec + f.offset + entry * f.width;
    if (f.enc == Enc::Text) {
        QString s = slotText(p, f.width);
        // An empty text becomes Null, whereas a Bytes field below stays Raw even when it holds
        // nothing.
        return s.isEmpty() ? Value{} : Value::text(std::move(s));
    }
    if (f.enc == Enc::Bytes) {
        Value v;
        v.kind = Value::Raw;
        v.b = slotBytes(p, f.width);
        return v;
    }
    if (isReal(f.enc)) {
        double d = loadReal(f.enc, p);
        // Tested before any rounding or formatting, so that a damaged real ends in a Refusal
        // naming the field and does not reach the table.
        if (!std::isfinite(d) || std::fabs(d) > kCurrencyMax)
            throw Refusal{u"'%1' はフィールド '%2' の金額として正しくありません"_s.arg(d).arg(
                QString::fromLatin1(f.name))};
        // This looks at the stored value before rounding: 0.00001 in a currency field is not
        // empty, though the next step makes it 0.
        if (f.has(kEmptyWhenZero) && d == 0) return {};
        // Keeps four decimals: 1.23456 becomes 12345.6, then 12346, then 1.2346.
        if (f.has(kCurrency)) d = std::nearbyint(d * 10000) / 10000;  // to even in the default mode
        if (f.has(kNumText)) return Value::text(FloatToStr(d), true);
        return Value::real(d);
    }
    qint64 i = loadInt(f.enc, p);
    // The order decides between the flags: with both set, a zero is empty and does not become one.
    // A zero turned into one goes on through the character and code cases below.
    if (f.has(kEmptyWhenZero) && i == 0) return {};
    if (f.has(kZeroReadsOne) && i == 0) i = 1;
    if (f.has(kCharByte)) return i ? Value::text(charText(uint8_t(i))) : Value{};
    // The second argument marks the text as numeric, which makes ConvertValue refuse it when it is
    // too long for its field, where plain text would be cut.
    if (f.has(kCode) || f.has(kNumText)) return Value::text(QString::number(i), true);
    return Value::integer(i);
}

void DecodeRecord(const RecordLayout& layout, const char* rec, int entry, Values& out) {
    out.resize(layout.fields.size());
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const LayoutField& f = layout.fields[i];
        // Skipped fields still take their place as Null, so out[i] keeps belonging to
        // layout.fields[i]; RowBinding::set depends on that.
        out[i] = f.has(kReadOnly) || f.has(kWriteOnly) ? Value{} : DecodeField(f, rec, entry);
    }
}

// Expects a zeroed record: null values, empty texts and the rest of a short text are left
// unwritten, so old bytes would show through.
void EncodeField(const LayoutField& f, const Value& v, char* rec, int recordSize, int entry) {
    const int off = f.offset + entry * f.width;
    // The whole slot is checked before anything is written, so a wrong table entry or entry number
    // throws and leaves the record unchanged.
    if (off < 0 || off + f.width > recordSize) throw std::out_of_range("field outside record");
    if (f.has(kReadOnly) || v.isNull()) return;  // the record is zero already
    char* p = rec + off;
    switch (f.enc) {
        case Enc::Text: {
            if (v.kind != Value::Text || v.s.isEmpty()) return;
            const QByteArray b = toCp932(v.s);
            // A text of exactly the slot's width is stored without a terminating zero, which
            // slotBytes reads back correctly.
            const QByteArray cut = b.size() > f.width ? cutCp932(b, f.width) : b;
            std::memcpy(p, cut.constData(), size_t(cut.size()));
            return;
        }
        case Enc::Bytes: {
            const qsizetype n = std::min<qsizetype>(v.b.size(), f.width);
            std::memcpy(p, v.b.constData(), size_t(n));
            return;
        }
        case Enc::F64: {
            const double d = realOf(v);
            std::memcpy(p, &d, 8);
            return;
        }
        case Enc::MbfSingle:
        case Enc::MbfDouble:
        case Enc::MbfDoubleBE:
            throw std::logic_error("no writer stores MBF reals");
        case Enc::Flag:
            // Text sets the flag whenever it is not empty, so even "0" gives 1; integerOf is asked
            // only for other kinds, where nonzero gives 1.
            p[0] = char(v.kind == Value::Text ? !v.s.isEmpty() : integerOf(f, v) != 0);
            return;
        default: {
            const qint64 n = integerOf(f, v);
            checkRange(f, n, v.kind == Value::Text ? v.s : QString::number(n));
            // checkRange has already thrown for a value that does not fit, such as 300 for a U8
            // field, so the narrowing here loses nothing.
            storeInt(f.enc, p, n);
        }
    }
}

// The values must be in the order of layout.fields and at least as many, as DecodeRecord and
// RowBinding::get produce them.
void EncodeRecord(const RecordLayout& layout, const Values& values, char* rec, int recordSize,
                  int entry) {
    for (size_t i = 0; i < layout.fields.size(); ++i)
        EncodeField(layout.fields[i], values[i], rec, recordSize, entry);
}

// Counts entries up to the first whose endsAt field is zero: 3, 8, 0, 4 gives 2, and the 4 after
// the gap is not reached. With firstAlways, entry 0 counts even if it is zero. A layout without
// repetition or without an end field has one entry.
int EntryCount(const RecordLayout& layout, const char* rec) {
    if (layout.entries <= 1 || layout.endsAt < 0) return 1;
    const LayoutField& f = layout.fields[size_t(layout.endsAt)];
    int n = layout.firstAlways ? 1 : 0;
    for (; n < layout.entries; ++n) {
        const char* p = rec + f.offset + n * f.width;
        const bool zero =
            f.enc == Enc::Text || f.enc == Enc::Bytes ? p[0] == 0 : loadInt(f.enc, p) == 0;
        if (zero) break;
    }
    return n;
}

// The field pointers are looked up once and reused for each row, so the table and its fields must
// outlive the binding. FieldByName hands back a reference and so needs the field to exist; an
// import field is looked up with FindField instead. Null pointers are passed over in get and set.
RowBinding::RowBinding(const RecordLayout& layout, db::Table& table) : mLayout(layout) {
    mFields.reserve(layout.fields.size());
    for (const LayoutField& f : layout.fields) {
        const QString name = QString::fromLatin1(f.name);
        mFields.push_back(f.has(kNotField) ? nullptr
                          : f.has(kImport) ? table.FindField(name)
                                           : &table.FieldByName(name));
    }
}

void RowBinding::get(Values& out) const {
    out.resize(mFields.size());
    for (size_t i = 0; i < mFields.size(); ++i) {
        const db::Field* field = mFields[i];
        const LayoutField& f = mLayout.fields[i];
        Value& v = out[i];
        // The caller may reuse out from row to row, so the value of the row before is cleared
        // before the field can be skipped.
        v = Value{};
        // An import field travels one way only: set fills it, but get leaves it Null, so it is not
        // written back from the table.
        if (!field || f.has(kReadOnly) || f.has(kImport) || field->IsNull()) continue;
        switch (field->DataType()) {
            case db::FieldType::Alpha:
            case db::FieldType::Memo: {
                QString s = field->AsString();
                // Text of blanks alone counts as Null; other text keeps its leading and trailing
                // blanks.
                if (!s.trimmed().isEmpty()) v = Value::text(std::move(s));
                break;
            }
            case db::FieldType::Logical:
                v = Value::integer(field->AsBoolean() ? 1 : 0);
                break;
            case db::FieldType::Short:
            case db::FieldType::LongInt:
                v = Value::integer(field->AsLargeInt());
                break;
            case db::FieldType::Date:
            case db::FieldType::Timestamp:
                // Dates travel as plain reals, which is why ConvertValue needs no date case and
                // the sink's real() takes them.
                v = Value::real(field->AsDateTime());
                break;
            case db::FieldType::Blob:
                v.kind = Value::Raw;
                v.b = field->AsBytes();
                break;
            default:
                v = Value::real(field->AsFloat());
        }
    }
}

// Chooses the sink call by the kind of the value and the type of the field. A Refusal is thrown
// before the sink is called, so the refused field keeps its content. Null calls nothing.
void ConvertValue(const db::Field& field, const Value& v, ValueSink& sink) {
    const db::FieldType type = field.DataType();
    switch (v.kind) {
        case Value::Text:
            // A number must arrive whole; a plain text is cut to its field as the table cuts
            // every assigned text.
            if (v.numeric && isTextType(type) && field.Size() > 0 &&
                cp932Length(v.s) > field.Size())
                throw Refusal{tooLarge(field, v.s)};
            if (v.numeric && !isTextType(type)) {
                bool ok = false;
                const qint64 n = v.s.toLongLong(&ok);
                // The parse must succeed as a whole number, and a Short field has its own limits:
                // "40000" passes for a LongInt field but is refused for a Short one.
                if (!ok || (type == db::FieldType::Short && (n < -32768 || n > 32767)))
                    throw Refusal{tooLarge(field, v.s)};
                sink.integer(n);
            } else {
                sink.text(v.s);
            }
            break;
        case Value::Int:
            // Logical is asked first, so any nonzero number becomes true and no range applies.
            if (type == db::FieldType::Logical) {
                sink.flag(v.i != 0);
            } else if (isTextType(type)) {
                const QString s = QString::number(v.i);
                if (field.Size() > 0 && s.size() > field.Size()) throw Refusal{tooLarge(field, s)};
                sink.text(s);
            } else {
                if (type == db::FieldType::Short && (v.i < -32768 || v.i > 32767))
                    throw Refusal{tooLarge(field, QString::number(v.i))};
                sink.integer(v.i);
            }
            break;
        case Value::Real:
            sink.real(v.d);
            break;
        case Value::Raw:
            sink.bytes(v.b);
            break;
        case Value::Null:
            break;
    }
}

namespace {

// Passes each converted value straight to one table field. It holds only a reference, so it must
// not outlive that field; RowBinding::set makes a new one for each value.
class FieldSink : public ValueSink {
  public:
    explicit FieldSink(db::Field& field) : mField(field) {}
    void integer(qint64 v) override { mField.SetAsLargeInt(v); }
    void flag(bool v) override { mField.SetAsBoolean(v); }
    void text(const QString& v) override { mField.SetAsString(v); }
    void real(double v) override { mField.SetAsFloat(v); }  // a date's too
    void bytes(const QByteArray& v) override { mField.SetAsBytes(v); }

  private:
    db::Field& mField;
};

}  // namespace

void RowBinding::set(const Values& in) const {
    for (size_t i = 0; i < mFields.size(); ++i) {
        db::Field* field = mFields[i];
        // A Null leaves the field as it is and does not clear it, so defaults set on the row
        // beforehand survive. If a later value is refused, the fields before it have already been
        // assigned.
        if (!field || in[i].isNull() || mLayout.fields[i].has(kReadOnly)) continue;
        FieldSink sink(*field);
        ConvertValue(*field, in[i], sink);
    }
}

// Shows what is stored, not what DecodeField makes of it: zeros stay zeros, currency is not
// rounded, unusable reals are printed without a Refusal, and read-only fields are listed too.
std::vector<DumpLine> DumpLayoutRecord(const RecordLayout& layout, const char* rec) {
    std::vector<DumpLine> out;
    const int n = EntryCount(layout, rec);
    for (int e = 0; e < n; ++e) {
        // Entries are numbered from 0, but from 1 in a layout of kind 7; a layout with a single
        // entry gets no number.
        const QString suffix =
            layout.entries > 1 ? u"[%1]"_s.arg(e + (layout.kind == 7 ? 1 : 0)) : QString();
        for (const LayoutField& f : layout.fields) {
            const char* p = rec + f.offset + e * f.width;
            QString value;
            if (f.enc == Enc::Text)
                value = EscapedText(fromCp932(slotBytes(p, f.width)));
            else if (f.enc == Enc::Bytes)
                value = EscapedText(fromCp932(slotBytes(p, f.width)));
            else if (isReal(f.enc))
                value = QString::number(loadReal(f.enc, p), 'g', 15);
            else if (f.has(kCharByte))
                value = EscapedText(charText(uint8_t(p[0])));
            else if (f.enc == Enc::Flag)
                value = p[0] ? u"1"_s : u"0"_s;
            else
                value = QString::number(loadInt(f.enc, p));
            out.push_back({QString::fromLatin1(f.name) + suffix, std::move(value)});
        }
    }
    return out;
}

}  // namespace qe::formats
