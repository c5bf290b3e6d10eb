// An estimate window on a started data module, with choosers that answer the file and text
// questions and the modal dialogs from the fixture's host, and a file writer that the test
// can make fail.
#pragma once
#include <QFile>
#include <QKeyEvent>
#include <QString>
#include <functional>
#include <map>

#include "data/GridLayout.h"
#include "editor/QE50Mis.h"
#include "support/DataModuleFixture.h"
#include "support/MessageScript.h"
#include "widgets/Choosers.h"

namespace qe::test {

class FakeHost : public IMisHost {
  public:
    void ClearUndo() override {
        ++undoCleared;
        IMisHost::ClearUndo();
    }
    void DisplayKakeKu() override { ++kakeKuShown; }
    QString OffHin() const override { return offHin; }
    void SpBtnInit() override { ++buttonsReset; }
    void SetPanelText(int panel, const QString& text) override {
        panels[panel] = text;
        if (panel == 0) inputHelps << text;
    }

    // The answers the fixture's choosers give.
    QString chosen;      // empty: the save dialog is cancelled
    QString openChosen;  // the file the open dialog gives; empty: cancelled
    QStringList proposals, folders, prompts;
    std::optional<QString> answerText;
    int undoCleared = 0, buttonsReset = 0, kakeKuShown = 0;
    std::function<int(QDialog&)> modal;  // answers the window's modal dialogs; none: cancelled
    QString offHin;                      // the main window's kept item fields
    std::map<int, QString> panels;       // the status panels as last written
    QStringList inputHelps;              // every input help shown (panel 0), in order
};

// Layout rows of a display pattern showing the fields with their kinds' defaults (or the width).
std::vector<GridColumnState> GridLayoutOf(const QStringList& fields, int width = 0);

class EditorTest : public DataModuleTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A new estimate window whose header row holds the defaults of a new estimate and the
    // given fields (by name, as text).
    TFrmMis* NewEstimate(const std::vector<std::pair<QString, QVariant>>& fields = {});
    // Appends line gyoNo of construction item 0 to the estimate of w, of the kind and code,
    // with the other fields given (by name, as text).
    void AddLine(TFrmMis& w, int gyoNo, int kind, const QString& code,
                 const std::vector<std::pair<QString, QString>>& fields = {});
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
