#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <utility>
#include <vector>

#include "db/Database.h"
#include "platform/Choosers.h"
#include "platform/Msg.h"

namespace qe::test {

namespace {

// The process's own folders, as PrepareTestProcess set them.
QString& processHome() {
    static QString home;
    return home;
}

std::vector<std::pair<const char*, QString>> processFolders() {
    const QString home = processHome();
    return {{"QEVO_HOME", home},
            {"XDG_CONFIG_HOME", home + "/config"},
            {"XDG_DATA_HOME", home + "/share"},
            {"XDG_RUNTIME_DIR", home + "/runtime"}};
}

class AfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        resetChoosers();
        // The table files the test's data modules left open, which would add up over a whole
        // run to more files than an ordinary user may have open.
        db::Database::ReleaseIdleFiles();
        // A test may leave the process in a folder of its own that is gone by now (the program
        // moves into the folders it opens), or its folders named where it put them: the next
        // test, and the processes it starts, begin where the first did.
        for (const auto& [name, folder] : processFolders()) qputenv(name, folder.toUtf8());
        QDir::setCurrent(processHome());
    }
};

}  // namespace

void PrepareTestProcess(const QString& home) {
    processHome() = home;
    for (const auto& [name, folder] : processFolders()) qputenv(name, folder.toUtf8());
    // Without a runtime folder of its own Qt makes one in the temporary folder and leaves it.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir().mkpath(runtime))
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
    // Anything written relative to the current folder lands in the test's own folder.
    QDir::setCurrent(home);
    setMessagePresenter([](MsgKind, const QString& text, MsgButtons) {
        ADD_FAILURE() << "unexpected message: " << text.toStdString();
        return MsgResult::Cancel;
    });
}

void ResetAfterEachTest() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new AfterEachTest);
}

}  // namespace qe::test
