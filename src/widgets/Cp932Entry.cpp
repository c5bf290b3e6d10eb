#include "widgets/Cp932Entry.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScopedValueRollback>
#include <algorithm>

#include "db/Field.h"
#include "db/Table.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "platform/NumberText.h"
#include "widgets/CommandKeys.h"
#include "widgets/MenuFocus.h"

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

  protected:
    State check(QString& input, int& pos) const override {
        // Only a change by the user is marked modified while it is validated.
        if (!mEdit->isModified()) return Acceptable;
        takeChange(input, pos);
        if (RefuseUnfit(mEdit, input, mLast)) return Invalid;
        return holdToRoom(input, pos);
    }

    QString turned(QString text) const override {
        return mHalfWidth ? HalfWidthAsciiText(std::move(text)) : text;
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

// What a change kept of the text before it: its head and its tail, around what it brought.
struct Kept {
    qsizetype head, tail;
};
Kept keptOf(QStringView now, int pos, QStringView before) {
    // The change ends at the caret: what stands after it is what it left of before's end.
    const qsizetype caret = std::clamp<qsizetype>(pos, 0, now.size());
    qsizetype tail = now.size() - caret;
    if (tail > before.size() || !before.endsWith(now.mid(caret)))
        tail = sharedTail(now, before, std::min(now.size(), before.size()));
    // A head found longer than the change's own start holds the same characters as the text it
    // replaced, which fitted: what is kept is the same.
    return {sharedHead(now, before, std::min(now.size(), before.size()) - tail), tail};
}

// What of brought fits room CP932 bytes between the head and the tail it goes between.
QString cutBetween(QStringView head, const QString& brought, QStringView tail, int room) {
    return cutToCp932Bytes(brought, std::max(room - cp932Length(head) - cp932Length(tail), 0));
}

// Qt's line edit begins a new step of its undo where its caret moves: what is put in next is
// taken back on its own by Ctrl+Z, as the edit's own paste is. A selection stays as it was.
void beginUndoStep(QLineEdit* e) {
    const int caret = e->cursorPosition();
    if (e->hasSelectedText()) {
        const int start = e->selectionStart();
        const int length = int(e->selectedText().size());
        const bool atStart = caret == start;
        e->setCursorPosition(atStart ? start + length : start);
        if (atStart)
            e->setSelection(start + length, -length);
        else
            e->setSelection(start, length);
    } else if (!e->text().isEmpty()) {
        e->setCursorPosition(caret > 0 ? caret - 1 : caret + 1);
        e->setCursorPosition(caret);
    }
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

// Whether an action of an edit's own menu runs slot of the edit, found by what it runs: its
// label is translated, and it names no shortcut when a window has the same one. It runs nothing
// of the edit's any more once found.
bool takeAction(QAction* action, QLineEdit* edit, const char* slot, void (QLineEdit::*member)()) {
    return QObject::disconnect(action, SIGNAL(triggered()), edit, slot) ||
           QObject::disconnect(action, &QAction::triggered, edit, member);
}

EntryValidator* ruleOf(QLineEdit* edit) {
    return dynamic_cast<EntryValidator*>(const_cast<QValidator*>(edit->validator()));
}

void step(QLineEdit* edit, bool redo) {
    if (redo)
        edit->redo();
    else
        edit->undo();
}

void replayIn(QLineEdit* edit, bool redo) {
    if (EntryValidator* rule = ruleOf(edit))
        rule->Replay(redo);
    else
        step(edit, redo);
}

}  // namespace

int RoomOf(const db::Field* field) {
    return field && field->DataType() == db::FieldType::Alpha && field->StoredAsTyped()
               ? field->Size()
               : 0;
}

TextRoom RoomOf(db::Table& table, const QString& field) {
    return [&table, field] {
        // A closed table still knows its fields (a dialog runs while its table is closed); one
        // whose layout cannot be read leaves the room to the store's own cut.
        try {
            return RoomOf(table.FindField(field));
        } catch (...) {
            return 0;
        }
    };
}

EntryValidator::EntryValidator(QLineEdit* edit, TextRoom room)
    : QValidator(edit), mEdit(edit), mLast(edit->text()), mRoom(std::move(room)) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { mLast = t; });
    edit->installEventFilter(this);
    KeepThroughMenuBar(edit);
    KeepCommandKeys();
    if (auto* box = qobject_cast<QComboBox*>(edit->parentWidget()); box && box->lineEdit() == edit) {
        mBox = box;
        box->installEventFilter(this);
        KeepThroughMenuBar(box);
    }
}

