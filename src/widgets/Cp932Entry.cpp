#include "widgets/Cp932Entry.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include "platform/CodePage.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0x85;
}

bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// A line edit's changes by the user: refused when they bring a character CP932 cannot hold,
// cleaned of control characters otherwise. The edit's text before a change is the last one it
// told of, since a change is validated before it is told.
class Cp932Validator : public QValidator {
  public:
    explicit Cp932Validator(QLineEdit* edit) : QValidator(edit), mEdit(edit), mLast(edit->text()) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { mLast = t; });
    }

    State validate(QString& input, int& pos) const override {
        // Only a change by the user is marked modified while it is validated.
        if (!mEdit->isModified()) return Acceptable;
        QString kept = OneLineText(input);
        if (RefuseUnfit(mEdit, kept, mLast)) return Invalid;
        if (kept != input) {
            pos = int(OneLineText(QStringView(input).left(pos)).size());
            input = std::move(kept);
        }
        return Acceptable;
    }

  private:
    QLineEdit* mEdit;
    QString mLast;
};

// The field keeps the keyboard while the refusal is shown: the box's taking the focus is no
// leaving of the field (a grid's cell would close, a cover field would run its exit rules),
// and the focus comes back to it afterwards.
class KeepField : public QObject {
  public:
    explicit KeepField(QWidget* field) : QObject(field) { field->installEventFilter(this); }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::FocusOut;
    }
};

}  // namespace

void GuardCp932(QLineEdit* edit) {
    edit->setValidator(new Cp932Validator(edit));
}

QString OneLineText(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        if (c == u'\t' || isLineBreak(c))
            out += u' ';
        else if (!isControl(c))
            out += QChar(c);
    }
    return out;
}

QString MemoText(QStringView text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        if (isLineBreak(c))
            out += u"\r\n"_s;
        else if (c == u'\t' || !isControl(c))
            out += QChar(c);
    }
    return out;
}

QString UnfitCharactersText(const QStringList& characters) {
    return u"\r\n"_s + nameCharacters(characters) + u" は使用できない文字です"_s;
}

bool RefuseUnfit(QWidget* field, QStringView text, QStringView before) {
    if (fitsCp932(text)) return false;
    const QStringList had = unfitCp932(before);
    QStringList brought;
    for (const QString& c : unfitCp932(text))
        if (!had.contains(c)) brought << c;
    if (brought.isEmpty()) return false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [field = QPointer<QWidget>(field), text = UnfitCharactersText(brought)] {
            const QPointer<KeepField> keep(field ? new KeepField(field) : nullptr);
            Msg::warning(text);
            delete keep.data();
        },
        Qt::QueuedConnection);
    return true;
}

}  // namespace qe
