// The detail print headings (明細印刷ﾍｯﾀﾞ, M8PRH.db): column captions and fixed texts for
// printing a construction item's lines. Headings 98 and 99 are the system's own. The estimate
// window also picks the heading of a construction item here.
#pragma once
#include <optional>

#include "masters/MasterForm.h"

namespace qe::masters {

class TFrmPrh : public TFrmMaster {
    Q_OBJECT
  public:
    TFrmPrh(QWidget* owner, db::Database& db, MasterMode mode = MasterMode::Edit);

    QPushButton* BtnAuto = nullptr;  // "自動", while choosing
    // After OK: the chosen heading's code, 0 for "自動".
    std::optional<int> Chosen() const { return mChosen; }

  protected:
    void Confirm() override;

  private:
    std::optional<int> mChosen;
    int mEditCode = 0;  // the code of the row being edited, as it was
};

}  // namespace qe::masters
