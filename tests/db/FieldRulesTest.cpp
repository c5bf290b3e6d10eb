// The rules a screen sets on fields at run time: required, value range and the label that
// names the field in the messages.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "db/Database.h"
#include "db/Table.h"
#include "platform/Msg.h"

using namespace qe;
using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each test gets an empty, open table. The range 1 to 40 and the label are set on the fields of
// this one cursor, while the required flag of the code comes from the layout; a test appends a
// row, sets fields and compares the message it gets through raised().
class FieldRules : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOTBL8"_s, dir.path());
        TableDef d;
        d.name = u"M6TANI"_s;
        d.fileName = u"M6TANI.DB"_s;
        d.fields = {{u"fCode"_s, FieldType::Short, 0, true},
                    {u"fMei"_s, FieldType::Alpha, 4},
                    {u"fRate"_s, FieldType::Number},
                    {u"fBig"_s, FieldType::LongInt}};
        d.primaryKey = {u"fCode"_s};
        db->CreateTable(d);
        t = std::make_unique<Table>(*db, u"M6TANI.DB"_s);
        t->Open();
        Field& code = t->FieldByName(u"fCode"_s);
        code.SetMinValue(1);
        code.SetMaxValue(40);
        code.SetDisplayLabel(u"コード"_s);
    }
    void TearDown() override {
        // The cursor was built on the database, so it is dropped first.
        t.reset();
        db.reset();
        Database::ReleaseIdleFiles();
    }
    // The message of what the call raised, empty when it raised nothing.
    template <class F>
    static QString raised(F&& f) {
        try {
            f();
        } catch (const AppError& e) {
            return e.message();
        }
        // A null QString compares equal to an empty one, so an accepted value matches both
        // QString() and an empty message in a case table. Exceptions other than AppError pass
        // through and fail the test.
        return {};
    }

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<Table> t;
};

// One text typed into one field. An accepted text has its stored form and an empty message; a
// refused one has a null stored form, and the field must keep what it held.
struct TypedCase {
    const char16_t* field;
    const char16_t* text;
    const char16_t* stored;  // nullptr: refused
    const char16_t* message;
};

TEST_F(FieldRules, TypedTextIsStoredOrRefusedWithTheLabelledMessage) {
    const TypedCase cases[] = {
        {u"fCode", u"1", u"1", u""},
        {u"fCode", u"40", u"40", u""},
        {u"fCode", u"41", nullptr,
         u"41 はフィールド 'コード' の値として有効ではありません。有効な範囲は 1 から 40 までです"},
        {u"fCode", u"0", nullptr,
         u"0 はフィールド 'コード' の値として有効ではありません。有効な範囲は 1 から 40 までです"},
        {u"fCode", u"abc", nullptr, u"'abc' はフィールド 'コード' の値として有効な整数値ではありません"},
        {u"fBig", u"3000000000", nullptr,
         u"3000000000 はフィールド 'fBig' の値として有効ではありません。有効な範囲は -2147483648 から 2147483647 までです"},
        {u"fBig", u"1.5", nullptr, u"'1.5' はフィールド 'fBig' の値として有効な整数値ではありません"},
        {u"fRate", u"x", nullptr, u"'x' は浮動小数点数ではありません"},
    };
    for (const TypedCase& c : cases) {
        t->Append();
        // A valid code gives the refusals something to preserve: after the refused "41" the field
        // must still read "5", while "40" replaces it. The fields that are never set start out
        // empty.
        t->FieldByName(u"fCode"_s).SetAsInteger(5);
        Field& f = t->FieldByName(QString::fromUtf16(c.field));
        // Read before SetText, since this is the value a refusal has to leave in place.
        const QString before = f.AsString();
        const QString message = raised([&] { f.SetText(QString::fromUtf16(c.text)); });
        EXPECT_EQ(message, QString::fromUtf16(c.message)) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(f.AsString(), c.stored ? QString::fromUtf16(c.stored) : before) << QString::fromUtf16(c.text).toStdString();
        // The row is dropped unposted, so every pass starts from a fresh one and no code collides
        // with an earlier one.
        t->Cancel();
    }
}

