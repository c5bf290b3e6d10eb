// Files that are no regular files, as a user could name them: a pipe nobody writes (a read
// waits for ever), an endless device, a link to it under an ordinary name, and a folder. A test
// that finishes at all shows that no reader waited on the pipe.
#pragma once
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <vector>

namespace qe::test {

struct SpecialFile {
    const char* kind;
    QString path;
};

// Made in folder under names ending in suffix (".tq9", ".rp8" ...).
inline std::vector<SpecialFile> makeSpecialFiles(const QString& folder, const QString& suffix) {
    const QDir dir(folder);
    const QString fifo = dir.filePath(QStringLiteral("pipe") + suffix);
    const QString link = dir.filePath(QStringLiteral("zero") + suffix);
    const QString sub = dir.filePath(QStringLiteral("folder") + suffix);
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
    EXPECT_TRUE(dir.mkpath(sub));
    return {{"a pipe", fifo},
            {"the endless device", QStringLiteral("/dev/zero")},
            {"a link to the endless device", link},
            {"a folder", sub}};
}

// What a reader says when it refuses f.
inline QString refusalOf(const SpecialFile& f) {
    const bool folder = QString::fromLatin1(f.kind) == QStringLiteral("a folder");
    return QStringLiteral("ファイル \"%1\" を開けません。%2")
        .arg(f.path, folder ? QStringLiteral("フォルダです。") : QStringLiteral("通常のファイルではありません。"));
}

}  // namespace qe::test
