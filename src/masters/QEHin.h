// The item-master screen "品名管理": the items of the item master in use, its classes, the
// item kinds shared by every item master and the list of registered item masters, one page
// each. The screen's own cursors carry the rules that keep codes, dates and set rows right.
#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "data/GridColumnFile.h"
#include "db/Table.h"
#include "hin/HinMaster.h"
#include "masters/HinIni.h"
#include "widgets/WaitCursor.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace qe {
class TFrmDbm;
class TQEGrid;
struct GridColumn;
class TDBNavigator;
namespace db {
class Transaction;
class TableModel;
}  // namespace db
}  // namespace qe

namespace qe::masters {

class THinPicture;

// The pages in the order the page control shows them.
enum class HinPage { Items = 0, Classes = 1, Masters = 2, Kinds = 3 };

// The commands that act on whole item rows; the row tools serve them when they are there.
enum class HinRowTool {
    Undo, Cut, Copy, Paste, Delete, SelectAll, Range, Tanka, Genka, Teika, Kake, Replace,
    CodeMove, Clear
};

class TFrmHin : public QDialog, public HinNotifier, public HinColumnsHost {
    Q_OBJECT
  public:
    TFrmHin(QWidget* owner, TFrmDbm& dbm);
    ~TFrmHin() override;

    // The engine of the items; the screen shows its cursors and hears of its changes.
    HinMaster Master;
    db::Table& TblHin = Master.TblHin;
    db::Table& TblHin2 = Master.TblHin2;
    // The screen's own cursors.
    db::Table TblHme, TblSet8, TblHsy, TblFuku, TblHik;
    db::TableModel* ModHin = nullptr;
    db::TableModel* ModHme = nullptr;
    db::TableModel* ModHsy = nullptr;
    db::TableModel* ModHsyList = nullptr;
    db::TableModel* ModFuku = nullptr;
    db::TableModel* ModHik = nullptr;

    QTabWidget* PgcHin = nullptr;
    QWidget *Tbs1 = nullptr, *Tbs2 = nullptr, *Tbs3 = nullptr, *Tbs4 = nullptr;
    TQEGrid *DBGrd5 = nullptr, *DBGrd3 = nullptr, *DBGrd4 = nullptr;
    TQEGrid *DBGrd1 = nullptr, *DBGrd2 = nullptr, *DBGrd6 = nullptr;
    TDBNavigator* DBNav1 = nullptr;
    QPushButton* Button1 = nullptr;  // "閉じる"
    QStatusBar* StBar1 = nullptr;
    QComboBox* Combo1 = nullptr;  // classes
    QComboBox* Combo2 = nullptr;  // item masters
    QLabel* LHik = nullptr;
    QMenu* PopupMenu1 = nullptr;
    THinPicture* PnImage = nullptr;  // shown while BtnPic is down

    // The tool buttons, left to right.
    QToolButton *BtnRowSel = nullptr, *BtnHani = nullptr, *BtnCut = nullptr, *BtnCopy = nullptr,
                *BtnPaste = nullptr, *BtnClear = nullptr, *BtnAll = nullptr,
                *BtnTanka = nullptr, *BtnGenka = nullptr, *BtnTeika = nullptr,
                *BtnKake = nullptr, *BtnRpl = nullptr, *BtnCode = nullptr, *BtnAuto = nullptr,
                *BtnPic = nullptr, *BtnSet = nullptr, *BtnView = nullptr, *BtnReset = nullptr;
    QPushButton *BtnFind = nullptr, *BtnBackup = nullptr, *BtnRestore = nullptr,
                *BtnSort = nullptr, *BtnExcelOut = nullptr, *BtnExcelIn = nullptr;
    QPushButton *BtnNew = nullptr, *BtnCopyMaster = nullptr, *BtnPath = nullptr;

    // State of the window.
    int16_t& UndoSw = Master.UndoSw;
    int16_t& LastKey = Master.LastKey;
    bool& FClearDate = Master.FClearDate;
    double& ToolDate = Master.ToolDate;
    int16_t LoadSW = 0;
    bool ResetFlg = false;
    int16_t saveDPI = 96;
    int oldItemIndex = -1;
    // The class before its edit.
    int16_t mOldBunCD = 0;

    // Seams for the tools of later work: the set editor, the row tools.
    std::function<void()> ShowSetEditor;
    std::function<void()> RefreshSetEditor;
    std::function<void(HinRowTool)> OnRowTool;
    // The row tool now running was asked for outside row-select mode.
    bool RowToolFromCellMode = false;

    // The main window's part in the item-master commands; a member left empty does nothing.
    std::function<int()> OpenEstimateCount;  // estimate windows open
    std::function<bool()> CloseGuides;       // false when a guide stayed open
    std::function<void(const QString& masterName)> MasterSwitched;  // guides follow
    std::function<void()> MasterRestored;    // guides are made afresh

