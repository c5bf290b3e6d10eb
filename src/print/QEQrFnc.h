// The value side of the layout-driven reports: rounding and length conversions of the print
// engine, and the writers that put a quantity, price or amount into a data label and its
// companions ("B" the decimal part, "C" the whole value) with the layout's number options.
#pragma once
#include <QString>
#include <cstdint>

#include "platform/Currency.h"  // CommaStrToCurr, shared with the exports

namespace qe {

class TQELabelEx;

// Halves away from zero. NaN gives 0; values beyond the 32-bit range saturate.
int32_t RoundOff(double x);
// 0.1 mm to device dots: RoundOff(v * dpi / 254). A dpi of 0 or less is taken as 96.
int32_t TenthMmToDotX(int dpiX, double v);
int32_t TenthMmToDotY(int dpiY, double v);

// Codes whose numbers are printed with thousands separators / the yen mark by default.
bool IsKanmaCode(int code);
bool IsYenCode(int code);

// What the value writers need of a report form: its name and its data labels by name.
class IReportLabels {
  public:
    virtual ~IReportLabels() = default;
    virtual QString Name() const = 0;                        // "FrmQr1" ...
    virtual TQELabelEx* FindLabel(const QString& name) = 0;  // nullptr when missing
};

// "KPr" + (bandPage * 1000 + code): band digit * 10 + page digit, then the code.
QString DataLabelName(int bandPage, int code);

// The label writers expect the main label to exist; a missing companion is skipped.
void SetValueLabel(IReportLabels& form, int bandPage, int code, Currency value, bool splitMode,
                   int decimals, int freeDecimals, int16_t skipZero);
// The quantity of the current line of the open estimate (027 fMSu, 045 fGSu, 069 fMSu - fGSu)
// with the quantity decimals of the settings.
void SetQuantityLabel(IReportLabels& form, int bandPage, int code, bool splitMode, int freeDecimals,
                      int16_t skipZero);
// The price of the current line (029 fMTan or, with tax mode 3, fSouTan; 046 fMGen; 051 fMasTan;
// 052 fMasGen; 071, 094, 095 differences; 325 fTeiTan) with the unit-price decimals, unless
// the suppress rule leaves the price of a line of quantity 1 (and unit "式") out.
void SetPriceLabel(IReportLabels& form, int bandPage, int code, bool splitMode, int taxMode,
                   int freeDecimals, int suppressRule, int16_t skipZero);

}  // namespace qe
