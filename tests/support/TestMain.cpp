// Every test process gets a fresh program folder, an application object and the program's own
// choosers at the start of every test (TestProcess.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <optional>

#include "excel/XlsBiffReader.h"
#include "platform/ProgramStart.h"
#include "support/ChildProcess.h"
#include "support/TestProcess.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    // A child's home is its parent's to make and remove (ChildProcess.h).
    const QString childHome = test::ChildHome(argc, argv);
    std::optional<QTemporaryDir> own;
    if (childHome.isEmpty()) own.emplace();
    qe::test::PrepareTestProcess(own ? own->path() : childHome);
    QApplication app(argc, argv);
    qe::UseCNumbers();
    // The .xls reader of this build, wherever the test program lies.
    qe::xls::SetBiffReaderProgram(QStringLiteral(QE_XLS_READER));
    if (const int code = test::runChildIfAsked(argc, argv); code >= 0) return code;
    ::testing::InitGoogleTest(&argc, argv);
    qe::test::ResetAfterEachTest();
    return RUN_ALL_TESTS();
}
