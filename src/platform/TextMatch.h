// The one test of whether a text holds another, with the rule a search names: exact, ASCII
// letters without regard to case, or that and full-width ASCII as its half-width twin, or every
// letter without regard to case (full-width letters fold to full-width capitals).
// Characters are compared whole, so a double-byte character never matches half of another.
#pragma once
#include <QString>
#include <QStringView>

namespace qe {

enum class MatchRule { Exact, AsciiCaseFold, AsciiAndWidthFold, CaseFold };

// The text in the form the rule compares.
QString FoldForMatch(QStringView text, MatchRule rule);
// True when needle occurs in haystack under the rule; an empty needle always occurs.
bool ContainsText(QStringView haystack, QStringView needle, MatchRule rule);
// Every occurrence of needle in text replaced by replacement, left to right and without
// overlapping, compared under the rule; count (when given) gets the number replaced.
QString ReplaceText(QStringView text, QStringView needle, QStringView replacement, MatchRule rule,
                    int* count = nullptr);

}  // namespace qe
