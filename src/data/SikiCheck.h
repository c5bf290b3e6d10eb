// The syntax check of the formulas typed into the two formula masters (auto-calculation items
// and composite unit prices). The masters differ only in the letters a formula may name; a
// formula that passes may still fail when the data module evaluates it.
#pragma once
#include <QChar>
#include <QStringView>

namespace qe {

// Letters a formula may hold: the auto-calculation formulas (U is none of their symbols) and
// the composite unit-price formulas.
inline constexpr QStringView kKisFormulaLetters = u"ABCDEFGHIJKLMNOPQRSTV";
inline constexpr QStringView kFukFormulaLetters = u"ABCDEFGHIJKLMNOPQRSTUV";
// Letters the formula columns take from the keyboard (N, O and P are no composite symbols,
// though the check lets them pass when pasted).
inline constexpr QStringView kKisFormulaKeys = kKisFormulaLetters;
inline constexpr QStringView kFukFormulaKeys = u"ABCDEFGHIJKLMQRSTUV";

// True when the upper-case formula is refused. letters is the set above that the formula's
// master admits; an empty formula is never checked.
bool SikiCheck(QStringView formula, QStringView letters);

// Whether a typed character may go into a formula column: the operators, parentheses, the
// point, digits and the given letters in either case.
bool FormulaKeyAllowed(QChar c, QStringView keyLetters);

}  // namespace qe
