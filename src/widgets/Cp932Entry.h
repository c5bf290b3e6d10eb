// What may be typed or pasted into a field whose text goes into a CP932 file or record slot
// (an estimate's cover, lines and memo; the masters and settings whose texts reach them): a
// character that CP932 cannot hold is refused with a message naming it and the field keeps
// what it had; a one-line field turns a tab or a line break into a blank and drops the other
// control characters; a memo keeps its line breaks, as CR LF, the form its file holds.
#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

class QLineEdit;
class QWidget;

namespace qe {

// Puts the rule on a line edit as its validator (one that takes only digits needs none). A
// text the program puts in, such as a stored one shown again, is shown as it is.
void GuardCp932(QLineEdit* edit);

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
