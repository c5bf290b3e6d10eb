// The units (単位) of the item and line quantities.
#pragma once
#include "masters/MasterForm.h"

namespace qe::masters {

class TFrmTani : public TFrmMaster {
    Q_OBJECT
  public:
    TFrmTani(QWidget* owner, db::Database& db);
};

}  // namespace qe::masters
