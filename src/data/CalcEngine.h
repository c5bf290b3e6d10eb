// The calculator's keys and display without widgets: left-to-right operations on an
// accumulator, supply-rate and tax conversions, and the cut of the lowest digits of the shown
// number. Errors are shown as messages (platform/Msg.h) and the calculator carries on.
#pragma once
#include <QString>

namespace qe {

enum class TCalcOp { opNone, opAdd, opSub, opMul, opDiv };

// The shown form of a result: rounded to 5 decimals (halves to even), "0.#####"; "0" below
// 0.00001 in magnitude.
QString FormatCalcValue(double x);
// "+", "-", "*", "/" for operations 1 to 4, "なし" for any other.
QString CalcOpName(int op);
// A value written back into a cell: '.' as separator, no grouping, no exponent, up to 15
// significant digits, whatever the locale.
QString CalcCellText(double x);

class CalcEngine {
  public:
    CalcEngine(double initial, double taxRate, double supplyRate);

    void Digit(int d);
    void Dot();
    void Backspace();
    void Operator(TCalcOp op);
    void Equals();
    void Clear();
    void Supply();
    void TaxIn();
    void TaxOut();
    // Left and right of the digit cut: one more or one less of the lowest digits zeroed.
    void CutMore();
    void CutLess();

    const QString& Display() const { return mDisp; }
    double Value() const { return mDisp.toDouble(); }
    TCalcOp Pending() const { return mOp; }
    double TaxRate() const { return mTaxRate; }
    double SupplyRate() const { return mSupplyRate; }

  private:
    void setDisplay(const QString& text);
    void apply(double x);
    void resetToInitial();
    void takeResult(double result, const char* overflowText);
    void rebuildCut();

    double mAcc;
    TCalcOp mOp = TCalcOp::opNone;
    bool mNewInput = true;
    double mInitial, mTaxRate, mSupplyRate;
    QString mDisp;
    // Digit cut, taken from the display after every change of it.
    QString mOrigDigits;
    int mOrigDecPos = 0;
    int mLeftMostNZ = 0;
    int mMaxCut = 0;
    int mCutCount = 0;
    bool mIsNegative = false;
};

}  // namespace qe
