// The remarks (備考, M6BCO.DB) and the line remarks (明細備考, M8MBC.DB): one editor for both
// tables, which have the same fields and differ in the remark's size.
#pragma once
#include "masters/MasterForm.h"

namespace qe::masters {

enum class BcoKind { Remarks, LineRemarks };

class TFrmBco : public TFrmMaster {
    Q_OBJECT
  public:
    TFrmBco(QWidget* owner, db::Database& db, BcoKind kind);
    const QString& GuideMsg() const { return mGuideMsg; }

  private:
    void InitMod(BcoKind kind);
    QString mGuideMsg;
};

}  // namespace qe::masters
