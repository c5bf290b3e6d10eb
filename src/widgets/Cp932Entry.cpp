#include "widgets/Cp932Entry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

#include "db/Field.h"
#include "db/Table.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "platform/NumberText.h"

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
// cleaned of control characters otherwise, and held to the field's room.
class Cp932Validator : public EntryValidator {
  public:
    Cp932Validator(QLineEdit* edit, TextRoom room, bool halfWidth)
        : EntryValidator(edit, std::move(room)), mHalfWidth(halfWidth) {}

    State validate(QString& input, int& pos) const override {
        // Only a change by the user is marked modified while it is validated.
        if (!mEdit->isModified()) return Acceptable;
        QString kept = OneLineText(input);
        if (mHalfWidth) kept = HalfWidthAsciiText(std::move(kept));  // one for one
        if (RefuseUnfit(mEdit, kept, mLast)) return Invalid;
        if (kept != input) {
            pos = int(OneLineText(QStringView(input).left(pos)).size());
            input = std::move(kept);
        }
        return holdToRoom(input, pos);
    }

  private:
    bool mHalfWidth;
};

// How many characters two texts share at their start, not splitting a surrogate pair.
qsizetype sharedHead(QStringView a, QStringView b, qsizetype most) {
    qsizetype n = 0;
    while (n < most && a[n] == b[n]) ++n;
    if (n > 0 && n < a.size() && a[n - 1].isHighSurrogate()) --n;
    return n;
}

qsizetype sharedTail(QStringView a, QStringView b, qsizetype most) {
    qsizetype n = 0;
    while (n < most && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    if (n > 0 && n < a.size() && a[a.size() - n].isLowSurrogate()) --n;
    return n;
}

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

int RoomOf(const db::Field* field) {
    return field && field->DataType() == db::FieldType::Alpha ? field->Size() : 0;
}

TextRoom RoomOf(db::Table& table, const QString& field) {
    return [&table, field] { return table.Active() ? RoomOf(table.FindField(field)) : 0; };
}

EntryValidator::EntryValidator(QLineEdit* edit, TextRoom room)
    : QValidator(edit), mEdit(edit), mLast(edit->text()), mRoom(std::move(room)) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { mLast = t; });
}

QValidator::State EntryValidator::holdToRoom(QString& input, int& pos) const {
    const int room = mRoom ? mRoom() : 0;
    if (room <= 0 || !mEdit->isModified()) return Acceptable;
    return FitToRoom(input, pos, mLast, room) ? Acceptable : Invalid;
}

void GuardCp932(QLineEdit* edit, TextRoom room) {
    edit->setValidator(new Cp932Validator(edit, std::move(room), false));
}

void GuardHalfWidth(QLineEdit* edit, TextRoom room) {
    edit->setValidator(new Cp932Validator(edit, std::move(room), true));
}

void GuardCp932(QLineEdit* edit, int roomBytes) {
    GuardCp932(edit, [roomBytes] { return roomBytes; });
}

bool FitToRoom(QString& text, int& pos, QStringView before, int room) {
    if (room <= 0 || cp932Length(text) <= room) return true;
    // The change ends at the caret: what stands after it is what it left of before's end.
    const QStringView now(text);
    const qsizetype caret = std::clamp<qsizetype>(pos, 0, now.size());
    qsizetype tail = now.size() - caret;
    if (tail > before.size() || !before.endsWith(now.mid(caret)))
        tail = sharedTail(now, before, std::min(now.size(), before.size()));
    // A head found longer than the change's own start holds the same characters as the text it
    // replaced, which fitted: what is kept is the same.
    const qsizetype head = sharedHead(now, before, std::min(now.size(), before.size()) - tail);
    const QStringView brought = now.mid(head, now.size() - tail - head);
    const int left = room - cp932Length(now.left(head)) - cp932Length(now.right(tail));
    const QString fits = cutToCp932Bytes(brought.toString(), std::max(left, 0));
    // A text already beyond its room (an older build's) may still be shortened.
    if (fits.size() == brought.size()) return true;
    QApplication::beep();
    if (fits.isEmpty()) return false;
    text = now.left(head).toString() + fits + now.right(tail).toString();
    pos = int(head + fits.size());
    return true;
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
