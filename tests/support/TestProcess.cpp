#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/Choosers.h"
#include "platform/Msg.h"

namespace qe::test {

namespace {

class ChoosersReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { resetChoosers(); }
};

}  // namespace

void PrepareTestProcess(const QTemporaryDir& home) {
    qputenv("QEVO_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/share").toUtf8());
    // Anything written relative to the current folder lands in the test's own folder.
    QDir::setCurrent(home.path());
    setMessagePresenter([](MsgKind, const QString& text, MsgButtons) {
        ADD_FAILURE() << "unexpected message: " << text.toStdString();
        return MsgResult::Cancel;
    });
}

void ResetChoosersAfterEachTest() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ChoosersReset);
}

}  // namespace qe::test
