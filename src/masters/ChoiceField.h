// A small coded field shown through a choice list ("1 ｺｰﾄﾞ", "2 材料" ...): a stored value
// within the list shows its entry, any other value its number; a typed entry stores its
// position, an empty text 1, any other text its whole number.
#pragma once
#include <QStringList>

namespace qe::db {
class Field;
}

namespace qe::masters {

void AttachChoices(db::Field& field, const QStringList& entries);

// A whole number typed as text; AppError "'%s' は整数ではありません" otherwise.
int TextToInt(const QString& text);

}  // namespace qe::masters
