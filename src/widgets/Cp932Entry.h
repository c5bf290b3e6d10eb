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

class QLineEdit;
class QWidget;

namespace qe {

namespace db {
class Field;
class Table;
}  // namespace db

// The CP932 bytes the text of an edit may take, asked at each change (a bound edit's field comes
// and goes with its table); 0 or less, or none, is no limit.
using TextRoom = std::function<int()>;
// The room of a text field: its size for an alpha field, 0 for any other field and for none.
int RoomOf(const db::Field* field);
// The room of a field of a table, asked at each change: nothing while the table is closed.
TextRoom RoomOf(db::Table& table, const QString& field);

// Puts the rule on a line edit as its validator (one that takes only digits needs none), with
// the room of the field its text goes to. A text the program puts in, such as a stored one shown
// again, is shown as it is.
void GuardCp932(QLineEdit* edit, TextRoom room = {});
void GuardCp932(QLineEdit* edit, int roomBytes);
// The rule of a half-width field (a postal code, a mail address, a telephone number): letters,
// digits and signs composed or pasted in full width are taken as their ASCII forms.
void GuardHalfWidth(QLineEdit* edit, TextRoom room = {});

// A change the user made to text (pos is the caret after it) held to room CP932 bytes: what the
// change brought, between the head and the tail it left of `before`, is cut where it fits, as a
// paste or a committed composition is. False when nothing it brought fits: the change is then
// refused, as a typed key beyond the room is. A dropped character beeps.
bool FitToRoom(QString& text, int& pos, QStringView before, int room);

// The validator of a line edit whose text goes to a field: it knows the text before each change
// (the last the edit told of, since a change is validated before it is told) and holds the
// user's changes to the field's room.
class EntryValidator : public QValidator {
  public:
    EntryValidator(QLineEdit* edit, TextRoom room);

  protected:
    // Acceptable, or Invalid when nothing the user's change brought fits the room.
    State holdToRoom(QString& input, int& pos) const;

    QLineEdit* mEdit;
    QString mLast;
    TextRoom mRoom;
};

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

}  // namespace qe
