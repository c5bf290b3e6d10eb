/*
 * Checks that an alias list keeps its folders in aliases.ini of the program folder: one list sets
 * paths, a second one built afterwards must find them, and the file is then compared byte for
 * byte.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/AliasList.h"
#include "platform/ProgramFolder.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

TEST(AliasList, KeepsEachAliasFolderInAliasesIniOfTheProgramFolder) {
    QFile::remove(programFile(u"aliases.ini"_s));
    AliasList list;
    EXPECT_EQ(list.fileName(), programFile(u"aliases.ini"_s));
    EXPECT_FALSE(list.exists(u"QEVOINI8"_s));
    EXPECT_TRUE(list.path(u"QEVOINI8"_s).isEmpty());

    list.setPath(u"QEVOINI8"_s, u"/home/u/data/ini/"_s);
    list.setPath(u"QEVOTBL8"_s, u"/home/u/data/tbl"_s);
    list.setPath(u"QEVOINI8"_s, u"/home/u/data/ini2/"_s);

    AliasList again;
    EXPECT_TRUE(again.exists(u"QEVOINI8"_s));
    EXPECT_FALSE(again.exists(u"QEVOHIN8"_s));
    EXPECT_EQ(again.path(u"QEVOINI8"_s), u"/home/u/data/ini2/"_s);
    EXPECT_EQ(again.path(u"QEVOTBL8"_s), u"/home/u/data/tbl"_s);

    QFile f(programFile(u"aliases.ini"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Setting QEVOINI8 twice leaves one section in its first place with the later path, and a
    // trailing slash stays only where it was given.
    EXPECT_EQ(f.readAll(),
              "[QEVOINI8]\nPATH=/home/u/data/ini2/\n[QEVOTBL8]\nPATH=/home/u/data/tbl\n");
}
