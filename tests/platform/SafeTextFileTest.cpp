// A file copied over another replaces it whole or not at all, and says which file failed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/SafeTextFile.h"
#include "support/TestFiles.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace {

// Copies once with success, then runs three failing copies and checks after each that source and
// target still hold their bytes.
TEST(CopyFileOver, ReplacesTheTargetWholeOrLeavesItAsItWas) {
    QTemporaryDir dir;
    const QString source = dir.filePath(u"source.dat"_s), target = dir.filePath(u"target.dat"_s);
    // Larger than one piece of the copy, and not a multiple of it.
    const QByteArray bytes = test::bytesOfSize(2 * (1 << 20) + 12345, 7);
    test::writeFile(source, bytes);
    test::writeFile(target, "old");

    QString error;
    ASSERT_TRUE(CopyFileOver(source, target, &error)) << error.toStdString();
    EXPECT_EQ(test::readAll(target), bytes);
    // Just the two names may remain, so a temporary file left in the folder would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{u"source.dat"_s, u"target.dat"_s}));

    struct Case {
        const char* name;
        QString from, to, message;
    };
    const QString missing = dir.filePath(u"missing.dat"_s);
    const QString noFolder = dir.filePath(u"no/such/folder/target.dat"_s);
    // The first two cases fail on the source and aim at the existing target, which must survive.
    // The third fails on the target, so the message names that path instead.
    const Case cases[] = {
        {"no source", missing, target, u"ファイル \""_s + missing + u"\" を開けません。"_s},
        {"a folder as source", dir.path(), target,
         u"ファイル \""_s + dir.path() + u"\" を開けません。"_s},
        {"no target folder", source, noFolder,
         u"ファイル \""_s + noFolder + u"\" を作成できません。"_s},
    };
    // Restores a content different from the source, so a failed copy that still wrote something
    // would be noticed.
    test::writeFile(target, "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(CopyFileOver(c.from, c.to, &error));
        // Only the beginning is compared, which leaves room for further text after the sentence.
        EXPECT_TRUE(error.startsWith(c.message)) << error.toStdString();
        EXPECT_EQ(test::readAll(target), "old");
        EXPECT_EQ(test::readAll(source), bytes);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{u"source.dat"_s, u"target.dat"_s}));
}

}  // namespace
}  // namespace qe
