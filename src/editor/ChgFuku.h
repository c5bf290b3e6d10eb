// "複合単価に変更": the compound unit price (or unit cost) of the current line from its item
// kind's formula, handed back in RetKin for the window to write into the selected price cell.
#pragma once
#include <QDialog>
#include <array>

class QGroupBox;
class QPushButton;
class QRadioButton;
class TFrmMis;

namespace qe {

class TFrChgFuku : public QDialog {
  public:
    explicit TFrChgFuku(TFrmMis& window);
    // OK: computes RetKin and closes; a cancelled labour-factor question keeps it open.
    void Button1Click();

    QGroupBox* RgTan = nullptr;
    // "マスタ単価で複合値を計算" (master values), "入力単価で複合値を計算" (input values).
    std::array<QRadioButton*, 2> RgTanItems{};
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    double RetKin = 0;

  private:
    TFrmMis& mWindow;
};

}  // namespace qe
