#include "support/DataModuleFixture.h"

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace qe::test {

std::unique_ptr<TFrmDbm> StartDataModule() {
    EnsureInstallDefaults();
    const bool firstRun =
        IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"AliasIni"_s, {}).isEmpty();
    auto dbm = std::make_unique<TFrmDbm>();
    FrmDbm = dbm.get();
    dbm->DataModuleCreate([firstRun] { return firstRun ? 5 : 0; });
    if (dbm->Tag != 0) ADD_FAILURE() << "data module start failed: " << dbm->Tag;
    return dbm;
}

void DataModuleTest::SetUp() {
    mHome = std::make_unique<QTemporaryDir>();
    mOldHome = qgetenv("QEVO_HOME");
    mOldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("QEVO_HOME", mHome->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (mHome->path() + u"/config"_s).toUtf8());
    mDbm = StartDataModule();
}

void DataModuleTest::TearDown() {
    mDbm.reset();
    FrmDbm = nullptr;
    qputenv("QEVO_HOME", mOldHome);
    qputenv("XDG_CONFIG_HOME", mOldConfig);
    mHome.reset();
}

}  // namespace qe::test
