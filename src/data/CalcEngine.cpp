/*
 * Runs a calculator whose shown text is also its operand: the keys edit mDisp, and Value() parses
 * it back whenever an operation needs a number. An operator stores the left side in mAcc and waits
 * in mOp until the next operator or Equals applies it. mNewInput marks that the next digit starts
 * a new number instead of extending the display. Changes go through setDisplay, which also records
 * the digits that the cut keys work from; only the cut itself writes mDisp directly.
 */
#include "data/CalcEngine.h"

#include <cfenv>
#include <cmath>

#include "platform/Msg.h"

namespace qe {

QString FormatCalcValue(double x) {
    // The negated comparison also sends NaN to "0".
    if (!(std::fabs(x) >= 0.00001)) return u"0"_s;
    const int saved = std::fegetround();
    // nearbyint follows the thread's rounding mode, so nearest is set for this one call and the
    // caller's mode is put back.
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x * 100000.0) / 100000.0;
    std::fesetround(saved);
    QString s = QString::number(r, 'f', 5);
    while (s.endsWith(u'0')) s.chop(1);
    // Five decimals are always written, so the zeros stripped stop at the point: "100.00000"
    // becomes "100." and then "100".
    if (s.endsWith(u'.')) s.chop(1);
    return s == u"-0" ? u"0"_s : s;
}

QString CalcOpName(int op) {
    switch (op) {
        case 1:
            return u"+"_s;
        case 2:
            return u"-"_s;
        case 3:
            return u"*"_s;
        case 4:
            return u"/"_s;
        default:
            return u"なし"_s;
    }
}

QString CalcCellText(double x) {
    if (x == 0 || !std::isfinite(x)) return u"0"_s;
    // Counts the digits before the point: 1234.5 has 4, which leaves 11 decimals. Values below 1
    // count as one digit and get 14.
    const int whole = int(std::floor(std::log10(std::fabs(x)))) + 1;
    const int decimals = std::max(0, 15 - std::max(whole, 1));
    QString s = QString::number(x, 'f', decimals);
    // Without a point the final zeros belong to the whole number and must stay.
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s == u"-0" ? u"0"_s : s;
}

CalcEngine::CalcEngine(double initial, double taxRate, double supplyRate)
    : mAcc(initial), mInitial(initial), mTaxRate(taxRate), mSupplyRate(supplyRate) {
    setDisplay(FormatCalcValue(initial));
}

// Splits the text for the digit cut and drops any cut in force. "1234.5" gives digits 12345,
// decimal position 4 and a first non-zero digit ending at 1, so at most 4 digits can be cut. A
// number of zeros alone allows no cut.
void CalcEngine::setDisplay(const QString& text) {
    mDisp = text;
    mIsNegative = text.startsWith(u'-');
    mOrigDigits.clear();
    mOrigDecPos = -1;
    for (QChar c : text) {
        if (c.isDigit())
            mOrigDigits += c;
        else if (c == u'.')
            mOrigDecPos = int(mOrigDigits.size());
    }
    const int len = int(mOrigDigits.size());
    if (mOrigDecPos < 0) mOrigDecPos = len;
    mLeftMostNZ = len;
    for (int i = 0; i < len; ++i)
        if (mOrigDigits[i] != u'0') {
            mLeftMostNZ = i + 1;
            break;
        }
    mMaxCut = len - mLeftMostNZ;
    mCutCount = 0;
}

void CalcEngine::Digit(int d) {
    if (mNewInput) {
        mDisp = u"0"_s;
        mNewInput = false;
    }
    const QString digit = QString::number(d);
    setDisplay(mDisp == u"0" ? digit : mDisp + digit);
}

void CalcEngine::Dot() {
    if (mNewInput) {
        mDisp = u"0"_s;
        mNewInput = false;
    }
    setDisplay(mDisp.contains(u'.') ? mDisp : mDisp + u'.');
}

void CalcEngine::Backspace() {
    setDisplay(mDisp.size() <= 1 ? u"0"_s : mDisp.left(mDisp.size() - 1));
    // A shown result becomes editable input: after 123, Backspace and 4 give 124, and a following
    // operator takes it as a typed operand.
    mNewInput = false;
}

