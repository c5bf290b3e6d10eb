// A program folder of the test's own for one scope, as on a new installation: QEVO_HOME points
// at a fresh folder, and the per-user settings are the folder's own too unless a configuration
// folder is given (a second program folder of the same user).
#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace qe::test {

class FreshProgramFolder {
  public:
    explicit FreshProgramFolder(const QString& config = {})
        : mOldHome(qgetenv("QEVO_HOME")),
          mOldConfig(qgetenv("XDG_CONFIG_HOME")),
          mConfig(config.isEmpty() ? mHome.filePath(QStringLiteral("config")) : config) {
        qputenv("QEVO_HOME", mHome.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", mConfig.toUtf8());
    }
    ~FreshProgramFolder() {
        qputenv("QEVO_HOME", mOldHome);
        qputenv("XDG_CONFIG_HOME", mOldConfig);
    }
    FreshProgramFolder(const FreshProgramFolder&) = delete;
    FreshProgramFolder& operator=(const FreshProgramFolder&) = delete;

    QString home() const { return mHome.path(); }
    QString config() const { return mConfig; }

  private:
    QTemporaryDir mHome;
    QByteArray mOldHome, mOldConfig;
    QString mConfig;
};

}  // namespace qe::test