TEST_F(FieldRules, AShortFieldWithoutARangeKeepsToItsTypeInJapanese) {
    Field& code = t->FieldByName(u"fCode"_s);
    // Zero for both bounds switches the range off. The limits of the type remain: 40000 is above
    // 32767 and refused, while 41, over the former maximum of 40, now passes.
    code.SetMinValue(0);
    code.SetMaxValue(0);
    t->Append();
    EXPECT_EQ(raised([&] { code.SetAsInteger(40000); }),
              u"40000 はフィールド 'コード' の値として有効ではありません。有効な範囲は -32768 から 32767 までです"_s);
    EXPECT_EQ(raised([&] { code.SetAsInteger(41); }), QString());
}

TEST_F(FieldRules, ARangeOnAFloatFieldIsCheckedWhenAValueIsSet) {
    Field& rate = t->FieldByName(u"fRate"_s);
    rate.SetMinValue(0.5);
    rate.SetMaxValue(2);
    t->Append();
    EXPECT_EQ(raised([&] { rate.SetAsFloat(2.5); }),
              u"2.5 はフィールド 'fRate' の値として有効ではありません。有効な範囲は 0.5 から 2 までです"_s);
    // Called without raised(), so a refusal of this value inside 0.5 to 2 would end the test.
    rate.SetAsFloat(1.25);
    EXPECT_EQ(rate.AsFloat(), 1.25);
}

TEST_F(FieldRules, ARequiredFieldRefusesThePostAndTheRuleCanChangeWhileOpen) {
    t->Append();
    t->FieldByName(u"fMei"_s).SetAsString(u"ｍ"_s);
    // The code was never set, so the flag from the layout stops the post.
    EXPECT_EQ(raised([&] { t->Post(); }), u"フィールド 'コード' の値が必要です"_s);
    // The refused post leaves the row in editing, which is why the steps below go on with it and
    // need no second Append.
    EXPECT_TRUE(t->Editing());

    // A field that was not required by its layout becomes required by a screen.
    Field& mei = t->FieldByName(u"fMei"_s);
    mei.SetRequired(true);
    mei.SetDisplayLabel(u"単位"_s);
    t->FieldByName(u"fCode"_s).SetAsInteger(3);
    // The text set earlier has to go, or the new rule would be met. The code is 3 by now, so this
    // field is the one left to refuse.
    mei.Clear();
    EXPECT_EQ(raised([&] { t->Post(); }), u"フィールド '単位' の値が必要です"_s);
    mei.SetRequired(false);
    EXPECT_EQ(raised([&] { t->Post(); }), QString());
    // Three posts were tried on the same row and the last went through, so exactly one row exists.
    EXPECT_EQ(t->RecordCount(), 1);
}

// Captions given to the database name the fields of every cursor on the table file, also in
// the refusal of a number that does not fit a text field.
TEST_F(FieldRules, TheDatabasesCaptionsNameTheFieldsOfEveryCursor) {
    // The file name is given in lower case although the table was created in upper case: captions
    // are found regardless of case.
    db->SetFieldCaptions(u"m6tani.db"_s, {{u"fMei"_s, u"名称"_s}, {u"fBig"_s, u"大"_s}});
    Table other(*db, u"M6TANI.DB"_s);
    other.Open();
    other.Append();
    // Five digits do not fit the four characters of this field.
    EXPECT_EQ(raised([&] { other.FieldByName(u"fMei"_s).SetAsInteger(12345); }),
              u"12345 はフィールド '名称' の有効な値ではありません"_s);
    EXPECT_EQ(raised([&] { other.FieldByName(u"fBig"_s).SetText(u"x"_s); }),
              u"'x' はフィールド '大' の値として有効な整数値ではありません"_s);
    EXPECT_EQ(other.FieldByName(u"fRate"_s).DisplayLabel(), u"fRate"_s);  // no caption given
    other.Cancel();
}

TEST_F(FieldRules, TheRulesOutliveACloseAndReopen) {
    t->Close();
    t->Open();
    t->Append();
    // The field is looked up again after the reopen, and the range and label set once in SetUp
    // must still apply.
    EXPECT_EQ(raised([&] { t->FieldByName(u"fCode"_s).SetAsInteger(41); }),
              u"41 はフィールド 'コード' の値として有効ではありません。有効な範囲は 1 から 40 までです"_s);
}

}  // namespace
