// The texts of numbers and dates that grids show, byte for byte.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "db/Database.h"
#include "db/Table.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/NumberText.h"

using namespace qe::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// The fixture keeps one row in insertion and never posts it. Tests write a value into a field of
// that row and read its text straight back, so the conversions are checked without a trip through
// the file.
class FieldText : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<Database>(u"QEVOINI8"_s, dir.path());
        TableDef d;
        d.name = u"T"_s;
        d.fileName = u"T.DB"_s;
        d.fields = {{u"fCD"_s, FieldType::LongInt},
                    {u"fNum"_s, FieldType::Number},
                    {u"fDay"_s, FieldType::Date},
                    {u"fTime"_s, FieldType::Time},
                    {u"fStamp"_s, FieldType::Timestamp},
                    {u"fText"_s, FieldType::Alpha, 20},
                    {u"fNarrow"_s, FieldType::Alpha, 8}};
        d.primaryKey = {u"fCD"_s};
        db->CreateTable(d);
        t = std::make_unique<Table>(*db, u"T.DB"_s);
        t->Open();
        // Fields refuse values while the table is browsing, so the row must be in insertion before
        // anything is set.
        t->Append();
        t->FieldByName(u"fCD"_s).SetAsInteger(1);
    }
    void TearDown() override {
        t.reset();
        db.reset();
        Database::ReleaseIdleFiles();
    }
    // Every call overwrites the same field of the pending row, so calls do not depend on each
    // other.
    QString text(const QString& field, double value) {
        t->FieldByName(field).SetAsFloat(value);
        return t->FieldByName(field).AsString();
    }

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<Table> t;
};

struct ShownNumber {
    double value;
    const char16_t* text;
};
// The texts carry at most 15 significant digits. 999999999999999 has exactly 15 and stays plain,
// 1e15 needs 16 and turns to an exponent, and 0.1 + 0.2, which is slightly above 0.3 in binary,
// rounds back to "0.3". Negative zero loses its sign.
const ShownNumber kShownNumbers[] = {
    {0, u"0"},
    {-0.0, u"0"},
    {1201, u"1201"},
    {-42, u"-42"},
    {999999999999999, u"999999999999999"},
    {-999999999999999, u"-999999999999999"},
    {1e15, u"1e+15"},
    {1.5, u"1.5"},
    {1.05, u"1.05"},
    {0.1 + 0.2, u"0.3"},
    {1e-5, u"1e-05"},
    {123456.789, u"123456.789"},
};

TEST_F(FieldText, NumbersReadAsTheirShortestGeneralText) {
    for (const auto& c : kShownNumbers)
        EXPECT_EQ(text(u"fNum"_s, c.value), QString::fromUtf16(c.text)) << c.value;
    // Whole and fractional values alike come out as the general conversion gives them.
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 20000; ++i) {
        // Powers 0 to 17 give magnitudes up to 5e16, so the values fall on both sides of 1e15,
        // where the exponent form begins.
        const double scale = std::pow(10.0, rng->bounded(18));
        double v = std::trunc((rng->generateDouble() - 0.5) * scale);
        // Odd passes divide by 1 to 128. A power of two keeps small quotients exact in binary,
        // such as 5 / 8 = 0.625.
        if (i % 2) v /= 1 << rng->bounded(8);
        EXPECT_EQ(text(u"fNum"_s, v), QString::number(v, 'g', 15)) << v;
    }
}

// A number put into a text field is its plain general text, fitted to the field: whole
// numbers (written without that conversion) included, and refused where their digits do not fit.
TEST_F(FieldText, NumbersIntoTextFieldsAreTheirPlainTextFitted) {
    // A number that cannot be fitted becomes the same marker that stored() returns for an
    // AppError, so refusals and texts go through one comparison.
    const auto expected = [](double v, int width) -> QString {
        const std::optional<QString> fitted = qe::FitNumberText(qe::PlainFloatText(v), width);
        return fitted ? *fitted : u"<refused>"_s;
    };
    const auto stored = [&](const QString& field, double v) -> QString {
        try {
            t->FieldByName(field).SetAsFloat(v);
        } catch (const qe::AppError&) {
            return u"<refused>"_s;
        }
        return t->FieldByName(field).AsString();
    };
    // Several values sit at the edge of the 8-character field: 12345678 and -1234567 take eight
    // characters, -12345678 and 123456789 take nine.
    std::vector<double> values = {0,    -0.0,       1,         -1,    12345678, -1234567,
                                  -12345678, 123456789, 99999999.5, 1e14,  999999999999999,
                                  -999999999999999, 1e15, 2.5e15, 1234.5678, -0.001};
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 5000; ++i) {
        // Powers stop at 15, so these values stay below 1e15 and are written without an exponent.
        // Every fourth is cut into eighths, which adds up to three decimals for the fitting to
        // deal with.
        const double scale = std::pow(10.0, rng->bounded(16));
        double v = std::trunc((rng->generateDouble() - 0.5) * scale);
        if (i % 4 == 0) v /= 8;
        values.push_back(v);
    }
    for (double v : values) {
        // The widths 20 and 8 repeat the sizes in SetUp and must change with them.
        EXPECT_EQ(stored(u"fText"_s, v), expected(v, 20)) << v;
        EXPECT_EQ(stored(u"fNarrow"_s, v), expected(v, 8)) << v;
    }
}

