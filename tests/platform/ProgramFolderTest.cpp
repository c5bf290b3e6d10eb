/*
 * Checks where programFolder and programFile lead under two environments, and that asking for the
 * folder also creates it. EnvGuard changes the variables for one test and restores them at the end
 * of its scope, so the tests do not affect each other.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/ProgramFolder.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// Sets or clears an environment variable for one scope.
class EnvGuard {
  public:
    // A null value unsets the variable. The name pointer is kept, not copied, so it must outlive
    // the guard, as a string literal does.
    EnvGuard(const char* name, const QString* value)
        : mName(name), mHad(qEnvironmentVariableIsSet(name)), mOld(qgetenv(name)) {
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }
    ~EnvGuard() {
        // An unset variable and an empty one both read as empty bytes, so mHad decides between
        // restoring and unsetting.
        if (mHad)
            qputenv(mName, mOld);
        else
            qunsetenv(mName);
    }

  private:
    const char* mName;
    bool mHad;
    QByteArray mOld;
};

}  // namespace

TEST(ProgramFolder, IsQevoHomeWhenSet) {
    QTemporaryDir dir;
    const QString home = dir.path() + u"/a/b/"_s;
    EnvGuard guard("QEVO_HOME", &home);
    EXPECT_EQ(programFolder(), dir.path() + u"/a/b"_s);
    EXPECT_TRUE(QFileInfo(dir.path() + u"/a/b"_s).isDir());
    EXPECT_EQ(programFile(u"QE130.ini"_s), dir.path() + u"/a/b/QE130.ini"_s);
}

TEST(ProgramFolder, FallsBackToTheUsersDataFolder) {
    QTemporaryDir dir;
    const QString data = dir.path() + u"/share"_s;
    // QEVO_HOME must be absent here, or it would decide the folder.
    EnvGuard noHome("QEVO_HOME", nullptr);
    EnvGuard dataHome("XDG_DATA_HOME", &data);
    const QString expected = data + u"/Norvane Software/QEVO"_s;
    EXPECT_EQ(programFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}
