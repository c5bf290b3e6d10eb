// A save replaces a regular file, or the regular file a link names (the link stays), and
// refuses every other target before anything is written, in Japanese; a new file gets the
// user's own permissions and a replaced file keeps its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/FileReplace.h"
#include "platform/SafeTextFile.h"
#include "platform/ScopeExit.h"
#include "support/TestFiles.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace {

unsigned modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return unsigned(st.st_mode & 07777);
}

// Every name under folder, links and folders included, with what each is.
QStringList entries(const QString& folder) {
    QStringList out;
    for (const QFileInfo& i : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        out << i.fileName() + (i.isSymLink() ? u" -> "_s + i.symLinkTarget() : QString());
    return out;
}

TEST(FileReplace, ASaveFollowsALinkToARegularFileAndRefusesEveryOtherTarget) {
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mask == 022 ? "umask 022" : "umask 077");
        const mode_t before = ::umask(mask);
        const ScopeExit putBack([&] { ::umask(before); });
        QTemporaryDir dir;
        const QString kept = dir.filePath(u"kept"_s);
        QDir().mkpath(kept);
        const auto at = [&](const QString& name) { return dir.filePath(name); };
        const auto regular = [&](const QString& path, QFileDevice::Permissions p) {
            test::writeFile(path, "old");
            QFile::setPermissions(path, p);
        };
        const QFileDevice::Permissions rw40 =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        regular(at(u"plain.dat"_s), rw40);
        regular(kept + u"/linked.dat"_s, rw40);
        QFile::link(u"kept/linked.dat"_s, at(u"link.dat"_s));
        QFile::link(u"link.dat"_s, at(u"link-to-link.dat"_s));
        QFile::link(u"/dev/zero"_s, at(u"zero.dat"_s));
        ASSERT_EQ(::mkfifo(QFile::encodeName(at(u"pipe.dat"_s)).constData(), 0600), 0);
        QDir().mkpath(at(u"folder.dat"_s));
        QFile::link(u"folder.dat"_s, at(u"folder-link.dat"_s));
        QFile::link(u"nowhere/none.dat"_s, at(u"dangling.dat"_s));
        regular(at(u"read-only.dat"_s), QFileDevice::ReadOwner);

        struct Case {
            const char* kind;
            QString name;
            QString why;      // empty: replaced
            QString written;  // the file that holds the new bytes
            unsigned mode;    // its permissions
        };
        const unsigned fresh = 0666u & ~unsigned(mask);
        const Case cases[] = {
            {"a regular file", at(u"plain.dat"_s), {}, at(u"plain.dat"_s), 0640},
            {"a link to a regular file", at(u"link.dat"_s), {}, kept + u"/linked.dat"_s, 0640},
            {"a link to that link", at(u"link-to-link.dat"_s), {}, kept + u"/linked.dat"_s, 0640},
            {"a new file", at(u"new.dat"_s), {}, at(u"new.dat"_s), fresh},
            {"a link to the endless device",
             at(u"zero.dat"_s),
             u"通常のファイルではありません。"_s,
             {},
             0},
            {"a pipe", at(u"pipe.dat"_s), u"通常のファイルではありません。"_s, {}, 0},
            {"a folder", at(u"folder.dat"_s), u"同じ名前のフォルダがあります。"_s, {}, 0},
            {"a link to a folder",
             at(u"folder-link.dat"_s),
             u"同じ名前のフォルダがあります。"_s,
             {},
             0},
            {"a link to nothing",
             at(u"dangling.dat"_s),
             u"リンク先のファイルがありません。"_s,
             {},
             0},
            {"a read-only file", at(u"read-only.dat"_s), u"アクセスが拒否されました。"_s, {}, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kind);
            const QStringList was = entries(dir.path()), keptWas = entries(kept);
            QString why;
            const bool replaced = ReplaceFileBytes(c.name, "new", &why);
            EXPECT_EQ(replaced, c.why.isEmpty());
            EXPECT_EQ(why, c.why);
            if (replaced) {
                EXPECT_EQ(test::readAll(c.written), "new");
                EXPECT_EQ(modeOf(c.written), c.mode);
                if (c.written != c.name) {
                    EXPECT_TRUE(QFileInfo(c.name).isSymLink());
                }
            } else {
                // Nothing written, nothing made, every link as it was.
                EXPECT_EQ(entries(dir.path()), was);
                EXPECT_EQ(entries(kept), keptWas);
                ReplacingFile refused(c.name);
                EXPECT_FALSE(refused.isOpen());
                EXPECT_EQ(refused.message(),
                          u"ファイル \"%1\" を作成できません。%2"_s.arg(c.name, c.why));
            }
        }
        EXPECT_EQ(test::readAll(at(u"read-only.dat"_s)), "old");
        // No file of the folder was made writable for others (the device's 0666).
        for (const QString& folder : {dir.path(), kept})
            for (const QFileInfo& i : QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks))
                EXPECT_EQ(modeOf(i.filePath()) & 0022u, 0u) << i.fileName().toStdString();
    }
}

TEST(FileReplace, AWorkFileLeftByAKilledWriteIsRemovedAndOneBeingWrittenIsKept) {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"QEVO.ini"_s);
    test::writeFile(target, "old");
    const QStringList leftovers = {u"QEVO.ini.Ab12Cd.tmp"_s, u"QEVO.ini.zz99ZZ.tmp"_s};
    for (const QString& name : leftovers) test::writeFile(dir.filePath(name), "half");
    // Not work files of this name's replacements.
    const QStringList others = {u"QEVO.ini.bak"_s, u"QE130.ini.Ab12Cd.tmp"_s,
                                u"QEVO.ini.Ab12.tmp"_s, u"other.tq9.tmp"_s};
    for (const QString& name : others) test::writeFile(dir.filePath(name), "keep");

    ReplacingFile writing(target);
    ASSERT_TRUE(writing.isOpen());
    ASSERT_TRUE(writing.write("new"));
    RemoveStaleReplacements(target);
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : others)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(writing.workName()));
    ASSERT_TRUE(writing.commit()) << writing.why().toStdString();
    EXPECT_EQ(test::readAll(target), "new");

    // The next replacement of the file takes away what a killed one left.
    test::writeFile(dir.filePath(leftovers[0]), "half");
    ASSERT_TRUE(ReplaceFileBytes(target, "newer"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(leftovers[0])));
    EXPECT_EQ(test::readAll(target), "newer");
}

}  // namespace
}  // namespace qe
