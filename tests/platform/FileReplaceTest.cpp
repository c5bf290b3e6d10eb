// A save replaces a regular file, or the regular file a link names (the link stays), and
// refuses every other target before anything is written, in Japanese; a new file gets the
// user's own permissions and a replaced file keeps its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "platform/FileReplace.h"
#include "platform/SafeTextFile.h"
#include "platform/ScopeExit.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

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

std::optional<ino_t> inodeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return st.st_ino;
}

// A replacement that keeps the previous version keeps it under its name without a byte copied
// (the very file, by a second name or a rename where the system allows no hard link of it), so
// that the target is never missing; another file under the kept name stops it untouched, and a
// work file that cannot take the target's place leaves the target and the kept name as they
// were.
TEST(FileReplace, ThePreviousVersionIsKeptUnderItsNameWithoutACopy) {
    struct Case {
        const char* name;
        std::function<void(const QString& target, const QString& kept, const QString& work)>
            prepare;
        bool asUser;  // an ordinary user may not link a file of root's it cannot write
        KeptReplace result;
        QByteArray target, kept;  // afterwards; kept empty: nothing at the kept name
    };
    const Case cases[] = {
        {"the kept name free", {}, false, KeptReplace::Replaced, "new", "old"},
        {"a second name of the target left at the kept name",
         [](const QString& target, const QString& kept, const QString&) {
             ASSERT_EQ(
                 ::link(QFile::encodeName(target).constData(), QFile::encodeName(kept).constData()),
                 0);
         },
         false, KeptReplace::Replaced, "new", "old"},
        {"another file at the kept name",
         [](const QString&, const QString& kept, const QString&) {
             test::writeFile(kept, "older");
         },
         false, KeptReplace::KeptExists, "old", "older"},
        {"no work file",
         [](const QString&, const QString&, const QString& work) { QFile::remove(work); }, false,
         KeptReplace::NotReplaced, "old", ""},
        {"no hard link allowed", {}, true, KeptReplace::Replaced, "new", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString target = dir.filePath(u"est.tq9"_s),
                      kept = dir.filePath(u"~=変更前_est.tq9"_s);
        const QString work = dir.filePath(u"~=est.tq9"_s);
        test::writeFile(target, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
        const std::optional<ino_t> old = inodeOf(target);
        const std::optional<SaveTarget> resolved = ResolveSaveTarget(target);
        ASSERT_TRUE(resolved);
        std::optional<test::Unprivileged> user;
        if (c.asUser) {
            if (::geteuid() != 0) continue;  // no file of another user to be had
            user.emplace();
            ASSERT_TRUE(user->ok());
        }
        test::writeFile(work, "new");
        if (c.prepare) c.prepare(target, kept, work);
        QString why;
        EXPECT_EQ(ReplaceKeepingPrevious(work, *resolved, kept, &why), c.result);
        EXPECT_EQ(test::readAll(target), c.target);
        EXPECT_EQ(QFileInfo::exists(kept), !c.kept.isEmpty());
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(test::readAll(kept), c.kept);
        }
        if (c.result == KeptReplace::Replaced) {
            EXPECT_EQ(inodeOf(kept), old);
            EXPECT_FALSE(QFileInfo::exists(work));
        } else {
            EXPECT_EQ(inodeOf(target), old);
        }
        if (c.result == KeptReplace::NotReplaced) {
            EXPECT_FALSE(why.isEmpty());
        }
    }
}

// Every route of a replacement onto a full disk says so, and leaves the old file and nothing
// beside it.
TEST(FileReplace, AFullDiskIsSaidAsSuchAndLeavesTheOldFileAlone) {
    test::SmallDisk disk(256 * 1024);
    if (!disk.ok()) GTEST_SKIP() << disk.reason();
    const QString target = disk.filePath(u"a.dat"_s);
    test::writeFile(target, "old");
    ASSERT_TRUE(disk.leave(0));
    const QByteArray bytes(100 * 1000, 'x');
    const QString full = u"ディスクの空きが足りません。"_s;

    QString why;
    EXPECT_FALSE(ReplaceFileBytes(target, bytes, &why));
    EXPECT_EQ(why, full);
    {
        // A writer that writes through the device learns of the failure at the commit.
        ReplacingFile file(target);
        ASSERT_TRUE(file.isOpen());
        file.device().write(bytes);
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.why(), full);
    }
    try {
        SaveTextLines(target, QStringList(2000, u"行の文字"_s));
        ADD_FAILURE() << "written";
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.fileName(), target);
        EXPECT_EQ(e.message(), UnwritableFileMessage(target, full));
    }
    EXPECT_EQ(test::readAll(target), "old");
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u".filler"_s, u"a.dat"_s}));
}

}  // namespace
}  // namespace qe
