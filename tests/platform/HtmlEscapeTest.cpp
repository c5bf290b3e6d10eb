/*
 * Checks that the five characters with a meaning in HTML come back as entities.
 */
#include <gtest/gtest.h>

#include "platform/HtmlEscape.h"
#include "support/QtPrint.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

TEST(HtmlEscape, DataNeverBecomesMarkup) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // Data that already looks like an entity has its ampersand escaped again, so it displays as
    // typed.
    const Case cases[] = {
        {u"<b>&", u"&lt;b&gt;&amp;"},
        {u"\"x\" 'y'", u"&quot;x&quot; &#39;y&#39;"},
        {u"&amp;", u"&amp;amp;"},
        {u"見積 ﾃｽﾄ", u"見積 ﾃｽﾄ"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlEscape(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}
