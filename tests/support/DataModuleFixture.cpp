/*
 * Starts a data module on a fresh program folder for each test and takes both down again.
 */
#include "support/DataModuleFixture.h"

namespace qe::test {

std::unique_ptr<TFrmDbm> StartDataModule() {
    auto dbm = StartDataModuleWithoutWindow();
    if (dbm->Tag != 0) ADD_FAILURE() << "data module start failed: " << dbm->Tag;
    return dbm;
}

void DataModuleTest::SetUp() {
    mHome = std::make_unique<FreshProgramFolder>();
    mDbm = StartDataModule();
}

void DataModuleTest::TearDown() {
    // The module closes before its folder is removed.
    mDbm.reset();
    FrmDbm = nullptr;
    mHome.reset();
}

}  // namespace qe::test
