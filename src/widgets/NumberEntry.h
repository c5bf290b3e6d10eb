// Fields that take a number, a code, a date or a formula. What an input method in kana mode or
// a paste from Japanese text brings in full-width (１２３, －, ．, ＋, ・ ...) is taken as its
// half-width form as it comes in, so that the field's own rules see digits.
#pragma once
#include <QString>

#include "widgets/Cp932Entry.h"

class QLineEdit;

namespace qe {

// Puts the rule on a line edit as its validator; with a pattern (a regular expression the whole
// text must match, "[0-9]*" for one) the edit then keeps only what the pattern allows, as a
// digits-only field does: a change it refuses beeps and, with `refusal`, shows that message. Tab
// and line breaks become blanks, other control characters go. The user's changes are held to the
// room of the field the text goes to.
void TakeNumbers(QLineEdit* edit, const QString& pattern = {}, TextRoom room = {},
                 const QString& refusal = {});

}  // namespace qe