void CalcEngine::resetToInitial() {
    mAcc = mInitial;
    mOp = TCalcOp::opNone;
    mNewInput = true;
    setDisplay(FormatCalcValue(mInitial));
}

// Applies the pending operation with x on the right. Division by zero leaves accumulator and
// display as they were; a result out of range goes back to the initial value.
void CalcEngine::apply(double x) {
    double r = mAcc;
    switch (mOp) {
        case TCalcOp::opNone:
            r = x;
            break;
        case TCalcOp::opAdd:
            r = mAcc + x;
            break;
        case TCalcOp::opSub:
            r = mAcc - x;
            break;
        case TCalcOp::opMul:
            r = mAcc * x;
            break;
        case TCalcOp::opDiv:
            if (x == 0) {
                Msg::warning(u"0 で割ることはできません。"_s);
                return;
            }
            r = mAcc / x;
            break;
    }
    if (!std::isfinite(r)) {
        Msg::error(u"計算結果が数値の範囲を超えました。値を見直してください。"_s);
        resetToInitial();
        return;
    }
    // The accumulator keeps full precision while the display is rounded, so 1 / 3 * 3 comes to 1
    // within a chain.
    mAcc = r;
    setDisplay(FormatCalcValue(mAcc));
}

// Without a pending operation the display becomes the left side. With one, it is applied only if a
// number was entered since, so pressing + and then * merely swaps the operator. 2 + 3 * 4 = gives
// 20, strictly left to right.
void CalcEngine::Operator(TCalcOp op) {
    if (mOp == TCalcOp::opNone)
        mAcc = Value();
    else if (!mNewInput)
        apply(Value());
    mOp = op;
    mNewInput = true;
}

void CalcEngine::Equals() {
    apply(Value());
    mOp = TCalcOp::opNone;
    mNewInput = true;
}

void CalcEngine::Clear() {
    mAcc = 0;
    mOp = TCalcOp::opNone;
    mNewInput = true;
    setDisplay(u"0"_s);
}

// Common end of the supply and tax keys: the result replaces the accumulator and any pending
// operation is dropped.
void CalcEngine::takeResult(double result, const char* overflowText) {
    if (!std::isfinite(result)) {
        Msg::error(QString::fromUtf8(overflowText));
        resetToInitial();
        return;
    }
    mAcc = result;
    setDisplay(FormatCalcValue(result));
    mOp = TCalcOp::opNone;
    mNewInput = true;
}

// The supply rate is a fraction, 0.05 for five percent, whereas the tax rate below is a
// percentage, 10 for ten percent. A rate of zero makes its key do nothing.
void CalcEngine::Supply() {
    if (mSupplyRate != 0)
        takeResult(Value() * (1 + mSupplyRate),
                   "補給率計算の結果が数値の範囲を超えました。値を見直してください。");
}

void CalcEngine::TaxIn() {
    if (mTaxRate != 0)
        takeResult(std::round(Value() * (mTaxRate / 100 + 1)),
                   "税込計算の結果が数値の範囲を超えました。");
}

void CalcEngine::TaxOut() {
    if (mTaxRate != 0)
        takeResult(std::round(Value() / (mTaxRate / 100 + 1)),
                   "税抜計算の結果が数値の範囲を超えました。");
}

// Zeroes the lowest mCutCount digits of the recorded number: 1234.5 with a cut of 2 shows 1230.0.
void CalcEngine::rebuildCut() {
    const int len = int(mOrigDigits.size());
    QString digits = mOrigDigits;
    for (int i = len - mCutCount; i < len; ++i)
        if (i >= mLeftMostNZ) digits[i] = u'0';
    if (mOrigDecPos < len) digits.insert(mOrigDecPos, u'.');
    if (mIsNegative && digits != u"0") digits.prepend(u'-');
    // Bypasses setDisplay, which would record the zeroed digits as the original and leave CutLess
    // nothing to restore.
    mDisp = digits;
}

void CalcEngine::CutMore() {
    if (mCutCount < mMaxCut) {
        ++mCutCount;
        rebuildCut();
    }
}

void CalcEngine::CutLess() {
    if (mCutCount > 0) {
        --mCutCount;
        rebuildCut();
    }
}

}  // namespace qe
