// The test program of the engine alone: no widget library is linked, so an application object
// of the core and the process set-up of every test program are all it has.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/ProgramStart.h"
#include "support/TestProcess.h"

int main(int argc, char** argv) {
    QTemporaryDir home;
    qe::test::PrepareTestProcess(home.path());
    QCoreApplication app(argc, argv);
    qe::UseCNumbers();
    ::testing::InitGoogleTest(&argc, argv);
    qe::test::ResetAfterEachTest();
    return RUN_ALL_TESTS();
}
