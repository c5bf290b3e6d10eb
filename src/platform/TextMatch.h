// The one test of whether a text holds another, with the rule a search names: exact, ASCII
// letters without regard to case, or that and full-width ASCII as its half-width twin, or every
// letter without regard to case (full-width letters fold to full-width capitals).
// Characters are compared whole, so a double-byte character never matches half of another.
#pragma once
#include <QString>
#include <QStringView>

namespace qe {

enum class MatchRule { Exact, AsciiCaseFold, AsciiAndWidthFold, CaseFold };

// Full-width ASCII (U+FF01..U+FF5E) as its half-width twin and the ideographic space as a
// blank; any other character as it is.
char16_t HalfWidthAscii(char16_t c);

// The half-width forms of a text, as the price-book imports store names: full-width ASCII,
// the ideographic space, katakana (voiced and semi-voiced marks split off as ﾞ and ﾟ) and
// 。「」、・ー; every other character unchanged.
QString ToHalfWidth(QStringView text);

// The text in the form the rule compares.
QString FoldForMatch(QStringView text, MatchRule rule);
// True when needle occurs in haystack under the rule; an empty needle always occurs.
bool ContainsText(QStringView haystack, QStringView needle, MatchRule rule);
// True when haystack begins with needle under the rule; an empty needle always does.
bool StartsWithText(QStringView haystack, QStringView needle, MatchRule rule);
// Every occurrence of needle in text replaced by replacement, left to right and without
// overlapping, compared under the rule; count (when given) gets the number replaced.
QString ReplaceText(QStringView text, QStringView needle, QStringView replacement, MatchRule rule,
                    int* count = nullptr);

}  // namespace qe
