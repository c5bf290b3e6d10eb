// "ｾｯﾄ品番登録": the child rows of the set items. The upper grid lists the set items, the
// lower one the rows of the chosen set; the rows stay numbered 1, 2, 3 ... and the children's
// set flags follow every post and delete. Lives beside the item screen and closes with it.
#pragma once
#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

#include "db/Projection.h"
#include "db/Table.h"

class QPushButton;
class QSplitter;

namespace qe {
class FocusReturn;
class TFrmDbm;
class TQEGrid;
class TDBNavigator;
namespace db {
class TableModel;
class Transaction;
}  // namespace db
}  // namespace qe

namespace qe::masters {

class HinMaster;

class TFrmSet1 : public QDialog {
    Q_OBJECT
  public:
    // Beside owner, on the items of master.
    TFrmSet1(QWidget* owner, HinMaster& master, TFrmDbm& dbm);
    ~TFrmSet1() override;

    db::Table TblSet1, TblSet2;
    db::TableModel* ModSet1 = nullptr;
    db::TableModel* ModSet2 = nullptr;
    TQEGrid* DBGrd8 = nullptr;  // sets
    TQEGrid* DBGrd7 = nullptr;  // rows of the chosen set
    QSplitter* Panel1 = nullptr;
    TDBNavigator* DBNav2 = nullptr;
    QPushButton* Button1 = nullptr;  // "閉じる"

    // The row being inserted (or the row just deleted), and the child before an edit.
    int16_t InsGyo = 0;
    int32_t OldHinCD = 0;

    // Opens the tables when needed and stands on the screen's current item if it is a set.
    // The window takes the keyboard, and gives it back to where it was when it closes.
    void ShowOnCurrentSet();
    // Re-reads both lists after the screen changed items or set rows.
    void RefreshTables();
    // Posts a pending row; false (the error shown) when it was refused.
    bool FormCloseQuery();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void attachRules();
    void followSet();
    void quantityKind();
    void beginChange();
    void endChange();
    void abandonChange();
    void childFlags(int oldChild, int newChild);
    void shiftRows(int set, int from, int by);
    int currentSet();
    bool readChild(const db::Field& key, QString* name, double* quantity);

    HinMaster& mMaster;
    TFrmDbm& mDbm;
    db::Table mItems;  // code checks and child flags, unfiltered
    std::unique_ptr<db::Projection> mChild;  // the grid's name and quantity of a child
    struct Child {
        bool found = false;
        QString name;
        double quantity = 0;
    };
    QHash<int, Child> mChildren;  // by code, read since the last move
    std::unique_ptr<db::Transaction> mTx;
    bool mPendingAppend = false;
    std::unique_ptr<FocusReturn> mReturn;  // where the keyboard goes back to
    int mRowsBeforeInsert = 0;
    int mGyoBeforeInsert = 0;
};

extern TFrmSet1* FrmSet1;

// "ｾｯﾄ品番": creates the editor beside the screen when there is none and shows it.
void OpenSetEditor(QWidget* owner, HinMaster& master, TFrmDbm& dbm);

}  // namespace qe::masters
