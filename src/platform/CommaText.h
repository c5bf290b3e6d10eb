// Lists of texts joined in one line the way TStrings.CommaText reads and writes them, as
// settings and files of the system store them.
#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

namespace qe {

// Joins with ','; a value holding a control character, a space, '"' or ',' is quoted with
// '"' (inner quotes doubled). An empty value is written as nothing, except that a list of one
// empty value is written as "".
QString toCommaText(const QStringList& values);

// Values are separated by ',' and, outside quotes, by spaces and control characters. A quoted
// value may hold anything ("" stands for one quote); an unclosed quote runs to the end. A ','
// at the very end adds an empty value.
QStringList fromCommaText(QStringView text);

}  // namespace qe
