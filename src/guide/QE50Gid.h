// The code guide: a tool window beside the estimate windows that lists the codes and names of
// one master at a time (customers, persons in charge, remarks, construction-item names, units,
// item kinds, own company, suppliers, line remarks, customer groups) and puts the chosen one
// into the field of the estimate window that asked for it. One instance, FrmGid.
#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QDialog>
#include <QWidget>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "db/Table.h"
#include "db/TableModel.h"
#include "guide/CodeGuideLists.h"
#include "guide/GuideHost.h"
#include "shell/GuideWindow.h"

class QAction;
class QLineEdit;
class QSplitter;
class QTableView;
class QToolBar;

namespace qe {

class PanelGrid;

// The rows of one list as the panels and the group list show them.
class CodeRowsModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(std::vector<CodeGuideRow> rows);
    const std::vector<CodeGuideRow>& Rows() const { return mRows; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

  private:
    std::vector<CodeGuideRow> mRows;
};

// "提出先　検索": the three search texts of the customer list.
class TFrSearchTis : public QDialog {
  public:
    explicit TFrSearchTis(QWidget* parent = nullptr);
    QLineEdit *EdTei1, *EdTei2, *EdTel1;
    CustomerSearch Texts() const;
};

class TFrmGid : public QWidget, public IGuideWindow {
  public:
    explicit TFrmGid(QWidget* owner = nullptr);
    ~TFrmGid() override;

    QWidget* window() override { return this; }
    void ReloadList(int list, std::optional<int> code) override;

    int16_t TblIndex = 0;
    QColor mySelectColor = Qt::yellow;
    QColor myFontColor = Qt::white;
    // The main window, as the installer gives it.
    GuideHostPtr Host;

    void GuideChange();
    // F1 in a field with a list: the guide shows that list and its panel grid takes the
    // keyboard, until a choice or Esc hands it back.
    void ShowList(int list);
    void SetCodeGrdTextWidth();
    void FormResize();
    void SelectCode();

    // Customer tools.
    void BtSortCDClick();
    void ToolButton2Click();  // by the first name line
    void ToolButton4Click();  // by the second name line
    void BtGrpClick();
    void ToolButton5Click();  // search
    // Asks for the search texts; tests answer it. nullopt: cancelled.
    std::function<std::optional<CustomerSearch>()> AskSearch;

    // Components tests and the main window reach.
    QToolBar* ToolBar1 = nullptr;
    QAction *BtGrp = nullptr, *BtSortCD = nullptr, *ToolButton2 = nullptr, *ToolButton4 = nullptr,
            *ToolButton5 = nullptr;
    QTableView* DBGrid1 = nullptr;
    PanelGrid* DBCtrGrd1 = nullptr;
    // The codes the list shows, in its order.
    QStringList ListedCodes() const;
    const CodeRowsModel& Groups() const { return mGroups; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void requery(CustomerOrder order);
    // Lists in key order come straight from a cursor of the guide's own, so a large master
    // costs only its row positions; the other orders and the search are read once.
    void showKeyOrder(int list, std::optional<int> group);
    void showRows(std::vector<CodeGuideRow> rows);
    // The list's caption names the list whose rows are shown.
    bool shows(int list) const;
    // The key-order list stands on the row of code, when it lists one.
    void showCode(int code);
    void clearList();
    std::optional<int> currentGroup() const;
    void focusMain();
    void applyColors();

    QSplitter* mSplitter = nullptr;
    static constexpr int kNoGroup = INT_MIN;  // the group filter is on with no group to keep
    CodeRowsModel mRows, mGroups;
    std::unique_ptr<db::Table> mQry1;
    std::unique_ptr<db::TableModel> mQryModel;  // over mQry1; destroyed before it
    int mDesignColCount = 1;
};

extern TFrmGid* FrmGid;

}  // namespace qe
