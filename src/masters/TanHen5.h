// The bulk changes of the selected items: a price from a price times a percentage
// ("単価一括変更" and its cost and list-price forms) and a labour factor from a labour factor
// ("歩掛１一括変更"), rounded as chosen.
#pragma once
#include <QDialog>
#include <vector>

#include "hin/HinRowTools.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace qe::masters {

class TFrmTan5 : public QDialog {
    Q_OBJECT
  public:
    // The target is the caller's; the caption and label follow it.
    TFrmTan5(QWidget* owner, HinRowTools& tools, std::vector<int> codes, PriceTarget target);

    QLabel* Label2 = nullptr;
    QComboBox* cTan = nullptr;   // source
    QLineEdit* Edit1 = nullptr;  // percentage
    QComboBox* cKeta = nullptr;  // "有効桁"
    std::vector<QRadioButton*> rGrp1;  // "四捨五入", "切り捨て", "切り上げ"
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    virtual void Button1Click();
    int RoundMode() const;  // 1 half up, 2 down, 3 up

  protected:
    TFrmTan5(QWidget* owner, HinRowTools& tools, std::vector<int> codes);
    void build();
    HinRowTools& mTools;
    std::vector<int> mCodes;
    PriceTarget mTarget = PriceTarget::Tanka;
    QVBoxLayout* mChange = nullptr;
};

class TFrmKake1 : public TFrmTan5 {
    Q_OBJECT
  public:
    TFrmKake1(QWidget* owner, HinRowTools& tools, std::vector<int> codes);
    QComboBox* CKake0 = nullptr;  // target
    void Button1Click() override;
};

}  // namespace qe::masters
