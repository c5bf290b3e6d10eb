// The estimate browser "見積書一覧": lists the estimate files of a folder (and its
// sub-folders) page by page, filters, sorts and searches them, deletes one to the trash,
// writes the list as CSV, and gives the marked or current files back to the main window to
// open. Its second mode lists the automatic backup copies.
#pragma once
#include <QDialog>
#include <QFileInfo>
#include <QTableView>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "store/DirSel4List.h"
#include "store/DirSel4Settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolButton;
class TFrmHyo4;
class TFrmSibo;

// A folder with one trailing '/', and trimmed without it ("/" stays "/").
inline QString FolderWithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}
inline QString FolderWithoutSlash(const QString& folder) {
    QString f = folder.trimmed();
    while (f.size() > 1 && f.endsWith(u'/')) f.chop(1);
    return f;
}

// The folder tree: folders only, read when a branch is opened, symbolic links to folders
// shown but never followed into.
class TFolderTree : public QTreeWidget {
  public:
    explicit TFolderTree(QWidget* parent);
    // Opens the branches down to the folder and selects it; false when it is not there.
    bool MoveTo(const QString& folder);
    QString SelectedFolder() const;

  private:
    QTreeWidgetItem* addFolder(QTreeWidgetItem* parent, const QString& path,
                               const QString& caption);
    void fill(QTreeWidgetItem* item);
};

// The list grid: reports presses in the row-number column for the marks, double clicks and
// Ctrl+Delete to the browser.
class THyoGrid : public QTableView {
  public:
    THyoGrid(TFrmHyo4& owner, QWidget* parent);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    TFrmHyo4& mOwner;
};

class TFrmHyo4 : public QDialog {
  public:
    explicit TFrmHyo4(QWidget* parent = nullptr);
    ~TFrmHyo4() override;

    // The list behind the grid; the fields below are the list's own.
    qe::EstimateList List;
    QString& RootPath{List.RootPath};
    bool& BackUpFlg{List.BackUpFlg};
    int maxCnt = 0;  // files per page; 0 no pages

    // Read back by the main window after the OK result.
    QString GetFullPathFromRow(int row) const { return List.GetFullPathFromRow(row); }
    QString GetSelectedFullPath() const { return List.GetFullPathFromRow(CurrentRow()); }
    QString GetCellByLogical(int col, int row) const { return List.GetCellByLogical(col, row); }
    int RowCount() const { return List.GridRowCount(); }
    std::vector<int> MarkedRows() const { return List.MarkedRows(); }
    int CurrentRow() const;  // the grid row (1..) of the current cell; 0 for none
    void SetCurrentRow(int row);

    // Scan and pages.
    std::vector<QFileInfo> LFilesList;
    int fileCnt = 0;
    int fileIx = 0;
    int filePrevIx = -1;
    QString FStartupRootPath;
    bool FIgnoreTreeChange = true;
    bool mTakingFolder = false;  // the folder box's text is being taken
    QString gKMei, gTMei;        // the two searches; empty: none

    void WMStartScan();
    void DisplayQEFiles2();
    void LoadNextPage();
    void LoadPrevPage();
    void btnPlayClick(bool next);
    void UpdateButtons();
    void UpdateStatus();
    void SetSortLabel();

    // Commands.
    void btnOpenClick();
    void btnFolderClick();
    void eFldNameClick();
    void ShellTreeView1Change(const QString& folder);
    void ToolButtonTreeClick(bool down);
    void CbSubFldClick();
    void btnKenClick();
    void btnClearClick();
    void BtnViewSetClick();
    void BtnIniHabaClick();
    void BtnDeleteClick();
    void Button1Click();  // construction-name search
    void Button2Click();  // customer-name search
    void BtExpCsvClick();
    void btnPrtClick();  // the estimate list of the files listed
    void TitleClick(int gridCol);
    // A press in the list: grid row (0 the title row) and grid column, with the keys held.
    void GridMouseDown(int row, int col, Qt::KeyboardModifiers keys);
    void GridMouseUp(Qt::MouseButton button);
    bool SaveHyoSettings();

    QPushButton *btnOpen = nullptr, *btnFolder = nullptr, *btnDelete = nullptr, *btnKen = nullptr,
                *btnClear = nullptr, *btnPrt = nullptr, *BtExpCsv = nullptr, *btnPlay = nullptr,
                *btnEnd = nullptr, *btnClose = nullptr, *Button1 = nullptr, *Button2 = nullptr,
                *btnViewSet = nullptr, *BtnIniHaba = nullptr;
    QLabel* lbSort = nullptr;
    QLabel* StHyoji1 = nullptr;
    QComboBox* eFldName = nullptr;
    QToolButton* ToolButtonTree = nullptr;
    QCheckBox* CbSubFld = nullptr;
    TFolderTree* ShellTreeView1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    THyoGrid* StrGrd1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Panel0 = nullptr;
    QLabel* Panel1 = nullptr;

    qe::HyoSettingsFiles& Settings() { return mSettings; }
    qe::HyoViewState& ViewState() { return mView; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void applyViewState();
    void applyGridWidths();
    void setPanel0(const QString& text);
    void emptyRows();
    void filterRows(int col1, int col2, const QString& text);
    void finishPage();
    bool folderExists(const QString& folder) const;
    void newRoot(const QString& folder);

    qe::HyoSettingsFiles mSettings;
    qe::HyoViewState mView;
    bool mStarted = false;
    bool mClosed = false;
};

// The browser while the main window shows it; nullptr otherwise.
extern TFrmHyo4* FrmHyo4;
