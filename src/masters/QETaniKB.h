// The unit codes of the 建設物価 price book (建設物価単位設定): code 1 to 99 and its unit name,
// kept in TaniTbl.db among the shared settings tables.
#pragma once
#include "masters/MasterForm.h"

namespace qe::masters {

class TFrTaniKB : public TFrmMaster {
    Q_OBJECT
  public:
    // db is the settings database (QEVOINI8).
    TFrTaniKB(QWidget* owner, db::Database& db);
};

}  // namespace qe::masters
