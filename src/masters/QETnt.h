// The persons in charge (担当者).
#pragma once
#include "masters/MasterForm.h"

namespace qe::masters {

class TFrmTnt : public TFrmMaster {
    Q_OBJECT
  public:
    TFrmTnt(QWidget* owner, db::Database& db);
};

}  // namespace qe::masters
