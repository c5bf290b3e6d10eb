/*
 * Ties a stored whole number to a list of entries counted from 1, by giving the field one handler
 * for showing and one for typing. Each handler holds its own copy of the list.
 */
#include "masters/ChoiceField.h"

#include "db/Field.h"
#include "platform/Msg.h"
#include "platform/NumberText.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

int TextToInt(const QString& text) {
    if (const auto v = WholeNumber(HalfWidthNumberText(text))) return *v;
    throw AppError(u"'%1' は整数ではありません"_s.arg(text));
}

void AttachChoices(db::Field& field, const QStringList& entries) {
    field.OnGetText = [entries](db::Field& f, QString& text, bool) {
        if (!f.IsNull()) {
            const int v = f.AsInteger();
            if (v >= 1 && v <= entries.size()) {
                text = entries[v - 1];
                return;
            }
        }
        text = f.AsString();
    };
    field.OnSetText = [entries](db::Field& f, const QString& text) {
        // Entries are matched before numbers, so an entry "7" in second place stores 2.
        const qsizetype at = entries.indexOf(text);
        f.SetAsInteger(text.isEmpty() ? 1 : at >= 0 ? int(at) + 1 : TextToInt(text));
    };
}

}  // namespace qe::masters
