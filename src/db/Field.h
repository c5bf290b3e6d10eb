// A field of a table cursor: the value of one column in the current row, typed by the table's
// definition, with the field events of the input rules. Null, zero and the empty text are
// three different values; an empty text assigned to an alpha field stays an empty text.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "db/TableDef.h"
#include "platform/Currency.h"

namespace qe::db {

class Table;

class Field {
  public:
    Field(Table& table, int index, const FieldDef& def)
        : mTable(table), mIndex(index), mDef(def), mRequired(def.required), mLabel(def.name) {}
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const QString& FieldName() const { return mDef.name; }
    FieldType DataType() const { return mDef.type; }
    int Size() const { return mDef.size; }
    int Index() const { return mIndex; }  // position in the table, from 0
    Table& DataSet() const { return mTable; }

    // Rules a screen may set while the table is open. A required field refuses a post while
    // it is null; a number field with a range (MinValue or MaxValue not 0) refuses a value
    // outside it whenever a value is set. Messages name the field by its DisplayLabel (the
    // field name until a screen gives its title).
    bool Required() const { return mRequired; }
    void SetRequired(bool required) { mRequired = required; }
    double MinValue() const { return mMin; }
    double MaxValue() const { return mMax; }
    void SetMinValue(double value) { mMin = value; }
    void SetMaxValue(double value) { mMax = value; }
    const QString& DisplayLabel() const { return mLabel; }
    void SetDisplayLabel(const QString& label) { mLabel = label.isEmpty() ? mDef.name : label; }
    // A text typed for the field is stored as it is typed, so that an edit holds it to the
    // field's size as it is typed; off where OnSetText works a value out of the typed text (a
    // number, a formula, a code), whose own rules hold it.
    bool StoredAsTyped() const { return mStoredAsTyped; }
    void SetStoredAsTyped(bool on) { mStoredAsTyped = on; }
    // Raises the required-field message when the field is required and null; the controls
    // are first sent to the field.
    void CheckRequired();
    // Sends the controls bound to the table to this field.
    void FocusControl();

    bool IsNull() const;
    void Clear();  // sets null

    // Conversions as the original run time made them: a number field reads "" when null; an
    // alpha field that does not hold a number raises AppError from AsInteger/AsFloat.
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    double AsDateTime() const;  // TDateTime: days since 1899-12-30, time as the fraction
    bool AsBoolean() const;
    QByteArray AsBytes() const;  // blob bytes; other types: their text in UTF-8
    // A blob's or text's bytes where the row holds them, valid until the row changes or the
    // cursor moves; a null view for null and numbers.
    QByteArrayView BytesView() const;
    // The same, or for a number its AsBytes() kept in holder; a null view for null.
    QByteArrayView BytesView(QByteArray& holder) const;
    // The size of a blob or text value as stored, without reading it out; 0 for null and numbers.
    int BlobSize() const;
    QVariant Value() const;  // null: an invalid QVariant

    // Setters need the edit or insert state. An alpha text is cut to the field's CP932 size
    // at a character boundary. A number is never cut: the number setters write it into an
    // alpha field in plain decimals, round decimals that do not fit half away from zero and
    // refuse whole digits that do not fit with the range message, the field unchanged.
    // OnValidate runs with the new value in place; a throw from it (SilentAbort or any error)
    // puts the old value back and passes on.
    void SetAsString(const QString& value);
    // Whether SetAsString keeps value whole: an alpha field cuts a text beyond its CP932 size.
    bool HoldsWhole(QStringView value) const;
    void SetAsInteger(int value) { SetAsLargeInt(value); }
    void SetAsLargeInt(qint64 value);
    void SetAsFloat(double value);
    void SetAsCurrency(Currency value);
    void SetAsDateTime(double value);
    void SetAsBoolean(bool value);
    void SetAsBytes(const QByteArray& value);
    void SetValue(const QVariant& value);  // by the variant's type; invalid/null clears
    // The text SetAsCurrency stores in a text field, refused the same way, for a write that
    // has no row buffer.
    QString NumberText(Currency value) const;
    // The same for a number held in a variant (integers as SetAsLargeInt, floating values as
    // SetAsFloat); nothing for a variant that holds no number.
    std::optional<QString> NumberTextOf(const QVariant& value) const;

    // The text a control shows and the text a control stores: through OnGetText and
    // OnSetText when attached, else AsString / SetAsString.
    QString Text() const;
    QString DisplayText() const;
    void SetText(const QString& text);

    // Field events. OnGetText(field, text, displayText) fills text; OnSetText(field, text)
    // stores the typed text itself (it may refuse it with SilentAbort); OnValidate(field)
    // checks the new value; OnChange(field) follows an accepted change.
    std::function<void(Field&, QString&, bool)> OnGetText;
    std::function<void(Field&, const QString&)> OnSetText;
    std::function<void(Field&)> OnValidate;
    std::function<void(Field&)> OnChange;

  private:
    friend class BulkInsert;
    void checkRequired(bool isNull) const;
    QString textFor(bool display) const;
    void checkRange(qint64 value) const;
    void checkRange(double value) const;
    // The text the number setters store in this alpha field, as its ASCII bytes, when it is
    // the number's plain text and fits as it is; false for every other case (decimals rounded
    // to the room, a refusal, a field without a size), which NumberTextOf decides.
    bool plainNumberBytes(qint64 value, QByteArray& out) const;
    bool plainNumberBytes(double value, QByteArray& out) const;
    [[noreturn]] void notFieldInteger(const QString& text) const;

    Table& mTable;
    int mIndex;
    FieldDef mDef;
    bool mRequired;
    bool mStoredAsTyped = true;
    double mMin = 0, mMax = 0;
    QString mLabel;
};

}  // namespace qe::db
