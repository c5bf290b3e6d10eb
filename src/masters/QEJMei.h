// The condition-name sets (条件名, M7JYOMEI.DB): the captions of the six free texts of the
// estimate's cover page with default contents. The estimate window also picks a set here.
#pragma once
#include "masters/MasterForm.h"

namespace qe::masters {

class TFrmJMei : public TFrmMaster {
    Q_OBJECT
  public:
    // Choosing: header is the estimate's header table, which OK puts into editing and fills
    // (the estimate window posts it).
    TFrmJMei(QWidget* owner, db::Database& db, MasterMode mode = MasterMode::Edit,
             db::Table* header = nullptr);

  protected:
    void Confirm() override;

  private:
    db::Table* mHeader;
    int mEditCode = 0;  // the code of the row being edited, as it was
};

}  // namespace qe::masters
