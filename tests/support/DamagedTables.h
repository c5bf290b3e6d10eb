// What a killed write, a power cut or a slip can leave of a table file: pages overwritten, the
// file cut short or emptied, or another file under its name.
#pragma once
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <functional>

namespace qe::test {

struct TableDamage {
    const char* name;
    std::function<bool(const QString& file)> apply;
};

inline bool overwriteBytes(const QString& file, qint64 at, qint64 size) {
    QFile f(file);
    return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(QByteArray(size, '\xA5')) == size;
}

inline const TableDamage kTableDamages[] = {
    {"TwoPagesOverwritten", [](const QString& f) { return overwriteBytes(f, 4096, 8192); }},
    {"HeaderOverwritten", [](const QString& f) { return overwriteBytes(f, 0, 100); }},
    {"CutShort", [](const QString& f) { return QFile::resize(f, QFileInfo(f).size() / 3); }},
    {"EmptyFile", [](const QString& f) { return QFile::resize(f, 0); }},
    {"Text",
     [](const QString& f) {
         QFile::remove(f);
         QFile out(f);
         return out.open(QIODevice::WriteOnly) && out.write("not a table\n") > 0;
     }},
};

}  // namespace qe::test
