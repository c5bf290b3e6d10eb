// An estimate window on a started data module, with a host that answers the file and text
// dialogs from the test and a file writer that the test can make fail.
#pragma once
#include <QFile>
#include <QKeyEvent>
#include <QString>
#include <functional>

#include "editor/QE50Mis.h"
#include "support/DataModuleFixture.h"
#include "support/MessageScript.h"

namespace qe::test {

class FakeHost : public IMisHost {
  public:
    QString ChooseSaveFile(const QString& folder, const QString& proposedName, const QString&,
                           const QString&) override {
        proposals << proposedName;
        folders << folder;
        return chosen;
    }
    QString ChooseOpenFile(const QString&) override { return openChosen; }
    bool InputQuery(const QString&, const QString& prompt, QString& text) override {
        prompts << prompt;
        if (!answerText) return false;
        text = *answerText;
        return true;
    }
    void ClearUndo() override {
        ++undoCleared;
        IMisHost::ClearUndo();
    }
    void DisplayKakeKu() override { ++kakeKuShown; }
    int RunModal(QDialog& dialog) override { return modal ? modal(dialog) : 0; }
    QString OffHin() const override { return offHin; }
    void SpBtnInit() override { ++buttonsReset; }

    QString chosen;      // empty: the dialog is cancelled
    QString openChosen;  // the file the open dialog gives; empty: cancelled
    QStringList proposals, folders, prompts;
    std::optional<QString> answerText;
    int undoCleared = 0, buttonsReset = 0, kakeKuShown = 0;
    std::function<int(QDialog&)> modal;  // answers the window's modal dialogs; none: cancelled
    QString offHin;                      // the main window's kept item fields
};

class EditorTest : public DataModuleTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A new estimate window whose header row holds the defaults of a new estimate and the
    // given fields (by name, as text).
    TFrmMis* NewEstimate(const std::vector<std::pair<QString, QVariant>>& fields = {});
    // Types text into the edit as keys and hands it to the field, as leaving the edit does.
    static bool Type(TDBEdit* edit, const QString& text);
    // Destroys closed windows.
    static void Flush();
    // Header rows under the key in the data module's table.
    int HeaderRows(const QString& key);
    static QByteArray ReadAll(const QString& fileName);
    static void WriteAll(const QString& fileName, const QByteArray& bytes);

    FakeHost mHost;
    IMisHost* mPreviousHost = nullptr;
    int mWrites = 0;
    bool mFailWrite = false;
};

}  // namespace qe::test
