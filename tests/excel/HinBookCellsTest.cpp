/*
 * Checks how workbook sheet names and cells turn into class numbers, amounts, whole numbers and
 * trimmed texts, and which Japanese message a refused cell gives. The helpers text() and number()
 * build the cells. The two numeric parsers return a bool and fill a value and a message by
 * reference, so their loops compare the bool first, then the value of an accepted row or the
 * message of a refused one. The tests share no state.
 */
#include <gtest/gtest.h>

#include "excel/HinBookCells.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;
using xls::CellKind;
using xls::ReadCell;

namespace {

// The number stays 0 here and the text stays empty in number(), so a cell carries its content in
// the one member that matches its kind.
ReadCell text(const QString& t) {
    return {CellKind::Text, 0, t};
}
ReadCell number(double v) {
    return {CellKind::Number, v, {}};
}

TEST(HinBookCells, SheetNamesGiveTheClassesSheetOrAClass) {
    struct Case {
        QString name;
        HinSheetName::Kind kind;
        // Also 0 for the Classes and Other kinds, and "0" is itself a valid Items sheet, so the
        // kind has to be read before the number means anything.
        int classNo;
    };
    // Items names are digits with at most one B in front, in either case; spaces around and after
    // the B are ignored. A bare "B", a doubled "BB1" or a suffix after 分類登録 falls to Other.
    const Case cases[] = {
        {u"分類登録"_s, HinSheetName::Classes, 0}, {u" 分類登録 "_s, HinSheetName::Classes, 0},
        {u"B12"_s, HinSheetName::Items, 12},      {u"b12"_s, HinSheetName::Items, 12},
        {u" 12 "_s, HinSheetName::Items, 12},     {u"B 7"_s, HinSheetName::Items, 7},
        {u"0"_s, HinSheetName::Items, 0},         {u"95"_s, HinSheetName::Items, 95},
        {u"B"_s, HinSheetName::Other, 0},         {u"分類登録 2"_s, HinSheetName::Other, 0},
        {u"Sheet1"_s, HinSheetName::Other, 0},    {u"BB1"_s, HinSheetName::Other, 0},
    };
    for (const Case& c : cases) {
        const HinSheetName n = ParseClassSheetName(c.name);
        EXPECT_EQ(n.kind, c.kind) << c.name.toStdString();
        EXPECT_EQ(n.classNo, c.classNo) << c.name.toStdString();
    }
}

// '.' is the decimal point, ',' only groups thousands: "1,234" is never 1.2.
TEST(HinBookCells, AmountsReadCommasAsThousandsAndRoundHalfToEven) {
    struct Case {
        ReadCell cell;
        int decimals;
        const char* amount;  // nullptr: refused with the message
        const char* message;
    };
    // Ties go to the even digit: 1.25 at one decimal gives 1.2, 1.35 gives 1.4, and 0.00015 at
    // four gives 0.0002. Blank cells count as 0, and -1 decimals still leaves four, so 3.14159
    // becomes 3.1416.
    const Case cases[] = {
        {text(u"1,5"_s), 1, nullptr, "単価：数値として解釈できません"},
        {text(u"1,234"_s), 1, "1234", ""},
        {text(u"1,234.5"_s), 1, "1234.5", ""},
        {text(u"12,34"_s), 1, nullptr, "単価：数値として解釈できません"},
        {text(u"1.2.3"_s), 1, nullptr, "単価：数値として解釈できません"},
        {number(1.25), 1, "1.2", ""},
        {number(1.35), 1, "1.4", ""},
        {text(u" 2.25 "_s), 1, "2.2", ""},
        {number(1200.25), 2, "1200.25", ""},
        {text(u"0.00015"_s), 4, "0.0002", ""},
        {text(u""_s), 1, "0", ""},
        {ReadCell{}, 3, "0", ""},
        {number(-1), 1, nullptr, "単価：マイナスは入力できません"},
        {text(u"-1,000"_s), 1, nullptr, "単価：マイナスは入力できません"},
        {text(u"abc"_s), 1, nullptr, "単価：数値として解釈できません"},
        {number(3.14159), -1, "3.1416", ""},
    };
    for (const Case& c : cases) {
        QString message;
        // A start value that no accepted row expects, so a parser that returns true without
        // setting the amount fails the comparison.
        Currency amount = Currency::fromRaw(-7);
        const bool ok = ParseCurrencyCell(c.cell, u"単価"_s, c.decimals, message, amount);
        const std::string what = c.cell.asText().toStdString();
        EXPECT_EQ(ok, c.amount != nullptr) << what;
        if (c.amount)
            EXPECT_EQ(amount.toString(), QString::fromLatin1(c.amount)) << what;
        else
            EXPECT_EQ(message, QString::fromUtf8(c.message)) << what;
    }
}

TEST(HinBookCells, WholeNumbersRefuseFractionsNegativesAndText) {
    struct Case {
        ReadCell cell;
        // -1 can serve as the refusal mark because negative input is itself refused, which leaves
        // accepted values at 0 or above.
        int value;  // -1: refused with the message
        const char* message;
    };
    // A fraction of zero is still whole, so "12.0" passes. The badly grouped "1,5" gets the
    // whole-number message here, while the amount parser calls it not numeric.
    const Case cases[] = {
        {text(u"12.0"_s), 12, ""},
        {text(u"12.5"_s), -1, "率1は整数で入力してください。"},
        {number(12.5), -1, "率1は整数で入力してください。"},
        {text(u"-1"_s), -1, "率1にマイナス値は登録できません。"},
        {text(u"1,000"_s), 1000, ""},
        {text(u"1,5"_s), -1, "率1は整数で入力してください。"},
        {text(u"12a"_s), -1, "率1が数値ではありません。"},
        {number(999), 999, ""},
        {text(u" "_s), 0, ""},
    };
    for (const Case& c : cases) {
        QString message;
        int value = -7;
        const bool ok = ParseIntCell(c.cell, u"率1"_s, value, message);
        const std::string what = c.cell.asText().toStdString();
        EXPECT_EQ(ok, c.value >= 0) << what;
        if (c.value >= 0)
            EXPECT_EQ(value, c.value) << what;
        else
            EXPECT_EQ(message, QString::fromUtf8(c.message)) << what;
    }
}

TEST(HinBookCells, NamesAreMeasuredInCp932Bytes) {
    QString message;
    // 鉄 takes two bytes, so 40 of them fill the limit of 80 exactly and pass, while 41 make 82 and
    // fail.
    EXPECT_TRUE(CheckAnsiLength(QString(40, u'鉄'), 80, u"品名"_s, message));
    EXPECT_FALSE(CheckAnsiLength(QString(41, u'鉄'), 80, u"品名"_s, message));
    EXPECT_EQ(message, u"品名の文字数が上限を超えています。"_s);
    EXPECT_TRUE(CheckAnsiLength(QString(80, u'ｱ'), 80, u"品名"_s, message));  // half-width: one byte
    // A limit of 0 means no limit.
    EXPECT_TRUE(CheckAnsiLength(QString(500, u'x'), 0, u"品名"_s, message));
    // A character CP932 cannot hold is refused by name, whatever the room.
    EXPECT_FALSE(CheckAnsiLength(u"鉄筋한"_s, 0, u"品名"_s, message));
    EXPECT_EQ(message, u"品名に使用できない文字があります：「한」(U+D55C)"_s);
    // The text is far below 80 bytes, so a refusal could only come from the wave dash failing to
    // encode.
    EXPECT_TRUE(CheckAnsiLength(u"4月〜6月"_s, 80, u"品名"_s, message));
}

TEST(HinBookCells, BlankCellsAndTrimmedTexts) {
    EXPECT_TRUE(IsAllBlank({ReadCell{}, text(u"  "_s)}));
    // A numeric zero is content, unlike a text made of spaces, so a row holding it is not skipped
    // as blank.
    EXPECT_FALSE(IsAllBlank({ReadCell{}, number(0)}));
    EXPECT_TRUE(VarIsBlank(ReadCell{}));
    EXPECT_EQ(VarToTrimStr(text(u" 足場 "_s)), u"足場"_s);
    EXPECT_EQ(VarToTrimStr(number(1001)), u"1001"_s);
    EXPECT_EQ(VarToTrimStr(number(1.5)), u"1.5"_s);
    EXPECT_EQ(VarToTrimStr(ReadCell{}), QString());
}

}  // namespace
