// The composite unit-price formulas (複合単価計算式設定, M9FUK.DB) and the two constants L and M
// they may use, which live in the settings record.
#pragma once
#include "masters/MasterForm.h"

namespace qe::masters {

class TSymbolPanel;

class TFrmFuk1 : public TFrmMaster {
    Q_OBJECT
  public:
    // drv: the settings table (the data module's TblDrv), open on its one row.
    TFrmFuk1(QWidget* owner, db::Database& db, db::Table& drv);

    TSymbolPanel* StrGrd1 = nullptr;
    QPushButton* fFLSu1 = nullptr;  // "定数 Ｌ"
    QPushButton* fFMSu1 = nullptr;  // "定数 Ｍ"

    // Asks for the constant of the button (fFLSu1 or fFMSu1) until it is a number or nothing.
    void fFLSu1Click(QPushButton* sender);

  private:
    db::Table& mDrv;
};

}  // namespace qe::masters
