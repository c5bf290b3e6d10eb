// The material guide: a tool window beside the estimate windows that browses the item master
// by class (panel, grid and class views), by item kind (kind view) and by a search, and hands
// the chosen item's code to the line being edited. One instance, FrmGid2.
#pragma once
#include <QColor>
#include <QWidget>
#include <memory>

#include "db/Table.h"
#include "db/TableModel.h"
#include "editor/MaterialGuide.h"
#include "guide/MaterialLists.h"
#include "shell/QEmain.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qe {

class ItemGrid;
class PanelGrid;

class TFrmGid2 : public QWidget, public IGuideWindow, public IMaterialGuide {
  public:
    explicit TFrmGid2(QWidget* owner = nullptr);
    ~TFrmGid2() override;

    // IGuideWindow
    QWidget* window() override { return this; }
    int itemColumnCount() const override;
    // IMaterialGuide
    bool Visible() const override { return isVisible(); }
    void DisplayMod(int tCode) override;
    std::vector<int> SearchHinban(const QString& text) override;
    void ShowList() override;
    void SpChgClick() override;
    void RefreshItems() override;

    QColor mySelectColor = Qt::yellow;
    QColor myFontColor = Qt::white;

    void SetDBCtrGrdTextWidth();
    void SetDBGridFont();
    void FormResize();
    void SelectHin();
    void CreateTreeView();
    void SetQueryHinMod(int myHsyCD);

    enum class View { Panel, Grid, Class, Kind };
    View CurrentView() const { return mView; }
    void ShowView(View view);  // as a click on SpChg, SpGrid, SpView4, SpView5
    void SpBtn1Click();        // "分類": back to the class list
    void SpBtn2Click();        // "検索": the search panel on or off
    void SpBtn4Click();        // "＋"
    void SpBtn5Click();        // "－"
    void SpSortCDClick();
    void SpSortHinClick();
    void Button1Click();       // "検索開始"
    void Button3Click();       // "条件クリア"
    void SpeedButton2Click();  // "表示設定"
    void DbGrdHin1TitleClick(int column);
    // Reloads the three item grids from the column file (the dialog's apply-now).
    void ReloadGridLayouts();
    // True while the panel and grid views list items rather than classes.
    bool ShowsItems() const { return mShowsItems; }

    // The members code entry and the tests reach.
    db::Table& TblGHin() { return *mTblGHin; }
    db::Table& TblHme5() { return *mTblHme5; }
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr,
              *Edit5 = nullptr, *Edit6 = nullptr, *EdMei = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
    QToolButton *SpBtn1 = nullptr, *SpChg = nullptr, *SpGrid = nullptr, *SpView4 = nullptr,
                *SpView5 = nullptr, *SpBtn4 = nullptr, *SpBtn5 = nullptr, *SpBtn2 = nullptr,
                *SpSortCD = nullptr, *SpSortHin = nullptr, *SpeedButton1 = nullptr,
                *SpeedButton2 = nullptr;
    QWidget *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr;
    PanelGrid* DBCtrGrd2 = nullptr;
    ItemGrid* HinGrd1 = nullptr;
    QWidget *PaGid4 = nullptr, *PaGid5 = nullptr;
    ItemGrid* HmeGrd1 = nullptr;  // the class list of the class view
    ItemGrid *ZaiGrd1 = nullptr, *DbGrdHin1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    const ItemRowsModel& ClassItems() const { return mZaiRows; }
    const ItemRowsModel& KindItems() const { return mKindRows; }
    // The code of the current row of the shown list (a class code on the class list); 0 none.
    int CurrentCode() const;

    // The settings folder the two column files live in.
    QString LayoutFile() const;
    QString PanelWidthFile() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildButtons();
    void buildSearchPanel();
    void buildViews();
    void showClasses();
    void showItems();
    void setCodeOrder();
    void enableSortButtons(bool on);
    void loadClassItems();
    void loadGridLayout(ItemGrid* grid);
    void saveGridLayout(ItemGrid* grid);
    void gridMouseUp(ItemGrid* grid);
    void loadPanelWidths();
    void savePanelWidths();
    void filterOff();
    void syncListViews();
    void focusMain();
    void focusCurrentList();
    bool locateClass(int classCode);
    int kindOfItem(int code);
    QTreeWidgetItem* nodeOfKind(int kind) const;
    ItemGrid* visibleItemGrid() const;

    std::unique_ptr<db::Table> mTblHme5, mTblGHin, mQryHin2, mQryHin1, mQryHsy1;
    std::unique_ptr<db::TableModel> mClassModel, mItemModel;
    ItemRowsModel mZaiRows, mKindRows;
    ClassKinds mClassKinds;
    std::optional<ItemSearch> mSearch;
    View mView = View::Panel;
    bool mShowsItems = false;
    int LastHmeCD = 0;
    int mKind = 0;
    QString FLastRightGridLayoutSignature;
    QSplitter *mSplitter2 = nullptr, *mSplitter1 = nullptr;
    QStackedWidget* mStack = nullptr;
    QButtonGroup* mViewButtons = nullptr;
};

extern TFrmGid2* FrmGid2;

}  // namespace qe
