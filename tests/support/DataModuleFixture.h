// A data module started as the program starts it, on the test's fresh program folder: the
// installer's defaults, a first run, every table created and the work tables empty.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "data/QETbl.h"
#include "support/FreshProgramFolder.h"
#include "support/QtPrint.h"

namespace qe::test {

// Each test gets a program folder of its own, so that tests run in one process do not see
// each other's tables.
class DataModuleTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    TFrmDbm& dbm() { return *mDbm; }

  private:
    std::unique_ptr<FreshProgramFolder> mHome;
    std::unique_ptr<TFrmDbm> mDbm;
};

// Starts a data module (first run when there is no INI yet) and makes it FrmDbm.
std::unique_ptr<TFrmDbm> StartDataModule();

}  // namespace qe::test
