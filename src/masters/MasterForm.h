// The pattern every small master editor follows: a grid over one master table, a record
// navigator, a close button, the input hint of the current column in status panel 0 and the
// number of rows ("登録件数 n 件") above the grid or in panel 1. The condition-name and
// print-heading masters also serve the estimate window as choosers.
#pragma once
#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

#include "widgets/ImeMode.h"
#include "widgets/QEGrid.h"

class QLabel;
class QPushButton;
class QStatusBar;

namespace qe {
class TQEGrid;
class TDBNavigator;
namespace db {
class Database;
class Table;
class TableModel;
}  // namespace db
}  // namespace qe

namespace qe::masters {

// Where the row count is shown.
enum class CountAt { Label, Panel };
// Editor: rows are kept; Choose: a row is picked (row selection, OK and cancel).
enum class MasterMode { Edit, Choose };

// One grid column: its field, title and hint. The title also names the field in messages.
struct MasterColumn {
    QString field;
    QString title;
    QString hint;
    int width = 80;
    // Codes, numbers, telephone numbers, mail and web addresses take their keys past the input
    // method; names, remarks and addresses are typed in hiragana.
    bool latin = false;
    int titleAlign = 0;  // 0 left, 2 centre

    ImeMode ime() const { return latin ? ImeMode::Off : ImeMode::Hiragana; }
    // The grid's column: a latin one takes what comes in full width as ASCII.
    GridColumn gridColumn() const;
};

class TFrmMaster : public QDialog {
    Q_OBJECT
  public:
    ~TFrmMaster() override;

    db::Table& Tbl() { return *mTable; }
    db::TableModel& Model() { return *mModel; }
    MasterMode Mode() const { return mMode; }

    TQEGrid* DBGrd1 = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;
    QPushButton* Button1 = nullptr;
    QStatusBar* StBar1 = nullptr;
    QLabel* Label1 = nullptr;  // only where the count is shown there
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCan = nullptr;

    // The text of a status panel, and the row count as shown.
    QString PanelText(int panel) const;
    QString CountText() const;
    // A row left in editing is posted before the window closes; a refused post shows its
    // message and the window stays. True when it may close.
    bool FormCloseQuery();
    void done(int result) override;

  protected:
    TFrmMaster(QWidget* owner, db::Database& db, const QString& tableName, CountAt countAt);
    // Columns in grid order; each field is named by its column's title in messages.
    void SetColumns(const std::vector<MasterColumn>& columns);
    // A code field's range, and whether the row needs it.
    void SetCodeRule(const QString& field, int lo, int hi, bool required);
    // Opens the table, shows the count and the first column's hint.
    void OpenTable();
    void ShowCount();
    void ShowHint(const QString& hint);
    void SetPanelText(int panel, const QString& text);
    // Turns the editor into a chooser: no navigator, status bar or close button; OK and
    // cancel shown; rows selected whole; a double click confirms.
    void SetChoosing(const QString& caption);
    // Called by OK (and by a double click while choosing) before the dialog accepts.
    virtual void Confirm() {}
    QStatusBar* statusBar() const { return StBar1; }
    QWidget* buttonRow() const { return mButtons; }

  private:
    std::unique_ptr<db::Table> mTable;
    db::TableModel* mModel = nullptr;
    CountAt mCountAt;
    MasterMode mMode = MasterMode::Edit;
    std::vector<QLabel*> mPanels;
    QWidget* mButtons = nullptr;
};

}  // namespace qe::masters
