// "提出先　情報": the customer's postal code, addresses and telephone numbers in the header.
#pragma once
#include "editor/HeaderInfoDialog.h"

class TFrTisInfo : public qe::HeaderInfoDialog {
    Q_OBJECT
  public:
    explicit TFrTisInfo(TFrmMis& window);
};
