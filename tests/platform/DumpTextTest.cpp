/*
 * Checks text escaping: CR, LF and tab take letter forms, control characters such as 1f and 7f
 * take two hex digits, backslashes double, and Japanese text stays unchanged.
 */
#include <gtest/gtest.h>

#include "platform/DumpText.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

TEST(EscapedText, EscapesControlCharactersAndBackslashOnly) {
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {u""_s, u""_s},
        {u"工事 ABC-1 (2)"_s, u"工事 ABC-1 (2)"_s},
        {u"a\r\nb\tc"_s, u"a\\r\\nb\\tc"_s},
        {u"C:\\dir"_s, u"C:\\\\dir"_s},
        {QString(u"x\0y"_s), u"x\\x00y"_s},
        {u"\x1f\x7f~"_s, u"\\x1f\\x7f~"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapedText(c.in), c.out) << c.in.toStdString();
}
