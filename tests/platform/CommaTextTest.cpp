/*
 * Fixes how a string list is written as one comma-separated text and read back. Each direction has
 * its own table, because the reader also accepts forms the writer does not produce, such as blanks
 * between values. The last test then feeds the writer's text to the reader.
 */
#include <gtest/gtest.h>

#include "platform/CommaText.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

TEST(CommaText, QuotesOnlyValuesThatNeedIt) {
    struct Case {
        QStringList values;
        QString text;
    };
    // A lone empty value needs its pair of quotes, since empty text already stands for the empty
    // list. With two values the comma shows the count, so two empty ones are written as a bare
    // comma.
    const Case cases[] = {
        {{}, u""_s},
        {{u""_s}, u"\"\""_s},
        {{u"a"_s, u"b"_s}, u"a,b"_s},
        {{u"a b"_s, u"c"_s}, u"\"a b\",c"_s},
        {{u"x,y"_s}, u"\"x,y\""_s},
        {{u"say \"hi\""_s}, u"\"say \"\"hi\"\"\""_s},
        {{u"tab\there"_s}, u"\"tab\there\""_s},
        {{u"a"_s, u""_s, u"b"_s}, u"a,,b"_s},  // empty values are written as nothing
        {{u""_s, u""_s}, u","_s},
        {{u"見積　書"_s, u"ｱｲｳ"_s}, u"見積　書,ｱｲｳ"_s},  // only characters up to ' ' count
        {{u"C:\\a\\b.tq9"_s}, u"C:\\a\\b.tq9"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(toCommaText(c.values), c.text) << c.text.toStdString();
}

TEST(CommaText, ReadsValuesSeparatedByCommasAndBlanks) {
    struct Case {
        QString text;
        QStringList values;
    };
    // A closing quote ends its value even without a comma, so "ab"cd,e gives three values. The
    // full-width space does not separate.
    const Case cases[] = {
        {u""_s, {}},
        {u"  "_s, {}},
        {u"\"\""_s, {u""_s}},
        {u"a,b,c"_s, {u"a"_s, u"b"_s, u"c"_s}},
        {u"a b"_s, {u"a"_s, u"b"_s}},  // a blank separates unquoted values
        {u"  a , b  "_s, {u"a"_s, u"b"_s}},
        {u"a,,b"_s, {u"a"_s, u""_s, u"b"_s}},
        {u",a"_s, {u""_s, u"a"_s}},
        {u"a,"_s, {u"a"_s, u""_s}},  // a comma at the very end adds an empty value
        {u"a, "_s, {u"a"_s}},        // ... but not when blanks follow it
        {u"\"a b\",c"_s, {u"a b"_s, u"c"_s}},
        {u"\"x,y\""_s, {u"x,y"_s}},
        {u"\"say \"\"hi\"\"\""_s, {u"say \"hi\""_s}},
        {u"\"ab\"cd,e"_s, {u"ab"_s, u"cd"_s, u"e"_s}},
        {u"\"abc"_s, {u"abc"_s}},  // unclosed quote keeps the whole rest
        {u"\"line\r\nnext\""_s, {u"line\r\nnext"_s}},
        {u"a\tb\r\nc"_s, {u"a"_s, u"b"_s, u"c"_s}},
        {u"見積,ｱｲｳ　x"_s, {u"見積"_s, u"ｱｲｳ　x"_s}},
    };
    for (const auto& c : cases) EXPECT_EQ(fromCommaText(c.text), c.values) << c.text.toStdString();
}

TEST(CommaText, RoundTripsListsWithoutEmptyValues) {
    // Blanks and tabs at the ends of a value survive only because the writer quotes them.
    const QStringList lists[] = {
        {u"a"_s},
        {u"a b"_s, u"\"q\""_s, u"x,y"_s, u"見積"_s},
        {u" lead"_s, u"trail "_s, u"\t"_s},
        {u""_s},
    };
    for (const auto& l : lists)
        EXPECT_EQ(fromCommaText(toCommaText(l)), l) << l.join(u'|').toStdString();
}
