// Every test process gets a fresh program folder and an application object; a message box
// that no script expected fails the test instead of waiting for a click, and every test
// starts with the program's own choosers whatever the one before put in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "excel/XlsBiffReader.h"
#include "platform/Choosers.h"
#include "platform/Msg.h"
#include "support/ChildProcess.h"

namespace {

class ChoosersReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { qe::resetChoosers(); }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    qputenv("QEVO_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/share").toUtf8());
    // Anything written relative to the current folder lands in the test's own folder.
    QDir::setCurrent(home.path());
    QApplication app(argc, argv);
    qe::setMessagePresenter([](qe::MsgKind, const QString& text, qe::MsgButtons) {
        ADD_FAILURE() << "unexpected message: " << text.toStdString();
        return qe::MsgResult::Cancel;
    });
    // The .xls reader of this build, wherever the test program lies.
    qe::xls::SetBiffReaderProgram(QStringLiteral(QE_XLS_READER));
    if (const int code = test::runChildIfAsked(argc, argv); code >= 0) return code;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ChoosersReset);
    return RUN_ALL_TESTS();
}
