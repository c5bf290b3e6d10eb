// The calculator on the current numeric cell of the line grid.
#pragma once
#include <QDialog>
#include <array>

#include "data/CalcEngine.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TFrmMis;

namespace qe {

class TFrCalc : public QDialog {
  public:
    TFrCalc(double value, double taxRate, double supplyRate, QWidget* parent = nullptr);
    const CalcEngine& Engine() const { return mEngine; }
    // One key as the form sees it first (digits, operators, C, H, Z, X, Enter, Esc, arrows).
    bool Key(int key, const QString& text);

    QLineEdit* EdDisp = nullptr;
    QLabel* LblOp = nullptr;
    QPushButton *BtnSupply = nullptr, *BtnTaxIn = nullptr, *BtnTaxOut = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void show();
    CalcEngine mEngine;
};

// The calculator on value; true with value replaced on OK.
bool RunCalculator(double& value, double taxRate, double supplyRate, QWidget* parent);

// The window's line grid can take the calculator now: the lines page in front, the grid in cell
// editing and holding the focus, a line of kind 0 to 3 and a current (else last entered) field
// among quantity, cost quantity, unit price, unit cost and list price.
bool CanCalc(TFrmMis& window);
// The calculator on the current cell, with the line's supply rate (else its item's) and the
// estimate's tax rate (else the cover page's box); on OK the cell gets the result as plain
// decimal text.
void ExecCalcFromToolbar(TFrmMis& window);

}  // namespace qe
