// The construction-item names (工事項目名).
#pragma once
#include "masters/MasterForm.h"

namespace qe::masters {

class TFrmKom : public TFrmMaster {
    Q_OBJECT
  public:
    TFrmKom(QWidget* owner, db::Database& db);
};

}  // namespace qe::masters
