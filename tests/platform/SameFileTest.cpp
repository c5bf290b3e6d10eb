// Two paths are one file when they lead to one device and inode; paths to missing files are
// compared as cleaned absolute paths, letter case counting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/FileNames.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace {

// Builds one file with several names, a near namesake and a dangling link, then compares pairs.
// The folder must be on a file system that tells letter case apart, or T1.tq9 and t1.tq9 would be
// one file.
TEST(SameFileTest, FollowsLinksAndSpellingsButNotLetterCase) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    auto touch = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    };
    ASSERT_TRUE(QDir(d).mkdir(u"sub"_s));
    ASSERT_TRUE(touch(d + u"/T1.tq9"_s));
    ASSERT_TRUE(touch(d + u"/t1.tq9"_s));
    ASSERT_TRUE(QFile::link(d + u"/T1.tq9"_s, d + u"/L1.tq9"_s));
    ASSERT_TRUE(QFile::link(d + u"/sub"_s, d + u"/via"_s));
    ASSERT_TRUE(QFile::link(d + u"/gone.tq9"_s, d + u"/dangling.tq9"_s));
    // QFile::link makes symbolic links on Unix, so the hard link, a second name for the same
    // inode, needs the system call.
    ASSERT_EQ(::link(QFile::encodeName(d + u"/T1.tq9"_s).constData(),
                     QFile::encodeName(d + u"/sub/hard.tq9"_s).constData()),
              0);

    struct Case {
        QString a, b;
        bool same;
    };
    // Names are relative to the temporary folder. The dangling link points at gone.tq9, yet the
    // two differ: with no inode to compare, the link's own path counts, not its target.
    const Case cases[] = {
        {u"T1.tq9"_s, u"T1.tq9"_s, true},
        {u"T1.tq9"_s, u"L1.tq9"_s, true},
        {u"T1.tq9"_s, u"sub/../T1.tq9"_s, true},
        {u"T1.tq9"_s, u"via/../T1.tq9"_s, true},
        {u"T1.tq9"_s, u"sub/hard.tq9"_s, true},
        {u"T1.tq9"_s, u"t1.tq9"_s, false},
        {u"T1.tq9"_s, u"sub"_s, false},
        // Missing files: their paths decide.
        {u"gone.tq9"_s, u"sub/../gone.tq9"_s, true},
        {u"gone.tq9"_s, u"dangling.tq9"_s, false},
        {u"gone.tq9"_s, u"GONE.tq9"_s, false},
        {u"T1.tq9"_s, u"gone.tq9"_s, false},
    };
    for (const Case& c : cases) {
        const QString a = d + u'/' + c.a, b = d + u'/' + c.b;
        EXPECT_EQ(SameFile(a, b), c.same) << c.a.toStdString() << " / " << c.b.toStdString();
        // The answer must not depend on the order of the arguments.
        EXPECT_EQ(SameFile(b, a), c.same) << c.b.toStdString() << " / " << c.a.toStdString();
    }
    // An empty path is the same file as nothing, not even another empty path.
    EXPECT_FALSE(SameFile(QString(), d + u"/T1.tq9"_s));
    EXPECT_FALSE(SameFile(QString(), QString()));
}

}  // namespace
}  // namespace qe
