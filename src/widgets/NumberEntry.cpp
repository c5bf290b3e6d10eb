#include "widgets/NumberEntry.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QValidator>

#include "platform/NumberText.h"
#include "widgets/Cp932Entry.h"

namespace qe {

namespace {

class NumberValidator : public EntryValidator {
  public:
    NumberValidator(QLineEdit* edit, const QString& pattern, TextRoom room)
        : EntryValidator(edit, std::move(room)),
          mPattern(pattern.isEmpty()
                       ? QRegularExpression()
                       : QRegularExpression(QRegularExpression::anchoredPattern(pattern))) {}

    State validate(QString& input, int& pos) const override {
        QString kept = HalfWidthNumberText(OneLineText(input));
        if (kept != input) {
            pos = int(OneLineText(QStringView(input).left(pos)).size());
            input = std::move(kept);
        }
        if (holdToRoom(input, pos) == Invalid) return Invalid;
        if (mPattern.pattern().isEmpty()) return Acceptable;
        const QRegularExpressionMatch m =
            mPattern.match(input, 0, QRegularExpression::PartialPreferCompleteMatch);
        return m.hasMatch() ? Acceptable : m.hasPartialMatch() ? Intermediate : Invalid;
    }

  private:
    QRegularExpression mPattern;
};

}  // namespace

void TakeNumbers(QLineEdit* edit, const QString& pattern, TextRoom room) {
    edit->setValidator(new NumberValidator(edit, pattern, std::move(room)));
}

}  // namespace qe
