// What may be typed or pasted into a field whose text goes into a CP932 file or record slot
// (an estimate's cover, lines and memo; the masters and settings whose texts reach them): a
// character that CP932 cannot hold is refused with a message naming it and the field keeps
// what it had; a one-line field turns a tab or a line break into a blank and drops the other
// control characters; a memo keeps its line breaks, as CR LF, the form its file holds. A field
// of n bytes holds at most n CP932 bytes as it is typed (a full-width character takes two), so
// that what it shows is what is stored.
#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QValidator>
#include <functional>

class QInputMethodEvent;
class QLineEdit;
class QPoint;
class QWidget;

namespace qe {

namespace db {
class Field;
class Table;
}  // namespace db

// The CP932 bytes the text of an edit may take, asked at each change (a bound edit's field comes
// and goes with its table); 0 or less, or none, is no limit.
using TextRoom = std::function<int()>;
// The room of a text field: its size for an alpha field whose text is stored as it is typed; 0
// for any other field (a number, or a text the field's rules work a value out of) and for none.
int RoomOf(const db::Field* field);
// The room of a field of a table, asked at each change, also while the table is closed.
TextRoom RoomOf(db::Table& table, const QString& field);

// Puts the rule on a line edit as its validator (one that takes only digits needs none), with
// the room of the field its text goes to. A text the program puts in, such as a stored one shown
// again, is shown as it is.
void GuardCp932(QLineEdit* edit, TextRoom room = {});
void GuardCp932(QLineEdit* edit, int roomBytes);
// The rule of a half-width field (a postal code, a mail address, a telephone number): letters,
// digits and signs composed or pasted in full width are taken as their ASCII forms, and the
// characters already in the field stay as they are.
void GuardHalfWidth(QLineEdit* edit, TextRoom room = {});

// A change the user made to text (pos is the caret after it) held to room CP932 bytes: what the
// change brought, between the head and the tail it left of `before`, is cut where it fits, as a
// paste or a committed composition is. False when nothing it brought fits: the change is then
// refused, as a typed key beyond the room is. A dropped character beeps.
bool FitToRoom(QString& text, int& pos, QStringView before, int room);

// The validator of a line edit whose text goes to a field: it knows the text before each change
// (the last the edit told of, since a change is validated before it is told) and holds the
// user's changes to the field's room. What arrives (a paste by keys or menu, a middle click, a
// drop, an input method's commit) is read once, taken as the field takes it and cut to the room
// before it reaches the edit, so that the edit keeps its undo and its modified mark (a validator
// that rewrites a text clears both). An undo or a redo gives back a text the edit held: nothing
// arrives with it. An editable combo box hands its keys and menu to its edit past the edit's
// filters, so the rule watches the box too. The command keys of the windows stay theirs in every
// field (widgets/CommandKeys).
class EntryValidator : public QValidator {
  public:
    EntryValidator(QLineEdit* edit, TextRoom room);

    State validate(QString& input, int& pos) const final;
    // Puts text in where a paste of it goes, as the field takes it and cut to its room, as one
    // step of the edit's undo; what it brings is read by the caller once and nothing reads it
    // again. False when nothing went in: refused, or nothing of it fits.
    bool Arrive(const QString& text);
    // Takes the edit's last step back, or does it again, as it was.
    void Replay(bool redo);
    // Puts an entry the program offers (one of a cell's choices) in place of the edit's text as
    // the user's change, one step of its undo. It goes in whole, as offered, past the rule of
    // typing (half-width forms, room in bytes): the field's own text rule maps it.
    void Choose(const QString& entry);

  protected:
    // The rule of a change the user made.
    virtual State check(QString& input, int& pos) const = 0;
    // What the field makes of characters that arrive, one for one (full-width digits as ASCII
    // ones ...); the characters already in the field are left as they are.
    virtual QString turned(QString text) const { return text; }
    // The user's change as the field takes it: one line, and what it brought turned.
    void takeChange(QString& input, int& pos) const;
    // Acceptable, or Invalid when nothing the user's change brought fits the room.
    State holdToRoom(QString& input, int& pos) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QLineEdit* mEdit;
    QString mLast;
    TextRoom mRoom;

  private:
    int room() const { return mRoom ? mRoom() : 0; }
    QString taken(const QString& text) const;
    void holdCommit(QInputMethodEvent& event) const;
    void showMenu(const QPoint& at);

    QWidget* mBox = nullptr;  // the combo box whose edit this is
    bool mPassing = false;    // a step the rule lets by: an undo, a redo, a chosen entry
};

// Sets v as the edit's validator, in place of an entry rule it had.
void SetEntryValidator(QLineEdit* edit, EntryValidator* v);

// The menus' paste, undo and redo on an edit: as its own keys do them under its rule.
void PasteInto(QLineEdit* edit);
void UndoIn(QLineEdit* edit);
void RedoIn(QLineEdit* edit);
// An entry of a list of choices put in place of the edit's text (EntryValidator::Choose).
void ChooseIn(QLineEdit* edit, const QString& entry);

// A one-line text as the rule keeps it: tab, CR, LF and the line separators become one blank
// each (CR LF one), other control characters go.
QString OneLineText(QStringView text);
// A memo's text as the rule keeps it: line breaks as CR LF, tabs kept, other control
// characters gone.
QString MemoText(QStringView text);

// "「한」(U+D55C) は使用できない文字です", with "\r\n" before it as the program's messages begin.
QString UnfitCharactersText(const QStringList& characters);
// True when text, put into field, holds a character CP932 cannot hold that `before` did not
// hold; the refusal is then shown once the event that brought it is over, so that the field
// is whole again first, and the field keeps the keyboard meanwhile.
bool RefuseUnfit(QWidget* field, QStringView text, QStringView before = {});
// Shows a refusal of what was typed into field in that way.
void ShowRefusal(QWidget* field, const QString& text);

}  // namespace qe