QValidator::State EntryValidator::validate(QString& input, int& pos) const {
    return mPassing ? Acceptable : check(input, pos);
}

void EntryValidator::Replay(bool redo) {
    if (mEdit->isReadOnly()) return;
    const QScopedValueRollback pass(mPassing, true);
    step(mEdit, redo);
}

void EntryValidator::Choose(const QString& entry) {
    if (mEdit->isReadOnly()) return;
    const QScopedValueRollback pass(mPassing, true);
    mEdit->selectAll();
    beginUndoStep(mEdit);
    mEdit->insert(entry);
    beginUndoStep(mEdit);
}

void EntryValidator::takeChange(QString& input, int& pos) const {
    QString kept = OneLineText(input);
    if (kept != input) {
        pos = int(OneLineText(QStringView(input).left(pos)).size());
        input = std::move(kept);
    }
    const Kept k = keptOf(input, pos, mLast);
    const qsizetype length = input.size() - k.tail - k.head;
    if (length <= 0) return;
    const QString brought = input.mid(k.head, length);
    if (QString t = turned(brought); t != brought) input.replace(k.head, length, t);
}

QValidator::State EntryValidator::holdToRoom(QString& input, int& pos) const {
    const int bytes = room();
    if (bytes <= 0 || !mEdit->isModified()) return Acceptable;
    return FitToRoom(input, pos, mLast, bytes) ? Acceptable : Invalid;
}

QString EntryValidator::taken(const QString& text) const {
    return turned(OneLineText(text));
}

bool EntryValidator::Arrive(const QString& text) {
    if (mEdit->isReadOnly()) return false;
    const QString take = taken(text);
    const QString now = mEdit->text();
    const QString selected = mEdit->selectedText();
    const int start = mEdit->hasSelectedText() ? mEdit->selectionStart() : mEdit->cursorPosition();
    const QStringView head = QStringView(now).left(start);
    const QStringView tail = QStringView(now).mid(start + selected.size());
    // A character CP932 cannot hold is refused with its name, as it is typed.
    if (RefuseUnfit(mEdit, take, now)) return false;
    QString fits = take;
    if (const int bytes = room(); bytes > 0) fits = cutBetween(head, take, tail, bytes);
    if (fits.size() < take.size()) {
        QApplication::beep();
        // Nothing fits: nothing changes, as with a key beyond the room.
        if (fits.isEmpty()) return false;
    }
    if (fits.isEmpty() && selected.isEmpty()) return false;
    beginUndoStep(mEdit);
    mEdit->insert(fits);
    beginUndoStep(mEdit);
    // The field's own pattern may still refuse it.
    return mEdit->text() != now || fits == selected;
}

void EntryValidator::holdCommit(QInputMethodEvent& event) const {
    const QString commit = event.commitString();
    const QString take = taken(commit);
    if (!fitsCp932(take)) return;
    QString fits = take;
    if (const int bytes = room(); bytes > 0) {
        // The edit takes the selection away, then the replaced range beside the caret.
        QString now = mEdit->text();
        int at = mEdit->cursorPosition();
        if (mEdit->hasSelectedText()) {
            at = mEdit->selectionStart();
            now.remove(at, mEdit->selectedText().size());
        }
        at = std::clamp(at + event.replacementStart(), 0, int(now.size()));
        const int end = std::clamp(at + event.replacementLength(), at, int(now.size()));
        fits = cutBetween(QStringView(now).left(at), take, QStringView(now).mid(end), bytes);
        if (fits.size() < take.size()) QApplication::beep();
    }
    if (fits != commit)
        event.setCommitString(fits, event.replacementStart(), event.replacementLength());
}

