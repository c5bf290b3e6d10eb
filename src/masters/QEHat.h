// The suppliers (発注先). The code is required here: the key admits any
// number of empty codes.
#pragma once
#include "masters/MasterForm.h"

namespace qe::masters {

class TFrmHat : public TFrmMaster {
    Q_OBJECT
  public:
    TFrmHat(QWidget* owner, db::Database& db);
};

}  // namespace qe::masters
