// "担当者　情報": the telephone number and mail address of the person in charge in the header.
#pragma once
#include "editor/HeaderInfoDialog.h"

class TFrTntInfo : public qe::HeaderInfoDialog {
    Q_OBJECT
  public:
    explicit TFrTntInfo(TFrmMis& window);
};