    // The folder of the master in use (list row of fHikCD), with a trailing separator.
    QString GetCurrentHinPath();
    // Points the item-master database and the screen's item tables at the folder; false,
    // with the engine's messages shown, when a table did not open.
    bool OpenHinDatabase(const QString& folder);
    int Combo2Tag = 0;  // 1 while a failed switch must fall back to oldItemIndex
    void Combo2Change();
    // "ﾊﾟｽ参照...", "新規作成", "品名ﾏｽﾀ ｺﾋﾟｰ", "品名ﾊﾞｯｸｱｯﾌﾟ", "品名バックアップから復元".
    void PathClick();
    void NewClick();
    void CopyMasterClick();
    void BackupClick();
    void RestoreClick();
    // "Excelから入力": the workbook import, then the item cursors read the master again.
    void ExcelInClick();
    // Closes every window but the main window and this screen; a silent abort when one stays.
    void CloseOtherWindows();

    // The row tools stand enabled while OnRowTool serves them, but while the sort by change
    // date is on, all of them except cut and the ones that change no order are disabled.
    void RefreshToolButtons();

    void SetPage(HinPage page);
    HinPage Page() const;
    void PgcHinChange();
    void PgcHinChanging(HinPage leaving);
    void ShowCount();
    QString PanelText(int panel) const;
    void ShowHint(const QString& hint);

    // Class choice: the entries, and applying the chosen one as the filter.
    void Combo1Fill();
    void Combo1Change();
    int ChosenClass() const override;
    void Combo2Fill();
    void LHikRefresh();

    // "品ｺｰﾄﾞ又は品番入力": asks through the input-box seam.
    void FindClick();
    // "修正日でソート" on or off.
    void SortClick();
    bool SortedByDate() const;
    // "行挿入(&I)".
    void InsertClick();
    // The picker of fTani or fHinsyu for the current row.
    void PickerClick(const QString& field);
    // Row-select mode on or off.
    void SetRowSelect(bool on);
    bool RowSelect() const { return mRowSelect; }
    // "ｵｰﾄﾏｽﾀ表示".
    void SetAutoColors(bool on);
    // "表示を初期状態に戻す".
    void ResetLayoutClick();
    // The item grid's layout with hidden columns, as it will be saved.
    const std::vector<GridColumnLayout>& HinLayout() const override { return mHinLayout; }
    // The item grid takes these columns: the shown ones in their order, the rest hidden.
    void SetHinLayout(std::vector<GridColumnLayout> layout) override;
    // What the column dialog reads.
    QWidget* ColumnsOwner() override { return this; }
    TQEGrid& ItemGrid() override { return *DBGrd5; }
    int ScreenDotsPerInch() const override;
    // "表示設定": the column dialog, modal.
    void ViewClick();

    // A row being edited on any page is posted; a refusal keeps the window open.
    bool FormCloseQuery();
    void done(int result) override;

    // Whether the item tables could be opened.
    bool ItemsOpen() const { return TblHin.Active(); }

    // What the engine tells the screen.
    void Busy(bool on) override;
    void ItemsReloaded() override;
    void CountChanged() override;
    void SetRowsChanged() override;
    void SetCreated() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::vector<std::unique_ptr<WaitCursor>> mBusy;  // one per busy the engine has not ended
    void buildItemsPage();
    void buildClassPage();
    void buildMastersPage();
    void buildKindsPage();
    void openTables();
    void openItemTables();
    void loadFont();
    void loadLayouts();
    void saveLayouts();
    void applyHinLayout();
    void takeItemCell();
    void closeWindow();
    void attachClassRules();
    void attachOtherRules();
    void wireMasterCommands();
    void attachListRules();
    void afterListChange();
    void closeItemTables();
    void postPendingItems();
    void classDelete(int cls);
    void setCodeRange(int lo, int hi);
    bool itemKey(QKeyEvent& e);
    void popupOpening();
    // Runs what leaving the shown page does; false when a row there refused (said once).
    bool leavePage();
    // Turns to the page once the page shown lets go.
    void turnPage(int page);
    void rowTool(HinRowTool tool);
    TQEGrid* pageGrid(HinPage page) const;
    db::Table* pageTable(HinPage page);

    TFrmDbm& mDbm;
    std::vector<GridColumn> mHinColumns;  // every column of the item grid, design order
    std::vector<GridColumnLayout> mHinLayout;
    std::vector<GridColumn> mHsyColumns;
    bool mRowSelect = false;
    bool mAutoColors = false;
    bool mSorted = false;
    HinPage mPage = HinPage::Items;
    std::vector<QLabel*> mPanels;
    std::unique_ptr<db::Transaction> mClassTx;
    std::vector<QAction*> mPopupActions;
    static constexpr size_t kRowSelItem = 7;  // "行選択(&S)" among mPopupActions
    bool mPageLeft = false;                   // a tab click has left the page already
    bool mTurning = false;                    // a page turn that is no page change of the user's
    bool mClosed = false;
};

extern TFrmHin* FrmHin;

// The row commands that serve the screen's row tools from now on, as a child of the screen.
void AttachRowCommands(TFrmHin& screen);

}  // namespace qe::masters
