// A started data module with a main window whose file commands are wired, dialogs answered by
// the test, and estimate files generated through the store's writer.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "editor/QE50Mis.h"
#include "shell/FileCommands.h"
#include "shell/QEmain.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"

namespace qe::test {

class FileCommandTest : public DataModuleTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    TFrmMain& main() { return *mMain; }
    // Writes an estimate file: header fields as given (tax rate 10, Western calendar unless
    // overridden), item 1 "基礎工事" under the root with one line of 1000 (cost 800), linked
    // twice from the root, and a heading line; totals computed.
    QString WriteEstimate(const QString& fileName, const FieldValues& header = {});
    // Settings record fields.
    void SetDrv(const FieldValues& values);
    // Opens fileName through the open command.
    TFrmMis* Open(const QString& fileName);
    // Writes an estimate (WriteEstimate) and opens it in the shown main window, which has the
    // keyboard.
    TFrmMis* OpenShown(const QString& fileName, const FieldValues& header = {});
    // The line grid of item 1 in cell editing, the cell of field open on line 1 with the
    // keyboard, reached by the keys a user presses.
    static QLineEdit* OpenLineCell(TFrmMis& w, const QString& field);
    // Opens fileName shown (OpenShown) with item 1's lines in cell editing, reached by a click on
    // its tree node and the keys: `typed` lines of 2001 entered after line 1, the cursor on the
    // new line after them in its code cell; in table-form input from the start if asked.
    TFrmMis* OpenOnNewLine(const QString& fileName, int typed = 0, bool tableForm = false);
    static void Flush();
    // A click on line row's cell of field in the line grid g.
    static void ClickLineCell(TQEGrid* g, int row, const QString& field);
    // A click on the main window's toolbar button of 上書き保存; false if none is shown enabled.
    bool ClickSaveButton();
    // Closes the window as its close box does, and lets it go.
    static void CloseWindow(TFrmMis* w);
    static QString Path(const QString& name);
    // A way the user goes on from the shown estimate: `go` does it and returns the file it
    // writes, empty for none; asksToClose when it closes the window by its question's はい.
    struct Route {
        const char* name;
        std::function<QString(TFrmMis&, const QString& file)> go;
        bool asksToClose;
    };
    // Each save: Ctrl+S, 上書き保存 of the menu, the toolbar's button, 名前を付けて保存 (into
    // the file's folder as "as-" and its name) and the close question's はい.
    std::vector<Route> SaveRoutes();
    // Rows of the estimate in the work tables.
    int HeaderRows(const QString& key);
    // A field of line gyoNo of item kouNo as the estimate file holds it.
    QString SavedLineText(const QString& file, int kouNo, int gyoNo, const QString& field);
    // The number of lines of item kouNo the estimate file holds.
    int SavedLineCount(const QString& file, int kouNo);
    // A header field as the estimate file holds it.
    QString SavedHeaderText(const QString& file, const QString& field);
    // The item master of a set: classes 2 and 5, the items 2001 鉄筋 and 2002 運搬費 (unit 本,
    // prices 100 and 300, costs half of them) and the set 5001 配筋セット of two of 2002 and
    // two of 2001.
    void AddSetItems();
    int LineRows(const QString& key);

    QString mOpenAnswer;  // the open dialog's choice
    QString mSaveAnswer;  // the save dialog's choice
    QStringList mSaveProposals;
    int mCarryOverAnswer = -1;  // the carry-over dialog's choice
    std::vector<std::pair<QString, int>> mEraEdits;
    QStringList mCommandLine;

  private:
    // What `read` takes of the estimate file, read back into the work tables.
    QString savedText(const QString& file, const std::function<QString(EstimateFixture&)>& read);

    std::unique_ptr<TFrmMain> mMain;
};

// The program as it runs for a user: Qt's own texts in Japanese, as the program's start loads
// them, and no menu left open after a test.
class JapaneseProgramTest : public FileCommandTest {
  protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace qe::test
