// One codec for the fixed-record estimate formats older than the current one: a layout table
// per (format, record kind) names each field's offset, width, encoding and rules, and the same
// table drives the reader (record -> row), the writer (row -> record) and the dump.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

namespace qe {

namespace db {
class Field;
class Table;
}  // namespace db

namespace formats {

enum class Enc : uint8_t {
    U8,
    I8,
    I16,
    U16,
    I32,
    I16BE,
    I32BE,
    F64,
    MbfSingle,  // Microsoft Binary Format reals, least significant byte first
    MbfDouble,
    MbfDoubleBE,  // most significant byte first
    Text,         // CP932 bytes in a zero-filled slot
    Bytes,        // raw bytes up to the first zero (memo pieces)
    Flag,         // one byte, non-zero is true
};

// Rules of a field; several may apply.
enum Rule : uint16_t {
    kPlain = 0,
    kWhenSet = 1 << 0,        // a null field leaves the bytes zero (the rest write null as 0 too)
    kEmptyWhenZero = 1 << 1,  // a stored 0 leaves the table field empty
    kZeroReadsOne = 1 << 2,   // a stored 0 reads as 1
    kNumText = 1 << 3,        // the table field holds the number as decimal text
    kCode = 1 << 4,           // one-character code: the digit's value is stored
    kCharByte = 1 << 5,       // the first byte of a one-character text is stored
    kReadOnly = 1 << 6,       // written as 0, never read into the table (dumped)
    kNotField = 1 << 7,       // not a table field: the format's hooks handle it
    kDateTime = 1 << 8,       // a double holding a TDateTime
    kCurrency = 1 << 9,       // read with four decimals, halves to even
    kImport = 1 << 10,        // kept by another product: read into the import's staging
                              // tables; the writer's tables lack it, so it is 0 unless a
                              // format's hook fills it
    kWriteOnly = 1 << 11,     // written from the writer's tables, never read back
};

struct LayoutField {
    const char* name;
    int offset;
    int width;
    Enc enc;
    uint16_t rules = kPlain;
    bool has(Rule r) const { return (rules & r) != 0; }
};

// A record kind of one format. Fields of a kind with entries > 1 are arrays: entry e of a field
// lies at offset + e * width. The list of entries ends at the first entry whose field `endsAt`
// is zero or empty (entry 0 too unless firstAlways).
struct RecordLayout {
    const char* table;  // the work table whose fields the names are ("" for none)
    uint8_t kind;
    std::vector<LayoutField> fields;
    int entries = 1;
    int endsAt = -1;
    bool firstAlways = true;

    int indexOf(const char* name) const;  // -1 when absent
};

struct FormatLayout {
    const char* name;  // ".tq7"
    int recordSize;
    std::vector<const RecordLayout*> kinds;  // by kind byte; nullptr: no such kind
    const RecordLayout* kind(int k) const {
        return k >= 0 && k < int(kinds.size()) ? kinds[size_t(k)] : nullptr;
    }
};

// A field's value between record and row.
struct Value {
    enum Kind : uint8_t { Null, Int, Real, Text, Raw } kind = Null;
    bool numeric = false;  // a text made from a number: it must fit its field whole
    qint64 i = 0;
    double d = 0;
    QString s;
    QByteArray b;

    static Value integer(qint64 v) {
        Value x;
        x.kind = Int;
        x.i = v;
        return x;
    }
    static Value real(double v) {
        Value x;
        x.kind = Real;
        x.d = v;
        return x;
    }
    static Value text(QString v, bool fromNumber = false) {
        Value x;
        x.kind = Text;
        x.s = std::move(v);
        x.numeric = fromNumber;
        return x;
    }
    bool isNull() const { return kind == Null; }
};

using Values = std::vector<Value>;  // one per field of a layout (entry by entry)

// The format's own refusal: the file is damaged or holds values that fit no field. Readers
// take back every row and show the format's refusal text.
struct Refusal {
    QString detail;
};

// Record bytes -> values, with the read rules applied. Doubles that are not finite or lie
// outside the currency range refuse the record, as do numbers whose text fits no field.
Value DecodeField(const LayoutField& f, const char* rec, int entry);
void DecodeRecord(const RecordLayout& layout, const char* rec, int entry, Values& out);
// Values -> record bytes (the record is zero-filled by the caller). A text that is not a
// number where a number is stored raises AppError, as a conversion error.
void EncodeField(const LayoutField& f, const Value& v, char* rec, int recordSize, int entry);
void EncodeRecord(const RecordLayout& layout, const Values& values, char* rec, int recordSize,
                  int entry);
// Entries a stored record holds.
int EntryCount(const RecordLayout& layout, const char* rec);

// Where a record's value goes: a cursor's field or a bulk insert's column.
class ValueSink {
  public:
    virtual ~ValueSink() = default;
    virtual void integer(qint64 v) = 0;
    virtual void flag(bool v) = 0;
    virtual void text(const QString& v) = 0;
    virtual void real(double v) = 0;  // a date field stores the double too
    virtual void bytes(const QByteArray& v) = 0;
};
// A record's value as the field takes it; Null gives nothing. A number whose text is longer
// than its field throws Refusal.
void ConvertValue(const db::Field& field, const Value& v, ValueSink& sink);

// The fields of a table cursor that a layout names, looked up once.
class RowBinding {
  public:
    RowBinding(const RecordLayout& layout, db::Table& table);
    // Row -> values (the writer): nulls and empty texts become Null.
    void get(Values& out) const;
    // Values -> row (the reader): Null leaves a field as it is. A number whose text is longer
    // than its field throws Refusal.
    void set(const Values& in) const;

  private:
    const RecordLayout& mLayout;
    std::vector<db::Field*> mFields;  // nullptr for kNotField
};

// One printable line per field of the stored bytes, before any read rule: texts decoded with
// control characters escaped, numbers in decimal (doubles to 15 digits), flags 0/1.
struct DumpLine {
    QString name;
    QString value;
};
std::vector<DumpLine> DumpLayoutRecord(const RecordLayout& layout, const char* rec);

}  // namespace formats
}  // namespace qe
