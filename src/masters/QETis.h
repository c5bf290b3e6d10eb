// Customers and their groups (提出先設定, M8TIS.DB and M8GRP.DB): price rate and rounding rule
// per customer, an optional group pane that narrows the customer list to one group, and grid
// layouts and the pane's state kept from one opening to the next.
#pragma once
#include <memory>

#include "masters/MasterForm.h"

class QSplitter;
class QWidget;

namespace qe::masters {

class TFrmTis : public TFrmMaster {
    Q_OBJECT
  public:
    // layoutFolder: where "h1tiscol.dat" and "h1grpcol.dat" lie (the QEVOINI8 folder).
    TFrmTis(QWidget* owner, db::Database& db, const QString& layoutFolder);
    ~TFrmTis() override;

    db::Table& TblGrp() { return *mGrp; }
    db::TableModel& GrpModel() { return *mGrpModel; }

    QWidget* Panel2 = nullptr;
    QSplitter* Splitter1 = nullptr;
    TQEGrid* DBGrd2 = nullptr;
    QPushButton* SpGrp1 = nullptr;   // "グループ表示", stays down
    QPushButton* Button2 = nullptr;  // "表示を初期状態に戻す"
    bool ResetFlg = false;

    void SpGrp1Click();
    void Button2Click();
    void done(int result) override;

  private:
    void SetGrpMode();
    void ShowCount();
    void followGroup();
    void FormClose();
    QString tisFile() const;
    QString grpFile() const;

    std::unique_ptr<db::Table> mGrp;
    db::TableModel* mGrpModel = nullptr;
    QString mFolder;
    bool mGroupMode = false;
};

}  // namespace qe::masters
