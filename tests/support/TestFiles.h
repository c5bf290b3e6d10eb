// Small file helpers that the file-format tests share: whole reads and writes, filler bytes,
// and a field's text with null, empty and zero read alike.
#pragma once
#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QString>

#include "db/Field.h"

namespace qe::test {

inline QByteArray readAll(const QString& fileName) {
    QFile f(fileName);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return f.readAll();
}

inline void writeFile(const QString& fileName, const QByteArray& bytes) {
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << fileName.toStdString();
    f.write(bytes);
}

inline QByteArray bytesOfSize(int size, int seed) {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = char((i * 31 + seed) & 0xFF);
    return b;
}

// Null, empty and zero read alike: a format writes an unset field as 0.
inline QString normalised(db::Field& f) {
    using namespace Qt::Literals::StringLiterals;
    if (f.IsNull()) return {};
    if (f.DataType() == db::FieldType::Blob) return QString::fromLatin1(f.AsBytes().toHex());
    const QString s = f.AsString();
    return s == u"0"_s || s == u"False"_s ? QString() : s;
}

}  // namespace qe::test
