// The own company (自社名): names, address and the invoice registration number.
// The code is required here: the key admits any number of empty codes.
#pragma once
#include "masters/MasterForm.h"

namespace qe::masters {

class TFrmSya : public TFrmMaster {
    Q_OBJECT
  public:
    TFrmSya(QWidget* owner, db::Database& db);
};

}  // namespace qe::masters