// What an input method in kana mode gives for a number or a date is stored as its digits in a
// number or date field; a text field keeps it as typed.
TEST_F(FieldText, FullWidthNumbersAndDatesAreStoredAsTheirDigits) {
    // Besides full-width digits, the cases cover a minus sign that is not the ASCII one,
    // surrounding spaces, and dates split by full-width slashes or middle dots.
    const struct {
        const char16_t* field;
        const char16_t* typed;
        const char16_t* shown;
    } cases[] = {
        {u"fCD", u"１２", u"12"},
        {u"fNum", u"−１．５", u"-1.5"},
        {u"fNum", u" ３ ", u"3"},
        {u"fStamp", u"２０２３／０３／１５", u"2023/03/15"},
        {u"fDay", u"２０２３・０３・１５", u"2023/03/15"},
        {u"fText", u"１２", u"１２"},
    };
    for (const auto& c : cases) {
        const QString field = QString::fromUtf16(c.field);
        t->FieldByName(field).SetAsString(QString::fromUtf16(c.typed));
        EXPECT_EQ(t->FieldByName(field).AsString(), QString::fromUtf16(c.shown))
            << field.toStdString();
    }
}

struct ShownDate {
    const char16_t* field;
    double value;
    const char16_t* text;
};
// The whole part counts days from 1899/12/30 and the fraction is the time of day, read without its
// sign: -1.25 is one day earlier at 6:00, not 18:00 two days earlier. Time is rounded, so 0.4 ms
// before noon reads as noon. 45000.9999999999 rounds to midnight, yet the date stays on 03/15. A
// stamp at midnight shows no time.
const ShownDate kShownDates[] = {
    {u"fDay", 45000, u"2023/03/15"},
    {u"fDay", 45000.75, u"2023/03/15"},
    {u"fDay", 0, u"1899/12/30"},
    {u"fDay", -693593, u"0001/01/01"},
    {u"fDay", 2958465, u"9999/12/31"},
    {u"fDay", -1.25, u"1899/12/29"},
    {u"fTime", 0.75, u"18:00:00"},
    {u"fTime", 45000 + 1.0 / 86400, u"0:00:01"},
    {u"fTime", 0.5 - 0.4 / 86400000, u"12:00:00"},
    {u"fStamp", 45000, u"2023/03/15"},
    {u"fStamp", 45000.5, u"2023/03/15 12:00:00"},
    {u"fStamp", 45000 + 3723.0 / 86400, u"2023/03/15 1:02:03"},
    {u"fStamp", 45000.9999999999, u"2023/03/15"},
    {u"fStamp", -1.25, u"1899/12/29 6:00:00"},
};

TEST_F(FieldText, DatesAndTimesReadInTheShortJapaneseForm) {
    for (const auto& c : kShownDates)
        EXPECT_EQ(text(QString::fromUtf16(c.field), c.value), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.field).toStdString() << " " << c.value;
}

TEST_F(FieldText, EveryDayAndSecondReadsAsTheCalendarGivesIt) {
    const QDate base(1899, 12, 30);
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 20000; ++i) {
        // The range stays inside the years 0001 to 9999, so the year has four digits throughout.
        const int days = rng->bounded(-600000, 2900000);
        // Every third pass is exactly midnight, which a random second would almost never hit.
        const int secs = i % 3 ? rng->bounded(86400) : 0;
        // Before day 0 the time is subtracted, because the fraction counts away from zero: day -1
        // with 21600 seconds is -1.25.
        const double v = days + (days < 0 ? -1 : 1) * secs / 86400.0;
        // UTC keeps the local zone's clock changes from shifting the expected time.
        const QDateTime dt(base.addDays(days), QTime(0, 0).addSecs(secs), Qt::UTC);
        EXPECT_EQ(text(u"fDay"_s, v), dt.toString(u"yyyy/MM/dd"_s)) << v;
        EXPECT_EQ(text(u"fTime"_s, v), dt.toString(u"H:mm:ss"_s)) << v;
        // The format follows the seconds and not the pass number, since a random draw can be 0 as
        // well.
        EXPECT_EQ(text(u"fStamp"_s, v),
                  dt.toString(secs ? u"yyyy/MM/dd H:mm:ss"_s : u"yyyy/MM/dd"_s))
            << v;
    }
}

