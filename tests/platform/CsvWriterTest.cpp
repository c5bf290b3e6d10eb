/*
 * Checks CSV output and text matching. CsvField is tested alone for quoting; then a CsvWriter
 * collects rows through AddLine and Save writes them as CP932, which is compared as bytes. The
 * TextMatch tests run the same kinds of text through different match rules to show where the rules
 * part.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/CodePage.h"
#include "platform/CsvWriter.h"
#include "platform/Msg.h"
#include "platform/TextMatch.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

TEST(CsvWriter, QuotesOnlyValuesThatNeedItDoublesQuotesAndBlanksLineBreaks) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // CR and LF each become one blank, so a CR LF pair leaves two, and a break alone does not call
    // for quotes. In the case x,"y" followed by CR, the comma brings the outer quotes, the inner
    // ones are doubled and the CR ends as a blank.
    const Case cases[] = {
        {u"plain", u"plain"},       {u"", u""},
        {u"1,000", u"\"1,000\""},   {u"A\"B", u"\"A\"\"B\""},
        {u"a\r\nb", u"a  b"},      {u"a\nb", u"a b"},
        {u"\r", u" "},             {u"x,\"y\"\r", u"\"x,\"\"y\"\" \""},
        {u" 工事 ", u" 工事 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvField(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(CsvWriter, WritesCp932LinesWithCrLfAndReplacesTheFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"out.csv"_s);
    CsvWriter csv;
    csv.AddLine({u"No"_s, u"工事名"_s});
    csv.AddLine({u"1"_s, u"A,B"_s});
    csv.Save(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), toCp932(u"No,工事名\r\n1,\"A,B\"\r\n"_s));
    // Save does not create a missing folder; it reports the failure by throwing.
    EXPECT_THROW(csv.Save(dir.filePath(u"missing/out.csv"_s)), AppError);
}

TEST(TextMatch, FoldsAsciiLettersOnlyAndKeepsCharactersWhole) {
    EXPECT_TRUE(ContainsText(u"ABCビル", u"abc", MatchRule::AsciiCaseFold));
    EXPECT_FALSE(ContainsText(u"ABCビル", u"abc", MatchRule::Exact));
    EXPECT_FALSE(ContainsText(u"ＡＢＣ", u"abc", MatchRule::AsciiCaseFold));
    EXPECT_TRUE(ContainsText(u"ＡＢＣ", u"abc", MatchRule::AsciiAndWidthFold));
    EXPECT_TRUE(ContainsText(u"見本", u"", MatchRule::Exact));
    EXPECT_FALSE(ContainsText(u"見本", u"本見", MatchRule::AsciiCaseFold));
    // Every letter folds, full-width ones among full-width ones only.
    EXPECT_TRUE(ContainsText(u"ＡＢＣ棚", u"ａｂｃ", MatchRule::CaseFold));
    // CaseFold joins upper and lower case within one width but never the two widths; that takes
    // AsciiAndWidthFold.
    EXPECT_FALSE(ContainsText(u"ＡＢＣ", u"abc", MatchRule::CaseFold));
    EXPECT_TRUE(ContainsText(u"xABCx", u"abc", MatchRule::CaseFold));
}

TEST(TextMatch, PrefixesFollowTheSameRules) {
    EXPECT_TRUE(StartsWithText(u"ab-10", u"AB", MatchRule::AsciiCaseFold));
    // The text contains AB, but not at its start.
    EXPECT_FALSE(StartsWithText(u"XAB", u"AB", MatchRule::AsciiCaseFold));
    EXPECT_FALSE(StartsWithText(u"ab-10", u"AB", MatchRule::Exact));
    EXPECT_TRUE(StartsWithText(u"ＡＢ１", u"ab1", MatchRule::AsciiAndWidthFold));
    EXPECT_TRUE(StartsWithText(u"", u"", MatchRule::Exact));
}
