// Readable failure messages for Qt values in test assertions.
#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

// Global like the Qt types themselves, because GoogleTest finds PrintTo by argument-dependent
// lookup.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << '}';
}
// The type name tells apart values with equal text: int(1) and QString(1).
inline void PrintTo(const QVariant& v, std::ostream* os) {
    *os << v.typeName() << '(' << v.toString().toStdString() << ')';
}
