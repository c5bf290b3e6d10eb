// The value side of the layout-driven reports: rounding and length conversions of the print
// engine, and the writers that put a quantity, price or amount into a data label and its
// companions ("B" the decimal part, "C" the whole value) with the layout's number options.
#pragma once
#include <QString>
#include <cstdint>
#include <string>

#include "platform/Currency.h"  // CommaStrToCurr, shared with the exports

namespace qe {

class TQELabelEx;
class TQEShapeEx;
class TQEImageEx;
class TQELineGridEx;
class TQEMeisaiGridEx;
class TFrmQr0;
class PrintCanvas;
enum class RunState : int;
namespace db {
class Table;
}

// Halves away from zero. NaN gives 0; values beyond the 32-bit range saturate.
int32_t RoundOff(double x);
// 0.1 mm to device dots: RoundOff(v * dpi / 254). A dpi of 0 or less is taken as 96.
int32_t TenthMmToDotX(int dpiX, double v);
int32_t TenthMmToDotY(int dpiY, double v);

// Codes whose numbers are printed with thousands separators / the yen mark by default.
bool IsKanmaCode(int code);
bool IsYenCode(int code);

// What the value writers need of a report form: its name, its data labels by name and the
// line it stands on (a report walks the data module's lines, never the window's cursor).
class IReportLabels {
  public:
    virtual ~IReportLabels() = default;
    virtual QString Name() const = 0;                        // "FrmQr1" ...
    virtual TQELabelEx* FindLabel(const QString& name) = 0;  // nullptr when missing
    virtual db::Table* LineCursor() = 0;                     // nullptr: no line
};

// A field of a row as currency: numeric texts ("1,234.5") and numbers alike; a missing, null,
// non-numeric or outsized value is 0.
Currency LineFieldValue(db::Table& t, const QString& field);
// A field name from a literal, not copied: the reports look fields up by name on every row.
inline QString FieldLiteral(const char16_t* name) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(name),
                                qsizetype(std::char_traits<char16_t>::length(name)));
}

// "KPr" + (bandPage * 1000 + code): band digit * 10 + page digit, then the code.
QString DataLabelName(int bandPage, int code);

// The label writers expect the main label to exist; a missing companion is skipped.
void SetValueLabel(IReportLabels& form, int bandPage, int code, Currency value, bool splitMode,
                   int decimals, int freeDecimals, int16_t skipZero);
// The quantity of the form's current line (027 fMSu, 045 fGSu, 069 fMSu - fGSu)
// with the quantity decimals of the settings.
void SetQuantityLabel(IReportLabels& form, int bandPage, int code, bool splitMode, int freeDecimals,
                      int16_t skipZero);
// The price of the form's current line (029 fMTan or, with tax mode 3, fSouTan; 046 fMGen; 051 fMasTan;
// 052 fMasGen; 071, 094, 095 differences; 325 fTeiTan) with the unit-price decimals, unless
// the suppress rule leaves the price of a line of quantity 1 (and unit "式") out.
void SetPriceLabel(IReportLabels& form, int bandPage, int code, bool splitMode, int taxMode,
                   int freeDecimals, int suppressRule, int16_t skipZero);

// ---- Item names of detail rows ----

// An item name as the detail rows print it: with a code-323 label a name of two or more "_"
// keeps what is before the second one and 323 the rest; then with a code-150 label the name
// keeps what is before its first "_" and 150 the rest; with HinUBFlg every "_" left in the
// three texts prints as a blank.
struct ItemNameParts {
    QString name, spec, spec2;  // codes 026, 150, 323
};
ItemNameParts SplitItemName(const QString& mei, bool has150, bool has323, bool hinUBFlg);

// Grouping of repeated names: with grouping on, a name equal to the one before (lastName)
// becomes repeatText and true is returned; otherwise lastName takes it. Without grouping
// lastName is forgotten on every row. kNoName stands for "no name before".
inline const QString kNoName = QStringLiteral("\u0100");
bool GroupRepeatedName(QString& name, QString& lastName, bool grouping, const QString& repeatText);

// ---- Estimate-wide codes ----

// Writes the labels "KPr" + band + page digit (1 to 7) + code of every estimate-wide code:
// header, customer, amounts and tax, own company, memo pages, print date. ZeroBlank is the
// layout's rKin0; band 1 head, 3 foot (2 for the estimate list).
void SetHeadLabels(TFrmQr0& Owner, int RepKind, int ZeroBlank, bool PrintDate, int Band);

// ---- Component printers ----
// X and Y place the band's origin: 0.1 mm added to the component's Size (OffsetMode 0), or
// device dots added after conversion (OffsetMode 1; labels only). A cancelled form (Tag set)
// draws nothing.

// Widens a thin pen on a fine device: widths 1, 2, 3 become dpi div 90, 60, 40 at 180 dpi
// and above.
void ScalePenWidth(TFrmQr0& owner, PrintCanvas& canvas, bool Horizontal);
void PrintLabelEx(TFrmQr0& owner, PrintCanvas& canvas, const TQELabelEx& label, int OffsetMode,
                  int Y, int X);
// The same for a form that is no layout report (the fixed lists): only its run state counts.
void ScalePenWidth(RunState tag, PrintCanvas& canvas, bool Horizontal);
void PrintLabelEx(RunState tag, PrintCanvas& canvas, const TQELabelEx& label, int OffsetMode,
                  int Y, int X);
// A label of a detail row: Colour (clNone: the label's own) and Bold from the band's rules,
// Scale fits item names into their frames; item names and remarks that do not fit go to the
// print-overflow table.
void PrintMeisaiLabel(TFrmQr0& owner, PrintCanvas& canvas, const TQELabelEx& label,
                      int32_t Colour, bool Bold, bool Scale, int OffsetMode, int Y, int X);
// The largest size (at least 3 points) at which the one-line text fits the label's width on
// the reference device; "B" labels keep the reference's current size.
int FitFontToWidth(TFrmQr0& owner, const QString& text, const TQELabelEx& label, int fontStyle);
// The largest size (at least 1 point) at which the laid-out text fits the label's frame; the
// canvas takes it.
int FitFontToRect(TFrmQr0& owner, PrintCanvas& canvas, const QString& text,
                  const TQELabelEx& label);
bool TextExceedsFrame(TFrmQr0& owner, const QString& text, const TQELabelEx& label,
                      int fontSize, int fontStyle);
void PrintShapeEx(TFrmQr0& owner, PrintCanvas& canvas, const TQEShapeEx& shape, int Y, int X);
void PrintImageEx(TFrmQr0& owner, PrintCanvas& canvas, const TQEImageEx& image, int Y, int X);
void PrintLineGridEx(TFrmQr0& owner, PrintCanvas& canvas, const TQELineGridEx& grid, bool Fill,
                     int Y, int X);
void PrintMeisaiGridEx(TFrmQr0& owner, PrintCanvas& canvas, const TQEMeisaiGridEx& grid,
                       bool Fill, int Y, int X);
void PrintMeisaiGridPage(TFrmQr0& owner, PrintCanvas& canvas, const TQEMeisaiGridEx& grid,
                         bool Fill, int Y, int X);
void FillLineGridBack(TFrmQr0& owner, PrintCanvas& canvas, const TQELineGridEx& grid,
                      int BandTop, int Y, int X);
void FillMeisaiGridBack(TFrmQr0& owner, PrintCanvas& canvas, const TQEMeisaiGridEx& grid,
                        int BandTop, int Y, int X);

}  // namespace qe
