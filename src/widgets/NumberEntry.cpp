/*
 * Gives a line edit a validator for numbers and codes. Each change is first taken in, then held to
 * the room of its target field, and last matched against an optional pattern.
 */
#include "widgets/NumberEntry.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QValidator>

#include "platform/NumberText.h"
#include "widgets/Cp932Entry.h"

namespace qe {

namespace {

class NumberValidator : public EntryValidator {
  public:
    // The pattern is anchored so that the whole text must match. An empty one stays an empty
    // expression, which check() takes as no pattern.
    NumberValidator(QLineEdit* edit, const QString& pattern, TextRoom room, QString refusal)
        : EntryValidator(edit, std::move(room)),
          mPattern(pattern.isEmpty()
                       ? QRegularExpression()
                       : QRegularExpression(QRegularExpression::anchoredPattern(pattern))),
          mRefusal(std::move(refusal)) {}

  protected:
    // The order matters: the pattern must see the text as the two steps before it leave it.
    State check(QString& input, int& pos) const override {
        takeChange(input, pos);
        if (holdToRoom(input, pos) == Invalid) return Invalid;
        if (mPattern.pattern().isEmpty()) return Acceptable;
        const QRegularExpressionMatch m =
            mPattern.match(input, 0, QRegularExpression::PartialPreferCompleteMatch);
        if (m.hasMatch()) return Acceptable;
        // Text that could still grow into a match may stay: with "[0-9]+-[0-9]+", "12" is
        // Intermediate and "12-3" Acceptable.
        if (m.hasPartialMatch()) return Intermediate;
        // The user's change is refused as a key the field does not take is.
        if (mEdit->isModified()) {
            QApplication::beep();
            if (!mRefusal.isEmpty()) ShowRefusal(mEdit, mRefusal);
        }
        return Invalid;
    }

    QString turned(QString text) const override { return HalfWidthNumberText(std::move(text)); }

  private:
    QRegularExpression mPattern;
    QString mRefusal;
};

}  // namespace

void TakeNumbers(QLineEdit* edit, const QString& pattern, TextRoom room, const QString& refusal) {
    SetEntryValidator(edit, new NumberValidator(edit, pattern, std::move(room), refusal));
}

}  // namespace qe
