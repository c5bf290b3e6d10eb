#include "support/DataModuleFixture.h"

namespace qe::test {

std::unique_ptr<TFrmDbm> StartDataModule() {
    auto dbm = StartDataModuleWithoutWindow();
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
