// "材料集計 品名・単価変更": one row of the material summary stands for every line that was
// aggregated into it; the dialog gives all of them a new name, price, cost, kind and, on
// request, supplier in one undoable change, and can write the new values into the item master.
#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <optional>

#include "db/ShownRow.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "platform/Currency.h"
#include "widgets/SaNumEdit.h"

class TFrmMis;

namespace qe {

// What the change writes into the lines of one summary row.
struct ZaiRowChange {
    int row = 0;                  // the summary-grid row (fOverP1 of the print copy)
    int rowKind = 0;              // the kind the row was summed under
    QString code;                 // the row's code as the grid shows it
    std::optional<QString> name;  // only when the name was changed
    Currency price, cost;         // kept by unit-price text lines (kind 7)
    int kind = 0;
    std::optional<int> supplier;  // only when the supplier is to change
};

// Changes the lines recorded for the summary row in the print copy of the window's last
// summary, in one bulk change (one undo snapshot, one backup copy). A line whose code is no
// longer the row's code is left alone. Returns the number of lines changed.
int ChangeZaiRowLines(TFrmMis& window, const ZaiRowChange& change);

}  // namespace qe

class TFrZaiTan1 : public QDialog {
    Q_OBJECT
  public:
    explicit TFrZaiTan1(TFrmMis& window);
    ~TFrZaiTan1() override;  // FormClose

    // Fills the edits from the 22 cells of a summary row and remembers its grid row.
    void SetRow(const QStringList& cells, int row);

    // Which table the pick list on the right shows.
    enum class PickList { Kinds, Suppliers };
    PickList Shown() const { return mShown; }

    void EdNewHsyEnter();
    void EdHatCDEnter();
    void DBGrid1DblClick();
    void EdNewHsyExit();
    void EdHatCDExit();
    void CbHatCDClick();
    void CbRegMasterClick();
    // OK: the prices are checked, the lines changed, the item master written; then the dialog
    // closes. A refused entry keeps it open with nothing changed.
    void Button1Click();

    int myRow = 0;
    int myHsyCD = 0;  // the row's kind before any change
    TSaNumEdit *EdCD1 = nullptr, *EdOldTan = nullptr, *EdNewTan = nullptr, *EdOldGen = nullptr,
               *EdNewGen = nullptr, *EdNewHsy = nullptr, *EdHatCD = nullptr;
    QLineEdit *EdName1 = nullptr, *EdName2 = nullptr, *EdHsyMei = nullptr, *EdHatMei = nullptr;
    QLineEdit *EdMasMei = nullptr, *EdMasTan = nullptr, *EdMasGen = nullptr, *EdMasHsy = nullptr;
    QCheckBox *CbHatCD = nullptr, *CbRegMaster = nullptr;
    QLabel *LabelMInfo = nullptr, *LabelMMei = nullptr, *LabelMTan = nullptr, *LabelMGen = nullptr,
           *LabelMHsy = nullptr, *LbTitle1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showList(PickList list);
    void ShowMasInfo(bool on);
    void ClearMasInfo();
    void LoadMasInfo();
    void RegMaster();
    // A price edit as a currency value; nothing after the message when it holds no number.
    std::optional<qe::Currency> price(TSaNumEdit* edit, const QString& what);

    TFrmMis& mWindow;
    qe::db::Table mTblHsy7;
    qe::db::TableModel* mModel = nullptr;
    PickList mShown = PickList::Kinds;
    QString mRowCode;  // the code as the summary stored it
    // The item-master row the master information showed: registration writes over it only
    // as it was shown.
    qe::db::ShownRow mShownHin;
};
