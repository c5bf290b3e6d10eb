// "再計算": the compound-price option of the full recalculation, in myFukuSW (0 compound prices
// are left alone, 1 master values, 2 master values or the input values where a master value is
// 0, 3 input values).
#pragma once
#include <QDialog>
#include <cstdint>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace qe {

class TFrSai1 : public QDialog {
  public:
    explicit TFrSai1(QWidget* parent = nullptr);
    // The three choices are offered exactly while the check box is checked.
    void CbFuku1Click();
    // OK: myFukuSW from the check box and the checked choice, then closes.
    void Button1Click();

    QCheckBox* CbFuku1 = nullptr;
    QRadioButton *RbFuk1 = nullptr, *RbFuk2 = nullptr, *RbFuk3 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    int16_t myFukuSW = 0;
};

}  // namespace qe