TEST_F(FieldText, BlobSizeCountsStoredBytesWithoutReadingThem) {
    Field& num = t->FieldByName(u"fNum"_s);
    EXPECT_EQ(num.BlobSize(), 0);  // null
    num.SetAsFloat(12);
    EXPECT_EQ(num.BlobSize(), 0);  // a number has no stored bytes
    TableDef d;
    d.name = u"B"_s;
    d.fileName = u"B.DB"_s;
    d.fields = {{u"fImage"_s, FieldType::Blob}, {u"fMei"_s, FieldType::Alpha, 10}};
    db->CreateTable(d);
    Table b(*db, u"B.DB"_s);
    b.Open();
    b.Append();
    EXPECT_EQ(b.FieldByName(u"fImage"_s).BlobSize(), 0);
    b.FieldByName(u"fImage"_s).SetAsBytes(QByteArray(20480, 'j'));
    b.FieldByName(u"fMei"_s).SetAsString(u""_s);
    b.Post();
    // The sizes below are checked after the post and a refresh, not on the row still being edited.
    b.Refresh();
    EXPECT_EQ(b.FieldByName(u"fImage"_s).BlobSize(), 20480);
    EXPECT_EQ(b.FieldByName(u"fMei"_s).BlobSize(), 0);
    // Size 0 does not mean null: the empty text was stored as a value.
    EXPECT_FALSE(b.FieldByName(u"fMei"_s).IsNull());
}

TEST_F(FieldText, BytesViewIsTheStoredBytesOfBlobsAndTextsAndNoneOfNullsAndNumbers) {
    Field& num = t->FieldByName(u"fNum"_s);
    EXPECT_TRUE(num.BytesView().isNull());
    num.SetAsFloat(12);
    EXPECT_TRUE(num.BytesView().isNull());  // AsBytes gives its text; there is nothing to view
    EXPECT_EQ(num.AsBytes(), QByteArray("12"));
    TableDef d;
    d.name = u"B"_s;
    d.fileName = u"B.DB"_s;
    d.fields = {{u"fCD"_s, FieldType::LongInt},
                {u"fImage"_s, FieldType::Blob},
                {u"fMei"_s, FieldType::Alpha, 10}};
    db->CreateTable(d);
    Table b(*db, u"B.DB"_s);
    b.Open();
    // The length 6 is given because of the zero byte inside; taken as a plain C string, the
    // literal would end after two bytes.
    const QByteArray picture = QByteArray("\xff\xd8\0jpg", 6) + QByteArray(20480, 'j');
    // Row 1 has a picture and a text, row 2 a null picture and an empty text, so null and empty
    // are both covered.
    for (int code : {1, 2}) {
        b.Append();
        b.FieldByName(u"fCD"_s).SetAsInteger(code);
        if (code == 1) b.FieldByName(u"fImage"_s).SetAsBytes(picture);
        b.FieldByName(u"fMei"_s).SetAsString(code == 1 ? u"品名"_s : u""_s);
        b.Post();
    }
    for (b.First(); !b.Eof(); b.Next()) {
        const int code = b.FieldByName(u"fCD"_s).AsInteger();
        for (const QString& name : {u"fImage"_s, u"fMei"_s}) {
            const Field& f = b.FieldByName(name);
            // The view is null exactly when the field is. For the empty text of row 2 it must
            // therefore be an empty view that is not null.
            EXPECT_EQ(f.BytesView().isNull(), f.IsNull()) << code << " " << name.toStdString();
            EXPECT_TRUE(f.BytesView() == f.AsBytes()) << code << " " << name.toStdString();
        }
    }
    // The loop ended past the last row, so the cursor has to go back to row 1 before its fields
    // are read.
    ASSERT_TRUE(b.Locate(u"fCD"_s, {1}));
    EXPECT_EQ(b.FieldByName(u"fImage"_s).BytesView().size(), picture.size());
    // The expected bytes are those of the literal, so the view shows the text as encoded in the
    // table, not as UTF-16.
    EXPECT_EQ(b.FieldByName(u"fMei"_s).BytesView(), QByteArrayView("品名"));
}

}  // namespace
