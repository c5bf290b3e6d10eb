// The auto-calculation items (自動計算品番設定, M9KIS.DB): which item code is priced by two
// formulas over the totals of a range of lines, with the choice lists, the range rules and the
// formula check.
#pragma once
#include "masters/MasterForm.h"

namespace qe::masters {

class TSymbolPanel;

class TFrmKis2 : public TFrmMaster {
    Q_OBJECT
  public:
    TFrmKis2(QWidget* owner, db::Database& db);

    TSymbolPanel* StrGrd1 = nullptr;

  private:
    void DsrKisDataChange();
    void DBGrd1ColEnter();
    void TblKisBeforePost(db::Table& t);
};

}  // namespace qe::masters