void EntryValidator::showMenu(const QPoint& at) {
    QMenu* menu = mEdit->createStandardContextMenu();
    for (QAction* a : menu->actions()) {
        if (takeAction(a, mEdit, SLOT(paste()), &QLineEdit::paste))
            connect(a, &QAction::triggered, this, [this] { PasteInto(mEdit); });
        else if (takeAction(a, mEdit, SLOT(undo()), &QLineEdit::undo))
            connect(a, &QAction::triggered, this, [this] { Replay(false); });
        else if (takeAction(a, mEdit, SLOT(redo()), &QLineEdit::redo))
            connect(a, &QAction::triggered, this, [this] { Replay(true); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

bool EntryValidator::eventFilter(QObject* watched, QEvent* event) {
    // Asked only once the type is one of ours: an edit being destroyed is no line edit any more.
    const auto ours = [&] {
        return (watched == mEdit || (mBox && watched == mBox)) && mEdit->validator() == this &&
               !mEdit->isReadOnly();
    };
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* k = static_cast<QKeyEvent*>(event);
            if (k->matches(QKeySequence::Paste)) {
                if (!ours()) return false;
                PasteInto(mEdit);
                return true;
            }
            const bool redo = k->matches(QKeySequence::Redo);
            if ((!redo && !k->matches(QKeySequence::Undo)) || !ours()) return false;
            Replay(redo);
            return true;
        }
        case QEvent::InputMethod:
            if (auto* im = static_cast<QInputMethodEvent*>(event);
                !im->commitString().isEmpty() && ours())
                holdCommit(*im);
            return false;
        case QEvent::MouseButtonRelease: {
            // The selection's paste of an X11 display.
            const auto* m = static_cast<QMouseEvent*>(event);
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (m->button() != Qt::MiddleButton || !clipboard->supportsSelection() ||
                watched != mEdit || !ours())
                return false;
            mEdit->deselect();
            Arrive(clipboard->text(QClipboard::Selection));
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(event);
            if (watched != mEdit || !ours() || d->source() == mEdit || !d->mimeData()->hasText())
                return false;
            mEdit->setCursorPosition(mEdit->cursorPositionAt(d->position().toPoint()));
            // A drop of which nothing went in is refused, so that a source that moves its text
            // keeps it.
            if (Arrive(d->mimeData()->text()))
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        case QEvent::ContextMenu:
            if (!ours() ||
                static_cast<QWidget*>(watched)->contextMenuPolicy() != Qt::DefaultContextMenu)
                return false;
            showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        default:
            return false;
    }
}

void SetEntryValidator(QLineEdit* edit, EntryValidator* v) {
    const QValidator* old = edit->validator();
    edit->setValidator(v);
    if (old && old->parent() == edit && dynamic_cast<const EntryValidator*>(old)) delete old;
}

void PasteInto(QLineEdit* edit) {
    if (EntryValidator* rule = ruleOf(edit))
        rule->Arrive(QGuiApplication::clipboard()->text());
    else
        edit->paste();
}

void ChooseIn(QLineEdit* edit, const QString& entry) {
    if (EntryValidator* rule = ruleOf(edit)) {
        rule->Choose(entry);
    } else {
        edit->selectAll();
        edit->insert(entry);
    }
}

void UndoIn(QLineEdit* edit) {
    replayIn(edit, false);
}

void RedoIn(QLineEdit* edit) {
    replayIn(edit, true);
}

void GuardCp932(QLineEdit* edit, TextRoom room) {
    SetEntryValidator(edit, new Cp932Validator(edit, std::move(room), false));
}

void GuardHalfWidth(QLineEdit* edit, TextRoom room) {
    SetEntryValidator(edit, new Cp932Validator(edit, std::move(room), true));
}

void GuardCp932(QLineEdit* edit, int roomBytes) {
    GuardCp932(edit, [roomBytes] { return roomBytes; });
}

bool FitToRoom(QString& text, int& pos, QStringView before, int room) {
    if (room <= 0 || cp932Length(text) <= room) return true;
    const QStringView now(text);
    const auto [head, tail] = keptOf(now, pos, before);
    const QStringView brought = now.mid(head, now.size() - tail - head);
    const QString fits = cutBetween(now.left(head), brought.toString(), now.right(tail), room);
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
    ShowRefusal(field, UnfitCharactersText(brought));
    return true;
}

void ShowRefusal(QWidget* field, const QString& text) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [field = QPointer<QWidget>(field), text] {
            const QPointer<KeepField> keep(field ? new KeepField(field) : nullptr);
            Msg::warning(text);
            delete keep.data();
        },
        Qt::QueuedConnection);
}

}  // namespace qe
