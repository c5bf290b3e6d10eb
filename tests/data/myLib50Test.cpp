/*
 * Checks rounding, the cleaning of typed text, the help lines of input fields and the arithmetic
 * of typed formulas, mostly through tables of inputs and expected results. Amounts go in as
 * Currency through cur, and the doubles that come back are turned into text by fmt for comparison.
 * CheckShiki only reports a badly formed text, while CalcShiki yields a number in any case, 0
 * where it cannot evaluate. CalcShikiFlat reads group values left by an earlier CalcShiki, so the
 * order of calls in its test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/myLib50.h"
#include "support/MessageScript.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// A mistyped amount in a table is reported here, at the parse, rather than showing up as a
// puzzling rounding result.
Currency cur(const char* text) {
    bool ok = false;
    const Currency c = Currency::parse(QString::fromLatin1(text), &ok);
    EXPECT_TRUE(ok) << text;
    return c;
}

// The detour through Currency compares at four decimals, so tiny errors of the double stay hidden;
// the exact double has a test of its own below.
QString fmt(double v) {
    return Currency::fromDouble(v).toString();
}

}  // namespace

TEST(RoundAmount, FollowsTheModeSymmetricallyAboutZero) {
    struct Case {
        int mode;
        int decimals;
        const char* in;
        const char* out;
    };
    // Modes 0 and 1 round halves away from zero, 2 cuts towards zero and 3 goes away from zero;
    // other modes return the amount as it is. Decimals below 0 act like 0, so 149.5 with -2 gives
    // 150, and from 4 upwards nothing is left to round. The last amount lies just under the top of
    // the currency range.
    const Case cases[] = {
        {1, 0, "2.5", "3"},
        {1, 0, "-2.5", "-3"},
        {1, 0, "2.4999", "2"},
        {1, 2, "2.345", "2.35"},
        {0, 2, "-2.345", "-2.35"},
        {0, 0, "0.5", "1"},
        {2, 0, "-2.7", "-2"},
        {2, 1, "12.3456", "12.3"},
        {2, 3, "1.9999", "1.999"},
        {3, 0, "2.0001", "3"},
        {3, 0, "-2.0001", "-3"},
        {3, 0, "2", "2"},
        {3, 2, "1.23", "1.23"},
        {3, 1, "0.01", "0.1"},
        {-1, 0, "1234.5678", "1234.5678"},
        {4, 0, "1234.5678", "1234.5678"},
        {1, -2, "149.5", "150"},
        {1, 4, "1.2345", "1.2345"},
        {3, 9, "-0.0001", "-0.0001"},
        {1, 0, "922337203685476.5", "922337203685477"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt(RoundAmount(c.mode, c.decimals, cur(c.in))), QString::fromLatin1(c.out))
            << c.mode << "/" << c.decimals << " " << c.in;
}

TEST(RoundAmount, GivesTheNearestDoubleOfTheDecimalResult) {
    EXPECT_EQ(RoundAmount(1, 2, cur("2.345")), 2.35);
    EXPECT_EQ(RoundAmount(2, 1, cur("-12.3456")), -12.3);
    // -0.0 and 0.0 compare as equal, so the sign has to be looked at separately: -0.5 cut to whole
    // units must give a plain zero.
    EXPECT_FALSE(std::signbit(RoundAmount(2, 0, cur("-0.5"))));
}

TEST(RoundWithRate, RaisesByThePercentThenRounds) {
    struct Case {
        int mode;
        int decimals;
        int percent;
        const char* in;
        const char* out;
    };
    // 1234 raised by 10 % is 1357.4, which gives 1357 or, rounded up, 1358. Mode 9 does no
    // rounding of its own, yet the raised value still has to fit four decimals, where a half goes
    // to the even digit: 0.00015 becomes 0.0002 and 0.00045 becomes 0.0004.
    const Case cases[] = {
        {1, 0, 10, "1234", "1357"},     {1, 0, -10, "1234", "1111"},
        {2, 0, 10, "1234", "1357"},     {3, 0, 10, "1234", "1358"},
        {1, 2, 0, "1.005", "1.01"},     {9, 0, 5, "0.0001", "0.0001"},
        {9, 0, 50, "0.0001", "0.0002"}, {9, 0, 50, "0.0003", "0.0004"},
        {1, 0, -100, "5", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt(RoundWithRate(c.mode, c.decimals, c.percent, cur(c.in))),
                  QString::fromLatin1(c.out))
            << c.mode << "/" << c.decimals << " " << c.percent << "% " << c.in;
    // Beyond the currency range the raised value stays at its end instead of wrapping.
    EXPECT_EQ(RoundWithRate(9, 0, 1000000, cur("922337203685477")),
              double(std::numeric_limits<int64_t>::max()) / 10000);
}

TEST(TextCleaners, RemoveCommasAndFullWidthSpacesOnly) {
    QString n = u"1,234,567"_s;
    DelComma(n);
    EXPECT_EQ(n, u"1234567"_s);
    // The name holds full-width spaces and one ordinary space; only the ordinary one remains.
    QString name = u"山田\u3000太郎 様\u3000"_s;
    DelZenkakuSpace(name);
    EXPECT_EQ(name, u"山田太郎 様"_s);
}

TEST(FieldHelp, HasTheInputHelpOfEachField) {
    struct Case {
        int code;
        QString text;
    };
    const Case cases[] = {
        {0, u" "_s},
        {1, u"見積番号 入力（半角２５文字以内）"_s},
        {11, u"工事名 入力（３２文字以内）備考マスタ...Ｆ １"_s},
        {23, u""_s},
        {24,
         u"項目番号（１～９９９）入力 ※重複不可／品名入力...HOMEキー又はＦ８／材料ガイド...Ｆ １"_s},
        {25, u""_s},
        {38, u"明細選択 ↑↓／明細入力...エンターキー／上の階層へ ←／下の階層へ →"_s},
        {47, u"画像　○：有り　　空白：無し"_s},
        {56, u"ﾏｽﾀ単価 入力"_s},
        {68, u"受注区分 入力（１…未定／２…受注／３…失注／４…請求前／５…請求済）"_s},
        {69, u""_s},
        {-1, u""_s},
        {255, u""_s},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldHelpText(c.code), c.text) << c.code;
    // Codes 23 and 25 are gaps inside the range 1 to 68 and have no help text, as the table above
    // expects; all others must have one.
    for (int code = 1; code <= 68; ++code) {
        if (code == 23 || code == 25) continue;
        EXPECT_FALSE(FieldHelpText(code).isEmpty()) << code;
    }
}

TEST(FieldHelp, KeyHelpDependsOnTheFieldAndTheLineState) {
    const QString esc = u"[キャンセル：Esc]"_s;
    const QString entry = u"[登録：↑↓] [キャンセル：Esc]"_s;
    const QString browse = u"[追加：↓] [挿入：Ins] [削除：Ctrl+Del]"_s;
    const QString grid = u"[編集：Enter] [追加：↓] [挿入：Ins] [削除：Ctrl+Del]"_s;
    struct Case {
        int code;
        bool edit;
        bool browse;
        QString keys;
    };
    // Codes 24, 40, 48 and 53 show the browse keys only when both flags are true; one false flag
    // is enough for the entry keys. Code 38 has the grid keys whatever the flags say.
    const Case cases[] = {
        {1, true, true, esc},      {23, false, false, esc},  {41, true, true, esc},
        {24, false, false, entry}, {37, true, false, entry}, {59, false, true, entry},
        {24, true, true, browse},  {40, true, true, browse}, {48, true, true, browse},
        {53, true, true, browse},  {38, false, false, grid}, {38, true, true, grid},
        {44, true, true, esc},     {60, true, true, esc},    {99, true, true, esc},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldKeyHelp(c.code, c.edit, c.browse), c.keys)
            << c.code << " " << c.edit << c.browse;
}

TEST(CheckShiki, RefusesUnbalancedParenthesesAndDoubledOperators) {
    struct Case {
        QString text;
        int expected;
    };
    // Parentheses are compared by number and not by order, so )1+2( passes here and is left for
    // CalcShiki to turn into 0. The last case has 256 open parentheses because a counter of eight
    // bits would be back at 0 there and find them balanced.
    const Case cases[] = {
        {u"12*3.5"_s, 0},
        {u"(1200+300)*2"_s, 0},
        {u"1234"_s, 0},
        {u"((1+2)*3)"_s, 0},
        {u"(1+2"_s, 1},
        {u"1+2)"_s, 1},
        {u"2*-3"_s, 1},
        {u"5++1"_s, 1},
        {u")1+2("_s, 0},
        {u"-5+3"_s, 0},
        {u"5*"_s, 0},
        {u""_s, 0},
        {QString(256, u'(') + QString(u"1"_s), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckShiki(c.text), c.expected) << c.text.toStdString();
}

TEST(CalcShiki, EvaluatesWithPrecedenceAndGroups) {
    struct Case {
        QString text;
        double expected;
    };
    // Operators of equal rank go from left to right, so 8/2*2 is 8. An operator without a
    // right-hand number is dropped: 5* stays 5, and 2*-3 becomes 2 - 3 = -1. Ten groups are the
    // most that one formula can hold; the eleventh makes the result 0, as a test below shows.
    const Case cases[] = {
        {u"12*3.5"_s, 42},
        {u"(1200+300)*2"_s, 3000},
        {u"-5+3"_s, -2},
        {u"10/4"_s, 2.5},
        {u"2+3*4"_s, 14},
        {u"((1+2)*3)"_s, 9},
        {u"(2+3)*(4-1)"_s, 15},
        {u"8/2*2"_s, 8},
        {u"1-2-3"_s, -4},
        {u"98765.4321"_s, 98765.4321},
        {u"(98765.4321)"_s, 98765.4321},
        {u"(999999.999)"_s, 999999.999},
        {u"5*"_s, 5},
        {u"2*-3"_s, -1},
        {u"(1)+(2)+(3)+(4)+(5)+(6)+(7)+(8)+(9)+(10)"_s, 55},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CalcShiki(c.text), c.expected) << c.text.toStdString();
}

TEST(CalcShiki, DivisionByZeroWarnsAndZeroesItsPart) {
    struct Case {
        QString text;
        double expected;
        int warnings;
    };
    // A division by zero clears the flat part it stands in, not the whole formula: 2+5/0 loses its
    // 2 as well, while in 1+(2/0) only the group becomes 0 and the 1 remains. Each such part warns
    // once.
    const Case cases[] = {
        {u"5/0"_s, 0, 1},           {u"2+5/0"_s, 0, 1}, {u"1+(2/0)"_s, 1, 1},
        {u"(1/0)+(2/0)+3"_s, 3, 2}, {u"0/5"_s, 0, 0},
    };
    for (const auto& c : cases) {
        // A new script for each case starts with no messages, so the count belongs to this formula
        // alone.
        test::MessageScript script;
        EXPECT_DOUBLE_EQ(CalcShiki(c.text), c.expected) << c.text.toStdString();
        ASSERT_EQ(int(script.shown().size()), c.warnings) << c.text.toStdString();
        for (const auto& m : script.shown()) {
            EXPECT_EQ(m.kind, MsgKind::Warning);
            EXPECT_EQ(m.text, u"ぜろで割ろうとした"_s);
            EXPECT_EQ(m.buttons, MsgButtons::Ok);
        }
    }
}

TEST(CalcShiki, TextItCannotEvaluateYieldsZero) {
    // A0 is how a finished group is named internally, so it must not be taken as a number when
    // typed. The words nan and inf and the overflowing 1e999 are texts that a general number
    // parser may accept.
    const QString cases[] = {
        u""_s,
        u"()"_s,
        u")1+2("_s,
        u"1+2)"_s,
        u"(1+2"_s,
        u"abc"_s,
        u"1.2.3"_s,
        u"2(3)"_s,
        u"A0"_s,
        u"1+A0"_s,
        u"-(2+3)"_s,
        u"*5"_s,
        u"nan"_s,
        u"inf*2"_s,
        u"1e999"_s,
        u"(1)+(2)+(3)+(4)+(5)+(6)+(7)+(8)+(9)+(10)+(11)"_s,
        QString(300, u'(') + u"1"_s + QString(300, u')'),
    };
    for (const auto& c : cases) EXPECT_EQ(CalcShiki(c), 0.0) << c.toStdString();
}

TEST(CalcShikiFlat, EvaluatesTheGivenCharactersOnly) {
    // Positions count from 1 and include both ends: characters 2 to 6 of x1+2*3y are 1+2*3. An end
    // past the text is cut to its length, a start of 0 acts like 1, and a start behind the end
    // gives 0.
    EXPECT_DOUBLE_EQ(CalcShikiFlat(u"x1+2*3y"_s, 2, 6), 7);
    EXPECT_DOUBLE_EQ(CalcShikiFlat(u"10-4"_s, 1, 4), 6);
    EXPECT_DOUBLE_EQ(CalcShikiFlat(u"10-4"_s, 1, 99), 6);
    EXPECT_DOUBLE_EQ(CalcShikiFlat(u"10-4"_s, 3, 2), 0);
    EXPECT_DOUBLE_EQ(CalcShikiFlat(u"10-4"_s, 0, 2), 10);
    // A group evaluated by CalcShiki stays in its slot for the flat part.
    EXPECT_DOUBLE_EQ(CalcShiki(u"(6/4)"_s), 1.5);
    // A0 stands for the first group, which the call just above left at 6 / 4 = 1.5, so the result
    // is 3. Another CalcShiki with a group in between would change it.
    EXPECT_DOUBLE_EQ(CalcShikiFlat(u"A0*2"_s, 1, 4), 3);
}
